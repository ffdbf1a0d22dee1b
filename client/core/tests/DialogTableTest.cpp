// faxdesk "dlg" N for every number of the developer dialog's tables, driven from outside with
// uidrive: each opens the window it names (its run-time class and caption), one message, or
// nothing, and no other window. Every window is kept as a picture, headless and from an X
// server, and all of them on one contact sheet for review.
//
// Each run has this test's own system root, so no user's fax server is touched: a developer run
// switches the server's automatic answering off when it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client/core/tests/FaxdeskDrive.h"
#include "client/core/tests/PendingParts.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "server/ServerFrame.h"
#include "tools/testmain/vx_test.h"
#include "tools/uidrive/UiDriveClient.h"
#include "tools/uidrive/tests/FaxdeskRun.h"
#include "tools/uidrive/tests/PngFile.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

using vx::server::kServerWindowTitle;
using vx::uidrive::TopWindow;
using vx::uidrive::testing::FaxdeskRun;
using vx::uidrive::testing::Picture;
using vx::uidrive::testing::ReadPng;

constexpr UINT kNotAvailable = kNotAvailableText;
constexpr int kWait = 30000;

enum class Shows {
  Modal,     // a modal window of the class (a sheet: "/" and its active page's class)
  Modeless,  // a window of the class while the developer dialog stays hidden
  Message,   // the client's message box with the caption and the text
  Nothing,   // the program ends without a window
};

// What a window must show besides its class and caption: in its picture, or in its controls.
using Look = void (*)(int n, const Picture& picture, HWND window);

struct Row {
  int n;
  Shows shows;
  const char* cls;
  UINT caption = 0;  // 0: any caption that is not empty
  UINT text = 0;     // a message's text (0: a formatted one, not checked word for word)
  bool landed = true;
  Look look = nullptr;
  bool closingEndsTheRun = false;  // a frame whose closing ends the developer dialog with it
  bool takesNoCancel = false;      // a window that stays on Cancel and is closed instead
};

bool DarkBlue(uint32_t rgb) {
  const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
  return r < 100 && g < 120 && b > r + 40 && b < 200;
}

// The viewer's page pane, right of the thumbnails (240 pixels) and between the tool bar and the
// status bar, shows the sample page: white paper with its letterhead's dark blue ink, not the
// bare grey of an empty pane nor a thumbnail's picture alone on it.
void PagePaneShowsThePage(int, const Picture& p, HWND) {
  int ink = 0, paper = 0;
  for (int y = 60; y < p.height - 30; ++y)
    for (int x = 260; x < p.width; ++x) {
      ink += DarkBlue(p.at(x, y));
      paper += p.at(x, y) == 0xFFFFFF;
    }
  EXPECT_GT(ink, 500) << "the page pane shows no page";
  EXPECT_GT(paper, 20000) << "the page pane shows no page";
}

// The wizard's buttons: the faces on the bottom row right of the side band, counted by the dark
// edges of the button picture (two for each face) along the row that crosses them most.
int WizardButtonFaces(const Picture& p) {
  int most = 0;
  for (int y = p.height - 40; y < p.height; ++y) {
    int edges = 0;
    bool inEdge = false;
    for (int x = p.width / 4; x < p.width; ++x) {
      const bool edge = p.at(x, y) == 0x284E8C;
      edges += edge && !inEdge;
      inEdge = edge;
    }
    most = std::max(most, edges);
  }
  return most / 2;
}

// Bottom left, over the side band: the help button is a face with its question mark inside,
// not an empty face with the word beside it.
void HelpButtonHasItsMark(int, const Picture& p, HWND) {
  int left = p.width, right = -1, top = p.height, bottom = -1;
  for (int y = p.height - 50; y < p.height - 4; ++y)
    for (int x = 6; x < std::min(p.width, 110); ++x) {  // inside the window's frame
      const uint32_t c = p.at(x, y);
      // The face's light blue-white, not the white words of the label beside it.
      if ((c >> 16 & 0xFF) < 200 || (c & 0xFF) < 235 || c == 0xFFFFFF) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, 0) << "no help button at the bottom left";
  int mark = 0;
  for (int y = top + 3; y <= bottom - 3; ++y)
    for (int x = left + 3; x <= right - 3; ++x) mark += p.at(x, y) == 0x284E8C;
  EXPECT_GT(mark, 20) << "the help button's face is empty";
  EXPECT_LT(right - left, 40) << "the help button is a small round button";
}

