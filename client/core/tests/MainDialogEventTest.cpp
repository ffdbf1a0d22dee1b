// The main window's event display: the status lines as the server's notifications change them,
// the three-second hold of important messages, and calls from blocked senders refused without a
// trace in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "client/core/EventHandler.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/RecordFixture.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/records/BlockList.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "server/ServerFrame.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

class EventDisplay : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    dlg_ = std::make_unique<CVendrixFaxDlg>();
  }
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    RecordFixture::TearDown();
  }
  MainDialogEventImpl& Open(bool testMode = false) {
    if (testMode) {
      dlg_->SetTestMode(true);
      dlg_->SetTestCase(5000);
    }
    EXPECT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
    PumpMessages();
    return dlg_->GetEventImpl();
  }
  std::string Line(int id) {
    char text[256] = {};
    ::GetDlgItemTextA(dlg_->m_hWnd, id, text, sizeof text);
    return text;
  }
  static std::string Text(UINT id) { return std::string(LoadResourceString(id)); }
  void FireHold() { ::SendMessageA(dlg_->GetEventImpl().m_hWnd, WM_TIMER, kHoldTimer, 0); }
  // Pumps until `done` or `seconds` have passed.
  template <class F>
  bool PumpUntil(F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      PumpMessages();
      if (done()) return true;
      ::Sleep(20);
    }
    return done();
  }
  // Red pixels and inked pixels (red or black: low green and blue) of a status line as painted.
  std::pair<int, int> Ink(int id) {
    ::RedrawWindow(dlg_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    RECT r;
    ::GetWindowRect(::GetDlgItem(dlg_->m_hWnd, id), &r);
    ::MapWindowPoints(nullptr, dlg_->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = ::GetDC(dlg_->m_hWnd);
    int red = 0, ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF p = ::GetPixel(dc, x, y);
        red += GetRValue(p) > 180 && GetGValue(p) < 90 && GetBValue(p) < 90;
        ink += GetGValue(p) < 120 && GetBValue(p) < 120;
      }
    ::ReleaseDC(dlg_->m_hWnd, dc);
    return {red, ink};
  }
  void SaveArtefact(const std::string& name) { vx::xtest::SaveArtefact(dlg_->m_hWnd, name); }

  RecordingFaxWindows windows_;
  std::unique_ptr<CVendrixFaxDlg> dlg_;
};

// The second important message within the hold is only stored; when the hold ends line 1 shows
// the last stored text, or the resting text when that is already on screen.
TEST_F(EventDisplay, ImportantMessagesAreHeld) {
  MainDialogEventImpl& events = Open();
  HeldRecord noAnswer(MakeJob({.id = 1, .log = 8, .fe = 10}));
  HeldRecord cancelled(MakeJob({.id = 2, .log = 8, .fe = 14}));
  events.OnFailedAdded(noAnswer.get());
  EXPECT_EQ(Line(kStatusLine1), Text(32854));
  EXPECT_TRUE(events.IsHolding());
  events.OnSendingRemoved(cancelled.get());
  EXPECT_EQ(Line(kStatusLine1), Text(32854));
  FireHold();
  EXPECT_FALSE(events.IsHolding());
  EXPECT_EQ(Line(kStatusLine1), Text(32795));
  EXPECT_EQ(Line(kStatusLine2), Text(kLine2Resting));
  // Held again with no resting text: at the end the text on screen gives way to the resting one.
  events.OnSendingRemoved(cancelled.get());
  FireHold();
  EXPECT_EQ(Line(kStatusLine1), Text(kLine1Resting));
}

// Outside test mode the hold ends by itself after three seconds; in test mode it stays.
TEST_F(EventDisplay, TheHoldEndsAfterThreeSecondsOutsideTestMode) {
  MainDialogEventImpl& events = Open();
  HeldRecord noAnswer(MakeJob({.id = 1, .log = 8, .fe = 10}));
  const auto start = std::chrono::steady_clock::now();
  events.OnFailedAdded(noAnswer.get());
  EXPECT_TRUE(PumpUntil([&] { return !events.IsHolding(); }, 8));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
  EXPECT_EQ(Line(kStatusLine1), Text(kLine1Resting));
}

