#include "devicemonitor/Monitor.h"

#include "devicemonitor/Logger.h"

CMonitor& CMonitor::global() {
  static CMonitor monitor;
  return monitor;
}

void CMonitor::destroyEntries() {
  devices_.reset();
  deviceCapacity_ = 0;
  deviceCount_ = 0;
}

void CMonitor::createEntries(int count) {
  devices_.reset(count > 0 ? new DeviceEntry[count] : nullptr);
  deviceCapacity_ = count > 0 ? count : 0;
  deviceCount_ = 0;
}

int CMonitor::enumWindowsHidCallback(int value, const char* printerName, const char* portName) {
  (void)value;
  std::unique_ptr<LogScope> scope;
  if (BasicLogger::hasInstance())
    scope = std::make_unique<LogScope>(BasicLogger::getInstance(), LogMON,
                                       "CMonitor::enumWindowsHidCallback()", kLogTrace);
  if (!printerName || !portName) return static_cast<int>(E_FAIL);
  CMonitor& monitor = global();
  if (!monitor.devices_) {
    ++monitor.deviceCount_;  // the counting pass
    return 0;
  }
  // A device that arrived between the two passes finds no entry; the count never passes the
  // array's size, since every later loop over the entries goes by it.
  if (monitor.deviceCount_ >= monitor.deviceCapacity_) {
    if (BasicLogger::hasInstance())
      BasicLogger::getInstance().log(LogMON, kLogError,
                                     std::string("No entry left for device ") + portName);
    return 0;
  }
  DeviceEntry& entry = monitor.devices_[monitor.deviceCount_++];
  entry.lookupFriendlyName(printerName);
  entry.setPortName(portName);
  return 0;
}
