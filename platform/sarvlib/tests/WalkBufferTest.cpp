// The buffer of a walk's records: bytes appended across many growths come back as written, and a
// cleared buffer serves the next walk from the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sarvlib/WalkBuffer.h"

namespace vx::sarvlib {
namespace {

// A record of `size` bytes that differs from its neighbours at every byte.
std::vector<uint8_t> Record(size_t n, size_t size) {
  std::vector<uint8_t> r(size);
  for (size_t i = 0; i < size; ++i) r[i] = uint8_t(n * 31 + i * 7);
  return r;
}

TEST(WalkBuffer, KeepsEveryByteAcrossGrowthsAndStartsOverWhenCleared) {
  WalkBuffer buffer;
  for (int walk = 0; walk < 2; ++walk) {
    // Some 20 MB in records of uneven sizes: the buffer grows past its first size several times.
    std::vector<size_t> offsets;
    size_t total = 0;
    for (size_t n = 0; total < (size_t(20) << 20); ++n) {
      const std::vector<uint8_t> r = Record(n + walk, 200 + n % 700);
      offsets.push_back(buffer.size());
      ASSERT_TRUE(buffer.Append(r.data(), r.size()));
      total += r.size();
    }
    ASSERT_EQ(buffer.size(), total);
    for (size_t n = 0; n < offsets.size(); ++n) {
      const std::vector<uint8_t> r = Record(n + walk, 200 + n % 700);
      ASSERT_EQ(std::vector<uint8_t>(buffer.data() + offsets[n], buffer.data() + offsets[n] + r.size()), r)
          << "walk " << walk << ", record " << n;
    }
    buffer.Clear();
    EXPECT_EQ(buffer.size(), 0u);
  }
}

}  // namespace
}  // namespace vx::sarvlib
