// An incoming fax as a user meets it: a far machine calls in while faxdesk runs and a fax goes
// out on the other line. The received fax shows in the received list and, as received, in the
// history; it opens in the viewer with the very pages the server stored; it prints on a paper
// printer; and the reports over the day list it beside the sent one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/FaxdeskDrive.h"
#include "client/e2e/ClientSuite.h"
#include "client/e2e/FaxPages.h"
#include "client/records/ReportFrame.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/mfc/printing.h"
#include "tools/uidrive/tests/PngFile.h"

namespace vx::client::e2e {
namespace {

using server::testing::JsonNumber;
using server::testing::JsonText;
using vx::uidrive::TopWindow;
using vx::uidrive::testing::Picture;
using vx::uidrive::testing::ReadPng;

constexpr int kCallerPort = 2;
constexpr char kCallerIdent[] = "5550123";
// Menu commands of the main window: the history and the report of the selected list.
constexpr int kHistoryCommand = 45205;
constexpr int kReportCommand = 45239;
// The report form's kind list and "chosen range" button.
constexpr int kReportKindList = 1100;
constexpr int kReportRangeButton = 1102;
constexpr int kReportFromDate = 1104;
// The status texts of a received fax, and of one still arriving.
constexpr int kReceivedText = 32784;
constexpr int kPartlyReceivedText = 32962;

bool Until(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

bool Ink(uint32_t rgb) { return rgb == 0; }
bool Paper(uint32_t rgb) { return rgb == 0xFFFFFF; }

// The top-left corner of the fax page as the viewer shows it at 100 %: the page's frame is a
// line of ink along its top and down its left edge, and paper lies just inside it (the first
// marks start 100 pixels in).
bool FindPageCorner(const Picture& shot, int* cx, int* cy) {
  for (int y = 0; y + 60 < shot.height; ++y)
    for (int x = 0; x + 200 < shot.width; ++x) {
      if (!Ink(shot.at(x, y)) || !Ink(shot.at(x + 200, y)) || !Ink(shot.at(x, y + 60))) continue;
      bool corner = true;
      for (int i = 1; i < 200 && corner; ++i) corner = Ink(shot.at(x + i, y));
      for (int i = 1; i < 60 && corner; ++i) corner = Ink(shot.at(x, y + i));
      for (int i = 1; i < 90 && corner; ++i) corner = Paper(shot.at(x + i, y + 1)) && Paper(shot.at(x + i, y + 5));
      if (corner) {
        *cx = x;
        *cy = y;
        return true;
      }
    }
  return false;
}

bool TiffInk(const Page& page, int x, int y) {
  return (page.rows[size_t(y) * page.stride() + size_t(x / 8)] & (0x80 >> (x % 8))) != 0;
}

// A PostScript printer description whose only filter is the PDF normaliser: a queue made with it
// writes the PDF it is sent to its device (a queue without one hands a file: device nothing).
constexpr char kPdfPrinterDescription[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFFILE.PPD"
*Manufacturer: "Test"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPageRegion: Letter
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "18 18 594 774"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
)ppd";

class IncomingFax : public ClientSuite {
 protected:
  void TearDown() override {
    ClientSuite::TearDown();
    // The printed files live outside the test's root, where the spooler may write them.
    std::error_code ignored;
    for (const std::string& file : printed_) std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ignored);
  }

  // A paper printer that prints into a PDF file; the file's path.
  std::string AddPaperPrinter(const std::string& name) {
    const std::string description = Scratch() + "/pdf-printer.ppd";
    std::ofstream(description) << kPdfPrinterDescription;
    const std::string file = AddFilePrinter(name);
    printed_.push_back(file);
    int status = 0;
    const std::string out = Run("lpadmin -p " + name + " -P " + description, &status);
    EXPECT_EQ(status, 0) << out;
    return file;
  }

  // Makes a paper printer of its own the user's default, prints with `command` to `window`
  // through the print dialog (answered with OK), and waits until the printed file is whole. The
  // file's path.
  std::string PrintOnPaper(const std::string& printer, HWND window, int command) {
    const std::string file = AddPaperPrinter(printer);
    int status = 0;
    const std::string out = Run("lpoptions -d " + printer, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(vx::uidrive::PrepareAnswer(faxdesk_->pid(), PRINTDLGORD, IDOK));
    EXPECT_TRUE(vx::uidrive::Command(window, command));
    const bool printed = Until(
        [&] {
          std::error_code ec;
          return std::filesystem::file_size(file, ec) > 0 && !ec && Run("lpstat -o " + printer).empty();
        },
        90);
    EXPECT_TRUE(printed) << printer << " got nothing\n"
                         << Run("lpstat -d -p; lpstat -W all -o") << server::testing::ReadFile(CupsErrorLog());
    return file;
  }

  TopWindow FaxdeskWindowOfClass(const std::string& cls) {
    return FaxdeskWindow([&](const TopWindow& w) {
      const std::string name = vx::uidrive::RuntimeClass(w.hwnd);
      return name.substr(0, name.find('/')) == cls;
    });
  }

  std::vector<std::string> printed_;
};

TEST_F(IncomingFax, ShowsInTheListsOpensInTheViewerPrintsAndIsReported) {
  // COM1 sends to a far machine; on COM2 a far machine calls in with a fine page.
  AddLines(1);
  Profile("Port2", "Receive", "1");
  Profile("Port2", "Class1", "1");
  Profile("FaxGeneral", "AutoReceive", "ON");
  Profile("FaxGeneral", "RingCount", "1");
  // The line rings unanswered until faxdesk, once linked, sets the answer mode it keeps
  // (automatic): so the client sees the whole call.
  Profile("FaxGeneral", "AnswerMode", "MANUAL");
  const std::string source = Scratch() + "/incoming.tif";
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(source, {engine::testing::MakeFaxPage(1100, 7)}, true, &error)) << error;
  engine::testing::ModemSim caller(vx::test::ProgramPath("modemsim"), kCallerPort,
                                   {"--send", source, "--result", Scratch() + "/caller.json", "--ident", kCallerIdent,
                                    "--timeout", "300"});
  ASSERT_TRUE(caller.WaitReady());

  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_TRUE(WatchEvents());
  StartPrinting();
  ASSERT_FALSE(HasFatalFailure());
  StartFaxdesk();
  const TopWindow main = MainWindow();
  ASSERT_TRUE(main.hwnd) << "faxdesk's main window did not appear";
  // A fax goes out while the call comes in.
  const long sent = Schedule(PageFile("outgoing.tif", 1400, 3));
  ASSERT_GT(sent, 0);

  // The fax in the log of received faxes (added, event 3) names the file the server stored.
  const std::string arrived = WaitEvent(240, [](const std::string& line) {
    return JsonNumber(line, "list") == server::testing::kReceived && JsonNumber(line, "operation") == 3;
  });
  ASSERT_NE(arrived, "") << server::testing::ReadFile(events_) << "\n" << Transcript();
  const std::string receivedFile = JsonText(arrived, "files");
  const std::string sentRecord = WaitJobEnds(sent, 240);
  ASSERT_EQ(JsonNumber(sentRecord, "log"), server::testing::kCompleted) << sentRecord << "\n" << Transcript();

  // The received list shows the fax with the caller's station.
  std::vector<std::string> rows;
  ASSERT_TRUE(Until(
      [&] {
        rows = vx::uidrive::Rows(main.hwnd, kReceivedList);
        return rows.size() == 1 && rows[0].find(kCallerIdent) != std::string::npos;
      },
      60))
      << Joined(rows);
  ASSERT_TRUE(FaxdeskIdle());
  KeepPicture(main.hwnd, "incoming-received-list");

  // The history of the selected fax: received, not still arriving.
  ASSERT_TRUE(vx::uidrive::Select(main.hwnd, kReceivedList, 0));
  ASSERT_TRUE(FaxdeskIdle());
  ASSERT_TRUE(vx::uidrive::Command(main.hwnd, kHistoryCommand));
  const TopWindow history = FaxdeskWindowOfClass("FaxHistoryDialog");
  ASSERT_TRUE(history.hwnd) << "the history did not open";
  ASSERT_TRUE(FaxdeskIdle());
  const auto historyRows = vx::uidrive::Rows(history.hwnd, 1113);
  EXPECT_TRUE(historyRows.size() == 1 && historyRows[0].find(kCallerIdent) != std::string::npos) << Joined(historyRows);
  // The row's status: the fax is in, though a send still ran when it ended.
  ASSERT_FALSE(historyRows.empty());
  const std::string status = historyRows[0].substr(0, historyRows[0].find('\t'));
  EXPECT_EQ(status, vx::client::testing::String(kReceivedText));
  EXPECT_NE(status, vx::client::testing::String(kPartlyReceivedText));
  KeepPicture(history.hwnd, "incoming-history");
  ASSERT_TRUE(vx::uidrive::Answer(history.hwnd, IDCANCEL));
  ASSERT_TRUE(FaxdeskIdle());

  // The viewer at 100 % shows the page the server stored, pixel for pixel (libtiff decodes it).
  ASSERT_TRUE(vx::uidrive::Command(main.hwnd, kReceivedViewButton));
  const TopWindow viewer = FaxdeskWindowOfClass("ViewFaxFrame");
  ASSERT_TRUE(viewer.hwnd) << "the viewer did not open";
  ASSERT_TRUE(FaxdeskIdle());
  ASSERT_TRUE(vx::uidrive::Select(viewer.hwnd, kZoomComboId, kZoomEntry100));
  ASSERT_TRUE(FaxdeskIdle());
  const Picture shown = ReadPng(KeepPicture(viewer.hwnd, "incoming-viewer"));
  const std::vector<Page> pages = DecodePages(receivedFile);
  ASSERT_EQ(pages.size(), 1u) << receivedFile;
  int cx = 0, cy = 0;
  ASSERT_TRUE(FindPageCorner(shown, &cx, &cy)) << "no page corner in the viewer";
  // Only what the page pane shows of the page is compared: the page's frame runs along its top
  // and down its left edge as far as the pane shows it, up to the pane's scroll bars.
  const auto frameRun = [&](int dx, int dy) {
    int n = 0;
    while (cx + n * dx < shown.width && cy + n * dy < shown.height && Ink(shown.at(cx + n * dx, cy + n * dy))) ++n;
    return n;
  };
  const int w = std::min(frameRun(1, 0), 900), h = std::min(frameRun(0, 1), 400);
  ASSERT_GT(w, 300);
  ASSERT_GT(h, 150);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += Ink(shown.at(cx + x, cy + y)) != TiffInk(pages[0], x, y);
  EXPECT_EQ(differ, 0) << "pixels of the viewer's page unlike the received file's, in " << w << " x " << h;

  // Printed from the viewer on paper: one page with the fax's ink on it.
  const std::string printed = PrintOnPaper("Paper", viewer.hwnd, ID_VIEWER_PRINT);
  const std::string info = Run("pdfinfo " + printed);
  const size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pagesAt + 6), 1) << info;
  const std::string ppm = Scratch() + "/printed";
  Run("pdftoppm -r 40 -gray -singlefile " + printed + " " + ppm);
  const Picture paper = [&] {
    Picture p;
    std::ifstream in(ppm + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    in.get();
    std::vector<unsigned char> bytes(size_t(p.width) * size_t(p.height));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    for (unsigned char b : bytes) p.pixels.push_back(b);
    return p;
  }();
  ASSERT_GT(paper.width, 0);
  size_t dark = 0;
  for (uint32_t v : paper.pixels) dark += v < 128;
  EXPECT_GT(dark, paper.pixels.size() / 200) << "the printed page is blank";
  EXPECT_LT(dark, paper.pixels.size() / 2);
  ::PostMessageA(viewer.hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(FaxdeskIdle());

  // The reports over today: the received one names the caller, the activity one the far machine
  // the fax went to.
  ASSERT_TRUE(vx::uidrive::Command(main.hwnd, kReportCommand));
  const TopWindow report = FaxdeskWindowOfClass("ReportFrame");
  ASSERT_TRUE(report.hwnd) << "the report did not open";
  ASSERT_TRUE(FaxdeskIdle());
  ASSERT_TRUE(vx::uidrive::Click(report.hwnd, kReportRangeButton));
  ASSERT_TRUE(FaxdeskIdle());
  EXPECT_FALSE(vx::uidrive::GetText(report.hwnd, kReportFromDate).empty());
  KeepPicture(report.hwnd, "incoming-report-received");
  const std::string receivedReport = PrintOnPaper("ReceivedReport", report.hwnd, ID_REPORT_PRINT);
  const std::string receivedText = Run("pdftotext -layout " + receivedReport + " -");
  EXPECT_NE(receivedText.find(kCallerIdent), std::string::npos) << receivedText;

  ASSERT_TRUE(vx::uidrive::Select(report.hwnd, kReportKindList, 0));
  ASSERT_TRUE(FaxdeskIdle());
  KeepPicture(report.hwnd, "incoming-report-activity");
  const std::string activityReport = PrintOnPaper("ActivityReport", report.hwnd, ID_REPORT_PRINT);
  const std::string activityText = Run("pdftotext -layout " + activityReport + " -");
  EXPECT_NE(activityText.find("555-1234"), std::string::npos) << activityText;
  EXPECT_EQ(activityText.find(kCallerIdent), std::string::npos) << "the activity report lists sent faxes only";
}

}  // namespace
}  // namespace vx::client::e2e
