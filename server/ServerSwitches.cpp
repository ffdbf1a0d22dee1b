/*
 * Turns the argument words into a ServerSwitches in one pass, skipping words it does not know.
 */
#include "server/ServerSwitches.h"

#include <cctype>

namespace vx::server {

namespace {

// The letter must be passed in upper case.
bool IsSwitch(const std::string& word, char letter) {
  return word.size() == 2 && word[0] == '/' && std::toupper(static_cast<unsigned char>(word[1])) == letter;
}

}  // namespace

ServerSwitches ParseServerSwitches(const std::vector<std::string>& args) {
  ServerSwitches s;
  std::string log_file;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (IsSwitch(word, 'D')) {
      s.debug = true;
    } else if (IsSwitch(word, 'H')) {
      s.hidden = true;
    } else if (IsSwitch(word, 'S')) {
      s.only_when_pending = true;
    } else if (IsSwitch(word, 'L') && i + 1 < args.size()) {
      // The name is consumed here, so it is never read as a switch itself.
      log_file = args[++i];
    }
  }
  // Decided after the loop, so /L may come before /D.
  if (s.debug) s.log_file = log_file;
  return s;
}

}  // namespace vx::server