void WizardStep(int n, const Picture& p, HWND window) {
  HelpButtonHasItsMark(n, p, window);
  EXPECT_EQ(WizardButtonFaces(p), 3) << "Back, Next and Cancel";
}

// The sample report of its kind (received faxes for 21002 and 21003) at its zoom (the first entry,
// 200 %, for 21005; 100 % otherwise), not the empty form of a report that was never shown.
void ReportShowsItsSample(int n, const Picture&, HWND window) {
  EXPECT_EQ(vx::uidrive::GetText(window, 1100), String(n == 21002 || n == 21003 ? 32864 : 32863));
  EXPECT_EQ(vx::uidrive::GetText(window, 32792), String(n == 21005 ? 32836 : 32838));
}

// The last step: Preview and Back beside Send and Cancel.
void WizardLastStep(int n, const Picture& p, HWND window) {
  HelpButtonHasItsMark(n, p, window);
  EXPECT_EQ(WizardButtonFaces(p), 4) << "Preview, Back, Send and Cancel";
}

std::string TableDir(const std::string& sub) { return ArtefactDir("dialog-table/" + sub); }

// A picture's thumbnail for the contact sheet, kept in thumbs/ and made again only when the picture
// is newer: every group rebuilds the sheet, and scaling all pictures again each time would cost
// far more than the windows' runs.
Picture Thumbnail(const std::string& picture, const std::string& thumb, int width, int height) {
  std::error_code ec;
  if (std::filesystem::last_write_time(thumb, ec) < std::filesystem::last_write_time(picture) || ec) {
    const Picture p = ReadPng(picture);
    if (p.width == 0) return p;
    const double scale = std::min({1.0, double(width) / p.width, double(height) / p.height});
    const int w = std::max(1, int(p.width * scale)), h = std::max(1, int(p.height * scale));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP small = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, small);
    SetStretchBltMode(dc, HALFTONE);
    BITMAPINFO pi{};
    pi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 0, 0, w, h, 0, 0, p.width, p.height, p.pixels.data(), &pi, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    std::filesystem::create_directories(std::filesystem::path(thumb).parent_path());
    vx::gdi::SaveBitmapPng(small, thumb.c_str());
    DeleteObject(small);
  }
  return ReadPng(thumb);
}

// The contact sheet's PNG file, written a band of rows at a time (8-bit RGB, as window pictures
// are saved). Each call that reaches libpng keeps its own error return, with no C++ object
// between it and libpng's jump.
class SheetPng {
 public:
  SheetPng(const char* path, int width, int height) {
    file_ = std::fopen(path, "wb");
    png_ = file_ ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    ok_ = info_ != nullptr;
    if (!ok_ || setjmp(png_jmpbuf(png_))) {
      ok_ = false;
      return;
    }
    png_init_io(png_, file_);
    png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png_, 1);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png_, info_);
    // The rows come as 0x00RRGGBB words: blue, green, red and an unused byte in memory.
    png_set_bgr(png_);
    png_set_filler(png_, 0, PNG_FILLER_AFTER);
  }
  ~SheetPng() {
    if (png_ || info_) png_destroy_write_struct(&png_, &info_);
    if (file_) std::fclose(file_);
  }
  void Rows(const uint8_t* rows, int count, size_t stride) {
    if (!ok_ || setjmp(png_jmpbuf(png_))) {
      ok_ = false;
      return;
    }
    for (int y = 0; y < count; ++y) png_write_row(png_, rows + size_t(y) * stride);
  }
  bool End() {
    if (!ok_ || setjmp(png_jmpbuf(png_))) return ok_ = false;
    png_write_end(png_, info_);
    png_destroy_write_struct(&png_, &info_);
    png_ = nullptr;
    info_ = nullptr;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  FILE* file_ = nullptr;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool ok_ = false;
};

