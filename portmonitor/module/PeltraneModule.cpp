// PELTRANE, the loadable monitor: the one name the spooler looks up in it.
#include "portmonitor/MonitorEntries.h"
#include "portmonitor/ModuleEntry.h"

extern "C" __attribute__((visibility("default"))) MONITOR2* InitializePrintMonitor2(MONITORINIT* init,
                                                                                   PHANDLE monitor) {
  return peltrane::InitializeMonitor2(init, monitor);
}
