// Sizeable docking bars in a single-document frame: sizes, row sharing, maximising in a row,
// dragging and docking, caption buttons, the floating frame, the splitter tracker, the mouse hook
// and the stored docking state; pictures of the frame in both looks.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "classlib/frames/docking/WKDragDockContext.h"
#include "classlib/frames/docking/WKFrameWndSizeDock.h"
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"
#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/docking/WKSizeBarState.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "classlib/frames/docking/WKSizeToolBar.h"
#include "classlib/frames/tests/resources/frames_test.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/FramesTestBundle.h"
#include "classlib/frames/tests/Goldens.h"
#include "classlib/frames/tests/SizeDockScene.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "classlib/frames/toolbar/WKRectTracker.h"

// Rectangles and sizes in failure messages.
inline void PrintTo(const CRect& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")"; }
// Stays outside the unnamed namespace below, because googletest finds PrintTo through the
// namespace of the argument's type.
inline void PrintTo(const CSize& s, std::ostream* os) { *os << s.cx << "x" << s.cy; }

using vx::frames::test::CListBar;

namespace {

// MakeBar numbers its bars upwards from here. Tests that create a bar by hand use an offset such
// as 9 or 20 to keep clear of those ids.
constexpr UINT kFirstBar = AFX_IDW_CONTROLBAR_FIRST + 40;

// Counts how often the bar's buttons are drawn (the mouse hook redraws them as the mouse leaves).
class CCountingBar : public CWKSizeControlBar {
 public:
  using CWKSizeControlBar::CWKSizeControlBar;
  // Public so that a test can take a reading, cause an event and compare; only growth matters, not
  // the exact number of paints.
  int closeDraws = 0;
  void DrawCloseButton(CDC* dc) override {
    ++closeDraws;
    CWKSizeControlBar::DrawCloseButton(dc);
  }
};

class SizeDocking : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1280, 1024);
    // Allocated with new and held by no smart pointer, because the frame deletes itself when its
    // window is destroyed.
    frame_ = new CWKFrameWndSizeDock;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "Dock", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30, 800, 600, nullptr, nullptr));
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    // The handle is kept beside the pointer because a test may destroy the frame itself. frame_
    // then dangles, and TearDown can still ask IsWindow about the handle.
    hwnd_ = frame_->m_hWnd;
  }
  void TearDown() override {
    // Hooks capture locals of a test by reference, so none may stay installed once the test body
    // has ended.
    vx::user::SetModalTestHook(nullptr);
    if (::IsWindow(hwnd_)) frame_->DestroyWindow();  // a frame deletes itself with its window
    // The count is kept for the class and not for a frame, so a bar left over here would also
    // upset the tests that run afterwards.
    EXPECT_EQ(CWKSizeControlBar::AutoDeleteCount(), 0) << "the frame takes its auto-deleted bars with it";
  }

  template <class Bar = CWKSizeControlBar>
  Bar* MakeBar(const char* title, UINT extra_style = 0) {
    auto* bar = new Bar(SIZEBAR_AUTODELETE | extra_style);
    // The id comes from the number of bars made so far: the first gets kFirstBar, the third
    // kFirstBar + 2. Removing an entry from bars_ makes the next bar reuse an id.
    EXPECT_TRUE(bar->Create(frame_, title, kFirstBar + UINT(bars_.size()), WS_CHILD | WS_VISIBLE | CBRS_TOP));
    // This also gives the bar its dock context, which SizeDrag::context casts and uses.
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bars_.push_back(bar);
    return bar;
  }
  CWKSizeDockBar* Top() { return static_cast<CWKSizeDockBar*>(frame_->GetControlBar(AFX_IDW_DOCKBAR_TOP)); }
  // Docks `bar` into the row of `beside` (after it), or into a new top row.
  void Dock(CControlBar* bar, CControlBar* beside = nullptr) {
    if (!beside) {
      frame_->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
      return;
    }
    CRect r;
    beside->GetWindowRect(&r);
    // The target rectangle overlaps the neighbour's last 2 pixels and has its top and bottom,
    // which puts the new bar in the same row, after it. A neighbour spanning 40 to 440 gives a
    // target from 438 to 490.
    CRect at(r.right - 2, r.top, r.right + 50, r.bottom);
    frame_->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP, &at);
  }

 public:
  static CRect Screen(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r;
  }
 protected:
  // A row of `n` bars docked at the top, laid out.
  template <class Bar = CWKSizeControlBar>
  std::vector<CWKSizeControlBar*> Row(int n) {
    std::vector<CWKSizeControlBar*> row;
    // Four titles, so n may be at most 4.
    const char* names[] = {"Outbox", "Inbox", "Log", "Sent"};
    for (int i = 0; i < n; ++i) {
      row.push_back(MakeBar<Bar>(names[i]));
      // Each bar after the first docks beside its predecessor, so the order in the returned vector
      // is the order from left to right.
      Dock(row.back(), i ? row[size_t(i - 1)] : nullptr);
    }
    frame_->RecalcLayout();
    return row;
  }

  CWKFrameWndSizeDock* frame_ = nullptr;
  HWND hwnd_ = nullptr;
  // Plain pointers to bars that delete themselves: an entry is dead once its bar's window has been
  // destroyed.
  std::vector<CWKSizeControlBar*> bars_;
};

TEST_F(SizeDocking, DefaultRectangleTakesHalfTheWidthAndAQuarterOfTheHeight) {
  CWKSizeControlBar* bar = MakeBar("Outbox");
  // The frame is 800 by 600, so half the width is 400 and a quarter of the height is 150. The
  // vertical size is the same pair with its sides swapped.
  EXPECT_EQ(bar->m_sizeFloat, CSize(400, 150));
  EXPECT_EQ(bar->m_sizeHorzDocked, CSize(400, 150));
  EXPECT_EQ(bar->m_sizeVertDocked, CSize(150, 400));
  auto* sized = new CWKSizeControlBar(SIZEBAR_AUTODELETE);
  // A rectangle passed to Create replaces the default: 220 by 90 becomes 90 by 220 for a vertical
  // edge. This bar is not in bars_, but it deletes itself like the others.
  ASSERT_TRUE(sized->Create(frame_, "Given", kFirstBar + 9, WS_CHILD | CBRS_TOP, CRect(0, 0, 220, 90)));
  EXPECT_EQ(sized->m_sizeVertDocked, CSize(90, 220));
}

