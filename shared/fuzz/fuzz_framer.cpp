// Feeds arbitrary byte streams, cut into arbitrary blocks, to the message framer's reader, with
// arbitrary read sizes, and checks that every byte is accounted for and no wait is unbounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/MessageFramer.h"

using namespace vx::shared;

namespace {

class BlockStream : public ChannelStream {
 public:
  BOOL Connect(const char*) override { return 0; }
  BOOL Disconnect() override { return 1; }
  int32_t Read(void* buffer, int32_t count) override {
    if (count == 0) return queue_.Pending();
    return queue_.Read(static_cast<uint8_t*>(buffer), count);
  }
  int32_t Write(const void*, int32_t count) override { return count; }
  bool Deliver(const uint8_t* data, size_t size) { return queue_.Append(data, size); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t limit = 64 + data[0] * 64u;  // small limits reach the too-long path
  BlockStream stream;
  MessageFramer framer(&stream, limit);
  size_t delivered = 0, consumed_payload = 0;
  uint64_t headers_taken = 0;
  size_t pos = 1;
  std::vector<uint8_t> buffer(limit);
  while (pos < size) {
    // One control byte: the block size (1-16) and the read size (0-15) to use next.
    uint8_t ctl = data[pos++];
    size_t block = 1 + (ctl & 0x0F);
    int32_t read_size = ctl >> 4;
    if (block > size - pos) block = size - pos;
    if (!stream.Deliver(data + pos, block)) abort();
    delivered += block;
    pos += block;
    for (int round = 0; round < 64; ++round) {
      bool was_in_payload = framer.InPayload();
      int32_t before = stream.Read(nullptr, 0);
      int32_t n = framer.Read(buffer.data(), read_size);
      if (framer.InPayload() && framer.Expected() > limit - 16) abort();
      if (was_in_payload && read_size == 0) {
        if (n != before) abort();  // count 0 in a payload reports what is pending
        break;
      }
      if (n < 0 || n > read_size) abort();
      if (was_in_payload) {
        consumed_payload += size_t(n);
      } else if (stream.Read(nullptr, 0) != before) {
        if (before - stream.Read(nullptr, 0) != 16) abort();  // a header is exactly 16 bytes
        ++headers_taken;
      }
      if (n == 0 && stream.Read(nullptr, 0) == before) break;
    }
  }
  // Every byte delivered is a header byte, a payload byte read, or still pending.
  if (headers_taken * 16 + consumed_payload + size_t(stream.Read(nullptr, 0)) != delivered) abort();
  return 0;
}
