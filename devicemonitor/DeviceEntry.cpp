/*
 * Records a device's port and printer names and judges its ink from registry values. The printer
 * lookup has to come before the ink check, because it builds the registry path that the check
 * opens. Refused names and printers that cannot be opened are reported to the process-wide log.
 */
#include "devicemonitor/DeviceEntry.h"

#include <cstring>

#include "devicemonitor/Logger.h"
#include "devicemonitor/Monitor.h"
#include "platform/gdi/print.h"
#include "platform/registry/registry.h"

namespace {

void LogLine(int level, const std::string& text) {
  // getInstance throws when no logger is set, so this test lets devices be used without one.
  if (!BasicLogger::hasInstance()) return;
  BasicLogger& logger = BasicLogger::getInstance();
  if (logger.isEnabled(LogMON, level)) logger.log(LogMON, level, text);
}

bool TooLong(const char* name) { return std::strlen(name) > DeviceEntry::kMaxName; }

}  // namespace

bool DeviceEntry::setPortName(const char* name) {
  if (!name) return false;
  if (TooLong(name)) {
    LogLine(kLogError, "Port name too long, refused: " + std::string(name, 40) + "...");
    return false;
  }
  portName_ = name;
  return true;
}

void DeviceEntry::lookupFriendlyName(const char* printerName) {
  if (!printerName) return;
  if (TooLong(printerName)) {
    LogLine(kLogError,
            "Printer name too long, refused: " + std::string(printerName, 40) + "...");
    return;
  }
  printerName_ = printerName;
  HANDLE printer = nullptr;
  std::string name(printerName);
  if (!OpenPrinterA(name.data(), &printer, nullptr)) {
    LogLine(kLogInfo, "Fail OpenPrinter " + name);
    return;
  }
  char friendly[260] = {};
  DWORD type = 0, needed = 0;
  char valueName[] = "OriginalFriendlyName";
  // One byte less than the buffer is offered, so the last zero stays as terminator even when the
  // data fills the rest.
  if (GetPrinterDataA(printer, valueName, &type, reinterpret_cast<BYTE*>(friendly),
                      sizeof friendly - 1, &needed) != ERROR_SUCCESS)
    friendly[0] = '\0';
  ClosePrinter(printer);
  inkKey_ = CMonitor::global().configPath() + "\\IjPrtSettings\\" + friendly;
}

int DeviceEntry::isInkLow(int threshold) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, inkKey_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  // Both arrays are paired by index, so their order must change together.
  DWORD* const levels[] = {&inkPercentC_, &inkPercentM_, &inkPercentY_, &inkPercentK_};
  const char* const names[] = {"InkPercentC", "InkPercentM", "InkPercenty", "InkPercentK"};
  for (int i = 0; i < 4; ++i) {
    DWORD value = 0, type = 0, size = sizeof value;
    // One unreadable or wrongly sized value ends the check with 0; levels copied before it keep
    // their new values.
    if (RegQueryValueExA(key, names[i], nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof value) {
      RegCloseKey(key);
      return 0;
    }
    *levels[i] = value;
  }
  RegCloseKey(key);
  // The comparison is strict: with a threshold of 25, a level of 24 is low and 25 is not.
  for (DWORD* level : levels)
    if (*level < static_cast<DWORD>(threshold)) return 1;
  return 0;
}
