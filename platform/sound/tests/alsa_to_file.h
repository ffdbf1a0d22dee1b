// Routes ALSA's default PCM to a WAVE file for a test: an asoundrc in a home folder of the test's
// root, so what a program plays can be read back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vx::sound::testing {

// `out` receives what is played from now on.
inline void RouteAlsaDefaultToFile(const std::string& home, const std::string& out) {
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  unsetenv("ALSA_CONFIG_PATH");
  std::ofstream(home + "/.asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << out
                                     << "\"\n  format \"wav\"\n}\n";
}

}  // namespace vx::sound::testing
