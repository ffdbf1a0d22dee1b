// fuzzseeds SOURCE_DIR BUILD_DIR...: writes every fuzz target's seed corpus under SOURCE_DIR from
// the files the build folders made and from the project's own writers, so each target starts from
// real input. (The test build adds the test bundles to what the fuzz build makes.)
#include <cstdio>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/fuzzseeds/seeds.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzzseeds SOURCE_DIR BUILD_DIR...\n");
    return 2;
  }
  // Registry writes and temporary files go to a root of our own. Its name is the same every run
  // (unless another run holds it), since the log's path the server's reply names lies in it.
  std::string root = std::filesystem::temp_directory_path() / "fuzzseeds";
  if (std::filesystem::exists(root)) root += "-" + std::to_string(getpid());
  for (const char* sub : {"machine", "user", "run", "tmp"}) std::filesystem::create_directories(root + "/" + sub);
  setenv("VENDRIX_ROOT", root.c_str(), 1);

  fuzzseeds::SeedWriter out(argv[1]);
  for (int i = 2; i < argc; ++i) fuzzseeds::BuiltFileSeeds(argv[i], out);
  fuzzseeds::EngineSeeds(argv[2], out);
  fuzzseeds::RecordSeeds(out);
  fuzzseeds::TextSeeds(out);
  fuzzseeds::ChannelSeeds(out);
  fuzzseeds::ScannerSeeds(argv[1], out);
  fuzzseeds::PeerSeeds(argv[1], out);
  // Last: the calls take a minute and a half in real time.
  fuzzseeds::CallSeeds(std::vector<std::string>(argv + 2, argv + argc), out);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::printf("fuzzseeds: %d seeds written\n", out.written());
  return out.failures() ? 1 : 0;
}
