// The server's command line from any text: split as programs of this system split theirs, then
// read for switches. Words after the first quote back to themselves, and a log file is named only
// in debug mode and only by a word of the line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/command_line.h"
#include "server/ServerSwitches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = vx::kernel::SplitCommandLine(text);
  std::vector<std::string> args(words.begin() + (words.empty() ? 0 : 1), words.end());
  vx::server::ServerSwitches s = vx::server::ParseServerSwitches(args);
  if (!s.log_file.empty() &&
      (!s.debug || std::find(args.begin(), args.end(), s.log_file) == args.end()))
    abort();

  std::string line = "server";
  for (const std::string& word : args) line += " " + vx::kernel::QuoteCommandLineWord(word);
  std::vector<std::string> again = vx::kernel::SplitCommandLine(line);
  if (again.empty() || again[0] != "server" || !std::equal(args.begin(), args.end(), again.begin() + 1, again.end()))
    abort();
  return 0;
}
