// Feeds arbitrary bytes to the cross-process packet decoder, whole and as a stream of headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/user/crossproc/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::user::wire;
  Packet p;
  std::string why;
  if (Decode(data, size, &p, &why)) {
    // What decodes must encode back to the same bytes.
    std::vector<uint8_t> again = Encode(p);
    if (again.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; ++i)
      if (again[i] != data[i]) __builtin_trap();
  }
  // The serving side walks a stream packet by packet.
  size_t pos = 0;
  while (size - pos >= kHeaderSize) {
    uint32_t length;
    if (!DecodeHeader(data + pos, size - pos, &length, &why)) break;
    if (size - pos < length) break;
    Decode(data + pos, length, &p, &why);
    pos += length;
  }
  return 0;
}