TEST_F(EventDisplay, TestModeKeepsAnImportantMessage) {
  MainDialogEventImpl& events = Open(true);
  HeldRecord noAnswer(MakeJob({.id = 1, .log = 8, .fe = 10}));
  events.OnFailedAdded(noAnswer.get());
  EXPECT_FALSE(PumpUntil([&] { return !events.IsHolding(); }, 3.6));
  EXPECT_EQ(Line(kStatusLine1), Text(32854));
}

// The progress table: what each notification shows and which buttons it enables.
TEST_F(EventDisplay, ProgressNotificationsSetTheLinesAndButtons) {
  MainDialogEventImpl& events = Open();
  HeldRecord page3(MakeJob({.id = 5, .log = 2}));
  RecordSet(page3.get(), fsr::kCurrentPage, int16_t(3));
  RecordSet(page3.get(), fsr::kTotalPages, int16_t(4));
  events.OnReceiveStatus25(page3.get());
  EXPECT_EQ(Line(kStatusLine2), Text(32859));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, kAnswerNowButton)));
  events.OnReceiveStatus21(page3.get());
  EXPECT_TRUE(events.IsLineBusy());
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, kAnswerNowButton)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, kCancelFaxButton)));
  events.OnReceiveStatus24(page3.get());
  events.OnReceiveStatus23(page3.get());
  EXPECT_EQ(Line(kStatusLine2), "Receiving page 2");
  events.OnSessionStatus16(page3.get());
  EXPECT_EQ(Line(kStatusLine1), Text(kLine1Resting));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, kCancelFaxButton)));
  events.OnSendStatus14(page3.get());
  EXPECT_EQ(Line(kStatusLine1), "Sending page 3 of 4");
  // Page 2 or later leaves a dialling notice out.
  events.OnSendStatus9(page3.get());
  EXPECT_EQ(Line(kStatusLine1), "Sending page 3 of 4");
}

// Every state of a call has a text of its own on each line; "No dial tone" is only ever the
// error it names, never the text of a call that goes well.
TEST_F(EventDisplay, EachStateOfACallShowsItsOwnTexts) {
  MainDialogEventImpl& events = Open();
  HeldRecord r(MakeJob({.id = 5, .log = 2}));
  RecordSet(r.get(), fsr::kCurrentPage, int16_t(1));
  RecordSet(r.get(), fsr::kTotalPages, int16_t(2));
  using Step = void (MainDialogEventImpl::*)(LPVOID);
  const struct {
    Step step;
    std::string line1, line2;
  } states[] = {
      {&MainDialogEventImpl::OnSendStatus2, Text(32853), Text(kLine2Sending)},
      {&MainDialogEventImpl::OnSendStatus14, "Sending page 1 of 2", Text(kLine2Sending)},
      {&MainDialogEventImpl::OnSessionStatus16, Text(kLine1Resting), Text(kLine2Resting)},
      {&MainDialogEventImpl::OnReceiveStatus25, Text(kLine1Ringing), Text(32859)},
      {&MainDialogEventImpl::OnReceiveStatus21, Text(kLine1Receiving), Text(32860)},
      {&MainDialogEventImpl::OnReceiveStatus23, Text(kLine1Receiving), "Receiving page 1"},
      {&MainDialogEventImpl::OnSessionStatus16, Text(kLine1Resting), Text(kLine2Resting)},
  };
  std::set<std::string> seen;
  for (const auto& s : states) {
    (events.*s.step)(r.get());
    EXPECT_EQ(Line(kStatusLine1), s.line1);
    EXPECT_EQ(Line(kStatusLine2), s.line2);
    EXPECT_NE(Line(kStatusLine1), Text(32862));
    EXPECT_NE(Line(kStatusLine2), Text(32862));
    seen.insert(Line(kStatusLine1) + "|" + Line(kStatusLine2));
  }
  EXPECT_EQ(seen.size(), 6u) << "each state reads differently (the resting state twice)";
  // The error keeps its text: a number that gave no dial tone says so, held and important.
  HeldRecord noTone(MakeJob({.id = 6, .log = 8, .fe = 11}));
  events.OnFailedAdded(noTone.get());
  EXPECT_EQ(Line(kStatusLine1), Text(32862));
  EXPECT_TRUE(events.IsHolding());
}

