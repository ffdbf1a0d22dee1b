// The client's cover-page renderer: where records land on the 1728 x 2156 page (read from its
// pixels), how fields are filled, and the fonts chosen by the system language.
#include <gtest/gtest.h>

#include <fstream>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/CoverPageFields.h"
#include "client/sending/tests/CoverTestSupport.h"
#include "platform/kernel/clock.h"
#include "shared/ByteOrder.h"

namespace vx::client::testing {
namespace {

using namespace vx::shared;

class ClientCoverRender : public ClientFixture {};

// Where the page's own mapping puts a twips x (the DC's LPtoDP, not a formula of the test's).
int MappedX(int twips) {
  HDC dc = CreateCompatibleDC(nullptr);
  TXCoverPageFile::SetPageMapping(dc);
  POINT p{twips, 0};
  LPtoDP(dc, &p, 1);
  DeleteDC(dc);
  return p.x;
}

TEST_F(ClientCoverRender, LinesRectanglesAndFillsLandWhereTheMappingPutsThem) {
  CoverPage cover;
  cover.records = {
      CoverLine{1440, 1440, 10800, 1440, 0, PS_SOLID, 0},
      CoverLine{1440, 2880, 10800, 2880, 0, PS_DASH, 0},
      // Black everywhere below, then an unfilled rectangle (still white inside), a dark fill and
      // a light fill (each mapped to the nearest of black and white).
      CoverRect{1440, 4320, 10800, 8640, 0, 1, 0x000000, 0, PS_NULL},
      CoverRect{2000, 5000, 4000, 6000, 0, 0, 0, 20, PS_SOLID},
      CoverRect{5000, 5000, 7000, 6000, 0xFFFFFF, 1, 0x303030, 20, PS_SOLID},
      CoverRect{8000, 5000, 10000, 6000, 0, 1, 0xD0D0D0, 20, PS_SOLID},
  };
  RenderedPage page;
  ASSERT_TRUE(RenderClient(WriteTemplate("geometry.pg", cover), &page));
  SavePageArtefact(page, "cover_geometry.png");

  // Row 196 (1440 twips at 196 dpi) from about x 203 to about x 1525, nothing above or below.
  const int x1 = MappedX(1440), x2 = MappedX(10800);
  EXPECT_NEAR(x1, 203, 1);
  EXPECT_NEAR(x2, 1525, 1);
  EXPECT_TRUE(page.Ink(x1, 196));
  EXPECT_TRUE(page.Ink(x2 - 1, 196));
  EXPECT_FALSE(page.Ink(x1 - 2, 196));
  EXPECT_FALSE(page.Ink(x2 + 2, 196));
  EXPECT_EQ(page.InkInRow(196, x1, x2), x2 - x1);
  EXPECT_EQ(page.InkInRow(194) + page.InkInRow(198), 0);

  // The page handed to an imaging bitmap: the same page, one bit a pixel, the right way up.
  TXCoverPageFile file;
  ASSERT_EQ(file.Open(RootPath("geometry.pg").c_str()), 1);
  LBitmap copy;
  file.CopyPageTo(&copy);
  EXPECT_FALSE(copy.IsAllocated()) << "nothing before the page is drawn";
  ASSERT_EQ(file.Render(), 1);
  file.CopyPageTo(&copy);
  file.CopyPageTo(nullptr);
  ASSERT_EQ(copy.GetWidth(), 1728);
  ASSERT_EQ(copy.GetHeight(), 2156);
  EXPECT_EQ(copy.GetBitsPerPixel(), 1);
  for (int y : {0, 196, 392, 700, 2155})
    for (int x = 0; x < 1728; x += 7) ASSERT_EQ(copy.GetPixelColor(y, x) == 0, page.Ink(x, y)) << x << "," << y;

  // The dashed line shows gaps between its ends: ink and paper both, in runs.
  const int dashed = page.InkInRow(392, x1, x2);
  EXPECT_GT(dashed, (x2 - x1) / 4);
  EXPECT_LT(dashed, (x2 - x1) * 9 / 10);

  // Inside (away from the outlines): the unfilled rectangle is white over the black, the dark
  // fill is black, the light fill white; outside them it stays black.
  struct Area {
    int left, top, right, bottom;
    int size() const { return (right - left) * (bottom - top); }
  };
  auto inner = [](int l, int t, int r, int b) {
    return Area{l * 1728 / 12240 + 6, t * 2156 / 15840 + 6, r * 1728 / 12240 - 6, b * 2156 / 15840 - 6};
  };
  auto ink = [&](Area a) { return page.InkInArea(a.left, a.top, a.right, a.bottom); };
  EXPECT_EQ(ink(inner(2000, 5000, 4000, 6000)), 0);
  EXPECT_EQ(ink(inner(5000, 5000, 7000, 6000)), inner(5000, 5000, 7000, 6000).size());
  EXPECT_EQ(ink(inner(8000, 5000, 10000, 6000)), 0);
  EXPECT_EQ(ink(inner(4200, 6200, 4800, 8400)), inner(4200, 6200, 4800, 8400).size());
}

TEST_F(ClientCoverRender, EmptyFilesAndEndsGiveWhitePagesAndDamageIsReported) {
  std::ofstream(RootPath("empty.pg"), std::ios::binary).close();
  std::ofstream(RootPath("end.pg"), std::ios::binary).write("\0\0\0\0\x04\0\x14\0", 8);
  for (const char* name : {"empty.pg", "end.pg"}) {
    RenderedPage page;
    ASSERT_TRUE(RenderClient(RootPath(name), &page)) << name;
    EXPECT_EQ(page.InkInArea(0, 0, 1728, 2156), 0) << name;
  }
  // A line, then a text record claiming more than the file holds: the line is drawn, the rest is
  // refused with a message naming the offset.
  std::vector<uint8_t> bytes;
  CoverPage line;
  line.records = {CoverLine{1440, 1440, 10800, 1440, 0, 0, 0}};
  ASSERT_TRUE(SerializeCoverPage(line, &bytes));
  for (uint8_t b : {5, 0, 0xF4, 0x01, 1, 2, 3}) bytes.push_back(b);
  std::ofstream(RootPath("damaged.pg"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  RenderedPage page;
  std::string error;
  ASSERT_TRUE(RenderClient(RootPath("damaged.pg"), &page, nullptr, &error));
  EXPECT_GT(page.InkInRow(196), 1000);
  EXPECT_NE(error.find("offset 20"), std::string::npos) << error;

  TXCoverPageFile file;
  EXPECT_EQ(file.Open(""), 0);
  EXPECT_EQ(file.Open(RootPath("missing.pg").c_str()), 0);
  EXPECT_EQ(file.Close(), 0);
}

FaxSendRecord SampleRecord() {
  FaxSendRecord r;
  const std::pair<FaxText, const char*> texts[] = {
      {FaxText::kDestName, "Ada Recipient"}, {FaxText::kDestFax, "555-0100"},  {FaxText::kSubject, "1 Sender Road"},
      {FaxText::kFromLine, "Sam Sender"},   {FaxText::kCoverText, "A note"},  {FaxText::kFromComp, "Sender Ltd"},
      {FaxText::kToCompany, "Recipient plc"}, {FaxText::kFromFax, "555-0199"}, {FaxText::kFromPhon, "555-0142"},
      {FaxText::kOptionText, "user data"}};
  for (auto& [which, text] : texts) r.SetText(which, text);
  r.SetChars(fsr::kLocalID, "+1 555 0199");
  r.Set(fsr::kTotalPages, int16_t(5));
  r.Set(fsr::kCurrentPage, int16_t(2));
  return r;
}

TEST_F(ClientCoverRender, EveryFieldLetterAndWhatIsDrawnAsWritten) {
  kernel::ManualClock clock(1'121'177'109'000);  // 12 July 2005 14:05:09 UTC
  kernel::SetClockForTesting(&clock);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[64] = {}, time[64] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, sizeof time);
  const FaxSendRecord r = SampleRecord();
  const std::span<const uint8_t> block(r.Data(), r.Size());
  struct Case {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"%a", "1 Sender Road"}, {"%c", "2"},           {"%d", std::string(date)}, {"%e", "user data"},
      {"%f", "555-0100"},      {"%h", "555-0142"},    {"%i", "+1 555 0199"},     {"%m", "Sender Ltd"},
      {"%o", "A note"},        {"%p", "5"},           {"%r", "Ada Recipient"},   {"%s", "Sam Sender"},
      {"%t", std::string(time)}, {"%u", "1 Sender Road"}, {"%x", "555-0199"},  {"%y", "Recipient plc"},
      {"%rest ignored", "Ada Recipient"},
      // Not fields: drawn as written.
      {"%z", std::nullopt}, {"%b", std::nullopt}, {"%g", std::nullopt}, {"%", std::nullopt},
      {"r", std::nullopt},  {"", std::nullopt},   {"%%r", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverFieldValue(c.text, block, now), c.value) << c.text;
  EXPECT_FALSE(CoverFieldValue("%r", {}, now)) << "no record copy";

  // A null text pointer (the client library's copy of a record may hold one) leaves the field;
  // an empty text is a value, and draws nothing. Pointers outside the block are no text either.
  std::vector<uint8_t> raw(r.Data(), r.Data() + r.Size());
  StoreU32(raw.data() + 8, 0);
  StoreU32(raw.data() + 12, uint32_t(raw.size() + 40));
  EXPECT_FALSE(CoverFieldValue("%r", raw, now));
  EXPECT_FALSE(CoverFieldValue("%f", raw, now));
  FaxSendRecord empty = r;
  empty.SetText(FaxText::kDestName, "");
  EXPECT_EQ(CoverFieldValue("%r", std::span<const uint8_t>(empty.Data(), empty.Size()), now), "");
  // A long text is cut to the text buffer at a character boundary.
  FaxSendRecord longer = r;
  longer.SetText(FaxText::kDestName, std::string(1398, 'n') + "\xC3\xA9");
  EXPECT_EQ(CoverFieldValue("%r", std::span<const uint8_t>(longer.Data(), longer.Size()), now), std::string(1398, 'n'));

  // On the page: "%r" without a record is drawn as "%r"; with an empty name nothing is drawn.
  CoverPage cover;
  cover.records = {CoverFont{"Arial", 400, 0, 0, 0}, CoverText{1440, 1440, 10800, 2880, 0, 0, "%r"}};
  const std::string path = WriteTemplate("field.pg", cover);
  RenderedPage as_written, filled, nothing;
  ASSERT_TRUE(RenderClient(path, &as_written));
  ASSERT_TRUE(RenderClient(path, &filled, &r));
  ASSERT_TRUE(RenderClient(path, &nothing, &empty));
  const int written_ink = as_written.InkInArea(200, 190, 1530, 400);
  EXPECT_GT(written_ink, 50);
  EXPECT_GT(filled.InkInArea(200, 190, 1530, 400), written_ink * 3) << "the name is longer than \"%r\"";
  EXPECT_EQ(nothing.InkInArea(0, 0, 1728, 2156), 0);
  SavePageArtefact(filled, "cover_field_r.png");
  kernel::SetClockForTesting(nullptr);
}

TEST_F(ClientCoverRender, FontHeightsFollowTheSystemLanguage) {
  struct Cap {
    LANGID language;
    int height, drawn;
  } caps[] = {{0x040C, 1400, 700}, {0x040C, 1300, 700}, {0x040C, 1299, 1299}, {0x0401, 1750, 1250},
              {0x0401, 1749, 1749}, {0x0419, 600, 450},  {0x0419, 601, 601},   {0x0419, 1750, 1250},
              {0x0409, 1400, 1400}, {0x0409, 600, 600}};
  for (const Cap& c : caps)
    EXPECT_EQ(TXCoverPageFile::CapFontHeight(c.height, c.language), c.drawn) << c.language << " " << c.height;

  // Through the drawing: the font record's height as selected, and on a Japanese system each text
  // in the Gothic face sized by its text, for a 96-dpi screen.
  CoverPage cover;
  cover.records = {CoverFont{"Arial", 1400, 1, 0, 0}, CoverText{0, 0, 6000, 3000, 0, 0, "Fax"},
                   CoverText{0, 3000, 6000, 6000, 0, 0, "%r"}, CoverText{0, 6000, 6000, 9000, 0, 0, "Urgent!"},
                   CoverText{0, 9000, 6000, 12000, 0, 0, "CONFIDENTIAL"}};
  auto recording = [&](LANGID language) {
    kernel::SetLanguageForTesting(language);
    HDC dc = vx::gdi::CreateRecordingDC(1728, 2156);
    TXCoverPageFile::SetPageMapping(dc);
    TXCoverPageFile file;
    file.DrawRecords(dc, nullptr, cover);
    std::string log = vx::gdi::GetRecording(dc);
    DeleteDC(dc);
    kernel::SetLanguageForTesting(0);
    return log;
  };
  EXPECT_NE(recording(0x040C).find("SelectObject font \"Arial\" 700 700"), std::string::npos);
  EXPECT_NE(recording(0x0409).find("SelectObject font \"Arial\" 1400 700"), std::string::npos);
  const std::string japanese = recording(0x0411);
  EXPECT_EQ(japanese.find("\"Arial\""), std::string::npos) << japanese;
  const std::string gothic = "SelectObject font \"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\" ";
  // 2500, 350, 1250 and 900 tenths x 5 at 96 dpi: two thirds of the size value.
  for (int height : {-1666, -233, -833, -600})
    EXPECT_NE(japanese.find(gothic + std::to_string(height) + " "), std::string::npos) << height << "\n" << japanese;
  EXPECT_EQ(TXCoverPageFile::JapaneseFontHeight("%Fax"), -233) << "a field is never a title";
}

}  // namespace
}  // namespace vx::client::testing