TEST(SizeRowArithmetic, SharesInProportionAndCountsBordersAndFixedBars) {
  struct Case {
    // A share is length * available / sum of lengths, rounded down. For 100 and 300 in 200 that is
    // 50 and 150; for three bars of 100 each gets 66, and 2 pixels stay unused.
    std::vector<int> lengths;
    int available;
    std::vector<int> shares;
  } cases[] = {
      {{100, 300}, 200, {50, 150}},
      {{100, 100, 100}, 200, {66, 66, 66}},  // the remainder goes to no bar
      {{0, 0}, 90, {90, 0}},                  // no length yet: the first takes what is left
      {{50}, 0, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(vx::frames::ShareLengths(c.lengths, c.available), c.shares);
  WKRowStats row;
  row.nBarCount = 2;
  row.nFixedLength = 100;
  // The fixed length comes off the 500, leaving 400, and the result is 4 larger: the border
  // argument of 2 counted for each of the 2 bars.
  EXPECT_EQ(vx::frames::AvailableRowLength(500, 2, row), 404);
}

TEST_F(SizeDocking, RowFillsTheEdgeAndHidingAndShowingDoesNotGrowIt) {
  auto row = Row(3);
  CWKSizeDockBar* top = Top();
  ASSERT_TRUE(DYNAMIC_DOWNCAST(CWKSizeDockBar, frame_->GetControlBar(AFX_IDW_DOCKBAR_LEFT))) << "the frame's edges share rows";
  int width = Screen(top).Width();
  // Measures from the left of the first bar to the right of the last. It never looks at the middle
  // bar, so it holds while that one is hidden. The 3 pixels of tolerance below leave room for
  // borders.
  auto row_extent = [&] {
    CRect first = Screen(row.front()), last = Screen(row.back());
    return last.right - first.left;
  };
  EXPECT_EQ(Screen(row[0]).top, Screen(row[2]).top) << "one row";
  EXPECT_NEAR(row_extent(), width, 3);
  EXPECT_GT(Screen(row[1]).Width(), 100);
  frame_->ShowControlBar(row[1], FALSE, FALSE);
  int without = row_extent();
  EXPECT_NEAR(without, width, 3);
  frame_->ShowControlBar(row[1], TRUE, FALSE);
  EXPECT_NEAR(row_extent(), width, 3) << "the others give the shown bar its room";
  // A placeholder id in the row counts as no bar.
  UINT signature = top->ComputeSignature();
  WKRowStats before = top->GetRowStats(1);
  // Index 2 lies inside the row that GetRowStats(1) measures, so equal counts show that the entry
  // was skipped and not simply out of reach. The value is never dereferenced.
  top->m_arrBars.insert(top->m_arrBars.begin() + 2, reinterpret_cast<void*>(uintptr_t(0x1234)));
  EXPECT_EQ(top->BarAt(2), nullptr);
  WKRowStats after = top->GetRowStats(1);
  EXPECT_EQ(after.nBarCount, before.nBarCount);
  EXPECT_EQ(after.nSizeableLength, before.nSizeableLength);
  EXPECT_NE(top->ComputeSignature(), signature) << "indices after it moved";
  frame_->RecalcLayout();
  EXPECT_NEAR(row_extent(), width, 3);
}

TEST_F(SizeDocking, MaximiseInARowOfThreeAndRestore) {
  auto row = Row(3);
  CWKSizeDockBar* top = Top();
  std::vector<int> before;
  // The docked sizes are recorded before anything is maximised; the restore at the end must bring
  // back exactly these.
  for (auto* b : row) before.push_back(b->m_sizeHorzDocked.cx);
  int total = Screen(row[0]).Width() + Screen(row[1]).Width() + Screen(row[2]).Width();
  ASSERT_TRUE(row[0]->CanMaximizeInRow());
  top->MaximizeInRow(row[0], TRUE);
  EXPECT_TRUE(row[0]->m_bMaximized);
  // The bars that give way shrink to 21 pixels each, and the maximised one takes the rest: with a
  // total of 780 it gets 780 - 42 = 738.
  EXPECT_EQ(Screen(row[1]).Width(), 21);
  EXPECT_EQ(Screen(row[2]).Width(), 21);
  EXPECT_EQ(Screen(row[0]).Width(), total - 42);
  // A second maximise while the first holds keeps the sizes saved the first time.
  top->MaximizeInRow(row[1], TRUE);
  EXPECT_TRUE(row[1]->m_bMaximized);
  EXPECT_FALSE(row[0]->m_bMaximized);
  EXPECT_EQ(Screen(row[0]).Width(), 21);
  top->MaximizeInRow(row[1], FALSE);
  for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i]->m_sizeHorzDocked.cx, before[i]) << "bar " << i;
  EXPECT_FALSE(row[1]->m_bMaximized);
}

TEST_F(SizeDocking, ABarAloneInItsRowCannotMaximise) {
  auto row = Row(1);
  EXPECT_FALSE(row[0]->CanMaximizeInRow());
  // LayoutCaption fills in the button rectangles, so it has to run before one of them is read.
  row[0]->LayoutCaption();
  CPoint on_max = row[0]->m_rectMaximizeButton.CenterPoint();
  row[0]->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on_max.x, on_max.y));
  // Refusing the press matters as much as CanMaximizeInRow: no button may be held as pressed, or
  // the release would act on it.
  EXPECT_EQ(row[0]->m_nPressedButton, SIZEBAR_HIT_NONE);
  // The press may have taken the mouse capture for something else, and no release follows here to
  // give it back.
  if (::GetCapture() == row[0]->m_hWnd) ::ReleaseCapture();
}