// Every picture of both folders on one sheet, labelled with its number ("X": from the X server).
// Rebuilt by each group as it ends, under a lock, so the last one leaves the whole set.
//
// The sheet is made and written one row of cells at a time: a whole sheet is tens of megabytes,
// and making it white and filling it page by page for each of the fourteen groups cost more than
// the rest of their work on the pictures.
void BuildContactSheet() {
  const std::string root = TableDir("");
  const int lock = open((root + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
  flock(lock, LOCK_EX);
  struct Shot {
    int n;
    std::string label, path, thumb;
  };
  std::vector<Shot> shots;
  for (const char* sub : {"headless", "x11"}) {
    if (!std::filesystem::exists(root + "/" + sub)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/" + sub)) {
      const std::string stem = entry.path().stem().string();
      shots.push_back({std::atoi(stem.c_str()), stem + (std::string(sub) == "x11" ? " X" : ""), entry.path().string(),
                       root + "/thumbs/" + sub + "/" + stem + ".png"});
    }
  }
  std::sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return std::tie(a.n, a.label) < std::tie(b.n, b.label); });
  constexpr int kCellW = 220, kCellH = 180, kColumns = 12, kWidth = kColumns * kCellW;
  const int rows = std::max(1, int(shots.size() + kColumns - 1) / kColumns);
  // One band of cells, drawn on for each row of the sheet in turn.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kCellH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP band = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, band);
  SheetPng out((root + "/contact-sheet.png").c_str(), kWidth, rows * kCellH);
  for (int row = 0; row < rows; ++row) {
    // White paper: every byte set at once, as filling the pixels one by one costs more.
    std::memset(bits, 0xFF, size_t(kWidth) * kCellH * 4);
    for (size_t i = size_t(row) * kColumns; i < shots.size() && i < size_t(row + 1) * kColumns; ++i) {
      const int x = int(i % kColumns) * kCellW;
      TextOutA(dc, x + 4, 2, shots[i].label.c_str(), int(shots[i].label.size()));
      // The thumbnail's rows straight into the band's pixels (both 0x00RRGGBB, top-down).
      const Picture t = Thumbnail(shots[i].path, shots[i].thumb, kCellW - 8, kCellH - 24);
      for (int y = 0; y < t.height; ++y)
        std::copy_n(t.pixels.data() + size_t(y) * t.width, t.width, static_cast<uint32_t*>(bits) + size_t(20 + y) * kWidth + x + 4);
    }
    out.Rows(static_cast<const uint8_t*>(bits), kCellH, size_t(kWidth) * 4);
  }
  EXPECT_TRUE(out.End()) << "the contact sheet could not be written";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(band);
  flock(lock, LOCK_UN);
  close(lock);
}

