// Documents printed to the fax queue through the shell's "print" verb, the user's default printer
// switched and put back: PDF and PostScript straight to the queue, office documents through the
// office program's PDF first, colour pages as the port's page files.
#include <cstdint>

#include "client/sending/tests/PrintRoadFixture.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/spooler/tests/bitmap_compare.h"

// The loaded monitor and server library carry their own copies of the tables this test links.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

// Width, height and colour type of a PNG, from its header chunk.
struct PngHeader {
  uint32_t width = 0, height = 0;
  int colour_type = -1;
};
PngHeader ReadPngHeader(const std::string& path) {
  const std::string bytes = Slurp(path);
  PngHeader h;
  if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0) return h;
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  h.width = be32(16);
  h.height = be32(20);
  h.colour_type = uint8_t(bytes[25]);
  return h;
}

class PrintedDocuments : public PrintRoad {
 protected:
  // The wait for the job's file name counts the office program's conversion, whose first start
  // with a fresh profile outlasted the client's minute in a loaded whole-suite run: these cases
  // wait as long for it as for the job-done notice.
  void SetUp() override {
    PrintRoad::SetUp();
    waits_.fileNameMs = waits_.jobDoneMs;
    SetPrintWaitsForTesting(&waits_);
  }

  // What every printed document ends as: a printed kind, its pages fitted onto 24-bit page files
  // (the colour-page pass), a work file at fax geometry rendered from them, and the user's default
  // back.
  void ExpectPrinted(const std::string& what, int pages, bool colour) {
    EXPECT_EQ(doc_.kind, kDocPrinted) << what;
    EXPECT_EQ(doc_.isColour, colour ? 1 : 0) << what;
    ASSERT_EQ(doc_.pageFiles.size(), size_t(pages)) << what;
    for (const CString& page : doc_.pageFiles) {
      const PngHeader h = ReadPngHeader(HostFilePath(page));
      EXPECT_EQ(h.width, 1728u) << what << " " << page.GetString();
      EXPECT_EQ(h.colour_type, 2) << what << ": 24-bit RGB";
    }
    ExpectFaxFile(what, pages);
    EXPECT_EQ(DefaultPrinter(), "Office") << what;
    EXPECT_TRUE(shown_.empty()) << what << ": " << shown_.front().text;
  }

  // The first message the dialog showed, for a failure's output.
  std::string Shown() const { return shown_.empty() ? "nothing shown\n" : shown_.front().text + "\n"; }

  // An office document made by the office program itself, so the road's input is a real one.
  std::string OfficeDocument(const std::string& rtf_body, const std::string& extension) {
    const std::string rtf = tmp_ + "letter.rtf";
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs48 " << rtf_body << "\\par}\n";
    if (extension == "rtf") return rtf;
    EXPECT_EQ(Shell("cd " + tmp_ + " && soffice --headless --norestore --convert-to " + extension + " --outdir " + tmp_ +
                    "made " + rtf + " > /dev/null 2>&1"),
              0);
    return tmp_ + "made/letter." + extension;
  }
};

TEST_F(PrintedDocuments, PdfPostScriptAndColourPdfBecomeTheirFaxFiles) {
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  std::ofstream(tmp_ + "colour.ps") << kColourPage;
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "job.ps " + tmp_ + "job.pdf"), 0);
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "colour.ps " + tmp_ + "colour.pdf"), 0);
  struct Row {
    const char* what;
    std::string source;
    int pages;
    bool colour;
    const char* queue_colour;  // the queue's colour setting when the row prints
  } rows[] = {
      {"pdf", tmp_ + "job.pdf", 2, false, "ColorModel=Gray -o print-color-mode-default=monochrome"},
      {"postscript", tmp_ + "job.ps", 2, false, "ColorModel=Gray -o print-color-mode-default=monochrome"},
      {"colour pdf", tmp_ + "colour.pdf", 1, true, "ColorModel=RGB -o print-color-mode-default=color"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    shown_.clear();
    // A colour fax printer is the queue's choice (the print verb takes the queue's defaults).
    ASSERT_EQ(Shell(std::string("lpadmin -p VendrixFax -o ") + row.queue_colour + " > /dev/null 2>&1"), 0);
    ASSERT_EQ(Convert(row.source), IDOK) << Slurp(cups_.ErrorLog());
    ExpectPrinted(row.what, row.pages, row.colour);
  }
}

// The fax file's pages of the two-page PDF against poppler's rendering of it at fax density,
// block by block. A letter page is wider than a fax line holds, so it lies scaled into the
// 1608-pixel box at (60, 25) of a 1728 x 2049 page; poppler renders straight into that box, and
// everything outside it stays paper white.
TEST_F(PrintedDocuments, ThePagesOfAPrintedPdfArePopplersPagesAtFaxDensity) {
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "job.ps " + tmp_ + "job.pdf"), 0);
  ASSERT_EQ(Convert(tmp_ + "job.pdf"), IDOK) << Slurp(cups_.ErrorLog());
  ASSERT_EQ(Shell("pdftoppm -rx 204 -ry 196 -scale-to-x 1608 -scale-to-y 1999 -mono " + tmp_ + "job.pdf " + tmp_ +
                  "oracle"),
            0);
  const auto ours = imaging::testing::LibtiffReadPages(HostFilePath(doc_.workPath));
  ASSERT_EQ(ours.size(), 2u);
  constexpr int kLeft = 60, kTop = 25;
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const auto oracle = spooler::testing::ReadPbm(tmp_ + "oracle-" + std::to_string(p + 1) + ".pbm");
    const imaging::testing::Page& page = ours[size_t(p)];
    ASSERT_EQ(page.width, 1728);
    ASSERT_EQ(page.height, oracle.height + 50);
    ASSERT_EQ(oracle.width, 1608);
    const auto ink = [&](int x, int y) { return (page.row(y)[x / 8] >> (7 - x % 8)) & 1; };
    auto [differ, inked] = spooler::testing::CompareBlocks([&](int x, int y) { return bool(ink(x + kLeft, y + kTop)); },
                                                           oracle);
    EXPECT_GT(inked, 100);
    EXPECT_LE(differ, inked * 3 / 100) << differ << " of " << inked << " inked blocks differ";
    long outside = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if ((x < kLeft || x >= kLeft + oracle.width || y < kTop || y >= kTop + oracle.height) && ink(x, y)) ++outside;
    EXPECT_EQ(outside, 0) << "ink outside the fitted box";
  }
}

// The office program runs in the print thread with this test's own HOME, so its profile is the
// test's; each case is its own process and they run side by side.
TEST_F(PrintedDocuments, AnRtfIsPrintedThroughTheOfficeProgram) {
  ASSERT_EQ(Convert(OfficeDocument("A letter in rich text.", "rtf")), IDOK) << Shown() << Slurp(cups_.ErrorLog());
  ExpectPrinted("rtf", 1, false);
}

TEST_F(PrintedDocuments, AnOpenDocumentTextIsPrintedThroughTheOfficeProgram) {
  const std::string odt = OfficeDocument("A letter in OpenDocument.", "odt");
  ASSERT_TRUE(std::filesystem::exists(odt));
  ASSERT_EQ(Convert(odt), IDOK) << Shown() << Slurp(cups_.ErrorLog());
  ExpectPrinted("odt", 1, false);
}

}  // namespace
}  // namespace vx::client::testing
