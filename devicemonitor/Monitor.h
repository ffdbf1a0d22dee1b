// The device monitor: one instance per program, holding the devices the communication library
// reported. This part keeps the device list and the enumeration callback that fills it.
#pragma once

#include <memory>
#include <string>

#include "devicemonitor/DeviceEntry.h"

class CMonitor {
 public:
  CMonitor() = default;
  virtual ~CMonitor() = default;
  CMonitor(const CMonitor&) = delete;
  CMonitor& operator=(const CMonitor&) = delete;

  // The program's monitor.
  static CMonitor& global();

  // Deletes the device array and sets the count to 0.
  virtual void destroyEntries();
  // Makes an array of `count` fresh entries for the filling pass and resets the count to 0.
  void createEntries(int count);

  // Called by the library once per device, on the enumerating thread. While no array exists it
  // only counts; afterwards it fills the next entry, never one past the counted size.
  // 0, or E_FAIL when a name is missing.
  static int enumWindowsHidCallback(int value, const char* printerName, const char* portName);

  int deviceCount() const { return deviceCount_; }
  int deviceCapacity() const { return deviceCapacity_; }
  DeviceEntry* devices() { return devices_.get(); }
  const std::string& configPath() const { return configPath_; }
  void setConfigPath(const std::string& path) { configPath_ = path; }

 private:
  std::string configPath_;
  std::unique_ptr<DeviceEntry[]> devices_;
  int deviceCapacity_ = 0;
  int deviceCount_ = 0;
};
