// The server's command line: /D (debug: every log category on, the window shown, /L honoured),
// /L name (with /D: log to this file from the start), /H (hidden), /S (start only when a job is
// pending). Switches match in any case; each is a word of its own, so a path holding "/d" or "/l"
// is never taken for one, and the /L name keeps its case.
#pragma once

#include <string>
#include <vector>

namespace vx::server {

struct ServerSwitches {
  bool debug = false;
  bool hidden = false;
  bool only_when_pending = false;
  std::string log_file;  // empty unless /D came with /L name
};

ServerSwitches ParseServerSwitches(const std::vector<std::string>& args);

}  // namespace vx::server
