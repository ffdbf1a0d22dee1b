// Tool tips on the virtual clock: the initial delay, texts by string id and through TTN_NEEDTEXT,
// clicks that hide the tip, deactivation.
#include <cstring>

#include "platform/comctl/tests/parent_fixture.h"
#include "platform/comctl/tests/resources/comctl_ids.h"
#include "tools/testmain/vx_test.h"

namespace vx::comctl::test {
namespace {

// Drives a tip control through relayed mouse messages while time moves only by hand. SetUp
// installs the manual clock and loads the string module before it creates the tip, and TearDown
// destroys the tip before the clock is taken away again. A test registers tools with AddTool,
// moves or clicks with Relay, lets a delay run out with Wait and reads the outcome through Shown.
// Relay and Wait both pump messages, so what they set off has been handled by the time Shown
// looks.
class ToolTipTest : public ParentFixture {
 protected:
  void SetUp() override {
    ParentFixture::SetUp();
    vx::kernel::SetClockForTesting(&clock_);
    // Must come before LoadLibraryA, which finds the module by this path.
    setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/comctl/test-bundles").c_str(), 1);
    module_ = LoadLibraryA("vxcctest");
    ASSERT_NE(module_, nullptr);
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(tip_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(tip_);
    vx::kernel::SetClockForTesting(nullptr);
    ParentFixture::TearDown();
  }
  void AddTool(UINT_PTR id, RECT r, LPSTR text, UINT flags = 0) {
    // module_ goes in as the instance for each tool, so that a text made by MAKEINTRESOURCEA can
    // be loaded from it; a plain string doesn't need it.
    TOOLINFOA ti = {sizeof ti, flags, parent_, id, r, module_, text};
    ASSERT_TRUE(SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  void Relay(UINT msg, int x, int y) {
    POINT s = ScreenOf(parent_, x, y);
    // The cursor itself moves along with the message, so that its position agrees with the relayed
    // coordinates, which are relative to parent_.
    SetCursorPos(s.x, s.y);
    MSG m = {parent_, msg, 0, MAKELPARAM(x, y)};
    SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    Pump();
  }
  void Wait(int ms) {
    clock_.Advance(ms);
    Pump();
  }
  std::string Shown() {
    char text[128] = "";
    GetWindowTextA(tip_, text, sizeof text);
    // A hidden tip may still hold its last text, so visibility decides: "" means that nothing can
    // be read on screen.
    return IsWindowVisible(tip_) ? text : "";
  }
  vx::kernel::ManualClock clock_;
  HMODULE module_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(ToolTipTest, ShownAfterTheDelayWithItsStringAndHiddenByAClick) {
  AddTool(1, {10, 10, 60, 40}, MAKEINTRESOURCEA(IDS_TIP_SEND));
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  Relay(WM_MOUSEMOVE, 20, 20);
  // The initial delay equals the double-click time. With 500 ms, the tip is still hidden at 499
  // and must be up at 501.
  Wait(int(GetDoubleClickTime()) - 1);
  EXPECT_EQ(Shown(), "");
  Wait(2);
  EXPECT_EQ(Shown(), "Send the fax now");
  RECT r;
  GetClientRect(tip_, &r);
  EXPECT_EQ(Pixel(tip_, r.right - 2, 1), Sys(COLOR_INFOBK));
  EXPECT_GT(Ink(tip_, {3, 2, r.right - 3, r.bottom - 2}, Sys(COLOR_INFOBK)), 20) << "the text";
  RECT where;
  GetWindowRect(tip_, &where);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_GT(where.top, cursor.y) << "under the cursor";
  SaveArtefact(tip_, "tooltip");

  Relay(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(Shown(), "");
  Relay(WM_MOUSEMOVE, 22, 22);
  Wait(2000);
  EXPECT_EQ(Shown(), "") << "after a click the tip waits until the cursor leaves the tool";
  // Leaving the tool ends the suppression that the click began; only then does coming back start a
  // new delay.
  Relay(WM_MOUSEMOVE, 200, 200);
  Relay(WM_MOUSEMOVE, 20, 20);
  Wait(int(GetDoubleClickTime()) + 1);
  EXPECT_EQ(Shown(), "Send the fax now");
  // The tip stays up for ten double-click times, 5000 ms if that time is 500, and then goes by
  // itself though the cursor hasn't moved.
  Wait(int(GetDoubleClickTime()) * 10 + 1);
  EXPECT_EQ(Shown(), "") << "the pop delay";
}

TEST_F(ToolTipTest, NeedTextAnswersByBufferPointerOrStringId) {
  static const char kPointer[] = "From a pointer";
  int answer = 0;
  std::vector<UINT_PTR> asked;
  // answer is captured by reference, so the loop below picks the kind of reply by its counter: 0
  // fills the buffer, 1 swaps the pointer, 2 gives a module and string id.
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != TTN_NEEDTEXTA) return 0;
    auto* di = reinterpret_cast<NMTTDISPINFOA*>(hdr);
    asked.push_back(hdr->idFrom);
    EXPECT_EQ(di->lpszText, di->szText);
    if (answer == 0) strcpy(di->szText, std::string(79, 'x').c_str());  // the whole 80-character buffer
    if (answer == 1) di->lpszText = const_cast<char*>(kPointer);
    if (answer == 2) di->hinst = module_, di->lpszText = MAKEINTRESOURCEA(IDS_TIP_FROM_PARENT);
    return 0;
  };
  AddTool(7, {10, 10, 60, 40}, LPSTR_TEXTCALLBACKA);
  const std::string kWant[] = {std::string(79, 'x'), kPointer, "Tip from the parent's string"};
  for (answer = 0; answer < 3; ++answer) {
    // Each round leaves the tool and enters it again, so that the tip has to ask for its text
    // anew.
    Relay(WM_MOUSEMOVE, 200, 200);
    Relay(WM_MOUSEMOVE, 20, 20);
    Wait(int(GetDoubleClickTime()) + 1);
    EXPECT_EQ(Shown(), kWant[answer]) << answer;
  }
  // One request per showing, each naming the tool's id: three rounds give three sevens.
  EXPECT_EQ(asked, (std::vector<UINT_PTR>{7, 7, 7}));
  // A tool by window covers the whole window.
  HWND button = Make("Button", BS_PUSHBUTTON, 100, 100, 80, 24, 9, "OK");
  TOOLINFOA ti = {sizeof ti, TTF_IDISHWND, parent_, reinterpret_cast<UINT_PTR>(button), {}, nullptr,
                  const_cast<char*>("The OK button")};
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  // The message is the button's own, so the point is in its coordinates: (70, 20) lies near the
  // far corner of its 80 by 24 area.
  MSG m = {button, WM_MOUSEMOVE, 0, MAKELPARAM(70, 20)};
  SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  Wait(int(GetDoubleClickTime()) + 1);
  EXPECT_EQ(Shown(), "The OK button");
}

TEST_F(ToolTipTest, InactiveTipStaysHiddenAndDeletedToolIsGone) {
  AddTool(1, {10, 10, 60, 40}, const_cast<char*>("Hello"));
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  Relay(WM_MOUSEMOVE, 20, 20);
  Wait(5000);
  EXPECT_EQ(Shown(), "");
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  // The cursor has to leave and return after activation, so that the delay starts afresh.
  Relay(WM_MOUSEMOVE, 200, 200);
  Relay(WM_MOUSEMOVE, 20, 20);
  Wait(int(GetDoubleClickTime()) + 1);
  EXPECT_EQ(Shown(), "Hello");
  // Window and id are enough to name the tool; the other fields stay zero.
  TOOLINFOA ti = {sizeof ti, 0, parent_, 1};
  SendMessageA(tip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  // No Wait or Pump comes before this check: deleting the tool on show must hide the tip at once.
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// While a window outside the tool holds the mouse (a menu being chosen from takes it for its
// owner) no tip shows; the tool's window itself, or one inside it, may hold it.
TEST_F(ToolTipTest, NoTipWhileAWindowOutsideTheToolHoldsTheMouse) {
  AddTool(1, {10, 10, 60, 40}, const_cast<char*>("Hello"));
  HWND inside = Make("Static", 0, 100, 100, 20, 20);
  // A popup without parent or owner, so it is in no way inside the tool's window.
  HWND outside = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(outside, nullptr);
  SetCapture(outside);
  Relay(WM_MOUSEMOVE, 20, 20);
  Wait(int(GetDoubleClickTime()) + 1);
  EXPECT_EQ(Shown(), "") << "another window holds the mouse";
  SetCapture(inside);
  Relay(WM_MOUSEMOVE, 200, 200);
  Relay(WM_MOUSEMOVE, 20, 20);
  Wait(int(GetDoubleClickTime()) + 1);
  EXPECT_EQ(Shown(), "Hello") << "a window inside the tool's holds it";
  ReleaseCapture();
  DestroyWindow(outside);
}

}  // namespace
}  // namespace vx::comctl::test
