/*
 * Writes fax TIFFs whose pages carry known marks, prints them to a PDF and checks what arrives by
 * page count, rendered marks and the fax's viewed state. Most tests answer the printer choice
 * through a callback that supplies a file-backed device context and a page range, so no window or
 * print queue is involved. The last fixture goes through a CUPS queue instead, where output
 * arrives asynchronously and has to be polled for. The records live in the fixture's fake store,
 * which the print code updates and the tests read back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "client/core/VendrixMessageBox.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/PrintFaxes.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "platform/gdi/tests/cups_queues.h"

namespace vx::client::testing {
namespace {

// A printed PDF read back by poppler: its page count and each page rendered at 150 dpi.
struct PrintedDocument {
  // Stays -1 while pdfinfo fails or reports no page count, so an absent or incomplete PDF differs
  // from one with zero pages and a caller can simply ask again.
  int pages = -1;
  std::vector<LBitmap> images;
};

// With render off only pdfinfo runs, which suits polling and long documents. Rendering expects
// fewer than ten pages: pdftoppm pads page numbers to the width of the last one, so page 1 of 12
// would be "-01", not the "-1" built here.
PrintedDocument ReadPrinted(const std::string& pdf, bool render = true) {
  PrintedDocument doc;
  int status = 0;
  const std::string info = vx::test::RunCommand("pdfinfo '" + pdf + "'", status);
  const size_t at = info.find("Pages:");
  if (status != 0 || at == std::string::npos) return doc;
  doc.pages = std::atoi(info.c_str() + at + 6);
  if (!render) return doc;
  const std::string prefix = pdf + ".page";
  vx::test::RunCommand("pdftoppm -r 150 -gray -png '" + pdf + "' '" + prefix + "'", status);
  for (int i = 1; i <= doc.pages; ++i) {
    LBitmap image;
    const std::string name = prefix + "-" + std::to_string(i) + ".png";
    EXPECT_EQ(image.Load(name.c_str(), 24), IMG_SUCCESS) << name;
    // Added even when loading failed, so index i stays sheet i + 1 and the count matches the page
    // count.
    doc.images.push_back(image);
  }
  return doc;
}

// A fax page printed on A4 at 150 dpi: fitted to the width, so rows scale by the page widths.
int PrintedMark(const LBitmap& image) { return ReadMark(image, double(image.GetWidth()) / kFullPageWidth, 100); }

class Printing : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    output_ = vx::test::Root() + "/printed.pdf";
    // A sent fax with pages 0-2 and a received one with pages 3-5.
    fake_.Store(MakeJob({.id = 1, .log = 4, .fileList = WriteFaxTiff("sent.tif", 3, 0)}));
    fake_.Store(MakeJob({.id = 2, .log = 16, .userData = "1,0,0,0,,0,0", .fileList = WriteFaxTiff("rx.tif", 3, 3)}));
  }
  // Prints the two faxes on a file printer, answering the dialog with the range.
  void PrintRange(WORD from, WORD to) {
    // The order of the two records sets the combined numbering: pages 1-3 are the sent fax, pages
    // 4-6 the received one.
    HeldRecord sent(*fake_.Find(1)), received(*fake_.Find(2));
    PrintFaxesWith({sent.get(), received.get()}, [&](PRINTDLGA& settings, WORD count) {
      offered_ = count;
      settings.hDC = CreateDCA(nullptr, ("file:" + output_).c_str(), nullptr, nullptr);
      settings.nFromPage = from;
      settings.nToPage = to;
      return TRUE;
    });
  }
  // Six characters cover the first three fields. The received fax is stored with "1,0,0,", so this
  // turns true only once the third field has become 1.
  bool Viewed(int32_t id) { return std::string(fake_.Find(id)->Text(FaxText::kOptionText)).substr(0, 6) == "1,0,1,"; }

  std::string output_;
  WORD offered_ = 0;
};

// The range counts from 1 and the marks from 0, so combined page n carries mark n - 1: range 3 to
// 4 expects marks 2 and 3, the last sent page and the first received one.
struct RangeCase {
  WORD from, to;
  std::vector<int> marks;
  bool receivedViewed;
};

class PrintedRange : public Printing, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PrintedRange, PagesOfTheCombinedNumberingPrintOnePerSheet) {
  const RangeCase& c = GetParam();
  PrintRange(c.from, c.to);
  EXPECT_EQ(offered_, 6);
  const PrintedDocument doc = ReadPrinted(output_);
  // Must stop the test on a mismatch, because the loop below indexes the expected marks by sheet.
  ASSERT_EQ(doc.pages, int(c.marks.size()));
  for (size_t i = 0; i < doc.images.size(); ++i) EXPECT_EQ(PrintedMark(doc.images[i]), c.marks[i]) << "sheet " << i;
  EXPECT_EQ(Viewed(2), c.receivedViewed);
  EXPECT_FALSE(Viewed(1));
}

// Only the range 1 to 2 leaves out the received fax entirely, so it is the one case where that fax
// must stay unviewed.
INSTANTIATE_TEST_SUITE_P(Table, PrintedRange,
                         ::testing::Values(RangeCase{5, 6, {4, 5}, true}, RangeCase{3, 4, {2, 3}, true},
                                           RangeCase{1, 2, {0, 1}, false}, RangeCase{1, 6, {0, 1, 2, 3, 4, 5}, true}));

// Two ways of having nothing to print, an empty list and a record whose file this test never
// writes, must add one message apiece; the second is checked for its wording.
TEST_F(Printing, NothingToPrintSaysSoAndCancelPrintsNothing) {
  PrintFaxes({}, TRUE);
  HeldRecord empty(MakeJob({.id = 3, .log = 16, .fileList = vx::test::Root() + "/none.tif"}));
  PrintFaxRecord(empty.get(), TRUE);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].caption, std::string(LoadResourceString(kNothingToPrintCaption)));
  EXPECT_EQ(shown_[1].text, std::string(LoadResourceString(kNothingToPrintText)));
  // A cancelled choice leaves the printer untouched and the fax unread.
  HeldRecord received(*fake_.Find(2));
  PrintFaxesWith({received.get()}, [](PRINTDLGA&, WORD) { return FALSE; });
  EXPECT_FALSE(Viewed(2));
}

TEST_F(Printing, MemoryStaysFlatOverAHundredPages) {
  const std::string page = WriteFaxTiff("one.tif", 1, 2);
  std::string list = page;
  // The same one-page file is listed a hundred times, joined by "+", giving a long fax without a
  // hundred files on disk.
  for (int i = 1; i < 100; ++i) list += "+" + page;
  HeldRecord fax(MakeJob({.id = 4, .log = 16, .fileList = list}));
  // VmHWM is the peak resident size of the process in kB, so 204800 reads as 200 MB. It does not
  // fall when memory is freed, which is why the starting value is taken before printing and
  // subtracted later.
  auto peakMegabytes = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return 0L;
  };
  const long before = peakMegabytes();
  PrintFaxesWith({fax.get()}, [&](PRINTDLGA& settings, WORD count) {
    settings.hDC = CreateDCA(nullptr, ("file:" + output_).c_str(), nullptr, nullptr);
    settings.nFromPage = 1;
    settings.nToPage = count;
    return TRUE;
  });
  EXPECT_EQ(ReadPrinted(output_, false).pages, 100);
  // A hundred full pages held at once would be over 1100 MB.
  const long growth = peakMegabytes() - before;
  RecordProperty("peak_growth_mb", int(growth));
  EXPECT_LT(growth, 600) << "peak grew with the page count";
}

// The user's default printer, a queue of a scheduler of the test's own that prints into a file.
class DefaultPrinter : public Printing {
 protected:
  void SetUp() override {
    Printing::SetUp();
    // Skipping here also keeps the test body from running, so the bodies can use cups_ without a
    // null check.
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (cups-daemon)";
    cups_ = std::make_unique<vx::gdi::testing::CupsQueues>(std::vector<vx::gdi::testing::Queue>{{"paper", "", true}});
    ASSERT_EQ(cups_->error(), "");
  }
  std::unique_ptr<vx::gdi::testing::CupsQueues> cups_;
};

TEST_F(DefaultPrinter, PrintsEveryPageWithoutADialog) {
  vx::user::SetModalTestHook([](const vx::user::ModalRequest& r) -> std::optional<int> {
    ADD_FAILURE() << "unexpected modal window: " << r.text;
    return std::nullopt;
  });
  HeldRecord sent(*fake_.Find(1));
  PrintFaxRecord(sent.get(), TRUE);
  const std::string out = cups_->Output("paper");
  int pages = -1;
  // The scheduler prints on its own time, so this asks up to 300 times, 100 ms apart, about 30
  // seconds plus the time pdfinfo takes; -1 or a lower count just means another round.
  for (int i = 0; i < 300 && pages != 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pages = ReadPrinted(out, false).pages;
  }
  EXPECT_EQ(pages, 3) << cups_->ErrorLog();
}

TEST_F(DefaultPrinter, DialogOffersEveryPageOnTheDefaultPrinter) {
  std::vector<vx::user::ModalRequest> asked;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    asked.push_back(r);
    return IDOK;
  });
  PRINTDLGA settings = {};
  ASSERT_TRUE(ChoosePrinter(settings, 6, FALSE));
  ASSERT_EQ(asked.size(), 1u);
  // The expected value is both flags together, 0x4 for no selection and 0x40000 for copies and
  // collation left to the device mode; either one missing fails the check.
  EXPECT_EQ(asked[0].flags & (PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE), 0x40004u);
  EXPECT_NE(asked[0].text.find("\"paper\""), std::string::npos) << asked[0].text;
  EXPECT_NE(settings.hDC, nullptr);
  EXPECT_EQ(settings.nFromPage, 1);
  EXPECT_EQ(settings.nToPage, 6);
  // The device context from an accepted choice belongs to the caller, so the test deletes it.
  DeleteDC(settings.hDC);
  // Replaces the accepting hook, so the same call now meets a cancelled dialog and must return
  // false.
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return IDCANCEL; });
  EXPECT_FALSE(ChoosePrinter(settings, 6, FALSE));
}

}  // namespace
}  // namespace vx::client::testing
