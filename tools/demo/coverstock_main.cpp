// coverstock OUT_DIR DESCRIPTION...: writes each description (NAME.txt) as the cover page template
// OUT_DIR/NAME.pg. Run at build time for the client's stock templates.
#include <cstdio>
#include <string>

#include "tools/demo/stock_cover.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: coverstock OUT_DIR DESCRIPTION...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string description = argv[i];
    std::string name = description.substr(description.find_last_of('/') + 1);
    name = name.substr(0, name.rfind('.'));
    std::string error;
    if (!vx::demo::WriteCoverFromDescription(description, std::string(argv[1]) + "/" + name + ".pg", &error)) {
      std::fprintf(stderr, "coverstock: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
