// Phase C in both directions: the line scanner's padding and escaping, the page receiver's
// line counting, checked by decoding the data with the imaging layer's MH decoder.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Dle.h"
#include "engine/PageReceiver.h"
#include "engine/PageScanner.h"
#include "platform/imaging/mh_codec.h"

namespace vx::engine {
namespace {

constexpr int kWidth = 1728;
constexpr size_t kStride = kWidth / 8;

// Rows with varied content: white lines, text-like runs, bytes that code to DLE.
std::vector<uint8_t> MakeRows(int height) {
  std::vector<uint8_t> rows(size_t(height) * kStride, 0);
  for (int y = 0; y < height; ++y)
    for (size_t x = 0; x < kStride; ++x)
      if (y % 3 != 0) rows[size_t(y) * kStride + x] = uint8_t((x * 7 + size_t(y) * 13) % 5 == 0 ? 0x3C : (x + size_t(y)) % 11 == 0 ? 0x81 : 0);
  return rows;
}

std::vector<uint8_t> Unescape(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] == 0x10) ++i;  // the scanner doubles every DLE
  }
  return out;
}

// Lengths of the coded lines (EOL to EOL) in unescaped data.
std::vector<size_t> LineLengths(const std::vector<uint8_t>& data) {
  std::vector<size_t> starts;
  for (size_t i = 1; i < data.size(); ++i)
    if (data[i] == 0x80 && data[i - 1] < 16) starts.push_back(i);
  std::vector<size_t> lengths;
  for (size_t k = 0; k + 1 < starts.size(); ++k) lengths.push_back(starts[k + 1] - starts[k]);
  return lengths;
}

std::vector<uint8_t> ScanAll(const std::vector<uint8_t>& page, const PageScanner::Setup& setup,
                             size_t buffer = 4096) {
  PageScanner scanner;
  scanner.Start(page.data(), page.size(), setup);
  std::vector<uint8_t> wire;
  for (int rounds = 0; !scanner.Done(); ++rounds) {
    std::vector<uint8_t> buf;
    scanner.Fill(buf, buffer);
    EXPECT_LE(buf.size(), buffer);
    wire.insert(wire.end(), buf.begin(), buf.end());
    if (rounds > 100000) {
      ADD_FAILURE() << "scanner makes no progress";
      break;
    }
  }
  EXPECT_EQ(scanner.Progress(), 100);
  return wire;
}

TEST(PageScannerTest, PaddingTableKeepsThePageIntact) {
  const int height = 120;
  auto rows = MakeRows(height);
  auto page = imaging::EncodeMhPage(rows.data(), kWidth, height, kStride);
  for (int bps : {2400, 9600, 14400}) {
    for (int ms : {0, 5, 10, 20, 40}) {
      SCOPED_TRACE(std::to_string(bps) + " bps " + std::to_string(ms) + " ms");
      int min = ms * (bps / 8) / 1000;
      PageScanner::Setup setup;
      setup.min_bytes = min;
      auto data = Unescape(ScanAll(page, setup));
      auto lengths = LineLengths(data);
      auto natural = LineLengths(page);
      ASSERT_GE(lengths.size(), size_t(height - 1));
      for (size_t i = 1; i < size_t(height - 1); ++i) {
        // Padded to the minimum, then the two fill bytes that follow every line; no more, even
        // at the start of the page.
        EXPECT_EQ(lengths[i], std::max(natural[i], size_t(min)) + 2) << "line " << i;
      }
      auto decoded = imaging::DecodeMh(data, kWidth);
      EXPECT_TRUE(decoded.rtc_seen);
      EXPECT_TRUE(decoded.damaged.empty());
      ASSERT_EQ(decoded.rows, height);
      EXPECT_EQ(decoded.pixels, rows);
    }
  }
}

TEST(PageScannerTest, RepeatDoublesAndSkipHalvesTheRows) {
  const int height = 40;
  auto rows = MakeRows(height);
  auto page = imaging::EncodeMhPage(rows.data(), kWidth, height, kStride);
  PageScanner::Setup repeat;
  repeat.repeat = true;
  auto twice = imaging::DecodeMh(Unescape(ScanAll(page, repeat)), kWidth);
  ASSERT_EQ(twice.rows, 2 * height);
  for (int y = 0; y < height; ++y)
    EXPECT_TRUE(std::equal(rows.begin() + y * long(kStride), rows.begin() + (y + 1) * long(kStride),
                           twice.pixels.begin() + (2 * y + 1) * long(kStride)));
  PageScanner::Setup skip;
  skip.skip = true;
  auto half = imaging::DecodeMh(Unescape(ScanAll(page, skip)), kWidth);
  EXPECT_EQ(half.rows, height / 2);
}

