/*
 * Follows the banner line of a fax page from text to transmitted code: format codes are filled
 * from a job record, settings come from an ini file, the text is drawn into a one-bit strip, and
 * the strip is coded as MH lines. The stages are checked one by one and then against each other,
 * with a drawn strip as the reference that the decoded code has to match bit for bit. Strip rows
 * are kBannerStride bytes long, the leftmost pixel in the high bit, and a set bit is ink.
 */
#include "server/BannerLine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "server/tests/TiffTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using shared::FaxText;
namespace fsr = shared::fsr;

using LinesLog = test::CollectedLog;

// The time is 14:05:09 in spite of the name, so that "2:05 PM" proves the 12-hour form. wDayOfWeek
// stays 0, which stands for Sunday, while the tests expect "Tue": the day name has to be worked
// out from the date.
SYSTEMTIME Noon12July2005() {
  SYSTEMTIME t{};
  t.wYear = 2005, t.wMonth = 7, t.wDay = 12, t.wHour = 14, t.wMinute = 5, t.wSecond = 9;
  return t;
}


TEST(BannerText, EveryCodeTakesItsValue) {
  shared::FaxSendRecord r = test::SampleJobRecord();
  const LCID en = 0x0409;
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%c/%p", "2/5"},
      {"%d %t", "Tue 7/12/2005 2:05 PM"},
      {"%e|%f|%h|%m|%o", "opt|555-0100|555-0198|Bob Ltd|Second"},
      {"%u %x %y", "Quote 555-0199 Alice Inc"},
      {"%r, %s", "To: Alice, From: Bob"},
      {"a%qb%", "ab"},  // unknown code and a '%' at the end vanish
      {"100%%", "100"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandBannerText(c.format, r, Noon12July2005(), en), c.expected) << c.format;

  // The Japanese date puts the day name after the date.
  EXPECT_EQ(ExpandBannerText("%d", r, Noon12July2005(), LCID(0x0411)), "2005/07/12 \xE7\x81\xAB");
}

// The record is changed in its packed form, because a field with no terminator is needed. The 20
// bytes of 'L' fill the field to its end, and the 'X' bytes in the reserved field would show up in
// the text if the read ran on into them. FromPacked has to accept such a record.
TEST(BannerText, LocalIdStaysWithinItsTwentyBytes) {
  shared::FaxSendRecord r;
  std::vector<uint8_t> bytes = r.Bytes();
  std::fill_n(bytes.begin() + fsr::kLocalID.offset, 20, 'L');  // no NUL in the field
  std::fill_n(bytes.begin() + fsr::kReserved76.offset, 4, 'X');
  ASSERT_EQ(shared::FaxSendRecord::FromPacked(bytes.data(), bytes.size(), &r), shared::RecordError::kOk);
  EXPECT_EQ(ExpandBannerText("[%i]", r, Noon12July2005(), LCID(0x0409)), "[" + std::string(20, 'L') + "]");
}

