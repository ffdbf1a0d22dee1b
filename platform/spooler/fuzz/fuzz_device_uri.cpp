// The device URI CUPS hands the backend, as it names the monitor's port: a port that comes out is
// never empty and holds no NUL, and a port written back %-encoded names the same port.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/spooler/cups/device_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string uri(reinterpret_cast<const char*>(data), size);
  std::string port;
  for (const std::string& given : {uri, "peltrane:/" + uri}) {
    if (!vx::spooler::PortOfUri(given, port)) continue;
    if (port.empty() || port.find('\0') != std::string::npos) abort();
    std::string encoded = "peltrane:/";
    for (unsigned char c : port) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
    std::string again;
    if (!vx::spooler::PortOfUri(encoded, again) || again != port) abort();
  }
  return 0;
}
