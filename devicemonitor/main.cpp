// kestrune: the device monitor's program. "-u" ends the monitor running in this session.
#include <string>

#include "devicemonitor/Monitor.h"

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
  return CMonitor::global().Run(instance, commandLine);
}

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  // The monitor lives from before WinMain until after it returns.
  CMonitor monitor;
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
