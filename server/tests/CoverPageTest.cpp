/*
 * Draws cover page templates and checks the outcome in two ways. The CoverPages tests go from a
 * template file to a fax TIFF, which libtiff reads back for pixel checks, and they look for
 * failure causes in the collected log. The field and font tests draw on a recording DC and search
 * its text for the expected GDI calls. The last test takes the same path through the engine's
 * renderer interface.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/clock.h"
#include "server/EngineCoverRenderer.h"
#include "server/TemplateCoverPage.h"
#include "server/tests/TiffTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using shared::CoverLine;
using shared::CoverLogo;
using shared::CoverPage;
using shared::CoverRect;
using shared::CoverText;
using shared::FaxText;

using LinesLog = test::CollectedLog;

std::string Path(const std::string& name) { return vx::test::Root() + "/" + name; }

// Rows are padded to whole bytes, 216 for a width of 1728, with the leftmost pixel in the high bit
// and a set bit as ink. There is no range check, so x and y must lie on the page.
bool Ink(const test::TiffPage& p, int x, int y) {
  return p.rows[size_t(y) * size_t((p.width + 7) / 8) + size_t(x / 8)] & (0x80 >> (x % 8));
}

// A one-bit Group 3 graphic: its top row black, a mark at the left of its bottom row.
void WriteGraphic(const std::string& path, int width, int rows) {
  // The ASSERT macros here return from this helper alone; the calling test is marked as failed but
  // goes on.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  test::SetFaxPageTags(tif, width, rows);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0);
  std::vector<uint8_t> row(size_t(width + 7) / 8);
  for (int y = 0; y < rows; ++y) {
    std::fill(row.begin(), row.end(), y == 0 ? 0xFF : 0x00);
    // The mark is one byte, so it covers x 0 to 7 and leaves x 8 white. It tells the bottom row
    // from the top one and left from right.
    if (y == rows - 1) row[0] = 0xFF;
    ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 0);
  }
  // Closing writes the TIFF directory; before that the file cannot be read back.
  TIFFClose(tif);
}

// Shares one import filter, one record and one log among the steps of a test. A test sets out its
// records and calls Render, or writes the raw bytes itself and calls RenderFile, which returns
// false before any reading when the page could not be drawn.
class CoverPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(import_.Load("px32fax.dil"));
    record_.SetText(FaxText::kDestName, "Alice");
    record_.SetText(FaxText::kSubject, "Quote");
  }
  // Writes the page and renders it; the TIFF read back by libtiff.
  bool Render(const CoverPage& page, test::TiffPage* out, const std::string& name = "cover.pg") {
    std::string error;
    EXPECT_TRUE(shared::WriteCoverPageFile(Path(name), page, &error)) << error;
    return RenderFile(Path(name), out);
  }
  bool RenderFile(const std::string& file, test::TiffPage* out) {
    // Removes the page of an earlier render, so that a later check for the file's absence, or a
    // read of it, concerns this render only.
    std::filesystem::remove(Path("cover.tif"));
    if (!DrawCoverPageFile(file, Path("cover.tif"), record_, &import_, &log_)) return false;
    EXPECT_TRUE(test::ReadTiff(Path("cover.tif"), out));
    return true;
  }

  ImportFilter import_;
  shared::FaxSendRecord record_;
  // Text gathers here over several renders; the loops over cases clear it first, or a message from
  // one case could satisfy the next.
  LinesLog log_;
};

TEST_F(CoverPages, AnEmptyTemplateGivesOneWhiteFaxPage) {
  // Four zero bytes are one record header with kind 0 and length 0, which is a valid template with
  // nothing on it. A file with no bytes at all is a failure, as a later test shows.
  std::ofstream(Path("empty.pg"), std::ios::binary).write("\0\0\0\0", 4);
  test::TiffPage page;
  ASSERT_TRUE(RenderFile(Path("empty.pg"), &page)) << log_.text;
  EXPECT_EQ(page.width, 1728);
  EXPECT_EQ(page.height, 2156);
  EXPECT_EQ(page.compression, COMPRESSION_CCITTFAX3);
  EXPECT_EQ(page.fill_order, FILLORDER_LSB2MSB);
  EXPECT_EQ(page.pages, 1);
  EXPECT_TRUE(std::all_of(page.rows.begin(), page.rows.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(CoverPages, AGraphicFillsTheBottomRowsOfThePage) {
  WriteGraphic(Path("logo.tif"), 1728, 1100);
  CoverPage cover;
  cover.records = {CoverLogo{0, 1078, 0, 0, Path("logo.tif")}};
  test::TiffPage page;
  ASSERT_TRUE(Render(cover, &page)) << log_.text;
  // The graphic is set against the bottom edge: its top row is 2156 - 1100 = 1056, not the 1078
  // given in the record.
  const int top = 2156 - 1100;
  for (int x : {0, 900, 1727}) {
    EXPECT_FALSE(Ink(page, x, top - 1));
    EXPECT_TRUE(Ink(page, x, top)) << x;  // the graphic's top row, the right way up
    EXPECT_FALSE(Ink(page, x, top + 1));
  }
  EXPECT_TRUE(Ink(page, 0, 2155));
  EXPECT_FALSE(Ink(page, 8, 2155));
}

// One graphic has more rows than the page's 2156, the other is 1000 pixels wide instead of 1728.
// Both can be read but not used, which is logged as "init"; a missing file is logged as "place".
// No page may be left behind in the first two cases.
TEST_F(CoverPages, GraphicsThatDoNotFitThePageFailClearly) {
  struct Case {
    const char* name;
    int width, rows;
  } cases[] = {{"tall.tif", 1728, 5000}, {"narrow.tif", 1000, 100}};
  for (const Case& c : cases) {
    WriteGraphic(Path(c.name), c.width, c.rows);
    CoverPage cover;
    cover.records = {CoverLogo{0, 0, 0, 0, Path(c.name)}};
    test::TiffPage page;
    log_.text.clear();
    EXPECT_FALSE(Render(cover, &page)) << c.name;
    EXPECT_NE(log_.text.find("Unable to init Graphic: " + Path(c.name)), std::string::npos) << log_.text;
    EXPECT_NE(log_.text.find("Unable to draw cover page !"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Path("cover.tif")));
  }
  CoverPage cover;
  cover.records = {CoverLogo{0, 0, 0, 0, Path("missing.tif")}};
  test::TiffPage page;
  EXPECT_FALSE(Render(cover, &page));
  EXPECT_NE(log_.text.find("Unable to place Graphic: " + Path("missing.tif")), std::string::npos);
}

// The device pixel of a twip position, as the page's mapping gives it.
POINT ToPixels(int x, int y) {
  // Asks GDI to convert through the page's own mapping, so the tests do not repeat its arithmetic
  // or its rounding.
  HDC dc = CreateCompatibleDC(nullptr);
  SetCoverPageMapping(dc);
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  DeleteDC(dc);
  return p;
}

TEST_F(CoverPages, ShapesLandOnTheMappedPixels) {
  // Positions are in twips, 1440 to the inch, on a page of 12240 by 15840. The records are drawn
  // in the order listed, so the boxes come after the lines and only the filled one hides what it
  // covers.
  CoverPage cover;
  cover.records = {
      CoverLine{0, 7920, 12240, 7920, 0, 0, 0},         // across the middle of the page
      CoverLine{2160, 0, 2160, 15840, 0, 0, 0},         // down through the first box
      CoverRect{1440, 1440, 2880, 2880, 0, 0, 0xFFFFFF, 0, 0},  // fill flag 0: what lies below stays
      CoverRect{1440, 4320, 2880, 5760, 0, 1, 0xFFFFFF, 0, 0},  // filled white: the line below goes
  };
  test::TiffPage page;
  ASSERT_TRUE(Render(cover, &page)) << log_.text;

  // Both lines are a single pixel thick, so the neighbouring pixels have to stay white.
  POINT line = ToPixels(2160, 7920);
  EXPECT_TRUE(Ink(page, 1000, line.y));
  EXPECT_FALSE(Ink(page, 1000, line.y - 1));
  EXPECT_FALSE(Ink(page, 1000, line.y + 1));
  EXPECT_TRUE(Ink(page, line.x, 100));
  EXPECT_FALSE(Ink(page, line.x + 1, 100));

  for (int top : {1440, 4320}) {
    POINT a = ToPixels(1440, top), b = ToPixels(2880, top + 1440);
    // The vertical line at 2160 runs exactly through the middle of the boxes, which span 1440 to
    // 2880. Without the 20 pixels the probes of the top and bottom edges would hit that line and
    // prove nothing.
    int mid_y = (a.y + b.y) / 2, mid_x = (a.x + b.x) / 2 + 20;  // beside the vertical line
    SCOPED_TRACE(top);
    EXPECT_FALSE(Ink(page, a.x - 1, mid_y));
    EXPECT_TRUE(Ink(page, a.x, mid_y));  // the outline, never covered by the fill
    // The right and bottom edges are exclusive, as with GDI's Rectangle: the outline's last column
    // is b.x - 1 and its last row b.y - 1.
    EXPECT_TRUE(Ink(page, b.x - 1, mid_y));
    EXPECT_FALSE(Ink(page, b.x, mid_y));
    EXPECT_TRUE(Ink(page, mid_x, a.y));
    EXPECT_TRUE(Ink(page, mid_x, b.y - 1));
    EXPECT_FALSE(Ink(page, mid_x, b.y));
    EXPECT_FALSE(Ink(page, mid_x + 10, mid_y));
  }
  // The vertical line inside the boxes: kept under the unfilled one, covered by the filled one.
  EXPECT_TRUE(Ink(page, line.x, (ToPixels(0, 1440).y + ToPixels(0, 2880).y) / 2));
  EXPECT_FALSE(Ink(page, line.x, (ToPixels(0, 4320).y + ToPixels(0, 5760).y) / 2));
}

TEST(CoverFields, EveryFieldIsFilledFromTheRecord) {
  // A fixed clock makes the %d and %t results predictable, since these come from the current time
  // and not from the record.
  kernel::ManualClock clock(1'121'177'109'000);  // 12 July 2005 14:05:09 UTC
  kernel::SetClockForTesting(&clock);
  shared::FaxSendRecord r = test::SampleJobRecord();

  // A known code takes over the whole text, so "%rx and more" draws just "Alice". An unknown code
  // or a lone '%' is drawn as it stands, whereas in a banner it vanishes.
  struct Case {
    const char* text;
    const char* drawn;
  } cases[] = {{"%a", "Quote"}, {"%u", "Quote"}, {"%c", "2"}, {"%d", "7/12/2005"}, {"%e", "opt"},
               {"%f", "555-0100"}, {"%h", "555-0198"}, {"%i", "+1 555 0100"}, {"%m", "Bob Ltd"},
               {"%o", "Second"}, {"%p", "5"}, {"%r", "Alice"}, {"%rx and more", "Alice"}, {"%s", "Bob"},
               {"%t", "2:05:09 PM"}, {"%x", "555-0199"}, {"%y", "Alice Inc"}, {"%z", "%z"}, {"%", "%"},
               {"Plain", "Plain"}};
  CoverPage cover;
  int y = 0;
  // Each text gets a band of its own, 400 to 700, then 800 to 1100 and so on, which ties a
  // DrawText call to its case. Braced initialisers are evaluated from left to right, so y + 300
  // already sees the raised y.
  for (const Case& c : cases) cover.records.push_back(CoverText{100, int16_t(y += 400), 9000, int16_t(y + 300), 0, 0, c.text});
  ASSERT_TRUE(shared::WriteCoverPageFile(Path("fields.pg"), cover));

  TemplateCoverPage renderer(r, nullptr, Path("unused.tif"), nullptr);
  ASSERT_TRUE(renderer.Open(Path("fields.pg")));
  HDC dc = gdi::CreateRecordingDC(1728, 2156);
  SetCoverPageMapping(dc);
  ASSERT_TRUE(renderer.DrawRecords(dc));
  std::string log = gdi::GetRecording(dc);
  y = 0;
  for (const Case& c : cases) {
    y += 400;
    // The rectangle is logged in twips, before mapping. 0x810 is DT_NOPREFIX with DT_WORDBREAK: an
    // '&' in a name is drawn as a character and long text wraps.
    std::string call = "DrawText 100 " + std::to_string(y) + " 9000 " + std::to_string(y + 300) + " 0x810 \"" + c.drawn + "\"";
    EXPECT_NE(log.find(call), std::string::npos) << c.text << "\n" << log;
  }
  DeleteDC(dc);
  // The clock is a local of this test, so the global pointer to it is cleared before it goes out
  // of scope.
  kernel::SetClockForTesting(nullptr);
}

TEST(CoverFields, FieldValuesStayWithinATextRecord) {
  shared::FaxSendRecord r;
  r.SetText(FaxText::kDestName, std::string(3000, 'n'));
  SYSTEMTIME now{};
  EXPECT_EQ(CoverFieldText("%r", r, now, LCID(0x409)).size(), 1399u);
  // 1398 bytes plus a two-byte character make 1400. A plain cut at 1399 would leave half a
  // character, so the whole character has to go and 1398 bytes remain.
  r.SetText(FaxText::kDestName, std::string(1398, 'n') + "\xC3\xA9");  // é across the cut
  EXPECT_EQ(CoverFieldText("%r", r, now, LCID(0x409)), std::string(1398, 'n'));
}

// The cases sit on both sides of the limits: 600 becomes 450 but 601 stays, 1750 becomes 1250 but
// 1749 stays. A clamped height can thus end up below a smaller one that is left alone, as with
// 1500 to 700 beside 1299 for 0x040C. 0x0409 has no limit here.
TEST(CoverFonts, LanguageClampsAndTheJapaneseFace) {
  struct Case {
    LANGID language;
    int height, clamped;
  } cases[] = {{0x040C, 1500, 700}, {0x040C, 1299, 1299}, {0x0419, 600, 450}, {0x0419, 601, 601},
               {0x0419, 1750, 1250}, {0x0401, 1750, 1250}, {0x0401, 1749, 1749}, {0x0409, 5000, 5000}};
  for (const Case& c : cases) EXPECT_EQ(ClampCoverFontHeight(c.height, c.language), c.clamped) << c.language;

  CoverPage cover;
  cover.records = {shared::CoverFont{"Arial", 1500, 1, 0, 0}, CoverText{0, 0, 5000, 3000, 0, 0, "Fax"}};
  ASSERT_TRUE(shared::WriteCoverPageFile(Path("fonts.pg"), cover));
  shared::FaxSendRecord r;
  // Draws the same template under a given language and returns the recorded calls. The language is
  // set for the whole process, so it has to be in place before the page is opened and is put back
  // to 0 before returning.
  auto recording = [&](LANGID language) {
    kernel::SetLanguageForTesting(language);
    TemplateCoverPage renderer(r, nullptr, Path("unused.tif"), nullptr);
    EXPECT_TRUE(renderer.Open(Path("fonts.pg")));
    HDC dc = gdi::CreateRecordingDC(1728, 2156);
    SetCoverPageMapping(dc);
    EXPECT_TRUE(renderer.DrawRecords(dc));
    std::string log = gdi::GetRecording(dc);
    DeleteDC(dc);
    kernel::SetLanguageForTesting(0);
    return log;
  };
  // The first number is the height, 1500 clamped to 700. The second is the same for both languages
  // and has nothing to do with the clamp.
  EXPECT_NE(recording(0x040C).find("SelectObject font \"Arial\" 700 700"), std::string::npos);
  EXPECT_NE(recording(0x0409).find("SelectObject font \"Arial\" 1500 700"), std::string::npos);
  std::string japanese = recording(0x0411);
  EXPECT_EQ(japanese.find("\"Arial\""), std::string::npos) << japanese;  // font records change nothing
  HDC screen = CreateCompatibleDC(nullptr);
  // The expected height depends on the screen's resolution and is therefore computed: at 96 dots
  // per inch, 96 * 12500 / 720 rounds to 1667. The minus sign asks GDI for character height
  // instead of cell height.
  int height = -MulDiv(GetDeviceCaps(screen, LOGPIXELSY), 2500 * 5, 720);
  DeleteDC(screen);
  EXPECT_NE(japanese.find("SelectObject font \"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\" " +
                          std::to_string(height)),
            std::string::npos)
      << japanese;
}

TEST_F(CoverPages, HostileAndUnsupportedFilesFailClearly) {
  using Bytes = std::vector<uint8_t>;
  // A record starts with its kind and its length, two bytes each, low byte first. The first case
  // claims 0x01F4 = 500 bytes in a file of seven. In the others the length is true but the string
  // is too long: 10018 less 18 fixed bytes is a text of 10000, and 200 less 12 is a path of 188.
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"length past the end", Bytes{5, 0, 0xF4, 0x01, 1, 2, 3}, "runs past the end"},
      {"text of 10,000 bytes", [] {
         Bytes b{5, 0, uint8_t(10018 & 0xFF), uint8_t(10018 >> 8)};
         b.resize(10018, 'x');
         // Ends the string properly, so that its length alone is the reason for refusal.
         b.back() = 0;
         return b;
       }(), "text of 10000 bytes"},
      {"graphic name past its bound", [] {
         Bytes b{1, 0, 200, 0};
         b.resize(200, 'p');
         b.back() = 0;
         return b;
       }(), "logo path of 188 bytes"},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("hostile.pg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    log_.text.clear();
    test::TiffPage page;
    EXPECT_FALSE(RenderFile(Path("hostile.pg"), &page)) << c.what;
    EXPECT_NE(log_.text.find("Can't open cover page file!"), std::string::npos) << log_.text;
    EXPECT_NE(log_.text.find(c.message), std::string::npos) << log_.text;
    EXPECT_NE(log_.text.find("Unable to open file !"), std::string::npos);
  }

  std::ofstream(Path("SHORT.PG"), std::ios::binary).write("\0\0\0\0", 4);
  // The extension counts in capitals too. "pg", "g" and the empty name are shorter than ".pg", so
  // a check of the last three characters must not reach back before the start of the name.
  struct Name {
    std::string name;
    bool drawn;
  } names[] = {{Path("SHORT.PG"), true}, {"pg", false}, {"g", false}, {"", false}, {Path("a.doc"), false}};
  for (const Name& n : names) {
    log_.text.clear();
    test::TiffPage page;
    EXPECT_EQ(RenderFile(n.name, &page), n.drawn) << n.name;
    if (!n.drawn) {
      EXPECT_NE(log_.text.find("Unsupported cover page file type!\r"), std::string::npos) << n.name;
    }
  }
}

// The client's data folders end in backslashes, so the record may name the cover file with them.
TEST_F(CoverPages, ACoverFileNamedWithBackslashesIsDrawn) {
  std::ofstream(Path("empty.pg"), std::ios::binary).write("\0\0\0\0", 4);
  std::string name = Path("empty.pg");
  // The file on disk keeps its name; only the name handed to the renderer changes, so opening it
  // depends on the backslashes being turned back.
  std::replace(name.begin(), name.end(), '/', '\\');
  test::TiffPage page;
  ASSERT_TRUE(RenderFile(name, &page)) << log_.text;
  EXPECT_EQ(page.width, 1728);
  EXPECT_EQ(page.pages, 1);
}

// Files a client failed to write or that were spoiled draw nothing, each with its cause logged:
// the job then fails rather than going out with a blank page for its cover.
TEST_F(CoverPages, MissingEmptyAndDamagedTemplatesAreFailures) {
  std::ofstream(Path("zero.qvc"), std::ios::binary).flush();
  // Thirteen bytes whose header claims a record of 0x7FFF = 32767 bytes. The terminating zero of
  // the literal is the thirteenth.
  std::ofstream(Path("damaged.qvc"), std::ios::binary).write("\x05\x00\xff\x7f garbage", 13);
  const struct {
    const char* file;
    const char* logged;
  } cases[] = {
      {"missing.qvc", "cannot open cover page file"},
      {"zero.qvc", "is empty"},
      {"damaged.qvc", "Can't open cover page file!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    log_.text.clear();
    EXPECT_FALSE(DrawCoverPageFile(Path(c.file), Path("cover.tif"), record_, &import_, &log_));
    EXPECT_NE(log_.text.find(c.logged), std::string::npos) << log_.text;
    EXPECT_NE(log_.text.find("Unable to open file !"), std::string::npos) << log_.text;
    EXPECT_FALSE(std::filesystem::exists(Path("cover.tif")));
  }
}

TEST_F(CoverPages, APageThatCannotBeWrittenIsAFailure) {
  std::ofstream(Path("empty.pg"), std::ios::binary).write("\0\0\0\0", 4);
  // The template is good and the output folder does not exist, so the failure can only come from
  // writing.
  EXPECT_FALSE(DrawCoverPageFile(Path("empty.pg"), Path("no/such/folder/cover.tif"), record_, &import_, &log_));
  // The filter may find out at its first write or at the end; either way the failure is told.
  EXPECT_NE(log_.text.find("FinishCoverPage: "), std::string::npos) << log_.text;
  EXPECT_NE(log_.text.find("no/such/folder/cover.tif"), std::string::npos) << log_.text;
  EXPECT_NE(log_.text.find("Unable to draw cover page !"), std::string::npos);
}

}  // namespace
}  // namespace vx::server

namespace vx::server {
namespace {

TEST(EngineCoverRenderer, DrawsTheRecordsCoverFile) {
  std::string cover = vx::test::Root() + "/job.pg", out = vx::test::Root() + "/job.tif";
  std::ofstream(cover, std::ios::binary).write("\0\0\0\0", 4);
  shared::FaxSendRecord record;
  record.SetText(shared::FaxText::kCoverFile, cover);
  test::CollectedLog log;
  EngineCoverRenderer renderer(nullptr, &log);
  // Calls go through the interface, so the test also covers the override and not just the class's
  // own method.
  engine::CoverRenderer& seam = renderer;
  ASSERT_TRUE(seam.Render(record, out)) << log.text;
  test::TiffPage page;
  ASSERT_TRUE(test::ReadTiff(out, &page));
  EXPECT_EQ(page.height, 2156);
  // A record that names no cover file must fail, even though the page from the first render still
  // lies at the output path.
  record.SetText(shared::FaxText::kCoverFile, "");
  EXPECT_FALSE(seam.Render(record, out));
}

}  // namespace
}  // namespace vx::server