TEST(PageScannerTest, DamagedAndTinyPagesEnd) {
  // No EOL anywhere: one line longer than every buffer still goes out, in pieces.
  std::vector<uint8_t> junk(20000, 0x5A);
  junk[100] = 0x10;
  auto wire = ScanAll(junk, {}, 4096);
  auto data = Unescape(wire);
  EXPECT_TRUE(std::search(data.begin(), data.end(), junk.begin(), junk.end()) != data.end());
  for (size_t size : {0, 1, 2}) {
    std::vector<uint8_t> tiny(size, 0);
    auto out = ScanAll(tiny, {});
    EXPECT_GE(out.size(), 9u);  // at least RTC
  }
  // A header line: no RTC after it.
  PageScanner::Setup header;
  header.rtc = false;
  std::vector<uint8_t> row(kStride, 0);
  auto line = imaging::EncodeMhPage(row.data(), kWidth, 1, kStride);
  auto out = imaging::DecodeMh(Unescape(ScanAll(line, header)), kWidth);
  EXPECT_FALSE(out.rtc_seen);
  EXPECT_EQ(out.rows, 1);
}

std::vector<uint8_t> WithEnd(std::vector<uint8_t> wire) {
  wire.push_back(0x10);
  wire.push_back(0x03);
  return wire;
}

TEST(PageReceiverTest, ReceivesWhatTheScannerSends) {
  const int height = 80;
  auto rows = MakeRows(height);
  auto page = imaging::EncodeMhPage(rows.data(), kWidth, height, kStride);
  PageScanner::Setup setup;
  setup.min_bytes = 24;
  std::vector<uint8_t> noise = {0xFF, 0x13, 0x55, 0x00};  // line noise before the first EOL
  auto wire = WithEnd(ScanAll(page, setup));
  wire.insert(wire.end() - 2, {0x12, 0x34, 0x00, 0x80});  // after RTC: dropped
  wire.insert(wire.begin(), noise.begin(), noise.end());
  // Class 2 modems hand the bytes over with the first bit on top; the escaping is the modem's.
  auto unescaped = Unescape(std::vector<uint8_t>(wire.begin(), wire.end() - 2));
  for (auto& b : unescaped) b = imaging::ReverseByte(b);
  std::vector<uint8_t> reversed(unescaped.size() * 2);
  reversed.resize(DleEncode(reversed.data(), reversed.size(), unescaped.data(), unescaped.size(), false));
  reversed = WithEnd(reversed);
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "plain");
    const auto& in = reverse ? reversed : wire;
    PageReceiver rx(reverse);
    rx.Start();
    PageReceiver::Step step = PageReceiver::Step::kMore;
    size_t used = 0;
    for (uint8_t b : in) {
      ++used;
      step = rx.Put(b);
      if (step == PageReceiver::Step::kPageEnd) break;
    }
    EXPECT_EQ(step, PageReceiver::Step::kPageEnd);
    EXPECT_EQ(used, in.size());
    EXPECT_EQ(rx.Lines(), height);
    EXPECT_TRUE(rx.RtcSeen());
    auto decoded = imaging::DecodeMh(rx.Coded(), kWidth);
    EXPECT_EQ(decoded.rows, height);
    EXPECT_EQ(decoded.pixels, rows);
  }
}

TEST(PageReceiverTest, EscapesAndEarlyEnd) {
  // The page ends before any EOL: an empty page, not a wait for more.
  PageReceiver rx;
  rx.Start();
  std::vector<uint8_t> early = {0x55, 0x10, 0x10, 0x10, 0x03};
  PageReceiver::Step last{};
  for (uint8_t b : early) last = rx.Put(b);
  EXPECT_EQ(last, PageReceiver::Step::kPageEnd);
  EXPECT_EQ(rx.Lines(), 0);
  EXPECT_TRUE(rx.Coded().empty());

  // DLE SUB is two DLEs; odd DLE sequences are counted and skipped.
  rx.Start();
  std::vector<uint8_t> in = {0x00, 0x80, 0x10, 0x1A, 0x10, 0x7A, 0x10, 'O', 0x10, 0x03};
  for (uint8_t b : in) last = rx.Put(b);
  EXPECT_EQ(last, PageReceiver::Step::kPageEnd);
  EXPECT_EQ(rx.Coded(), (std::vector<uint8_t>{0, 0, 0x80, 0x10, 0x10}));
  EXPECT_EQ(rx.Lines(), 0);  // lines are counted by the EOL that ends them
  EXPECT_EQ(rx.OddDleSequences(), 1);
  EXPECT_EQ(rx.Overflows(), 1);
}

}  // namespace
}  // namespace vx::engine
