// The running system's version record, read once for the whole process.
#pragma once

#include "platform/kernel/kernel.h"

class OsVersion {
 public:
  OsVersion();
  bool isNT() const { return info_.dwPlatformId == VER_PLATFORM_WIN32_NT; }
  bool isNT5OrLater() const { return isNT() && info_.dwMajorVersion > 4; }
  const OSVERSIONINFOEXA& info() const { return info_; }

  // The process-wide instance.
  static const OsVersion& instance();

 private:
  OSVERSIONINFOEXA info_{};
};
