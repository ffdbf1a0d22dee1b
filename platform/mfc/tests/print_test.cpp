// The print dialog's defaults from the test's own CUPS server, and a view printed page by page
// to a file printer (read back by pdfinfo).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/mfc/mfc.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace fs = std::filesystem;

namespace {

// A scheduler in a private root, listening on a local socket, whose default queue is "faxprinter".
class OwnCups : public ::testing::Test {
 protected:
  // Writes a complete scheduler configuration into the test's root, starts cupsd on it as a child
  // process, and points the CUPS client at its socket. The order matters: the files must exist
  // before the child reads them, and a test may only ask for printers once the socket accepts
  // connections. Where cupsd is missing or does not come up, the tests are skipped rather than
  // failed. TearDown still runs after a skip, and pid_ tells it whether there is a child to stop.
  void SetUp() override {
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (cups-daemon)";
    dir_ = vx::test::Root() + "/cups";
    for (const char* sub : {"", "/spool", "/tmp", "/cache", "/state"}) {
      fs::create_directories(dir_ + sub);
      chmod((dir_ + sub).c_str(), 0777);
    }
    for (fs::path p = dir_; p != p.root_path(); p = p.parent_path()) chmod(p.c_str(), 0755);
    socket_ = dir_ + "/cups.sock";
    // Each stream is a temporary that closes at the end of its statement, so the configuration is
    // fully on disk before the fork.
    std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_ << "\nBrowsing No\nWebInterface No\n"
                                        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    std::ofstream(dir_ + "/cups-files.conf")
        << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_ << "/tmp\nCacheDir "
        << dir_ << "/cache\nStateDir " << dir_ << "/state\nErrorLog " << dir_ << "/error_log\nFileDevice Yes\n";
    // The default queue is deliberately not the first, so taking the first printer instead of the
    // default would be noticed. Both print to /dev/null, which the FileDevice setting above
    // permits.
    std::ofstream(dir_ + "/printers.conf")
        << "<Printer spare>\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n</Printer>\n"
        << "<DefaultPrinter faxprinter>\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n</DefaultPrinter>\n";
    pid_ = fork();
    if (pid_ == 0) {
      // With -f the scheduler stays in the foreground, so pid_ remains the process that TearDown
      // has to stop.
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s", (dir_ + "/cups-files.conf").c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running the exit handlers and buffered
      // output copied from the test process.
      _exit(127);
    }
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    if (!vx::spooler::testing::WaitUntilAccepting(socket_, 10000))
      GTEST_SKIP() << "cupsd did not start in a private root; see " << dir_;
  }
  void TearDown() override {
    // A hook may capture a test's locals by reference, so it must not outlive the test.
    vx::user::SetModalTestHook(nullptr);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits until the scheduler has really ended and reaps it, so no zombie is left behind.
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string dir_, socket_;
  pid_t pid_ = -1;
};

TEST_F(OwnCups, GetDefaultsNamesTheServersDefaultPrinter) {
  CPrintDialog dlg(FALSE, PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION);
  ASSERT_TRUE(dlg.GetDefaults());
  EXPECT_STREQ(dlg.GetDeviceName(), "faxprinter");
  ASSERT_NE(dlg.GetPrinterDC(), nullptr);
  EXPECT_GT(GetDeviceCaps(dlg.GetPrinterDC(), HORZRES), 0);
  // PD_RETURNDC hands the DC over to the caller, who has to delete it.
  DeleteDC(dlg.GetPrinterDC());
  EXPECT_EQ(dlg.GetCopies(), 1);
  EXPECT_TRUE(dlg.PrintAll());

  // The dialog starts on the default; the user's answer decides.
  CPrintDialog ask(FALSE);
  std::string shown;
  // Plays the user: it notes the text the dialog would show, changes the copies, and answers OK.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    shown = r.text;
    ask.m_pd.nCopies = 3;
    return IDOK;
  });
  EXPECT_EQ(ask.DoModal(), IDOK);
  EXPECT_NE(shown.find("\"faxprinter\""), std::string::npos) << shown;
  EXPECT_EQ(ask.GetCopies(), 3);
}

TEST(PrintDialog, NoServerMeansNoDefaults) {
  // Nothing is expected to listen on this path. The variable belongs to the whole process, so it
  // is overwritten here whatever an earlier test left in it.
  setenv("CUPS_SERVER", (vx::test::Root() + "/run/no-cups.sock").c_str(), 1);
  CPrintDialog dlg(FALSE, PD_RETURNDC);
  EXPECT_FALSE(dlg.GetDefaults());
  EXPECT_EQ(dlg.GetPrinterDC(), nullptr);
  // Without a printer the dialog cannot be answered with OK.
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return IDOK; });
  // The hook answers OK, but with no printer to return the dialog turns that into a cancel.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  vx::user::SetModalTestHook(nullptr);
}

class CPagesView : public CView {
 public:
  std::string output;
  // 0xFFFF stands for "length unknown": the view then sets no last page and leaves the end to the
  // framework.
  UINT pages = 0xFFFF;
  std::vector<std::string> seen;
  // The last page and the device must be set before DoPreparePrinting, which acts on both. The
  // "file:" prefix sends the pages to a file instead of a queue.
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    if (pages != 0xFFFF) info->SetMaxPage(pages);
    info->m_pPD->SetDeviceName(("file:" + output).c_str());
    return DoPreparePrinting(info);
  }
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    // The base call comes first because it decides whether printing continues; without a known
    // last page it stops after page one. info is null when the DC is prepared for the screen.
    CView::OnPrepareDC(dc, info);
    if (info && info->m_bContinuePrinting) seen.push_back("page " + std::to_string(info->m_nCurPage));
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    EXPECT_TRUE(dc->IsPrinting());
    // The view's window is only 100 pixels wide, so a width above 1000 shows that the rectangle is
    // in printer units.
    EXPECT_GT(info->m_rectDraw.Width(), 1000);
    CView::OnPrint(dc, info);
  }
  void OnDraw(CDC* dc) override { dc->TextOut(100, 100, "Fax page", 8); }
};

TEST(ViewPrinting, EachPageIsPreparedAndPrinted) {
  struct Case {
    UINT pages;
    int answer;
    int printed;  // 0: no document
  };
  // Three known pages print three, an unknown length prints one, and a cancelled dialog must leave
  // no file at all.
  const Case cases[] = {{3, IDOK, 3}, {0xFFFF, IDOK, 1}, {2, IDCANCEL, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    // Made with new because a CView deletes itself when its window is destroyed. Its members are
    // therefore read before parent.DestroyWindow.
    auto* view = new CPagesView;
    view->pages = c.pages;
    // Each case gets its own file, so output from an earlier one cannot pass for this one's.
    view->output = vx::test::Root() + "/printed" + std::to_string(n++) + ".pdf";
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, AFX_IDW_PANE_FIRST));
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> { return c.answer; });
    view->OnFilePrint();
    vx::user::SetModalTestHook(nullptr);
    EXPECT_EQ(int(view->seen.size()), c.printed);
    if (c.printed) {
      int status = 0;
      std::string info = vx::test::RunCommand("pdfinfo '" + view->output + "'", status);
      size_t at = info.find("Pages:");
      ASSERT_NE(at, std::string::npos) << info;
      // Skips the six characters of "Pages:"; stoi then passes over the blanks before the number.
      EXPECT_EQ(std::stoi(info.substr(at + 6)), c.printed) << info;
    } else {
      EXPECT_FALSE(fs::exists(view->output));
    }
    parent.DestroyWindow();
  }
}

}  // namespace