TEST(BannerSettings, ReadFromTheProfileWithDefaults) {
  std::string ini = vx::test::Root() + "/server.ini";
  // Read before the file is written, so 18 and Arial are the defaults for a missing profile.
  BannerSettings missing = ReadBannerSettings(ini.c_str());
  EXPECT_EQ(missing.size, 18);
  EXPECT_EQ(missing.font, "Arial");
  FILE* f = fopen(ini.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[FaxGeneral]\nBannerSize=33\nBannerFont=Courier New\n", f);
  // Closing flushes the buffered text to disk; the read that follows opens the file by name and
  // would miss it otherwise.
  fclose(f);
  BannerSettings set = ReadBannerSettings(ini.c_str());
  EXPECT_EQ(set.size, 33);
  EXPECT_EQ(set.font, "Courier New");
}

// The heights fit 27 rows plus the size when fine, and plus half the size, rounded down, when not:
// 33 gives 60 or 27 + 16 = 43. Sizes are brought within kMinBannerSize and kMaxBannerSize first,
// which is why size 0 gives 30 and not 27.
TEST(BannerStrip, HeightsFollowSizeAndResolution) {
  struct Case {
    int size;
    bool fine;
    int height;
  } cases[] = {{18, false, 36}, {18, true, 45}, {33, false, 43}, {33, true, 60},
               {100000, true, kMaxBannerSize + 27}, {-5, true, kMinBannerSize + 27}, {0, false, 30}};
  for (const Case& c : cases) {
    BannerSettings s;
    s.size = c.size;
    EXPECT_EQ(BannerStripHeight(s, c.fine), c.height) << c.size << " fine " << c.fine;
    BannerStrip strip;
    ASSERT_TRUE(RenderBannerStrip("x", s, c.fine, &strip, nullptr));
    EXPECT_EQ(strip.height, c.height);
    // The buffer holds exactly height rows with nothing spare, and the tests below index it on
    // that basis.
    EXPECT_EQ(strip.rows.size(), size_t(c.height) * kBannerStride);
  }
}

// The recording DC keeps the calls as text, so positions can be checked without looking at pixels.
// 60 and 1668 lie 60 pixels inside the edges of a 1728 pixel line and 864 is its middle. The x in
// the log is the anchor handed to TextOut, not the left edge of the letters.
TEST(BannerStrip, PartsAreDrawnAtTheirAnchors) {
  HDC dc = gdi::CreateRecordingDC(kBannerWidth, 45);
  DrawBannerText(dc, "A|B|C|D");
  std::string log = gdi::GetRecording(dc);
  EXPECT_NE(log.find("TextOut 60 25 0x0 \"A\""), std::string::npos) << log;
  EXPECT_NE(log.find("TextOut 864 25 0x0 \"B\""), std::string::npos) << log;
  EXPECT_NE(log.find("TextOut 1668 25 0x0 \"C|D\""), std::string::npos) << log;  // later bars stay
  // With the log emptied the next comparison can be exact: text without a bar makes one call, and
  // none for the missing parts.
  gdi::ClearRecording(dc);
  DrawBannerText(dc, "only");
  EXPECT_EQ(gdi::GetRecording(dc), "TextOut 60 25 0x0 \"only\"\n");
  DeleteDC(dc);
}

// Ink columns of a strip between two x bounds.
std::pair<int, int> InkSpan(const BannerStrip& s, int from, int to) {
  // Without ink the result stays {to, -1}, so a caller has to check that the second value is not
  // negative before using the span. Pixel 10, for example, is bit 0x20 of byte 1.
  int lo = to, hi = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = from; x < to; ++x)
      if (s.rows[size_t(y) * kBannerStride + size_t(x / 8)] & (0x80 >> (x % 8))) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

// The bounds 500 and 1200 split the strip so that each part falls into a window of its own. The
// few pixels of tolerance leave room for the blank margin that a font puts beside its letters.
TEST(BannerStrip, InkLiesLeftCentredAndRight) {
  for (bool fine : {false, true}) {
    BannerStrip strip;
    ASSERT_TRUE(RenderBannerStrip("LEFT|MIDDLE|RIGHT", BannerSettings{}, fine, &strip, nullptr));
    auto [l0, l1] = InkSpan(strip, 0, 500);
    auto [m0, m1] = InkSpan(strip, 500, 1200);
    auto [r0, r1] = InkSpan(strip, 1200, kBannerWidth);
    ASSERT_GE(l1, 0);
    ASSERT_GE(m1, 0);
    ASSERT_GE(r1, 0);
    EXPECT_GE(l0, 60);
    EXPECT_LE(l0, 66);
    EXPECT_NEAR((m0 + m1) / 2.0, 864, 5);
    EXPECT_LE(r1, 1668);
    EXPECT_GE(r1, 1660);
    // Nothing above the text's top at row 25.
    for (size_t i = 0; i < 25 * kBannerStride; ++i) ASSERT_EQ(strip.rows[i], 0) << "row " << i / kBannerStride;
  }
}

TEST(BannerCode, LibtiffDecodesTheDrawnStrip) {
  // Filled from the sample record, this format gives the same text as the literal rendered below,
  // so CreateBanner's own expansion is tested along with its code.
  shared::FaxSendRecord r = test::SampleJobRecord();
  r.SetText(FaxText::kBannerText, "%r|%u|Page %c of %p");
  for (bool fine : {false, true}) {
    BannerStrip drawn;
    ASSERT_TRUE(RenderBannerStrip("To: Alice|Quote|Page 2 of 5", BannerSettings{}, fine, &drawn, nullptr));
    std::vector<uint8_t> out(kBannerBufferSize);
    LinesLog log;
    int bytes = CreateBanner(r, fine, BannerSettings{}, imaging::BitOrder::MsbFirst, out, &log);
    ASSERT_GT(bytes, 0);
    EXPECT_NE(log.text.find("Banner = " + std::to_string(bytes) + " bytes\r"), std::string::npos);
    // The return value is the length of the code; the rest of the buffer is unused and must not
    // reach the TIFF.
    out.resize(size_t(bytes));

    std::string path = vx::test::Root() + "/banner.tif";
    // The bare MH lines get a TIFF around them so that libtiff, a decoder independent of this
    // program's coder, can read them.
    ASSERT_TRUE(test::WrapMhLines(path, out, kBannerWidth, drawn.height));
    test::TiffPage page;
    ASSERT_TRUE(test::ReadTiff(path, &page));
    EXPECT_EQ(page.height, drawn.height);
    EXPECT_TRUE(page.rows == drawn.rows) << "fine " << fine;

    // Transmission order is the same code with every byte reversed.
    std::vector<uint8_t> lsb(kBannerBufferSize);
    lsb.resize(size_t(CreateBanner(r, fine, BannerSettings{}, imaging::BitOrder::LsbFirst, lsb, nullptr)));
    imaging::ReverseBits(lsb);
    EXPECT_EQ(lsb, out);
  }
}

TEST(BannerCode, OutputNeverPassesItsBuffer) {
  BannerSettings huge;
  huge.size = 100000;  // the client may write anything here
  BannerStrip strip;
  // Shaded blocks at the largest size: a run every few pixels, far more code than the buffer holds.
  std::string shade;
  for (int i = 0; i < 60; ++i) shade += "\xE2\x96\x92";  // U+2592
  ASSERT_TRUE(RenderBannerStrip(shade, huge, true, &strip, nullptr));
  // A megabyte takes the code uncut, as the yardstick for the short buffers below.
  std::vector<uint8_t> whole(1 << 20);
  int whole_bytes = CodeBannerStrip(strip, imaging::BitOrder::MsbFirst, whole, nullptr);
  // Guards the test itself: if the code fitted the normal buffer, the largest size in the loop
  // would cut nothing.
  ASSERT_GT(whole_bytes, int(kBannerBufferSize));

  for (size_t size : {size_t(0), size_t(300), kBannerBufferSize}) {
    std::vector<uint8_t> out(size);  // exact size: the sanitizer sees any write past it
    LinesLog log;
    int bytes = CodeBannerStrip(strip, imaging::BitOrder::MsbFirst, out, &log);
    ASSERT_LE(size_t(bytes), size);
    if (size_t(whole_bytes) > size) {
      EXPECT_NE(log.text.find("Banner cut"), std::string::npos) << size;
    }
    // What was written is the first whole lines of the full code.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + bytes, whole.begin()));
    // A cut in the middle of a line would decode as a damaged last line. No damage, and pixels
    // equal to the first rows of the strip, show that the cut falls between lines.
    imaging::MhDecodeResult lines =
        imaging::DecodeMh(std::span<const uint8_t>(out.data(), size_t(bytes)), kBannerWidth, {.order = imaging::BitOrder::MsbFirst});
    EXPECT_TRUE(lines.damaged.empty());
    EXPECT_TRUE(std::equal(lines.pixels.begin(), lines.pixels.end(), strip.rows.begin()));
  }
}

}  // namespace
}  // namespace vx::server
