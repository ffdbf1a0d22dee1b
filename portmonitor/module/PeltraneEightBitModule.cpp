// PELTRANE's 8-bit build, the loadable monitor for the older spooler interface: the one name that
// spooler looks up in it.
#include "portmonitor/EightBitEntries.h"
#include "portmonitor/ModuleEntry.h"

extern "C" __attribute__((visibility("default"))) BOOL InitializeMonitorEx(LPSTR registry_root, MONITOR* table) {
  return peltrane::InitializeMonitorEx(registry_root, table);
}
