// The fax coder against libtiff: pages coded here decode identically in libtiff and the reverse,
// and received data with damage decodes with the damage confined to the damaged lines.
#include "platform/imaging/mh_codec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/imaging/tests/tiff_oracle.h"

namespace vx::imaging {
namespace {

using testing::LibtiffEncodeG3;
using testing::LibtiffReadPages;
using testing::MakePage;
using testing::Page;
using testing::Pattern;
using testing::TempPath;
using testing::WriteRawG3;

struct PageCase {
  const char* name;
  Pattern pattern;
  int width;
  int height;  // 98 lpi pages are about half as tall as 196 lpi ones
};

const PageCase kPages[] = {
    {"white_98", Pattern::White, 1728, 40},      {"black_196", Pattern::Black, 1728, 80},
    {"stripes_98", Pattern::Stripes, 1728, 40},  {"long_runs_196", Pattern::LongRuns, 1728, 80},
    {"text_98", Pattern::Text, 1728, 300},       {"text_196", Pattern::Text, 1728, 600},
    {"text_b4", Pattern::Text, 2048, 100},       {"stripes_odd_width", Pattern::Stripes, 1001, 9},
    {"long_runs_wide", Pattern::LongRuns, 4000, 6},  // runs past the largest make-up code
};

class CoderVsLibtiff : public ::testing::TestWithParam<std::tuple<PageCase, int>> {};

Page Decoded(const MhDecodeResult& r) {
  Page p;
  p.width = r.width;
  p.height = r.rows;
  p.rows = r.pixels;
  return p;
}

TEST_P(CoderVsLibtiff, OursDecodeInLibtiff) {
  auto [c, k] = GetParam();
  Page page = MakePage(c.pattern, c.width, c.height);
  MhEncodeOptions opt;
  opt.k = k;
  std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), page.width, page.height, page.stride(), opt);
  std::string path = TempPath("ours.tif");
  WriteRawG3(path, page.width, page.height, coded, k > 1, 2);
  auto pages = LibtiffReadPages(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0] == page);
}

TEST_P(CoderVsLibtiff, LibtiffDecodesInOurs) {
  auto [c, k] = GetParam();
  Page page = MakePage(c.pattern, c.width, c.height, 7);
  for (bool fill_bits : {true, false}) {
    std::vector<uint8_t> coded = LibtiffEncodeG3(page, k > 1, fill_bits);
    MhDecodeOptions opt;
    opt.two_dimensional = k > 1;
    MhDecodeResult r = DecodeMh(coded, page.width, opt);
    EXPECT_TRUE(r.damaged.empty()) << "fill_bits " << fill_bits << " first damaged " << r.damaged[0];
    EXPECT_FALSE(r.truncated);
    EXPECT_TRUE(Decoded(r) == page) << "fill_bits " << fill_bits << " rows " << r.rows;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, CoderVsLibtiff,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(1, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) > 1 ? "_2d" : "_1d");
                         });

// Offsets of each coded line: the position just after each EOL byte (0x80 after a byte < 16).
std::vector<size_t> LineStarts(const std::vector<uint8_t>& lsb) {
  std::vector<size_t> starts;
  for (size_t i = 1; i < lsb.size(); ++i)
    if (lsb[i] == 0x80 && lsb[i - 1] < 16) starts.push_back(i + 1);
  return starts;
}

TEST(MhCoder, LinesStartWithByteAlignedEolInEitherBitOrder) {
  Page page = MakePage(Pattern::Text, 1728, 64);
  std::vector<uint8_t> lsb = EncodeMhPage(page.rows.data(), 1728, 64, page.stride());
  std::vector<uint8_t> msb =
      EncodeMhPage(page.rows.data(), 1728, 64, page.stride(), {.order = BitOrder::MsbFirst});
  ASSERT_EQ(lsb.size(), msb.size());
  std::vector<uint8_t> reversed = msb;
  ReverseBits(reversed);
  EXPECT_EQ(reversed, lsb);
  // The transmitter's line scanner finds one EOL per row, the first at the very start.
  auto starts = LineStarts(lsb);
  ASSERT_EQ(starts.size(), 64u);
  EXPECT_EQ(starts[0], 2u);
  EXPECT_EQ(lsb[0], 0x00);
  // No RTC: the data ends with the last line's codes, not with EOLs.
  EXPECT_NE(lsb.back(), 0x80);
}

TEST(MhCoder, SetBitsAreWhiteCodesTheInverse) {
  Page page = MakePage(Pattern::Text, 1728, 10);
  Page inverted = page;
  for (auto& b : inverted.rows) b = static_cast<uint8_t>(~b);
  EXPECT_EQ(EncodeMhPage(inverted.rows.data(), 1728, 10, page.stride(), {.set_bits_are_white = true}),
            EncodeMhPage(page.rows.data(), 1728, 10, page.stride()));
}

// A row that starts black and changes colour at every pixel has more runs than libtiff's decoder
// allows for, so it is checked here in both directions of our own coder.
TEST(MhCoder, RowWithARunAtEveryPixelRoundTrips) {
  Page page = MakePage(Pattern::White, 1728, 2);
  std::fill(page.rows.begin(), page.rows.end(), 0xAA);
  for (int k : {1, 2}) {
    MhEncodeOptions enc;
    enc.k = k;
    std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), 1728, 2, page.stride(), enc);
    MhDecodeOptions dec;
    dec.two_dimensional = k > 1;
    MhDecodeResult r = DecodeMh(coded, 1728, dec);
    EXPECT_TRUE(r.damaged.empty());
    EXPECT_EQ(r.pixels, page.rows) << "k " << k;
  }
}

