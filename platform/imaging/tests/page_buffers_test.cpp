#include "platform/imaging/page_buffers.h"

#include <gtest/gtest.h>

namespace vx::imaging {
namespace {

// A released buffer serves the next page that fits in it, empty whatever it held; one far larger
// than a fax page is not kept.
TEST(PageBuffers, ReleasedBuffersServeLaterPagesEmpty) {
  std::vector<uint8_t> big = TakePageBuffer(465696);
  EXPECT_TRUE(big.empty());
  EXPECT_GE(big.capacity(), 465696u);
  big.assign(465696, 0xAB);
  const uint8_t* memory = big.data();
  ReturnPageBuffer(std::move(big));

  std::vector<uint8_t> again = TakePageBuffer(237600);
  EXPECT_EQ(again.data(), memory);
  EXPECT_TRUE(again.empty());
  again.resize(237600);
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[237599], 0);
  ReturnPageBuffer(std::move(again));

  std::vector<uint8_t> huge = TakePageBuffer(64u << 20);
  EXPECT_GE(huge.capacity(), 64u << 20);
  ReturnPageBuffer(std::move(huge));
  EXPECT_LT(TakePageBuffer(16u << 20).capacity(), 64u << 20);  // made fresh: the huge one was freed
}

}  // namespace
}  // namespace vx::imaging
