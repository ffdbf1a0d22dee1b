// Stand-in of the suite's other programs (imaging program, support, scan utility, tandrel):
// records how it was started, one line per start in "<tmp>/siblings.log": the program path and
// each argument, separated by tabs.
#include <fstream>
#include <string>

#include "platform/kernel/system_root.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i ? "\t" : "") + std::string(argv[i]);
  std::ofstream(vx::kernel::RootPath(vx::kernel::RootArea::Tmp, "siblings.log"), std::ios::app) << line << "\n";
  return 0;
}