// The developer's cases 5000 to 5010 each leave the lines as one notification does, and an
// important text stays in test mode.
TEST_F(EventDisplay, DeveloperCasesShowOneStateOfTheLineEach) {
  const auto format = [](UINT id, int a, int b = 0) {
    CString text;
    text.Format(LoadResourceString(id), a, b);
    return std::string(text);
  };
  struct Case {
    int testCase;
    std::string line1, line2;
    bool important;
  } cases[] = {{5000, Text(32853), Text(kLine2Sending), false},
               {5001, format(32929, 2, 3), Text(kLine2Sending), false},
               {5002, Text(32854), "", true},
               {5003, Text(32862), "", true},
               {5004, Text(32795), "", true},
               {5005, Text(32855), "", true},
               {5006, Text(32857), "", false},
               {5007, Text(kLine1Ringing), Text(32859), false},
               {5008, Text(kLine1Receiving), Text(32860), false},
               {5009, Text(kLine1Receiving), format(57428, 0), false},
               {5010, Text(kLine1Resting), Text(kLine2Resting), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.testCase);
    dlg_ = std::make_unique<CVendrixFaxDlg>();
    dlg_->SetTestMode(true);
    dlg_->SetTestCase(c.testCase);
    ASSERT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
    PumpMessages();
    EXPECT_EQ(Line(kStatusLine1), c.line1);
    if (!c.line2.empty()) EXPECT_EQ(Line(kStatusLine2), c.line2);
    EXPECT_EQ(Ink(kStatusLine1).first > 40, c.important);
    // A retry's notice is held though it is not important.
    EXPECT_EQ(dlg_->GetEventImpl().IsHolding(), c.important || c.testCase == 5006);
    dlg_->DestroyWindow();
  }
}

// Important texts are red and bold; the resting texts black and of normal weight.
TEST_F(EventDisplay, ImportantTextsAreRedAndBold) {
  MainDialogEventImpl& events = Open();
  events.SetLine1Text("NO ANSWER FROM THE REMOTE FAX", true);
  const auto [importantRed, importantInk] = Ink(kStatusLine1);
  SaveArtefact("dlg5000_status_important_headless.png");
  FireHold();
  events.SetLine1Text("NO ANSWER FROM THE REMOTE FAX", false);
  const auto [normalRed, normalInk] = Ink(kStatusLine1);
  EXPECT_GT(importantRed, 40);
  EXPECT_EQ(normalRed, 0);
  EXPECT_GT(normalInk, 40);
  // The bold face puts down more ink than the normal one.
  EXPECT_GT(importantInk, normalInk * 5 / 4) << importantInk << " " << normalInk;
}

// A call from a blocked station (blanks around its ID) is cancelled and leaves no received record;
// with blocking off the list is not consulted.
TEST_F(EventDisplay, BlockedSendersAreRefused) {
  csvBlockList list;
  FaxBlockStructure entry{"5550100", "nuisance"};
  ASSERT_TRUE(list.WriteAll({&entry}));
  for (int block : {0, 1}) {
    AfxGetApp()->WriteProfileInt("Receiving", "Block", block);
    if (!dlg_->m_hWnd) Open();
    MainDialogEventImpl& events = dlg_->GetEventImpl();
    const int cancels = fake_.Count("_FaxCancel@8"), deletes = fake_.Count("_FaxLogDelete@12");
    auto spec = MakeJob({.id = 40 + block, .log = 16, .fe = 11});
    fake_.Store(spec);
    HeldRecord call(spec);
    std::memcpy(static_cast<char*>(call.get()) + fsr::kRemoteID.offset, "  5550100 ", 10);
    events.OnReceiveStatus22(call.get());
    EXPECT_EQ(events.IsBlockedCall(), block == 1);
    events.OnSessionStatus16(call.get());
    EXPECT_EQ(fake_.Count("_FaxCancel@8") - cancels, block);
    EXPECT_EQ(fake_.Count("_FaxLogDelete@12") - deletes, block);
    if (block) {
      // Written back as refused, then taken from the received log.
      EXPECT_EQ(RecordGet(call.get(), fsr::kFe), 29);
      const FakeCall& last = fake_.Calls().back();
      EXPECT_EQ(last.name, "_FaxLogDelete@12");
      EXPECT_NE(std::find(last.args.begin(), last.args.end(), 41), last.args.end());
      EXPECT_NE(std::find(last.args.begin(), last.args.end(), 16), last.args.end());
    }
  }
}

