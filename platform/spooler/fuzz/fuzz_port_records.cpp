// The records a port monitor's EnumPorts fills in, for the hosts of both entry tables: a monitor
// may ask for any size, report any count and point its strings anywhere. The first byte chooses
// the level and the width; then the size asked for, the count, each string's offset from the
// buffer's start (it may lie beyond it), and the bytes the buffer holds. Every port read comes
// from inside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/spooler/port_records.h"
#include "platform/spooler/spooler.h"

namespace {

using namespace vx::spooler;

struct Input {
  const uint8_t* data;
  size_t size;
  uint32_t Take(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && size > 0; ++i, ++data, --size) v |= uint32_t(*data) << (8 * i);
    return v;
  }
};

template <typename Info1, typename Info2, typename Char>
void Read(Input in, DWORD level, PortTextReader<Char> reader) {
  const DWORD asked = in.Take(2) % 4096;
  const DWORD count = in.Take(1);
  uint32_t offsets[3 * 8];
  for (uint32_t& o : offsets) o = in.Take(2);
  const std::vector<uint8_t> fill(in.data, in.data + in.size);
  auto enumerate = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) -> BOOL {
    if (size < asked) {
      *needed = asked;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    for (DWORD i = 0; i < size && !fill.empty(); ++i) buffer[i] = fill[i % fill.size()];
    // The string fields of the records that fit, as the monitor points them.
    const size_t record = level == 1 ? sizeof(Info1) : sizeof(Info2);
    const size_t fields = level == 1 ? 1 : 3;
    for (size_t r = 0; r < 8 && (r + 1) * record <= size; ++r)
      for (size_t f = 0; f < fields; ++f) {
        const Char* text = reinterpret_cast<const Char*>(reinterpret_cast<uintptr_t>(buffer) + offsets[r * 3 + f]);
        std::memcpy(buffer + r * record + f * sizeof(Char*), &text, sizeof text);
      }
    *returned = count;
    return TRUE;
  };
  std::vector<PortRecord> ports;
  const std::string why = ReadPortRecords<Info1, Info2, Char>(enumerate, reader, level, ports);
  if (!why.empty() && !ports.empty()) abort();
  if (why.empty() && ports.size() != count) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Input in{data + 1, size - 1};
  const DWORD level = data[0] & 1 ? 2 : 1;
  if (data[0] & 2)
    Read<PORT_INFO_1W, PORT_INFO_2W, char16_t>(in, level, WideTextInBuffer);
  else
    Read<PORT_INFO_1A, PORT_INFO_2A, char>(in, level, NarrowTextInBuffer);
  return 0;
}