// Received data: noise before the first EOL, damaged lines, RTC and whatever follows it.
TEST(MhDecoder, DamageIsConfinedToTheDamagedLines) {
  Page page = MakePage(Pattern::Text, 1728, 120, 3);
  std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), 1728, 120, page.stride());
  auto starts = LineStarts(coded);
  ASSERT_EQ(starts.size(), 120u);
  const std::vector<int> bad = {0, 10, 11, 57};
  for (int line : bad) {
    // Overwrite the line's codes (up to its last byte, which also holds the next EOL's fill).
    size_t end = starts[line + 1] - 2;
    std::fill(coded.begin() + starts[line], coded.begin() + end - 1, 0xFF);
  }
  std::vector<uint8_t> received = {0xFF, 0x3C, 0x01};  // line noise before the first EOL
  received.insert(received.end(), coded.begin(), coded.end());
  for (int i = 0; i < 3; ++i) received.insert(received.end(), {0x00, 0x08, 0x80});  // RTC
  received.insert(received.end(), {0x55, 0xAA, 0x12});  // data after RTC is ignored

  MhDecodeResult r = DecodeMh(received, 1728);
  EXPECT_EQ(r.rows, 120);
  EXPECT_EQ(r.damaged, bad);
  EXPECT_TRUE(r.rtc_seen);
  std::vector<uint8_t> white(page.stride(), 0);
  for (int y = 0; y < std::min(r.rows, 120); ++y) {
    const uint8_t* got = r.pixels.data() + y * r.stride;
    const uint8_t* want = page.row(y);
    if (std::find(bad.begin(), bad.end(), y) != bad.end()) {
      // A bad line repeats the last good one (white before any).
      int good = y - 1;
      while (good >= 0 && std::find(bad.begin(), bad.end(), good) != bad.end()) --good;
      want = good < 0 ? white.data() : page.row(good);
    }
    EXPECT_TRUE(std::equal(got, got + r.stride, want)) << "row " << y;
  }
}

// Modified READ: a damaged line also takes the 2-D lines coded against it, up to the next 1-D line.
TEST(MhDecoder, TwoDimensionalDamageEndsAtTheNext1DLine) {
  Page page = MakePage(Pattern::Text, 1728, 16, 8);
  std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), 1728, 16, page.stride(), {.k = 4});
  // Line starts: after each EOL + tag (0x00 then 0x40 or 0xC0 in transmission order).
  std::vector<size_t> starts;
  for (size_t i = 1; i < coded.size(); ++i)
    if (coded[i - 1] == 0x00 && (coded[i] == 0x40 || coded[i] == 0xC0)) starts.push_back(i + 1);
  ASSERT_EQ(starts.size(), 16u);
  // Cut line 5 (a 2-D line) short: its end runs into the next EOL.
  std::vector<uint8_t> damaged(coded.begin(), coded.begin() + starts[5] + 1);
  damaged.insert(damaged.end(), coded.begin() + starts[6] - 2, coded.end());
  MhDecodeResult r = DecodeMh(damaged, 1728, {.two_dimensional = true});
  ASSERT_EQ(r.rows, 16);
  EXPECT_EQ(r.damaged, (std::vector<int>{5, 6, 7}));
  for (int y : {0, 4, 8, 15})
    EXPECT_TRUE(std::equal(page.row(y), page.row(y) + page.stride(), r.pixels.begin() + y * r.stride)) << y;
  for (int y : {5, 6, 7})
    EXPECT_TRUE(std::equal(page.row(4), page.row(4) + page.stride(), r.pixels.begin() + y * r.stride)) << y;
}

TEST(MhDecoder, ShortAndEmptyInput) {
  Page page = MakePage(Pattern::Text, 1728, 30, 5);
  std::vector<uint8_t> coded = EncodeMhPage(page.rows.data(), 1728, 30, page.stride());
  auto starts = LineStarts(coded);
  // Cut inside line 20: lines before it are intact, line 20 repeats line 19 and is the last.
  std::vector<uint8_t> cut(coded.begin(), coded.begin() + starts[20] + 3);
  MhDecodeResult r = DecodeMh(cut, 1728);
  EXPECT_EQ(r.rows, 21);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.damaged, std::vector<int>{20});
  EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.begin() + 20 * r.stride, page.rows.begin()));

  EXPECT_EQ(DecodeMh({}, 1728).rows, 0);
  std::vector<uint8_t> no_eol(500, 0xA5);
  EXPECT_EQ(DecodeMh(no_eol, 1728).rows, 0);
  // A page that ends right after its first EOL has no lines.
  std::vector<uint8_t> eol_only = {0x00, 0x80};
  EXPECT_EQ(DecodeMh(eol_only, 1728).rows, 0);
  MhDecodeOptions limited;
  limited.max_rows = 7;
  EXPECT_EQ(DecodeMh(coded, 1728, limited).rows, 7);
}

}  // namespace
}  // namespace vx::imaging
