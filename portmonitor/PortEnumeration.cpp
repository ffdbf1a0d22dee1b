/*
 * Packs the monitor's ports into a buffer supplied by the caller, in UTF-16 or UTF-8 form from one
 * template. A first pass adds up the bytes, reports them and stops if the buffer is too small; a
 * second writes records upwards from the front and texts downwards from the back. The records
 * point into that same buffer, so they hold only while it stays where it is. The port list must
 * not change between the passes.
 */
#include "portmonitor/PortEnumeration.h"

#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/spooler/spooler.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/ResourceTexts.h"

namespace peltrane {
namespace {

// The records and texts of one character width.
struct WideForm {
  using Text = std::u16string;
  using Info1 = PORT_INFO_1W;
  using Info2 = PORT_INFO_2W;
  static Text From(const std::u16string& s) { return s; }
};
struct EightBitForm {
  using Text = std::string;
  using Info1 = PORT_INFO_1A;
  using Info2 = PORT_INFO_2A;
  static Text From(const std::u16string& s) { return vx::kernel::Utf16ToUtf8(s); }
};

template <typename Text>
size_t TextBytes(const Text& s) {
  // Counts the terminator: "FAX1" takes 5 units, which is 10 bytes wide or 5 in UTF-8.
  return (s.size() + 1) * sizeof(typename Text::value_type);
}

// Places `text` just below `*end` and returns where it now starts.
template <typename Text>
auto* PlaceText(BYTE* buffer, size_t* end, const Text& text) {
  *end -= TextBytes(text);
  // The copy includes the terminator. Nothing is checked here: the size test in Enumerate has to
  // come first, or *end would wrap below zero.
  std::memcpy(buffer + *end, text.c_str(), TextBytes(text));
  return reinterpret_cast<typename Text::value_type*>(buffer + *end);
}

template <typename Form>
BOOL Enumerate(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
               DWORD* returned) {
  using Text = typename Form::Text;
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
  const Text monitor_name = Form::From(level == 2 ? LoadMonitorText(kIdsMonitorName) : u"");
  const Text description = Form::From(level == 2 ? LoadMonitorText(kIdsPortDescription) : u"");
  // At level 2 each port carries its own copy of the two shared texts, so they count once per
  // port.
  const size_t per_port_fixed =
      level == 1 ? sizeof(typename Form::Info1)
                 : sizeof(typename Form::Info2) + TextBytes(monitor_name) + TextBytes(description);
  size_t total = 0;
  for (const auto& port : monitor.ports()) total += TextBytes(Form::From(port->name())) + per_port_fixed;
  *needed = static_cast<DWORD>(total);
  // With no ports total is 0, so a null buffer passes and the call succeeds with no records.
  if (size < total || (total > 0 && !buffer)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Strings go downwards from the end, which stays a multiple of the character size so that every
  // string is aligned (the size needed always is one).
  constexpr size_t kCharSize = sizeof(typename Text::value_type);
  // Two wide level 1 ports, FAX1 and FAX2, need 2 * (8 + 10) = 36 bytes. With size 37, end starts
  // at 36, the names land at 26 and 16, and the records fill bytes 0 to 15, so the two sides just
  // meet.
  size_t end = size / kCharSize * kCharSize;
  DWORD index = 0;
  for (const auto& port : monitor.ports()) {
    const Text name = Form::From(port->name());
    if (level == 1) {
      typename Form::Info1 info{};
      info.pName = PlaceText(buffer, &end, name);
      // Copied as bytes, so the buffer need not be aligned for the record.
      std::memcpy(buffer + index * sizeof(info), &info, sizeof(info));
    } else {
      typename Form::Info2 info{};
      info.pPortName = PlaceText(buffer, &end, name);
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

}  // namespace

BOOL EnumeratePorts(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size,
                    DWORD* needed, DWORD* returned) {
  return Enumerate<WideForm>(monitor, level, buffer, size, needed, returned);
}

BOOL EnumeratePortsA(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size,
                     DWORD* needed, DWORD* returned) {
  return Enumerate<EightBitForm>(monitor, level, buffer, size, needed, returned);
}

}  // namespace peltrane