TEST_F(SizeDocking, CaptionButtonsActOnlyWhenPressedAndReleasedOnTheSameButton) {
  auto row = Row(2);
  CWKSizeControlBar* bar = row[0];
  bar->LayoutCaption();
  ASSERT_FALSE(bar->m_rectCloseButton.IsRectEmpty());
  EXPECT_EQ(bar->m_rectCloseButton.Width(), 11);
  CPoint close = bar->m_rectCloseButton.CenterPoint(), max = bar->m_rectMaximizeButton.CenterPoint();
  EXPECT_EQ(bar->m_rectMaximizeButton.top - bar->m_rectCloseButton.bottom, 2) << "the Classic gap";
  // The messages are sent straight to the bar, in its own coordinates, so it sees the release even
  // when that lies outside the button. The move in between lets it follow the pointer as in a real
  // gesture.
  auto click = [&](CPoint down, CPoint up) {
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
  };
  click(close, CPoint(close.x + 40, close.y + 40));
  EXPECT_TRUE(bar->IsVisible()) << "released outside";
  click(close, max);
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_FALSE(bar->m_bMaximized) << "released on the other button";
  click(max, max);
  EXPECT_TRUE(bar->m_bMaximized);
  // Closing comes last because it hides the bar that the earlier clicks need.
  click(close, close);
  EXPECT_FALSE(bar->IsVisible());
  // The capture taken by a press must be given back whatever the gesture led to.
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SizeDocking, FloatingBarHasNoCaptionStripAndItsFrameOffersMoveSizeAndHide) {
  CWKSizeControlBar* bar = MakeBar("Outbox");
  Dock(bar);
  frame_->FloatControlBar(bar, CPoint(300, 300));
  ASSERT_TRUE(bar->IsFloating());
  EXPECT_FALSE(bar->HasCaptionStrip());
  bar->LayoutCaption();
  // Empty rectangles contain no point, so the press at (2, 2) below cannot hit a button that is
  // not shown.
  EXPECT_TRUE(bar->m_rectCloseButton.IsRectEmpty());
  bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(bar->IsVisible());

  auto* mini = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, bar->GetParentFrame());
  ASSERT_NE(mini, nullptr);
  // Run before the system menu is examined, since the menu's contents depend on what kind of bar
  // the frame holds.
  EXPECT_EQ(mini->DecideFrameKind(), CWKSizableMiniDockFrameWnd::kSizeBar);
  HMENU menu = ::GetSystemMenu(mini->m_hWnd, FALSE);
  std::vector<UINT> ids;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) ids.push_back(::GetMenuItemID(menu, i));
  // The comparison covers the order too, and a separator would show up as an id of 0, so the menu
  // holds these three commands and nothing else.
  EXPECT_EQ(ids, (std::vector<UINT>{SC_MOVE, SC_SIZE, SC_CLOSE}));
  char text[64] = {};
  ::GetMenuStringA(menu, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
  CString hide;
  hide.LoadString(AFX_IDS_HIDE);
  // Without this check a missing string resource could make the next comparison succeed with two
  // empty texts.
  EXPECT_FALSE(hide.IsEmpty());
  EXPECT_STREQ(text, hide);

  // Resizing the frame sets the bar's floating size, which it keeps when floated again.
  CRect w = Screen(mini);
  mini->SetWindowPos(nullptr, 0, 0, w.Width() + 60, w.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
  CRect client;
  mini->GetClientRect(&client);
  // The floating size is the client area of the frame, not its window, so borders and caption are
  // not counted and do not pile up each time the bar floats.
  EXPECT_EQ(bar->m_sizeFloat, client.Size());
  CSize floated = bar->m_sizeFloat;
  // A trip through the dock bar: the size set by hand must survive docking and come back as the
  // bar's real window size.
  frame_->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
  frame_->FloatControlBar(bar, CPoint(320, 320));
  EXPECT_EQ(bar->m_sizeFloat, floated);
  EXPECT_EQ(Screen(bar).Size(), floated);
  // Closing the frame hides the bar.
  bar->GetParentFrame()->SendMessage(WM_CLOSE);
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(SizeDocking, AFrameOfABarDestroyedOnCloseDeletesIt) {
  CWKSizeControlBar* bar = MakeBar("Scratch", SIZEBAR_DESTROYONCLOSE);
  // Closing deletes this bar, so its pointer is taken out of bars_ before it can dangle.
  bars_.pop_back();
  Dock(bar);
  frame_->FloatControlBar(bar, CPoint(300, 300));
  auto* mini = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, bar->GetParentFrame());
  ASSERT_NE(mini, nullptr);
  mini->DecideFrameKind();
  char text[64] = {};
  ::GetMenuStringA(::GetSystemMenu(mini->m_hWnd, FALSE), SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
  CString hide;
  hide.LoadString(AFX_IDS_HIDE);
  EXPECT_STRNE(text, hide) << "close keeps its own text";
  int before = CWKSizeControlBar::AutoDeleteCount();
  mini->SendMessage(WM_CLOSE);
  // The object itself is gone, not merely hidden. From here on bar must not be touched, so the
  // last check looks it up by id.
  EXPECT_EQ(CWKSizeControlBar::AutoDeleteCount(), before - 1);
  EXPECT_EQ(frame_->GetControlBar(kFirstBar), nullptr);
}

TEST_F(SizeDocking, BarMenuOffersDockingAndHideAndTogglesDocking) {
  auto row = Row(2);
  CWKSizeControlBar* bar = row[0];
  auto items = [&] {
    HMENU menu = ::CreatePopupMenu();
    // The bar adds its commands to a menu owned by the caller, which destroys it again after
    // reading the ids and check marks.
    bar->SendMessage(WKM_APPENDBARMENU, reinterpret_cast<WPARAM>(menu));
    std::vector<std::pair<UINT, bool>> out;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      UINT id = ::GetMenuItemID(menu, i);
      out.push_back({id, (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0});
    }
    ::DestroyMenu(menu);
    return out;
  };
  using Items = std::vector<std::pair<UINT, bool>>;
  EXPECT_EQ(items(), (Items{{ID_SIZEBAR_ALLOWDOCKING, true}, {ID_SIZEBAR_HIDE, false}}));
  // Switching docking off floats a docked bar and remembers its sides.
  bar->SendMessage(WM_COMMAND, ID_SIZEBAR_ALLOWDOCKING);
  EXPECT_TRUE(bar->IsFloating());
  EXPECT_EQ(bar->m_dwDockStyle, 0u);
  // m_dwDockStyle drops to 0 while docking is off, so the permitted sides live on in
  // m_dwSavedDockStyle. The second toggle has to bring them back.
  EXPECT_EQ(bar->m_dwSavedDockStyle, DWORD(CBRS_ALIGN_ANY));
  EXPECT_EQ(items(), (Items{{ID_SIZEBAR_ALLOWDOCKING, false}, {ID_SIZEBAR_HIDE, false}}));
  bar->SendMessage(WM_COMMAND, ID_SIZEBAR_ALLOWDOCKING);
  EXPECT_EQ(bar->m_dwDockStyle, DWORD(CBRS_ALIGN_ANY));
  bar->SendMessage(WM_COMMAND, ID_SIZEBAR_HIDE);
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(SizeDocking, FocusInsideABarMakesItActive) {
  auto row = Row<CListBar>(2);
  auto* first = static_cast<CListBar*>(row[0]);
  first->list_.SetFocus();
  // The active state is brought up to date in the command update, which the framework runs when
  // idle. No message loop runs here, so the test calls it for each bar.
  for (auto* b : row) b->OnUpdateCmdUI(frame_, FALSE);
  EXPECT_TRUE(row[0]->m_bActive);
  EXPECT_FALSE(row[1]->m_bActive);
  // Activating the other one moves the focus inside it and, when asked, deactivates the rest.
  row[1]->SetActive(TRUE, TRUE);
  HWND focus = ::GetFocus();
  // Either the bar or a window inside it may take the focus; both count as inside.
  EXPECT_TRUE(focus == row[1]->m_hWnd || ::IsChild(row[1]->m_hWnd, focus));
  EXPECT_FALSE(row[0]->m_bActive);
}

TEST_F(SizeDocking, ToolBarTipsFollowTheNewlineAndEmptyPressesDragTheBar) {
  HINSTANCE module = vx::frames::test::LoadFramesTestBundle();
  ASSERT_NE(module, nullptr);
  // The resource handle is global to the process, so the old one is kept and put back at the end
  // for the tests that follow.
  HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(module);
  auto* tools = new CWKSizeToolBar(SIZEBAR_AUTODELETE);
  const UINT ids[] = {ID_TEST_SEND, ID_TEST_PRINT};
  // Exactly two buttons, given before Create. The request for item 2 further down relies on that
  // number being one past the end.
  tools->SetCustomizeButtons(ids, 2);
  ASSERT_TRUE(tools->Create(frame_, "Tools", kFirstBar + 20, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  ASSERT_NE(tools->m_wndToolBar.m_hWnd, nullptr);
  EXPECT_EQ(tools->m_wndToolBar.GetDlgCtrlID(), 99);
  // The low word holds the styles particular to the control; the mask leaves out the general WS_
  // bits.
  EXPECT_EQ(tools->m_wndToolBar.GetStyle() & 0xFFFF, 0x036Cu);

  NMTTDISPINFOA tip = {};
  tip.hdr.code = TTN_NEEDTEXTA;
  // With the flags left at zero, idFrom is a command id and not a window handle. MFC keeps status
  // text and tip in one string resource, split by a newline, and the tip is the part after it.
  tip.hdr.idFrom = ID_TEST_SEND;
  tip.hdr.hwndFrom = tools->m_hWnd;
  tools->SendMessage(WM_NOTIFY, ID_TEST_SEND, reinterpret_cast<LPARAM>(&tip));
  EXPECT_STREQ(tip.szText, "Send");
  NMTOOLBARA info = {};
  char text[3] = {};
  info.hdr.code = TBN_GETBUTTONINFOA;
  info.hdr.idFrom = 99;
  info.iItem = 0;
  info.pszText = text;
  // Three bytes hold two characters and the terminating zero, so "Send" arrives as "Se".
  info.cchText = sizeof text;
  EXPECT_TRUE(tools->SendMessage(WM_NOTIFY, 99, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(info.tbButton.idCommand, int(ID_TEST_SEND));
  EXPECT_STREQ(text, "Se") << "cut to the buffer";
  // A tool bar asks for one index after another until the answer is FALSE, so the first index past
  // the end must be refused or the customise dialog would not know where to stop.
  info.iItem = 2;
  EXPECT_FALSE(tools->SendMessage(WM_NOTIFY, 99, reinterpret_cast<LPARAM>(&info)));

  // A press on the empty tool bar reaches the bar, which starts a drag (abandoned here).
  tools->EnableDocking(CBRS_ALIGN_ANY);
  frame_->DockControlBar(tools, AFX_IDW_DOCKBAR_TOP);
  bool asked = false;
  // The hook is called once the drag waits for input. Its request text shows which operation is
  // waiting, and IDCANCEL abandons it.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    asked = r.text.find("drag of sizeable bar") != std::string::npos;
    return IDCANCEL;
  });
  CRect client;
  tools->m_wndToolBar.GetClientRect(&client);
  // The lower right corner of the client area lies beyond the two buttons, so the press lands on
  // empty ground.
  tools->m_wndToolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 3, client.bottom - 3));
  vx::user::SetModalTestHook(nullptr);
  EXPECT_TRUE(asked);
  AfxSetResourceHandle(previous);
}

TEST_F(SizeDocking, SolidCaptionFollowsTheActiveState) {
  CWKSizeControlBar* a = MakeBar("Outbox", SIZEBAR_SOLIDCAPTION);
  CWKSizeControlBar* b = MakeBar("Inbox", SIZEBAR_SOLIDCAPTION);
  Dock(a);
  Dock(b, a);
  frame_->RecalcLayout();
  auto strip_colour = [&] {
    a->LayoutCaption();
    CRect strip = a->m_rectCaption;
    // Near the bottom of the strip, away from the buttons at its top.
    CPoint p(strip.left + 2, strip.bottom - 2);
    CPoint o = a->WindowOffset();
    CRect w = Screen(a), f = Screen(frame_);
    // Turns a point in the bar's coordinates into one on the frame's surface: add the window
    // offset, then the bar's place relative to the frame. With the bar at (42, 33), the frame at
    // (40, 30), no offset and p at (3, 140), the pixel read is (5, 143).
    return vx::frames::test::SurfacePixel(frame_->m_hWnd, w.left - f.left + p.x + o.x, w.top - f.top + p.y + o.y);
  };
  a->SetActive(FALSE, FALSE);
  EXPECT_EQ(strip_colour(), ::GetSysColor(COLOR_INACTIVECAPTION));
  a->SetActive(TRUE, FALSE);
  EXPECT_EQ(strip_colour(), ::GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(SizeDocking, XPFloatingFrameDrawsItsCaptionAndCloseButton) {
  CWKSkinnedApp app;
  ASSERT_TRUE(app.SetCurrentSkin("Office XP"));
  auto* skin = dynamic_cast<CWKSkinXP*>(app.GetCurrentSkin());
  CWKSizeControlBar* bar = MakeBar<CListBar>("Log");
  Dock(bar);
  frame_->FloatControlBar(bar, CPoint(300, 300));
  auto* mini = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, bar->GetParentFrame());
  ASSERT_NE(mini, nullptr);
  ::SetCursorPos(0, 0);  // away from the close button
  // A wParam of 1 asks for the whole non-client area to be painted.
  mini->SendMessage(WM_NCPAINT, 1);
  CRect close = CWKMiniFrameSkinXP::CloseButtonRect(mini);
  CRect caption = CWKMiniFrameSkinXP::CaptionRect(mini);
  EXPECT_EQ(vx::frames::test::SurfacePixel(mini->m_hWnd, 0, 0), skin->GetDarkShadowColor());
  EXPECT_EQ(vx::frames::test::SurfacePixel(mini->m_hWnd, caption.left + 1, caption.bottom - 1), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(vx::frames::test::SurfacePixel(mini->m_hWnd, close.left + 1, close.top + 1), ::GetSysColor(COLOR_BTNSHADOW));
  // Hovered, the button turns to the hot colour inside its highlight outline.
  CRect w = Screen(mini);
  ::SetCursorPos(w.left + close.CenterPoint().x, w.top + close.CenterPoint().y);
  // The cursor is placed and no message is pumped, so the hot look here follows from the cursor
  // position at the time of the call.
  mini->GetMiniFrameSkin()->UpdateCaptionButtons(mini);
  EXPECT_EQ(vx::frames::test::SurfacePixel(mini->m_hWnd, close.left, close.top), skin->GetHighlightBorderColor());
  EXPECT_EQ(vx::frames::test::SurfacePixel(mini->m_hWnd, close.left + 1, close.top + 1), skin->GetHotItemColor());
  vx::frames::test::SaveArtefact(mini->m_hWnd, "size_docking_xp_floating_hot.png");
  // The XP frame border is a 1-pixel frame, the border rectangle one pixel larger.
  CWKFrameSkinXP frame_skin(skin);
  RECT r = {10, 10, 20, 20};
  EXPECT_EQ(frame_skin.AdjustBorderRect(&r), &r);
  // The rectangle is changed in place and the same pointer returned: 10 to 20 grows by one on
  // every side to 9 to 21.
  EXPECT_EQ(CRect(r), CRect(9, 9, 21, 21));
  frame_skin.DrawBorder(frame_);
  EXPECT_EQ(vx::frames::test::SurfacePixel(frame_->m_hWnd, 0, 300), ::GetSysColor(COLOR_BTNSHADOW));
  // The app, and the skin with it, ends with this function, before TearDown runs. The frame
  // therefore has to go now, while painting and destruction can still reach the skin.
  frame_->DestroyWindow();
}

// ---- Dragging ------------------------------------------------------------------------------------

class SizeDrag : public SizeDocking {
 protected:
  // Drags `bar` from its caption by `moves` (offsets from the press), with `extra` queued last.
  void Drag(CWKSizeControlBar* bar, std::vector<CPoint> moves, std::function<void()> extra = nullptr, bool release = true) {
    CRect r = Screen(bar);
    // The press point is kept in a member so that a test can work out afterwards where the pointer
    // ended.
    start_ = CPoint(r.left + 30, r.top + 20);
    // StartDrag returns only when the drag is over, so the input cannot be queued after the call.
    // The hook queues it from inside, in the order moves, extra, release; an extra such as a key
    // press thus takes effect after the last move and before the drop.
    vx::user::SetModalTestHook([&, moves, extra, release](const vx::user::ModalRequest&) -> std::optional<int> {
      for (CPoint m : moves) vx::user::InjectMouseMove(start_.x + m.x, start_.y + m.y);
      if (extra) extra();
      if (release) vx::user::InjectMouseButton(0, false);
      return IDOK;
    });
    vx::user::InjectMouseMove(start_.x, start_.y);
    // Throws away the mouse messages caused by placing the pointer, so that the drag sees nothing
    // but its own gesture.
    MSG drain;
    while (::PeekMessageA(&drain, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    context(bar)->StartDrag(start_);
    vx::user::SetModalTestHook(nullptr);
  }
  // The cast holds for bars on which EnableDocking has been called, as MakeBar does; without it
  // the bar has no context.
  static CWKDragDockContext* context(CWKSizeControlBar* bar) { return static_cast<CWKDragDockContext*>(bar->m_pDockContext); }
  CPoint start_;
};

TEST_F(SizeDrag, PressAndReleaseWithoutMovingLeavesTheBar) {
  auto row = Row(2);
  CRect before = Screen(row[1]);
  // A copy, compared entry by entry: the drag must not even reorder the row or add a separator to
  // it.
  auto arr = Top()->m_arrBars;
  Drag(row[1], {});
  EXPECT_EQ(Screen(row[1]), before);
  EXPECT_EQ(Top()->m_arrBars, arr);
}

TEST_F(SizeDrag, CtrlForcesFloating) {
  auto row = Row(2);
  // Ctrl goes down after the only move, so the switch to floating must follow from the key itself
  // and not wait for another move.
  Drag(row[1], {CPoint(10, 5)}, [] { vx::user::InjectKey(VK_CONTROL, true); });
  EXPECT_TRUE(context(row[1])->m_bShownFloating) << "the frame outline is shown";
  EXPECT_TRUE(row[1]->IsFloating());
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, row[1]->GetParentFrame()));
}

TEST_F(SizeDrag, DropIntoARowOfTwoTakesAThirdOfTheStrip) {
  auto row = Row(2);
  CWKSizeControlBar* extra = MakeBar("Log");
  frame_->FloatControlBar(extra, CPoint(200, 400));
  frame_->RecalcLayout();
  CRect target = Screen(row[0]);
  CRect from = Screen(extra);
  // The offset runs from Drag's press point, 30 and 20 inside the floating bar, to a point 60 and
  // 40 inside the target. With the target at (44, 34) and the bar at (200, 400) that is (104, 74)
  // less (230, 420), or (-126, -346).
  CPoint delta(target.left + 60 - (from.left + 30), target.top + 40 - (from.top + 20));
  Drag(extra, {CPoint(delta.x / 2, delta.y / 2), delta});
  CWKDragDockContext* ctx = context(extra);
  EXPECT_FALSE(ctx->m_bShownFloating);
  // Two bars are there and a third arrives, so it is offered one third of the strip: 790 pixels
  // give 263.
  EXPECT_EQ(ctx->m_rectDock.Width(), ctx->m_rectHorzStrip.Width() / 3);
  ASSERT_FALSE(extra->IsFloating());
  EXPECT_EQ(extra->m_pDockBar, Top());
  EXPECT_EQ(Screen(extra).top, Screen(row[0]).top) << "docked into the row";
  // The count leaves out the bar itself, so 2 means that both earlier bars still share its row.
  EXPECT_EQ(Top()->CountOthersInRow(extra, Screen(extra)), 2);
}

TEST_F(SizeDrag, ALongBarDragsWithAThirdOfTheWidth) {
  auto row = Row(1);  // alone in its row it spans the whole edge
  CRect r = Screen(row[0]);
  Drag(row[0], {CPoint(0, 200)}, nullptr, false);  // abandoned: the rectangles stay to look at
  CWKDragDockContext* ctx = context(row[0]);
  EXPECT_EQ(ctx->m_rectDragHorz.Width(), ctx->m_rectHorzStrip.Width() / 3);
  EXPECT_LT(ctx->m_rectDragHorz.Width(), r.Width());
  // Narrowing the rectangle must not leave the pointer outside it, even when the bar was gripped
  // far from its left edge.
  EXPECT_TRUE(ctx->m_rectDragHorz.PtInRect(CPoint(start_.x, start_.y + 200)));
  EXPECT_FALSE(row[0]->IsFloating()) << "an abandoned drag changes nothing";
}

TEST_F(SizeDrag, OutlineWindowsFrameTheFeedbackWhileDragging) {
  auto row = Row(2);
  CWKDragDockContext* ctx = context(row[1]);
  CRect r = Screen(row[1]);
  CPoint start(r.left + 30, r.top + 20);
  std::vector<CRect> edges;
  CRect shown;
  COLORREF on_screen = CLR_INVALID, inside = CLR_INVALID;
  // The shown rectangle and the outline windows exist only during the drag, so everything is
  // collected here and checked afterwards. Returning IDCANCEL then ends the drag without docking.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    shown = ctx->m_rectShown;
    for (int i = 0; i < 4; ++i) {
      HWND e = ctx->m_outline.Edge(i);
      if (e && ::IsWindowVisible(e)) edges.push_back(Screen(CWnd::FromHandle(e)));
    }
    // The drag as the user sees it: the outline over the frame and its dock bars.
    CRect area = Screen(frame_);
    ::UnionRect(&area, &area, &shown);
    const vx::frames::test::ScreenPicture screen = vx::frames::test::SaveScreenArtefact(area, {}, "size_docking_drag.png");
    on_screen = screen.At(shown.left + 5, shown.top);
    inside = screen.At(shown.CenterPoint().x, shown.CenterPoint().y);
    return IDCANCEL;
  });
  ctx->StartDrag(start);
  vx::user::SetModalTestHook(nullptr);
  // Must hold before edges[0] is read below.
  ASSERT_EQ(edges.size(), 4u);
  CRect around = edges[0];
  for (const CRect& e : edges) ::UnionRect(&around, &around, &e);
  // Together the four thin windows span exactly the feedback rectangle, with nothing sticking out
  // at a corner.
  EXPECT_EQ(around, shown);
  EXPECT_EQ(edges[0].Height(), 1) << "the docking outline is one pixel";
  EXPECT_EQ(on_screen, ::GetSysColor(COLOR_HIGHLIGHT)) << "the outline drawn over the frame";
  EXPECT_NE(inside, ::GetSysColor(COLOR_HIGHLIGHT)) << "an outline, not a filled rectangle";
  EXPECT_EQ(ctx->m_outline.Edge(0), nullptr) << "gone with the drag";
}

TEST_F(SizeDrag, EscapeRightButtonAndQuitCancel) {
  auto row = Row(2);
  struct Case {
    const char* name;
    std::function<void()> cancel;
  } cases[] = {
      {"escape", [] { vx::user::InjectKeyPress(VK_ESCAPE); }},
      {"right button", [] { vx::user::InjectMouseButton(1, true); }},
      {"quit", [] { ::PostQuitMessage(7); }},
  };
  for (const Case& c : cases) {
    // A quit waits behind every other message, so that gesture has no release queued after it.
    bool quit = std::string(c.name) == "quit";
    // The pointer goes far below the row, so a bar that is still docked afterwards shows that the
    // drop was cancelled and not merely too short.
    Drag(row[1], {CPoint(20, 250)}, c.cancel, !quit);
    EXPECT_FALSE(row[1]->IsFloating()) << c.name;
    EXPECT_EQ(::GetCapture(), nullptr) << c.name;
    MSG msg;
    bool saw_quit = false;
    // Emptying the queue also removes a release that a cancelled drag left unread; otherwise it
    // would end the next case's drag early. For the quit case the drag loop has to pass the quit
    // on with its exit code of 7.
    while (!saw_quit && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      saw_quit = msg.message == WM_QUIT;
      if (saw_quit) EXPECT_EQ(msg.wParam, 7u);
    }
    EXPECT_EQ(saw_quit, quit) << c.name << ": the quit reaches the main loop";
  }
}

TEST_F(SizeDrag, SplitterMovesLengthBetweenNeighboursAndRowThickness) {
  auto row = Row(2);
  CWKSizeDockBar* top = Top();
  const WKSplitterRecord* between = nullptr;
  const WKSplitterRecord* along = nullptr;
  // With one row of two bars, the vertical splitter lies between the bars and the horizontal one
  // along the row.
  for (auto& s : top->m_arrSplitters) (s->orientation == WKSplitterRecord::kVertical ? between : along) = s.get();
  ASSERT_NE(between, nullptr);
  ASSERT_NE(along, nullptr);
  int a = Screen(row[0]).Width(), b = Screen(row[1]).Width();
  auto drag = [&](CPoint at, CSize by) {
    CPoint screen = at;
    // Injected mouse input is in screen coordinates, while the button message below takes the dock
    // bar's own.
    top->ClientToScreen(&screen);
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      vx::user::InjectMouseMove(screen.x + by.cx / 2, screen.y + by.cy / 2);
      vx::user::InjectMouseMove(screen.x + by.cx, screen.y + by.cy);
      vx::user::InjectMouseButton(0, false);
      return IDOK;
    });
    top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    vx::user::SetModalTestHook(nullptr);
  };
  // Only the movement across the splitter counts: -50 moves width from the left bar to the right
  // one, and the 7 pixels along it are ignored.
  drag(between->rect.CenterPoint(), CSize(-50, 7));
  EXPECT_EQ(Screen(row[0]).Width(), a - 50);
  EXPECT_EQ(Screen(row[1]).Width(), b + 50);
  // The row's inner edge: dragged down, the row grows thicker.
  int thickness = Screen(row[0]).Height();
  // Looked up again because the layout after the first drag may have replaced the records, and
  // along only borrows its pointer from the dock bar's list.
  for (auto& s : top->m_arrSplitters)
    if (s->orientation == WKSplitterRecord::kHorizontal) along = s.get();
  drag(along->rect.CenterPoint(), CSize(0, 30));
  EXPECT_EQ(Screen(row[0]).Height(), thickness + 30);
  EXPECT_EQ(Screen(row[1]).Height(), thickness + 30);
}

// ---- Tracker ---------------------------------------------------------------------------------------

TEST(RectTracker, LimitClampsAndFixedExtents) {
  struct Case {
    int handle;
    CRect limit;
    UINT style;
    CRect start, asked, expected;
  } cases[] = {
      // Moving: the left edge may reach the limit's right edge, the top stops 10 above the bottom.
      {CRectTracker::hitMiddle, CRect(0, 0, 200, 100), 0, CRect(10, 10, 50, 30), CRect(300, 300, 340, 320), CRect(200, 90, 240, 110)},
      {CRectTracker::hitMiddle, CRect(0, 0, 200, 100), 0, CRect(10, 10, 50, 30), CRect(-30, -8, 10, 12), CRect(0, 0, 40, 20)},
      // Sizing: the rectangle is cut to the limit.
      {CRectTracker::hitRight, CRect(0, 0, 200, 100), 0, CRect(10, 10, 50, 30), CRect(10, 10, 260, 30), CRect(10, 10, 200, 30)},
      // Fixed extents put back the start's top and bottom, or left and right.
      {CRectTracker::hitMiddle, CRect(0, 0, 200, 100), WKRT_FIXEDHEIGHT, CRect(10, 10, 50, 30), CRect(60, 40, 100, 60), CRect(60, 10, 100, 30)},
      {CRectTracker::hitMiddle, CRect(0, 0, 200, 100), WKRT_FIXEDWIDTH, CRect(10, 10, 50, 30), CRect(60, 40, 100, 60), CRect(10, 40, 50, 60)},
  };
  for (const Case& c : cases) {
    // AdjustRect is called directly, without a tracking loop, so the limit and the start rectangle
    // are set by hand. In the first case left 300 stops at 200 and top 300 at 100 - 10 = 90; the
    // 40 by 20 size is kept, so right and bottom exceed the limit.
    CWKRectTracker t(&c.start, c.style);
    t.m_rectLimit = c.limit;
    t.m_rectStart = c.start;
    CRect r = c.asked;
    t.AdjustRect(c.handle, &r);
    EXPECT_EQ(r, c.expected) << "handle " << c.handle << " style " << c.style;
  }
  // Without a limit it adjusts as the base tracker does.
  CRect start(10, 10, 50, 30);
  CWKRectTracker mine(&start, 0);
  CRectTracker base(&start, 0);
  mine.m_rectStart = start;
  // The request is only 2 pixels wide, so the base class's minimum size comes into play. Comparing
  // with a real CRectTracker avoids writing that size down.
  CRect a(10, 10, 12, 30), b = a;
  mine.AdjustRect(CRectTracker::hitRight, &a);
  base.AdjustRect(CRectTracker::hitRight, &b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(CWKRectTracker::HandleFromHitTest(HTBOTTOMLEFT), CRectTracker::hitBottomLeft);
  EXPECT_EQ(CWKRectTracker::HandleFromHitTest(HTCAPTION), CRectTracker::hitMiddle);
}

TEST(RectTracker, DrawsATwoPixelBand) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
  CClientDC dc(&host);
  dc.FillSolidRect(CRect(0, 0, 120, 80), RGB(255, 255, 255));
  CRect start(20, 20, 80, 60);
  CWKRectTracker t(&start, 0);
  t.DrawTrackerRect(&start, nullptr, &dc, &host);
  // The halftone band marks every other pixel: count over a stretch of each column.
  auto marked = [&](int x) {
    int n = 0;
    // Rows 30 to 49 stay clear of the top and bottom bands, so only the vertical band is counted.
    // With the left edge at 20, columns 20 and 21 carry it.
    for (int y = 30; y < 50; ++y) n += dc.GetPixel(x, y) != RGB(255, 255, 255);
    return n;
  };
  EXPECT_GT(marked(20), 0);
  EXPECT_GT(marked(21), 0);
  EXPECT_EQ(marked(22), 0);
  EXPECT_EQ(marked(19), 0);
  host.DestroyWindow();
}

// ---- Hooks and state -------------------------------------------------------------------------------

TEST_F(SizeDocking, DestroyingOneBarKeepsTheOthersHotLookReset) {
  auto* a = MakeBar<CCountingBar>("Outbox");
  auto* b = MakeBar<CCountingBar>("Inbox");
  Dock(a);
  Dock(b);
  frame_->RecalcLayout();
  a->DestroyWindow();
  // One hook serves all bars: it must outlive the first bar and go with the last, which the end of
  // the test checks.
  ASSERT_TRUE(CWKSizeControlBar::IsMouseHookSet());
  CRect over = Screen(b);
  vx::user::InjectMouseMove(over.left + 40, over.top + 40);
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  // Read after the pointer has entered, since entering may draw the buttons too. Only the drawing
  // caused by leaving is to be counted.
  int before = b->closeDraws;
  CRect away = Screen(frame_);
  vx::user::InjectMouseMove(away.left + 5, away.bottom - 5);
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  EXPECT_GT(b->closeDraws, before) << "leaving the bar redraws its buttons flat";
  b->DestroyWindow();
  EXPECT_FALSE(CWKSizeControlBar::IsMouseHookSet());
}

TEST_F(SizeDocking, DockStateAppliedAgainGivesTheSameRowsAndSizes) {
  // The docking state and the sizes are stored through the application's profile, so an
  // application object must exist for the whole test.
  CWinApp app("DockStateTest");
  app.SetRegistryKey("VendrixFax");
  auto row = Row(2);
  CWKSizeControlBar* below = MakeBar("Log");
  Dock(below);
  frame_->RecalcLayout();
  Top()->MaximizeInRow(row[1], TRUE);  // sizes of their own, not the even split
  Top()->MaximizeInRow(row[1], FALSE);
  {
    // These objects end with the block, so what is applied later can only come from the stored
    // copy.
    CDockState state;
    frame_->GetDockState(state);
    state.SaveState("Bars");
    CWKSizeBarState sizes;
    sizes.Capture(frame_);
    sizes.Save("Bars");
  }
  auto rows = Top()->m_arrBars;
  std::vector<CRect> places;
  for (auto* b : bars_) places.push_back(Screen(b));
  // Rearranged: one bar floats, another moves to the left edge.
  frame_->FloatControlBar(row[0], CPoint(500, 500));
  frame_->DockControlBar(below, AFX_IDW_DOCKBAR_LEFT);
  CDockState state;
  ASSERT_TRUE(state.LoadState("Bars"));
  CWKSizeBarState sizes;
  ASSERT_TRUE(sizes.Load("Bars"));
  // Rows first, then sizes: a docked length means something only once the bars are back beside
  // their old neighbours.
  frame_->SetDockState(state);
  sizes.Apply(frame_);
  EXPECT_EQ(Top()->m_arrBars, rows);
  for (size_t i = 0; i < bars_.size(); ++i) EXPECT_EQ(Screen(bars_[i]), places[i]) << "bar " << i;
}

TEST(SizeBarState, StoredSizesAreCheckedOnLoad) {
  CWKSizeBarState state;
  // All numbers in the second record differ, so two fields swapped on the way would be noticed.
  state.m_arrRecords = {{0xE828, CSize(400, 150), CSize(400, 150), CSize(150, 400)}, {0xE829, CSize(1, 2), CSize(3, 4), CSize(5, 6)}};
  std::vector<uint8_t> good = state.ToBytes();
  CWKSizeBarState back;
  ASSERT_TRUE(back.FromBytes(good.data(), good.size()));
  EXPECT_EQ(back.m_arrRecords, state.m_arrRecords);
  // The spoilers follow the layout: version at byte 0, count at 2, then records of 28 bytes from
  // byte 4, each an id and six 4-byte numbers, low byte first. The second id thus starts at 32,
  // where 0x29 becomes 0x28 and repeats the first. Byte 11 is the top byte of the first width, so
  // 0xFF makes it negative.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"version", [](auto& b) { b[0] = 2; }},
      {"short", [](auto& b) { b.pop_back(); }},
      {"count", [](auto& b) { b[2] = 3; }},
      {"id zero", [](auto& b) { b[4] = b[5] = b[6] = b[7] = 0; }},
      {"id twice", [](auto& b) { b[32] = b[4]; }},
      {"negative size", [](auto& b) { b[11] = 0xFF; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    // Starts with valid records, so the second check shows that a refused load leaves the object
    // as it was and does not half fill it.
    CWKSizeBarState kept = back;
    EXPECT_FALSE(kept.FromBytes(bytes.data(), bytes.size())) << c.name;
    EXPECT_EQ(kept.m_arrRecords, back.m_arrRecords) << c.name;
  }
}

// ---- Pictures --------------------------------------------------------------------------------------

void CheckAndSave(SizeDocking* t, CWKFrameWndSizeDock* frame, CWKSizeDockBar* top, const std::vector<CWKSizeControlBar*>& row,
                  const char* name, COLORREF splitter_colour, int splitter_dx) {
  ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  ASSERT_FALSE(top->m_arrSplitters.empty());
  const WKSplitterRecord* between = nullptr;
  for (auto& s : top->m_arrSplitters)
    if (s->orientation == WKSplitterRecord::kVertical) between = s.get();
  // In a helper a failed ASSERT leaves only the helper; the calling test goes on to its golden
  // pictures.
  ASSERT_NE(between, nullptr) << "a splitter between the two bars";
  // The looks shade the splitter differently across its width, so the caller names the column that
  // carries the colour it expects.
  CPoint p(between->rect.left + splitter_dx, between->rect.CenterPoint().y);
  top->ClientToScreen(&p);
  CRect f;
  frame->GetWindowRect(&f);
  EXPECT_EQ(vx::frames::test::SurfacePixel(frame->m_hWnd, p.x - f.left, p.y - f.top), splitter_colour);
  // The close button sits in the caption strip at the bar's left.
  CRect bar = SizeDocking::Screen(row[0]);
  COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  int differing = 0;
  for (int y = 5; y < 16; ++y)
    for (int x = 5; x < 16; ++x) differing += vx::frames::test::SurfacePixel(frame->m_hWnd, bar.left - f.left + x, bar.top - f.top + y) != face;
  // The square examined has 11 by 11 = 121 pixels. More than ten that are not face colour prove
  // that something is drawn, without fixing the button's shape.
  EXPECT_GT(differing, 10) << "a close button is drawn";
  vx::frames::test::SaveArtefact(frame->m_hWnd, name);
  (void)t;
}

// The whole of a top-level window against its kept picture.
void MatchesGolden(CWnd* top, const std::string& name) {
  CRect r;
  top->GetWindowRect(&r);
  // Surface coordinates start at the window's corner, so this area includes the caption and
  // borders as well as the client area.
  const RECT area = {0, 0, r.Width(), r.Height()};
  const std::string diff = vx::frames::test::CompareWithGolden(top->m_hWnd, area, name);
  EXPECT_TRUE(diff.empty()) << name << ": " << diff;
}

TEST_F(SizeDocking, ClassicLookPicture) {
  auto scene = vx::frames::test::BuildDockScene(frame_, kFirstBar);
  // The first two bars of the scene share the top row; the third one floats and is pictured
  // through its own frame.
  std::vector<CWKSizeControlBar*> row(scene.bars.begin(), scene.bars.begin() + 2);
  CWKSizeControlBar* floating = scene.bars[2];
  CheckAndSave(this, frame_, Top(), row, "size_docking_classic.png", ::GetSysColor(COLOR_BTNHIGHLIGHT), 2);
  vx::frames::test::SaveArtefact(floating->GetParentFrame()->m_hWnd, "size_docking_classic_floating.png");
  MatchesGolden(frame_, "size-docking-classic.txt");
  MatchesGolden(floating->GetParentFrame(), "size-docking-classic-floating.txt");
}

TEST_F(SizeDocking, XPLookPicture) {
  // Declared before the scene so that the skin is already in force when the bars are created.
  CWKSkinnedApp app;
  ASSERT_TRUE(app.SetCurrentSkin("Office XP"));
  auto scene = vx::frames::test::BuildDockScene(frame_, kFirstBar);
  std::vector<CWKSizeControlBar*> row(scene.bars.begin(), scene.bars.begin() + 2);
  CWKSizeControlBar* floating = scene.bars[2];
  // The gap between caption buttons is 3 here, against 2 in the Classic look.
  EXPECT_EQ(*row[0]->GetDockbarSkin()->GetButtonGap(), 3);
  auto* skin = dynamic_cast<CWKSkinXP*>(app.GetCurrentSkin());
  CheckAndSave(this, frame_, Top(), row, "size_docking_xp.png", skin->GetLighterShadowColor(), 4);
  vx::frames::test::SaveArtefact(floating->GetParentFrame()->m_hWnd, "size_docking_xp_floating.png");
  MatchesGolden(frame_, "size-docking-xp.txt");
  MatchesGolden(floating->GetParentFrame(), "size-docking-xp-floating.txt");
  frame_->DestroyWindow();
}

}  // namespace