class DialogTable : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InstallStockCoverPages();
    // The client keeps the modem for itself, so the server the first run starts stays for the
    // runs after it instead of closing as each one ends: a server start for each of the numbers
    // cost a third of the table's time, and how the client ends a server is not what it checks.
    ASSERT_TRUE(WriteClientProfileInt("Modem", "Exclusive", 1));
    if (OnX()) {
      std::string why;
      ASSERT_TRUE(x_.Start(&why)) << why;
    }
  }
  void TearDown() override {
    CloseServer();
    BuildContactSheet();
  }

  // Closes the server the runs shared, while the X server it may show on is still there.
  static void CloseServer() {
    HWND server = FindWindowA(nullptr, kServerWindowTitle);
    if (!server) return;
    PostMessageA(server, WM_CLOSE, 0, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (FindWindowA(nullptr, kServerWindowTitle) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(FindWindowA(nullptr, kServerWindowTitle)) << "the server stays after it was asked to close";
  }

  bool OnX() const { return GetParam(); }

  std::vector<TopWindow> Shown(DWORD pid) {
    std::vector<TopWindow> shown;
    // A combo box's dropped list is a window of its own on X, part of the dialog it drops from.
    for (const TopWindow& w : vx::uidrive::ListWindows(pid))
      if (w.visible && !(w.cls == "ListBox" && GetWindow(w.hwnd, GW_OWNER))) shown.push_back(w);
    return shown;
  }

  // Runs faxdesk for the row and checks what it shows, keeping its picture under its number.
  void Check(const Row& row) {
    SCOPED_TRACE("dlg " + std::to_string(row.n));
    // The windows are looked at when one of them changes, not every few milliseconds: a start
    // takes a second or more, and each look reads the whole window directory. A program that ends
    // removes its windows, which wakes the wait too; one that dies without doing so is seen within
    // a tenth of a second.
    vx::uidrive::WindowChanges changes;
    FaxdeskRun run({"dlg", std::to_string(row.n)}, OnX());
    // Up once something shows and the program is idle, or ended.
    std::vector<TopWindow> shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (std::chrono::steady_clock::now() < end && run.Wait(0) == FaxdeskRun::kStillRunning) {
      shown = Shown(run.pid());
      if (!shown.empty() && vx::uidrive::WaitIdle(run.pid(), kWait)) {
        shown = Shown(run.pid());
        break;
      }
      changes.Wait(100);
    }
    if (row.shows == Shows::Nothing) {
      EXPECT_EQ(run.Wait(kWait), 0);
      EXPECT_TRUE(shown.empty()) << shown.front().title;
      return;
    }
    ASSERT_EQ(run.Wait(0), FaxdeskRun::kStillRunning) << "ended without a window";
    // The one window the number names, and nothing else.
    ASSERT_EQ(shown.size(), 1u) << Describe(shown);
    const TopWindow& window = shown[0];
    const HWND modal = vx::uidrive::ModalDialog(run.pid());
    const std::string cls = vx::uidrive::RuntimeClass(window.hwnd);
    if (row.shows == Shows::Modeless) {
      EXPECT_EQ(vx::uidrive::RuntimeClass(modal), "DialogTest");
      EXPECT_NE(modal, window.hwnd);
    } else {
      EXPECT_EQ(modal, window.hwnd);
    }
    if (row.shows == Shows::Message) {
      EXPECT_EQ(cls, "CVendrixMessageBox");
      EXPECT_EQ(window.title, String(row.caption));
      const std::string text = vx::uidrive::GetText(window.hwnd, 1006);
      if (row.text)
        EXPECT_EQ(text, String(row.text));
      else
        EXPECT_FALSE(text.empty());
    } else {
      if (row.cls[0] == '/')  // a sheet: the class of the page it shows
        EXPECT_EQ(cls.substr(std::min(cls.find('/'), cls.size())), row.cls);
      else
        EXPECT_EQ(cls, row.cls);
      if (row.caption)
        EXPECT_EQ(window.title, String(row.caption));
      else
        EXPECT_FALSE(window.title.empty());
    }
    const std::string picture = TableDir(OnX() ? "x11" : "headless") + "/" + std::to_string(row.n) + ".png";
    EXPECT_TRUE(vx::uidrive::SavePng(window.hwnd, picture, OnX()));
    if (row.look) row.look(row.n, ReadPng(picture), window.hwnd);
    if (row.closingEndsTheRun) {
      // The developer closes the frame as a user would: the hidden developer dialog ends too.
      PostMessageA(window.hwnd, WM_CLOSE, 0, 0);
      EXPECT_EQ(run.Wait(kWait), 0) << "the program stays after its one window was closed";
      return;
    }
    // Done: the developer dialog's answer ends the run. A window that keeps it open (the main
    // window takes no Cancel) is asked to close as well, at once: waiting to see it stay would
    // cost each such run seconds of nothing. Any other window that stays after the dialog's loop
    // took the answer (two seconds are ample) is asked to close too; a close that comes late only
    // reaches a window that is going anyway.
    vx::uidrive::Answer(modal, IDCANCEL);
    if (row.takesNoCancel || run.Wait(2000) == FaxdeskRun::kStillRunning) PostMessageA(window.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Wait(kWait), 0);
  }

  void CheckAll(const std::vector<Row>& rows) {
    for (Row row : rows) {
      if (!row.landed) {
        // Pending: the window's part is not installed in faxdesk, which says so.
        std::printf("dlg %d: pending, %s is not in faxdesk yet\n", row.n, row.cls);
        row = Row{row.n, Shows::Message, "CVendrixMessageBox", kNotAvailableCaption, kNotAvailable};
      }
      Check(row);
    }
  }

  static std::string Describe(const std::vector<TopWindow>& shown) {
    std::string text = std::to_string(shown.size()) + " windows shown:";
    for (const TopWindow& w : shown) text += " [" + w.cls + " \"" + w.title + "\"]";
    return text;
  }

  vx::xtest::Xvfb x_;
};

TEST_P(DialogTable, SettingsPagesShowAloneOnTheSheet) {
  std::vector<Row> rows;
  for (int n : {150, 250, 350}) rows.push_back({n, Shows::Modal, "/ModemDialingPropPage", 32909});
  for (int n : {151, 251, 351}) rows.push_back({n, Shows::Modal, "/SendingFaxPropPage", 32909});
  rows.push_back({152, Shows::Modal, "/ReceivePropPage", 32909});
  for (int n : {153, 253, 353}) rows.push_back({n, Shows::Modal, "/PreferencePropPage", 32909});
  CheckAll(rows);
}

TEST_P(DialogTable, ModalCasesOpenTheirWindow) {
  CheckAll({{100, Shows::Modal, "CAboutDlg"},
            {129, Shows::Modal, "DisplaySettingsWarning"},
            {130, Shows::Modal, "SelectModemDialog"},
            {1130, Shows::Modal, "SelectModemDialog"},
            {2130, Shows::Modal, "SelectModemDialog"},
            {131, Shows::Modal, "UserInformationDialog"},
            {132, Shows::Modal, "PhoneBookManagerDialog"},
            {232, Shows::Modal, "PhoneBookManagerDialog"},
            {139, Shows::Modal, "CContactDialog", 57350},
            {1139, Shows::Modal, "CContactDialog", 57349},
            {141, Shows::Modal, "NewGroupDialog"},
            {241, Shows::Modal, "NewGroupDialog"},
            {1141, Shows::Modal, "GroupDialog", 57351},
            {1241, Shows::Modal, "GroupDialog", 57351},
            {147, Shows::Modal, "ConfigureCoverPageDialog"},
            {1147, Shows::Modal, "ConfigureCoverPageDialog"},
            {2147, Shows::Modal, "ConfigureCoverPageDialog"},
            {3147, Shows::Modal, "ConfigureCoverPageDialog"},
            {4147, Shows::Modal, "ConfigureCoverPageDialog"},
            {149, Shows::Modal, "SelectFromPhoneBookDialog"},
            {249, Shows::Modal, "SelectFromPhoneBookDialog"},
            {349, Shows::Modal, "SelectFromPhoneBookDialog"},
            {154, Shows::Modal, "CConfigureLogoDialog"},
            {155, Shows::Modal, "ManageBlockDialog"},
            {156, Shows::Modal, "BlockSourceDialog", 57404},
            {1156, Shows::Modal, "BlockSourceDialog", 57419},
            {157, Shows::Modal, "GraphicConversion"},
            {197, Shows::Modal, "GenerateFaxFiles"},
            {297, Shows::Modal, "GenerateFaxFiles"},
            {227, Shows::Modal, "SelectTwainSource"}});
}

// The windows of parts built elsewhere, reached through the client's seams.
TEST_P(DialogTable, WindowsOfOtherPartsOpenOrAreRefused) {
  CheckAll({{133, Shows::Modal, "/SelectRecipientsPropPage", 0, 0, kSendWizardLanded, HelpButtonHasItsMark},
            {1133, Shows::Modal, "/SelectRecipientsPropPage", 0, 0, kSendWizardLanded, HelpButtonHasItsMark},
            {136, Shows::Modal, "/SelectCoverPagePropPage", 0, 0, kSendWizardLanded, WizardStep},
            {1136, Shows::Modal, "/SelectCoverPagePropPage", 0, 0, kSendWizardLanded, WizardStep},
            {137, Shows::Modal, "/AttachDocumentsPropPage", 0, 0, kSendWizardLanded, WizardStep},
            {140, Shows::Modal, "/SendOptionsPropPage", 0, 0, kSendWizardLanded, WizardLastStep},
            {138, Shows::Modal, "EditRecipientDialog", 57387, 0, kEditRecipientLanded},
            {145, Shows::Modal, "ModifyFaxInformation", 0, 0, kModifyFaxInformationLanded},
            {148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {1148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {2148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {3148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {4148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {6148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {7148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {8148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded},
            {9148, Shows::Modal, "FaxHistoryDialog", 0, 0, kFaxHistoryLanded}});
}

TEST_P(DialogTable, ModelessCasesHideTheDeveloperDialog) {
  std::vector<Row> rows{{144, Shows::Modeless, "ProgressDialog"},
                        {20000, Shows::Modeless, "ViewFaxFrame", 32882, 0, true, PagePaneShowsThePage, true},
                        {20001, Shows::Modeless, "ViewFaxFrame", 32881, 0, true, PagePaneShowsThePage, true},
                        {20002, Shows::Modeless, "ViewFaxFrame", 32880, 0, true, PagePaneShowsThePage, true},
                        {20003, Shows::Modeless, "ViewFaxFrame", 32881, 0, true, PagePaneShowsThePage, true},
                        {20004, Shows::Modeless, "ViewFaxFrame", 32881, 0, true, PagePaneShowsThePage, true}};
  for (int n = 21000; n <= 21005; ++n) rows.push_back({n, Shows::Modeless, "ReportFrame", 0, 0, kReportFrameLanded, ReportShowsItsSample, true});
  // Without the report frame the refusal shows over the developer dialog, which stays visible.
  if (!kReportFrameLanded) rows.erase(rows.end() - 6, rows.end());
  CheckAll(rows);
  if (!kReportFrameLanded) {
    for (int n = 21000; n <= 21005; ++n) {
      std::printf("dlg %d: pending, ReportFrame is not in faxdesk yet\n", n);
      FaxdeskRun run({"dlg", std::to_string(n)}, OnX());
      const TopWindow box = vx::uidrive::WaitForWindow(
          [&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.title == String(kNotAvailableCaption); }, kWait);
      ASSERT_TRUE(box.hwnd) << n;
      EXPECT_EQ(vx::uidrive::GetText(box.hwnd, 1006), String(kNotAvailable)) << n;
      vx::uidrive::Answer(box.hwnd, IDCANCEL);
      const TopWindow empty = vx::uidrive::WaitForWindow(
          [&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.title == "Dialog Test"; }, kWait);
      ASSERT_TRUE(empty.hwnd) << n;
      vx::uidrive::Answer(empty.hwnd, IDCANCEL);
      EXPECT_EQ(run.Wait(kWait), 0) << n;
    }
  }
}

TEST_P(DialogTable, MessageCasesShowOneMessageOrNothing) {
  CheckAll({{10000, Shows::Message, "", 32925, 32926},  {10001, Shows::Message, "", 57355, 57371},
            {10002, Shows::Message, "", 57355, 57376},  {10003, Shows::Message, "", 32922, 32921},
            {10004, Shows::Message, "", 57356},         {10005, Shows::Message, "", 32924},
            {10006, Shows::Message, "", 32908, 32954},  {10007, Shows::Message, "", 57355, 32774},
            {10008, Shows::Message, "", 57355, 57363},  {10009, Shows::Message, "", 32908, 32878},
            {10010, Shows::Message, "", 57398, 57399},  {10011, Shows::Message, "", 57354, 57353},
            {10012, Shows::Message, "", 32911, 32910},  {10013, Shows::Message, "", 57355, 32877},
            {10014, Shows::Message, "", 57355, 57370},  {10015, Shows::Message, "", 57365, 57364},
            {10016, Shows::Message, "", 32936, 32879},  {10017, Shows::Message, "", 57388},
            {10018, Shows::Message, "", 57366, 57367},  {10019, Shows::Message, "", 57355, 57374},
            {10020, Shows::Message, "", 57355, 57418},  {10021, Shows::Message, "", 57355, 57417},
            {10022, Shows::Nothing, ""},                {10023, Shows::Nothing, ""},
            {10024, Shows::Message, "", 57377, 57378},  {10025, Shows::Message, "", 57383, 57384},
            {10026, Shows::Message, "", 57383, 57385},  {10027, Shows::Message, "", 57383, 57386},
            {10028, Shows::Message, "", 57390, 57389},  {10029, Shows::Message, "", 32931, 32930},
            {10030, Shows::Message, "", 32941},         {10031, Shows::Nothing, ""},
            {10032, Shows::Nothing, ""},                {10033, Shows::Message, "", 57360, 57361},
            {10034, Shows::Message, "", 57360, 57362},  {10035, Shows::Message, "", 57379, 57380},
            {10036, Shows::Message, "", 57381, 57382},  {10037, Shows::Message, "", 57368},
            {10038, Shows::Message, "", 57379, 57414},  {10039, Shows::Message, "", 57415, 57416},
            {10040, Shows::Message, "", 32924},         {10041, Shows::Message, "", 57420, 57421},
            {10042, Shows::Message, "", 57422, 57423},  {10043, Shows::Message, "", 32924},
            {10044, Shows::Message, "", 57420, 57424},  {10045, Shows::Message, "", 32920, 32964},
            {10046, Shows::Message, "", 57425, 57426}});
}

TEST_P(DialogTable, MainWindowNumbersOpenItInTestMode) {
  std::vector<Row> rows;
  for (int n : {5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5100, 5101, 5102, 5103, 5500, 6000})
    rows.push_back({.n = n, .shows = Shows::Modal, .cls = "CVendrixFaxDlg", .takesNoCancel = true});
  CheckAll(rows);
}

TEST_P(DialogTable, OtherNumbersShowTheEmptyDeveloperDialog) {
  CheckAll({{6001, Shows::Modal, "DialogTest"}, {4999, Shows::Modal, "DialogTest"}, {7, Shows::Modal, "DialogTest"}});
}

INSTANTIATE_TEST_SUITE_P(Display, DialogTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OnX" : "Headless"; });

}  // namespace
}  // namespace vx::client::testing
