// RUNDLL32: the one control-panel request programs make of it, "SHELL32.DLL,Control_RunDLL
// mmsys.cpl,@1" (the sound settings), starts the sound settings program of the configuration:
// VX_SOUND_SETTINGS (a program, run without a shell), else pavucontrol when installed. Anything
// else, or no such program, ends with a message and a non-zero status.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::string(prefix).size();
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string entry = argc > 1 ? argv[1] : "", argument = argc > 2 ? argv[2] : "";
  if (strcasecmp(entry.c_str(), "SHELL32.DLL,Control_RunDLL") != 0 || !StartsWithNoCase(argument, "mmsys.cpl")) {
    std::fprintf(stderr, "RUNDLL32: \"%s %s\" is not served here\n", entry.c_str(), argument.c_str());
    return 1;
  }
  const char* configured = std::getenv("VX_SOUND_SETTINGS");
  const char* program = configured && *configured ? configured : "pavucontrol";
  execlp(program, program, static_cast<char*>(nullptr));
  std::fprintf(stderr, "RUNDLL32: the sound settings program \"%s\" could not be started\n", program);
  return 2;
}
