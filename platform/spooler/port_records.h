// Reading the records of a monitor's EnumPorts, for the hosts of both entry tables: asks the
// size, then the records, and checks that every string lies inside the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/spooler/monitor_host.h"

namespace vx::spooler {

// One EnumPorts call into `buffer` of `size` bytes.
using EnumPortsCall = std::function<BOOL(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)>;
// A record's string as UTF-16, when it lies wholly inside the buffer with its terminator.
template <typename Char>
using PortTextReader = bool (*)(const std::vector<BYTE>& buffer, const Char* text, std::u16string& out);

// The readers of the two widths: a UTF-16 string at an even offset (the wide entry table's), and
// a UTF-8 one (the 8-bit table's), each up to its terminator.
inline bool WideTextInBuffer(const std::vector<BYTE>& buffer, const char16_t* text, std::u16string& out) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data()), end = begin + buffer.size();
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  if (!text || at < begin || at >= end || (at - begin) % 2 != 0) return false;
  out.clear();
  for (size_t i = at - begin; i + 1 < buffer.size(); i += 2) {
    char16_t c;
    std::memcpy(&c, buffer.data() + i, 2);
    if (c == 0) return true;
    out.push_back(c);
  }
  return false;
}
inline bool NarrowTextInBuffer(const std::vector<BYTE>& buffer, const char* text, std::u16string& out) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data()), end = begin + buffer.size();
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  if (!text || at < begin || at >= end) return false;
  const BYTE* first = buffer.data() + (at - begin);
  const void* terminator = std::memchr(first, 0, end - at);
  if (!terminator) return false;
  out = kernel::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(first), static_cast<const BYTE*>(terminator) - first));
  return true;
}

// Info1 and Info2 are the level 1 and 2 records of one character width. "" when all went well,
// else what went wrong (and no port).
template <typename Info1, typename Info2, typename Char>
std::string ReadPortRecords(const EnumPortsCall& enumerate, PortTextReader<Char> read_text, DWORD level,
                            std::vector<PortRecord>& ports) {
  ports.clear();
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> buffer;
  // The list may grow between the two calls; ask again while it does.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (enumerate(buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &returned))
      break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
      return "EnumPorts failed with error " + std::to_string(GetLastError());
    buffer.assign(needed, 0);
    returned = 0;
  }
  const size_t record = level == 1 ? sizeof(Info1) : sizeof(Info2);
  if (static_cast<size_t>(returned) * record > buffer.size()) return "EnumPorts returned more records than fit";
  for (DWORD i = 0; i < returned; ++i) {
    PortRecord r;
    bool ok;
    if (level == 1) {
      Info1 info;
      std::memcpy(&info, buffer.data() + i * record, record);
      ok = read_text(buffer, info.pName, r.name);
    } else {
      Info2 info;
      std::memcpy(&info, buffer.data() + i * record, record);
      ok = read_text(buffer, info.pPortName, r.name) && read_text(buffer, info.pMonitorName, r.monitor_name) &&
           read_text(buffer, info.pDescription, r.description);
      r.type = info.fPortType;
    }
    if (!ok) {
      ports.clear();  // a list cut short is no list: nothing of it is handed out
      return "EnumPorts record " + std::to_string(i) + " points outside its buffer";
    }
    ports.push_back(std::move(r));
  }
  return {};
}

}  // namespace vx::spooler
