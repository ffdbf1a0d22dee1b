// The fax queue's device URI: "peltrane:/<port>", the port's name %-encoded as CUPS passes it.
#pragma once

#include <string>

namespace vx::spooler {

// The port of a device URI: what follows the scheme and its slashes, each %XX decoded. False for
// another scheme, an empty port, and a port that would hold a NUL (%00), which no port name has;
// a '%' without two hexadecimal digits after it stands for itself.
bool PortOfUri(const std::string& uri, std::string& port);

}  // namespace vx::spooler
