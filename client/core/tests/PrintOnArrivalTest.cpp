// Received faxes printed as they arrive: the main window prints each arrival on the user's
// default printer (a queue of a scheduler of the test's own that prints into a PDF file) and
// lists it; poppler counts the printed pages.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/core/EventHandler.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "platform/gdi/tests/cups_queues.h"

namespace vx::client::testing {
namespace {

// The page count pdfinfo reads from `pdf`; -1 while there is no readable document.
int PrintedPages(const std::string& pdf) {
  int status = 0;
  const std::string info = vx::test::RunCommand("pdfinfo '" + pdf + "' 2>/dev/null", status);
  const size_t at = info.find("Pages:");
  return status == 0 && at != std::string::npos ? std::atoi(info.c_str() + at + 6) : -1;
}

class PrintOnArrival : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (cups-daemon)";
    cups_ = std::make_unique<vx::gdi::testing::CupsQueues>(std::vector<vx::gdi::testing::Queue>{{"paper", "", true}});
    ASSERT_EQ(cups_->error(), "");
    ASSERT_TRUE(events_.Create());
    SetEventHandler(&events_);
  }
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    SetEventHandler(nullptr);
    if (events_.m_hWnd) events_.DestroyWindow();
    RecordFixture::TearDown();
  }
  // The server tells of a received fax: its record goes to the log and to the event window.
  void Arrive(const shared::FaxSendRecord& record) {
    fake_.Store(record);
    HeldRecord held(record);
    events_.SendMessage(WM_FAXSERVER_NOTIFY, 3, reinterpret_cast<LPARAM>(held.get()));
  }
  // Pumps until `done` or 30 s.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      PumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  EventHandler events_;
  RecordingFaxWindows windows_;
  std::unique_ptr<CVendrixFaxDlg> dlg_;
  std::unique_ptr<vx::gdi::testing::CupsQueues> cups_;
};

TEST_F(PrintOnArrival, AReceivedFaxIsPrintedWithAllItsPagesAndListed) {
  AfxGetApp()->WriteProfileInt("Preference", "Print", 1);
  dlg_ = std::make_unique<CVendrixFaxDlg>();
  ASSERT_TRUE(dlg_->Create(kMainDialogTemplate));
  EXPECT_EQ(::IsDlgButtonChecked(dlg_->m_hWnd, kPrintReceivedBox), BST_CHECKED);
  CFaxListCtrl& received = *dlg_->GetReceivedFaxList();

  // A call that failed is listed but not printed.
  Arrive(MakeJob({.id = 31, .log = 16, .userData = "1,0,0,0,,0,0", .fileList = WriteFaxTiff("bad.tif", 1), .fe = 3}));
  Arrive(MakeJob({.id = 30, .log = 16, .userData = "1,0,0,0,,0,0", .fileList = WriteFaxTiff("rx.tif", 3)}));
  const std::string out = cups_->Output("paper");
  EXPECT_TRUE(PumpUntil([&] { return PrintedPages(out) == 3; })) << PrintedPages(out) << "\n" << cups_->ErrorLog();
  EXPECT_TRUE(PumpUntil([&] { return received.FindRowByJobId(30) >= 0 && received.FindRowByJobId(31) >= 0; }));
  // Only the good fax went to the printer: its three pages are all the output holds.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  PumpMessages();
  EXPECT_EQ(PrintedPages(out), 3);
}

}  // namespace
}  // namespace vx::client::testing
