// One device the communication library reported: its channel flags, HID handle, names, the
// registry key of its ink levels and the levels last read.
#pragma once

#include <string>

#include "platform/kernel/types.h"

class DeviceEntry {
 public:
  // Names longer than this are refused: the record kept them in 260-byte fields.
  static constexpr size_t kMaxName = 260;
  static constexpr int kInkThreshold = 25;

  DeviceEntry() = default;

  // Takes the printer's name and makes the ink key from the printer's "OriginalFriendlyName"
  // and the monitor's configuration path. Nothing for a null or over-long name.
  void lookupFriendlyName(const char* printerName);
  // 1 when one of the four ink levels under the ink key is below `threshold` percent; 0 when
  // none is, or when the key or a value cannot be read.
  int isInkLow(int threshold);

  int open() const { return open_; }
  void setOpen(int open) { open_ = open; }
  int registered() const { return registered_; }
  void setRegistered(int registered) { registered_ = registered; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  int local() const { return local_; }
  void setLocal(int local) { local_ = local; }
  int handle() const { return handle_; }
  void setHandle(int handle) { handle_ = handle; }
  const std::string& portName() const { return portName_; }
  // False (and nothing kept) for a name longer than kMaxName.
  bool setPortName(const char* name);
  const std::string& printerName() const { return printerName_; }
  const std::string& inkKey() const { return inkKey_; }
  const std::string& configPath() const { return configPath_; }
  void setConfigPath(const std::string& path) { configPath_ = path; }
  DWORD inkPercentC() const { return inkPercentC_; }
  DWORD inkPercentM() const { return inkPercentM_; }
  DWORD inkPercentY() const { return inkPercentY_; }
  DWORD inkPercentK() const { return inkPercentK_; }

 private:
  int open_ = 0;
  int registered_ = 0;
  int state_ = 0;
  int local_ = 0;
  int handle_ = 0;
  std::string portName_;
  std::string printerName_;
  std::string inkKey_;
  std::string configPath_;
  DWORD inkPercentC_ = 0;
  DWORD inkPercentM_ = 0;
  DWORD inkPercentY_ = 0;
  DWORD inkPercentK_ = 0;
};
