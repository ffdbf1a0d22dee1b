// The main window linked to the real server through the real client library: its lists over the
// server's log, the developer's list cases, and a call from a blocked sender refused end to end
// (spandsp, through modemsim, calls the server's waiting receive).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/core/DataFolders.h"
#include "client/core/EventHandler.h"
#include "client/core/ServerLink.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/ClientBesideServer.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/HostFilePath.h"
#include "client/core/tests/ScriptedStart.h"
#include "client/records/BlockList.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/pump_until.h"

// This program links the server's code for its harness, and the client library it loads carries
// its own copy of the shared record code: two copies by design, not one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

using vx::xtest::PumpUntil;

constexpr int kPort = 1;

class MainWindowOnSarvane : public ClientBesideServer {
 protected:
  void SetUp() override {
    ClientBesideServer::SetUp();
    vx::user::SetModalTestHook([](const vx::user::ModalRequest& r) -> std::optional<int> {
      ADD_FAILURE() << "unexpected modal window: " << r.text;
      return IDCANCEL;
    });
  }
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    if (handler_.m_hWnd) handler_.DestroyWindow();
    ClientBesideServer::TearDown();
  }

  // Links this process to the running server as faxdesk does, and opens the main window.
  void LinkAndOpen(int testCase = 0) {
    ASSERT_TRUE(handler_.Create());
    SetEventHandler(&handler_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", handler_.GetSafeHwnd()));
    ASSERT_TRUE(CallFaxSubscribe(kLogAllStates));  // as the start-up subscribes
    dlg_ = std::make_unique<CVendrixFaxDlg>();
    if (testCase) {
      dlg_->SetTestMode(true);
      dlg_->SetTestCase(testCase);
    }
    ASSERT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
  }
  bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, id)); }

  EventHandler handler_;
  RecordingFaxWindows windows_;
  std::unique_ptr<CVendrixFaxDlg> dlg_;
};

TEST_F(MainWindowOnSarvane, ABlockedSendersCallIsCancelledAndLeavesNoReceivedRecord) {
  ASSERT_TRUE(PrepareRootDataFolders());
  // The block list as the manager writes it: CR LF lines of ID and description.
  std::ofstream(HostFilePath(GetDataRootFolder()) + "blkidlst.csv", std::ios::binary) << "5550100,nuisance\r\n";
  CString blocked = "5550100";
  ASSERT_TRUE(csvBlockList().IsBlocked(blocked));
  app_->WriteProfileInt("Receiving", "Block", 1);

  Profile("Port1", "Send", "1");
  Profile("Port1", "Receive", "1");
  Profile("Port1", "Class1", "1");
  Profile("FaxGeneral", "AutoReceive", "ON");
  Profile("FaxGeneral", "RingCount", "1");
  // The line rings unanswered until the main window, once linked, sets the answer mode it keeps
  // (automatic): so the client sees the whole call.
  Profile("FaxGeneral", "AnswerMode", "MANUAL");
  const std::string source = PageFile("source.tif", 150, 3);
  const std::string result = vx::test::Root() + "/caller.json";
  engine::testing::ModemSim caller(
      vx::test::ProgramPath("modemsim"), kPort,
      {"--send", source, "--result", result, "--ident", "  5550100  ", "--timeout", "240"});
  ASSERT_TRUE(caller.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_TRUE(WatchEvents());

  LinkAndOpen();

  // The call is answered, the sender named, refused; the session ends. The server reports a
  // call's naming and its end in one burst, so the window's "blocked" state may come and go
  // between two looks: the refusal is judged by what it leaves, the call's record marked refused
  // (failure 29) by the window once the session ended, as the server's events report it.
  const auto refusedRecord = [&] {
    std::istringstream lines(engine::testing::ReadTextFile(events_));
    for (std::string line; std::getline(lines, line);)
      if (server::testing::JsonNumber(line, "log") == 16 && server::testing::JsonNumber(line, "fe") == 29) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(refusedRecord, 120)) << "events:\n" << engine::testing::ReadTextFile(events_);
  EXPECT_FALSE(dlg_->GetEventImpl().IsBlockedCall()) << Transcript();
  PumpUntil([&] { return caller.Wait(0) != -1; }, 60);
  const std::string called = engine::testing::ReadTextFile(result);
  EXPECT_EQ(called.find("\"status\":0,"), std::string::npos) << "the caller's fax went through: " << called;
  // Nothing of the call is left in the server's log.
  bool ok = false;
  const auto rows = LogRows(&ok);
  ASSERT_TRUE(ok);
  for (const auto& row : rows) EXPECT_NE(row.count("Log") ? row.at("Log") : "", "16") << "a received record of the refused call";
}

// A job the server queues reaches the sent list through the log events and the client library's
// log walk; selected, it enables what a pending job allows.
TEST_F(MainWindowOnSarvane, AQueuedJobIsListedAndEnablesTheSentButtons) {
  ASSERT_TRUE(StartServer()) << Transcript();
  LinkAndOpen();
  CFaxListCtrl& sent = *dlg_->GetSentFaxList();
  EXPECT_EQ(sent.GetItemCount(), 0);
  const long id = Schedule(PageFile("page.tif", 100, 1));
  ASSERT_GT(id, 0);
  ASSERT_TRUE(PumpUntil([&] { return sent.FindRowByJobId(int32_t(id)) >= 0; }, 30)) << Transcript();
  sent.SelectItemClamped(sent.FindRowByJobId(int32_t(id)));
  NMHDR click{sent.m_hWnd, UINT_PTR(sent.GetDlgCtrlID()), UINT(NM_CLICK)};
  ::SendMessageA(dlg_->m_hWnd, WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  EXPECT_TRUE(Enabled(kSentViewButton));
  EXPECT_TRUE(Enabled(kSentPrintButton));
  EXPECT_TRUE(Enabled(kSentModifyButton));
  EXPECT_TRUE(Enabled(kSentDeleteButton));
  EXPECT_FALSE(Enabled(kSentRetryButton)) << "a pending job is not retried";
}

// The developer's list cases: after two seconds the received list (5100, 5102) or the sent list
// (5101, 5103) opens its context menu (the received one offers the fax action, the sent one the
// retry).
TEST_F(MainWindowOnSarvane, TheListCasesOpenTheirListsContextMenu) {
  ASSERT_TRUE(StartServer()) << Transcript();
  for (int testCase : {5100, 5101, 5102, 5103}) {
    SCOPED_TRACE(testCase);
    HMENU shown = nullptr;
    bool action = false, retry = false;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Menu) return IDCANCEL;
      shown = r.menu;
      action = ::GetMenuState(r.menu, 45171, MF_BYCOMMAND) != UINT(-1);
      retry = ::GetMenuState(r.menu, 45178, MF_BYCOMMAND) != UINT(-1);
      return 0;
    });
    LinkAndOpen(testCase);
    EXPECT_TRUE(PumpUntil([&] { return shown != nullptr; }, 10));
    const bool received = testCase == 5100 || testCase == 5102;
    EXPECT_EQ(action, received);
    EXPECT_EQ(retry, !received);
    dlg_->DestroyWindow();
    dlg_.reset();
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    handler_.DestroyWindow();
  }
}

}  // namespace
}  // namespace vx::client::testing