// The cancel button and its menu item follow the line as the event window knows it, through
// two lines: a send, a waiting receive session on the other line reporting itself idle, a call
// coming in, and each ending.
class CancelFollowsTheLine : public EventDisplay {
 protected:
  void SetUp() override {
    EventDisplay::SetUp();
    ASSERT_TRUE(handler_.Create());
    SetEventHandler(&handler_);
  }
  void TearDown() override {
    EventDisplay::TearDown();
    SetEventHandler(nullptr);
  }
  void Progress(const JobSpec& spec) {
    HeldRecord r(MakeJob(spec));
    ::SendMessageA(handler_.GetSafeHwnd(), WM_FAXSERVER_NOTIFY, 0, reinterpret_cast<LPARAM>(r.get()));
  }
  bool CancelOn() {
    const bool button = ::IsWindowEnabled(::GetDlgItem(dlg_->m_hWnd, kCancelFaxButton));
    EXPECT_EQ(button, bool(dlg_->IsCommandEnabled(45238))) << "the button and the menu item agree";
    return button;
  }
  EventHandler handler_;
};

TEST_F(CancelFollowsTheLine, ThroughASendAndACallOnTwoLines) {
  Open();
  EXPECT_FALSE(CancelOn());
  Progress({.id = 1, .log = 2, .fs = 2});
  EXPECT_TRUE(CancelOn());
  Progress({.id = 2, .log = 16, .fs = 20});  // the other line waits for calls
  EXPECT_TRUE(CancelOn()) << "the send goes on";
  Progress({.id = 3, .log = 16, .fs = 21});  // a call answered on the other line
  Progress({.id = 1, .log = 2, .fs = 16});   // the send ends
  EXPECT_TRUE(CancelOn()) << "the fax coming in can still be cancelled";
  const int cancels = fake_.Count("_FaxCancel@8");
  ::SendMessageA(dlg_->m_hWnd, WM_COMMAND, MAKEWPARAM(kCancelFaxButton, BN_CLICKED),
                 LPARAM(::GetDlgItem(dlg_->m_hWnd, kCancelFaxButton)));
  ASSERT_EQ(fake_.Count("_FaxCancel@8"), cancels + 1);
  const FakeCall& cancel = fake_.Calls().back();
  EXPECT_NE(std::find(cancel.args.begin(), cancel.args.end(), 3), cancel.args.end()) << "the call, not the send";
  Progress({.id = 3, .log = 16, .fs = 16});
  EXPECT_FALSE(CancelOn());
  EXPECT_EQ(Line(kStatusLine2), Text(kLine2Resting));
  // A window opened while a call runs finds it from the event window.
  Progress({.id = 4, .log = 2, .fs = 2});
  dlg_->DestroyWindow();
  dlg_ = std::make_unique<CVendrixFaxDlg>();
  Open();
  EXPECT_TRUE(CancelOn());
}

// Another process, as the server does, looks for the client by its event window's title: it
// finds the window of this process while the main window runs, and nothing once it is gone.
VX_CHILD(find_client) {
  HWND found = ::FindWindowA(nullptr, vx::server::kClientWindowTitle);
  if (!found) return 3;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(found, &pid);
  return std::to_string(pid) == args.at(0) ? 0 : 4;
}

TEST_F(EventDisplay, TheServerFindsTheRunningClient) {
  Open();
  const std::string me = std::to_string(::GetCurrentProcessId());
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("find_client", {me}), 20000), 0);
  dlg_->DestroyWindow();
  dlg_.reset();  // the event window goes with the main window's object
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("find_client", {me}), 20000), 3);
}

}  // namespace
}  // namespace vx::client::testing
