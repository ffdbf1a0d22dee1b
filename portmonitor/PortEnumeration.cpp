#include "portmonitor/PortEnumeration.h"

#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/spooler.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/ResourceTexts.h"

namespace peltrane {
namespace {

size_t TextBytes(const std::u16string& s) { return (s.size() + 1) * sizeof(char16_t); }

// Places `text` just below `*end` and returns where it now starts.
LPWSTR PlaceText(BYTE* buffer, size_t* end, const std::u16string& text) {
  *end -= TextBytes(text);
  std::memcpy(buffer + *end, text.c_str(), TextBytes(text));
  return reinterpret_cast<LPWSTR>(buffer + *end);
}

}  // namespace

BOOL EnumeratePorts(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size,
                    DWORD* needed, DWORD* returned) {
  if (!needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *returned = 0;
  *needed = 0;
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const std::u16string monitor_name = level == 2 ? LoadMonitorText(kIdsMonitorName) : u"";
  const std::u16string description = level == 2 ? LoadMonitorText(kIdsPortDescription) : u"";
  const size_t per_port_fixed =
      level == 1 ? sizeof(PORT_INFO_1W)
                 : sizeof(PORT_INFO_2W) + TextBytes(monitor_name) + TextBytes(description);
  size_t total = 0;
  for (const auto& port : monitor.ports()) total += TextBytes(port->name()) + per_port_fixed;
  *needed = static_cast<DWORD>(total);
  if (size < total || (total > 0 && !buffer)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Strings go downwards from the end, which stays even so that every string is aligned.
  size_t end = size & ~static_cast<size_t>(1);
  DWORD index = 0;
  for (const auto& port : monitor.ports()) {
    if (level == 1) {
      PORT_INFO_1W info{};
      info.pName = PlaceText(buffer, &end, port->name());
      std::memcpy(buffer + index * sizeof(info), &info, sizeof(info));
    } else {
      PORT_INFO_2W info{};
      info.pPortName = PlaceText(buffer, &end, port->name());
      info.pMonitorName = PlaceText(buffer, &end, monitor_name);
      info.pDescription = PlaceText(buffer, &end, description);
      info.fPortType = PORT_TYPE_WRITE;
      info.Reserved = 0;
      std::memcpy(buffer + index * sizeof(info), &info, sizeof(info));
    }
    ++index;
  }
  *returned = index;
  return TRUE;
}

}  // namespace peltrane
