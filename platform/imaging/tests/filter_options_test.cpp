// The option block of the fax filters: whole-key lookups, replacement, removal, growth, and
// malformed blocks refused.
#include "platform/imaging/filter_options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vx::imaging {
namespace {

const char* kCoverOptions = "COMPRESS = ON\rTIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2";

std::string Text(const std::vector<uint8_t>& block) {
  auto t = OptionBlockText(block.data(), block.size());
  EXPECT_TRUE(t.has_value());
  return t.value_or("");
}

TEST(FilterOptions, LookupsMatchWholeKeysInAnyCase) {
  auto block = MakeOptionBlock(kCoverOptions);
  std::string text = Text(block);
  EXPECT_EQ(FindOption(text, "tiff_compress"), "GROUP3");
  EXPECT_EQ(FindOption(text, "COMPRESS"), "ON");
  EXPECT_EQ(FindOption(text, "TIFF_FILLORDER"), "2");
  EXPECT_FALSE(FindOption(text, "FILLORDER").has_value());
  EXPECT_FALSE(FindOption(text, "TIFF").has_value());
  // Moving COMPRESS behind TIFF_COMPRESS must not make its lookup land inside the other key.
  ASSERT_TRUE(SetOptionInBlock(block, "compress", "off"));
  EXPECT_EQ(FindOption(Text(block), "COMPRESS"), "OFF");
  EXPECT_EQ(FindOption(Text(block), "TIFF_COMPRESS"), "GROUP3");
}

TEST(FilterOptions, CreateUpperCasesAndSizesTheBlock) {
  auto block = MakeOptionBlock("compress = on\rsave = tiff\r");
  EXPECT_EQ(Text(block), "COMPRESS = ON\rSAVE = TIFF\r");
  int32_t capacity, length;
  std::memcpy(&capacity, block.data() + 4, 4);
  std::memcpy(&length, block.data() + 8, 4);
  EXPECT_EQ(block.size(), 26u + 15u);
  EXPECT_EQ(capacity, static_cast<int32_t>(block.size() - kOptionBlockHeader));  // never past the block
  EXPECT_EQ(length, 26);
  EXPECT_EQ(MakeOptionBlock("").size(), 65u);
}

TEST(FilterOptions, SetReplacesAndMovesToTheEnd) {
  auto block = MakeOptionBlock(kCoverOptions);
  ASSERT_TRUE(SetOptionInBlock(block, "COMPRESS", "OFF"));
  EXPECT_EQ(Text(block), "TIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2\rCOMPRESS = OFF");
  int32_t length;
  std::memcpy(&length, block.data() + 8, 4);
  EXPECT_EQ(length, static_cast<int32_t>(Text(block).size() + 1));
  // Growth keeps every entry: many long values.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(SetOptionInBlock(block, "KEY" + std::to_string(i), std::string(40, 'v')));
  std::string text = Text(block);
  EXPECT_EQ(FindOption(text, "KEY0"), std::string(40, 'V'));
  EXPECT_EQ(FindOption(text, "KEY49"), std::string(40, 'V'));
  EXPECT_EQ(FindOption(text, "TIFF_COMPRESS"), "GROUP3");
}

// A block larger than its stated capacity (a caller's bigger allocation) grows by what it states.
TEST(FilterOptions, SetHonoursTheStatedCapacity) {
  std::vector<uint8_t> block(72, 0);
  std::memcpy(block.data(), "THK", 4);  // capacity 0, length 0
  ASSERT_TRUE(SetOptionInBlock(block, "TIFF_COMPRESS", "GROUP4"));
  auto text = OptionBlockText(block.data(), block.size());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(FindOption(*text, "TIFF_COMPRESS"), "GROUP4");
}

TEST(FilterOptions, RemoveTakesTheEntryAndOneSeparator) {
  struct Case {
    const char* key;
    const char* left;
  } cases[] = {
      {"COMPRESS", "TIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2"},
      {"TIFF_COMPRESS", "COMPRESS = ON\rTIFF_FILLORDER = 2"},
      {"TIFF_FILLORDER", "COMPRESS = ON\rTIFF_COMPRESS = GROUP3"},
      {"ABSENT", kCoverOptions},
  };
  for (const auto& c : cases) {
    auto block = MakeOptionBlock(kCoverOptions);
    ASSERT_TRUE(RemoveOptionFromBlock(block, c.key));
    EXPECT_EQ(Text(block), c.left) << c.key;
  }
}

TEST(FilterOptions, MalformedBlocksAreRefused) {
  auto good = MakeOptionBlock(kCoverOptions);
  auto with = [&](size_t at, int32_t v) {
    auto b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  std::vector<std::vector<uint8_t>> bad = {
      {},                                       // nothing
      {'T', 'H', 'K', 0, 1, 0},                 // shorter than the header
      with(0, 0x4B4854),                        // magic with the bytes in the wrong order
      with(4, 1000),                            // capacity past the block
      with(4, -1),                              // negative capacity
      with(8, static_cast<int32_t>(good.size())),  // length past the capacity
      with(8, -5),
  };
  bad[2][0] = 'X';
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(OptionBlockText(bad[i].data(), bad[i].size()).has_value()) << i;
    auto copy = bad[i];
    EXPECT_FALSE(SetOptionInBlock(copy, "A", "B")) << i;
  }
  // A length beyond the text's zero stops at the zero.
  auto padded = with(8, static_cast<int32_t>(good.size() - kOptionBlockHeader));
  std::memset(padded.data() + 12 + 5, 0, 3);
  EXPECT_EQ(OptionBlockText(padded.data(), padded.size()), "COMPR");
}

}  // namespace
}  // namespace vx::imaging
