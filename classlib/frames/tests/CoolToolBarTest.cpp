// The cool tool bar: button texts by text type, the empty bar's place, the flat cool bar's
// client area, drop-down arrows by common-controls version, the button updates and its skin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/frames/tests/FramesTestBundle.h"
#include "classlib/frames/tests/resources/frames_test.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/user/icons.h"

namespace {

class CoolToolBar : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    HINSTANCE module = vx::frames::test::LoadFramesTestBundle();
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
  }
  void TearDown() override {
    if (bar_.m_hWnd) bar_.DestroyWindow();
    host_.DestroyWindow();
  }
  // m_bCool is set before the window is created, so that creation already sees it. An empty id
  // list skips SetButtons and gives a bar with no buttons at all.
  void Make(const std::vector<UINT>& ids, bool cool = false) {
    bar_.m_bCool = cool;
    ASSERT_TRUE(bar_.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
    if (!ids.empty()) ASSERT_TRUE(bar_.SetButtons(ids.data(), int(ids.size())));
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < bar_.GetCount(); ++i) out.push_back(std::string(bar_.GetButtonText(i)));
    return out;
  }

  CWnd host_;
  CWKCoolToolBar bar_;
};

// The cases run on one bar, in order. WK_TBTEXT_CUSTOM leaves the texts alone, so it has to come
// first, while "mine" still stands; the later types replace or clear it. ID_TEST_PRINT has a
// prompt but no tip, so it is empty under WK_TBTEXT_TOOLTIP. The unknown type 9 clears the texts
// and is stored as WK_TBTEXT_NONE.
TEST_F(CoolToolBar, ButtonTextsFollowTheTextType) {
  Make({ID_TEST_SEND, ID_TEST_PRINT, ID_SEPARATOR, ID_TEST_BARE});
  EXPECT_EQ(bar_.GetTextType(), WK_TBTEXT_CUSTOM);
  for (int i = 0; i < bar_.GetCount(); ++i) bar_.SetButtonText(i, "mine");
  struct Case {
    int type;
    std::vector<std::string> texts;
    int stored;
  } cases[] = {
      {WK_TBTEXT_CUSTOM, {"mine", "mine", "mine", "mine"}, WK_TBTEXT_CUSTOM},
      {WK_TBTEXT_PROMPT, {"Send the fax now", "Print", "", ""}, WK_TBTEXT_PROMPT},
      {WK_TBTEXT_TOOLTIP, {"Send", "", "", ""}, WK_TBTEXT_TOOLTIP},
      {WK_TBTEXT_NONE, {"", "", "", ""}, WK_TBTEXT_NONE},
      {9, {"", "", "", ""}, WK_TBTEXT_NONE},
  };
  for (const Case& c : cases) {
    bar_.SetButtonsText(0, 65535, c.type);
    EXPECT_EQ(Texts(), c.texts) << "type " << c.type;
    EXPECT_EQ(bar_.GetTextType(), c.stored) << "type " << c.type;
  }
}

TEST_F(CoolToolBar, MenuTextsComeFromTheMainWindowMenuUpToTheTab) {
  CWinApp app("FramesTest");
  Make({ID_TEST_MENU});
  bar_.SetButtonsText(0, 65535, WK_TBTEXT_MENU);
  EXPECT_EQ(Texts(), std::vector<std::string>{""}) << "no main window";
  HMENU menu = CreateMenu();
  // Only the part before the tab becomes the button's text, and the ampersand is kept: "Page
  // &setup\tCtrl+P" gives "Page &setup".
  AppendMenuA(menu, MF_STRING, ID_TEST_MENU, "Page &setup\tCtrl+P");
  SetMenu(host_.m_hWnd, menu);
  app.m_pMainWnd = &host_;
  bar_.SetButtonsText(0, 65535, WK_TBTEXT_MENU);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Page &setup"});
  app.m_pMainWnd = nullptr;
}

TEST_F(CoolToolBar, AnEmptyDockedBarIsHalfAButtonWide) {
  Make({});
  // TB_GETBUTTONSIZE packs the width in the low word and the height in the high word. The halving
  // is along the bar's run, so a 23 by 22 button gives 11 by 22 for a horizontal bar and 23 by 11
  // for a vertical one.
  LRESULT packed = bar_.SendMessage(TB_GETBUTTONSIZE);
  ASSERT_GT(LOWORD(packed), 0);
  EXPECT_EQ(bar_.CalcFixedLayout(FALSE, TRUE), CSize(LOWORD(packed) / 2, HIWORD(packed)));
  EXPECT_EQ(bar_.CalcFixedLayout(FALSE, FALSE), CSize(LOWORD(packed), HIWORD(packed) / 2));
  EXPECT_EQ(bar_.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(LOWORD(packed) / 2, HIWORD(packed)));
}

TEST_F(CoolToolBar, AFlatCoolBarsClientAreaStartsTwoPixelsLower) {
  Make({ID_TEST_SEND}, true);
  bar_.MoveWindow(0, 0, 300, 30);
  bar_.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  CRect window;
  bar_.GetWindowRect(&window);
  CPoint origin(0, 0);
  bar_.ClientToScreen(&origin);
  EXPECT_EQ(origin.y - window.top, 2);
  EXPECT_EQ(origin.x - window.left, 0);
}

TEST_F(CoolToolBar, ButtonUpdatesChangeOnlyTheStateByte) {
  Make({ID_TEST_SEND, ID_TEST_PRINT});
  CWKCoolToolBarCmdUI ui;
  ui.m_pOther = &bar_;
  ui.m_nID = ID_TEST_PRINT;
  auto state = [&] { return BYTE(bar_.SendMessage(TB_GETSTATE, ID_TEST_PRINT)); };
  // 1 sets checked, 2 sets indeterminate and 0 leaves neither. The two bits exclude each other, so
  // each call must also clear the one it does not set.
  ui.SetCheck(1);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_CHECKED);
  ui.SetCheck(2);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_INDETERMINATE);
  ui.SetCheck(0);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), 0);
  ui.Enable(FALSE);
  EXPECT_EQ(state() & TBSTATE_ENABLED, 0);
  EXPECT_TRUE(ui.m_bEnableChanged);
  ui.Enable(TRUE);
  EXPECT_NE(state() & TBSTATE_ENABLED, 0);
  EXPECT_NE(bar_.SendMessage(TB_GETSTATE, ID_TEST_SEND) & TBSTATE_ENABLED, 0) << "the other button is untouched";
}

TEST_F(CoolToolBar, TheBarsOwnClassicSkinUnlessTheApplicationHasOne) {
  Make({});
  // The skin is kept once the bar has it: a second call gives the same object, while another bar
  // gets one of its own.
  CWKToolbarSkin* own = bar_.GetToolbarSkin();
  EXPECT_NE(dynamic_cast<CWKToolbarSkinClassic*>(own), nullptr);
  EXPECT_EQ(bar_.GetToolbarSkin(), own);
  CWKCoolToolBar other;
  EXPECT_NE(other.GetToolbarSkin(), own);
}

TEST(CoolToolBarArrows, ArrowWidthComesFromTheBitmapButton) {
  CWKCoolToolBar bar;
  EXPECT_EQ(bar.GetDropDownArrowWidth(), CWKBitmapButton::GetDropDownArrowWidth());
  EXPECT_GT(bar.GetDropDownArrowWidth(), 0);
}

// The using-declarations make the two layout methods public, so tests can run them on plain button
// arrays.
struct LayoutBar : CWKCoolToolBar {
  using CWKCoolToolBar::CalcSize;
  using CWKCoolToolBar::WrapToolBar;
};

// A flat bar under a common-controls version, which is read once a process: one version a case.
struct VersionedBar {
  // Members are built in the order they are declared, whatever the initialiser list says. Wrapping
  // the version in a struct lets it be set as the first member, ahead of the host and the bar;
  // declared below the bar, it would come too late.
  struct Version {
    explicit Version(const char* version) { vx::comctl::SetVersionForTesting(version); }
  } version;  // before the bar, whose construction reads it
  CWnd host;
  LayoutBar bar;
  explicit VersionedBar(const char* v) : version(v) {
    vx::user::SetScreenSizeForTesting(1024, 768);
    InitCommonControls();
    // A constructor cannot end the test, so a failed creation just leaves bar.m_hWnd null. Whoever
    // makes a VersionedBar has to check that handle first.
    if (host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr))
      bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100);
  }
  ~VersionedBar() { host.DestroyWindow(); }
};

// The setting and the control's style are checked apart: the bar remembers the arrow either way,
// while TBSTYLE_EX_DRAWDDARROWS reaches the control only where control_keeps_it is true.
void CheckArrows(const char* version, bool control_keeps_it) {
  VersionedBar made(version);
  LayoutBar& bar = made.bar;
  ASSERT_NE(bar.m_hWnd, nullptr);
  bar.SetDropDownArrow(TRUE);
  EXPECT_TRUE(bar.GetDropDownArrow());
  EXPECT_EQ((bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS) != 0, control_keeps_it) << version;
  bar.SetDropDownArrow(FALSE);
  EXPECT_FALSE(bar.GetDropDownArrow());
  EXPECT_EQ(bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS, 0);
}

TEST(CoolToolBarArrows, OldCommonControlsOnlyKeepTheSetting) {
  CheckArrows("4.00", false);
  EXPECT_EQ(CWKCoolToolBar::GetComCtlVersion(), 0x40000u);
}

TEST(CoolToolBarArrows, CommonControls581DrawThem) {
  CheckArrows("5.81", true);
  // The major version is in the high word and the minor in the low one; 81 is 0x51, so 5.81 packs
  // to 0x50051.
  EXPECT_EQ(CWKCoolToolBar::GetComCtlVersion(), 0x50051u);
}

// ---- Layout -------------------------------------------------------------------------------------

// A row of buttons from letters: B button, S plain separator (8 wide), W separator hosting a
// window (command id, 100 wide), H hidden button, D drop-down button.
std::vector<TBBUTTON> Row(const std::string& letters) {
  std::vector<TBBUTTON> row;
  int command = 1;
  for (char c : letters) {
    TBBUTTON b = {};
    b.fsState = TBSTATE_ENABLED;
    b.idCommand = command++;
    switch (c) {
      case 'S': b.fsStyle = TBSTYLE_SEP; b.idCommand = 0; b.iBitmap = 8; break;
      // For a separator iBitmap is its width. The nonzero command marks it as the place of a
      // window, as against the 0 of a plain separator.
      case 'W': b.fsStyle = TBSTYLE_SEP; b.idCommand = 500; b.iBitmap = 100; break;
      case 'H': b.fsState |= TBSTATE_HIDDEN; break;
      case 'D': b.fsStyle = TBSTYLE_DROPDOWN; break;
      default: break;
    }
    row.push_back(b);
  }
  return row;
}

std::string Wraps(const std::vector<TBBUTTON>& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i].fsState & TBSTATE_WRAP) out += std::to_string(i) + " ";
  return out;
}

TEST_F(CoolToolBar, RowsWrapOnPlainSeparatorsElseOnAnEarlierButton) {
  LayoutBar bar;
  // The fixed size lets the cases be traced by hand. In "BBSBB" two buttons and the separator take
  // 54 pixels and the next button would end at 77, past 60, so the wrap goes on separator 2. In
  // "BBB" the third button would end at 69, past 50, and with no separator the wrap goes on button
  // 1. In "BBHB" it also goes on 1, not on the hidden button 2.
  bar.m_sizeButton = CSize(23, 22);
  struct Case {
    const char* letters;
    int width;
    const char* wraps;
    int rows;
  } cases[] = {
      {"BBSBB", 60, "2 ", 2},   // the separator ends the first row
      {"BBB", 50, "1 ", 2},     // no separator: the button before the one that does not fit
      {"BWB", 60, "0 ", 2},     // a hosted window's place never takes a wrap
      {"BBHB", 50, "1 ", 2},    // hidden buttons take no room
      {"BBBB", 200, "", 1},
      {"BBSBBSBB", 60, "2 5 ", 3},
  };
  for (const Case& c : cases) {
    std::vector<TBBUTTON> row = Row(c.letters);
    row[0].fsState |= TBSTATE_WRAP;  // stale wraps are cleared first
    EXPECT_EQ(bar.WrapToolBar(row.data(), int(row.size()), c.width), c.rows) << c.letters;
    EXPECT_EQ(Wraps(row), c.wraps) << c.letters;
  }
}

TEST_F(CoolToolBar, CustomButtonsNotShownInTheModeAreLaidOutAsPlainButtons) {
  Make({ID_TEST_SEND, ID_SEPARATOR, ID_TEST_PRINT});
  TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE};
  info.idCommand = 500;
  info.iImage = 100;  // a separator's image field is its width
  bar_.SendMessage(TB_SETBUTTONINFOA, 1, reinterpret_cast<LPARAM>(&info));
  const CSize with_window = bar_.CalcFixedLayout(FALSE, TRUE);
  WKCUSTOMBUTTONDESCRIPTOR zoom;
  zoom.nControlID = 500;
  // The window is shown only while the bar floats, so the docked layout measures an ordinary
  // button in its place. With 23-pixel buttons the bar comes out 100 - 23 = 77 narrower.
  zoom.nModeMask = WK_CBM_FLOATING;
  zoom.nSubstituteImage = 1;
  bar_.m_mapCustomButtons.SetAt(1, &zoom);
  const CSize docked = bar_.CalcFixedLayout(FALSE, TRUE);
  EXPECT_EQ(with_window.cx - docked.cx, 100 - bar_.m_sizeButton.cx) << "a plain button stands in for the window";
  TBBUTTON after = {};
  // The plain button stands in only while the layout is measured; afterwards the control must have
  // its separator back, width included.
  bar_.SendMessage(TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&after));
  EXPECT_TRUE(after.fsStyle & TBSTYLE_SEP) << "the place is put back";
  EXPECT_EQ(after.iBitmap, 100);
  // The map holds the address of a local object, so it is emptied before that object goes out of
  // scope, while TearDown still has the bar to destroy.
  bar_.m_mapCustomButtons.RemoveAll();
}

HICON SolidIcon(COLORREF colour) {
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  // A mask of zeros makes every pixel of the icon opaque. Four bytes a row hold up to 32 one-bit
  // pixels.
  std::vector<BYTE> zeros(size_t(cy) * 4, 0);
  ICONINFO ii = {TRUE, 0, 0, CreateBitmap(cx, cy, 1, 1, zeros.data()), nullptr};
  HDC screen = GetDC(nullptr);
  // The bitmap is made to match the screen because a new memory DC holds a one-bit bitmap, and one
  // made compatible with that would have no colour.
  ii.hbmColor = CreateCompatibleBitmap(screen, cx, cy);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, ii.hbmColor);
  RECT all = {0, 0, cx, cy};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return CreateIconIndirect(&ii);
}

TEST_F(CoolToolBar, TheBarIconTakesRoomLeftOfTheButtonsAndIsDrawnThere) {
  Make({ID_TEST_SEND, ID_TEST_PRINT});
  bar_.SetBarStyle(bar_.GetBarStyle() | CBRS_GRIPPER);
  bar_.MoveWindow(0, 0, 300, 40);
  auto client_left = [&] {
    CRect window;
    bar_.GetWindowRect(&window);
    CPoint origin(0, 0);
    bar_.ClientToScreen(&origin);
    return origin.x - window.left;
  };
  // The check is on the difference from this value, so the gripper's own room cancels out and the
  // icon's width plus 2 is left. A 16-pixel icon moves the buttons by 18 and, centred in 40 rows,
  // starts at row 12.
  const int before = client_left();
  HICON icon = SolidIcon(RGB(200, 0, 0));
  ASSERT_NE(icon, nullptr);
  bar_.SetBarIcon(icon);
  bar_.RedrawToolBar(FALSE, TRUE);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(client_left() - before, GetSystemMetrics(SM_CXSMICON) + 2);
  // Docked at the bar's left edge the icon sits 10 pixels in, past the gripper, centred down.
  const CRect& at = bar_.GetBarIconRect();
  EXPECT_EQ(at.left, 10);
  EXPECT_EQ(at.top, (40 - GetSystemMetrics(SM_CYSMICON)) / 2);
  EXPECT_GE(client_left(), at.right) << "the buttons start right of the icon";
  EXPECT_EQ(at.Width(), GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(vx::frames::test::SurfacePixel(host_.m_hWnd, at.left + 2, at.top + 2), RGB(200, 0, 0));
  // The non-client area also shows the skin's gripper: a raised ridge at the bar's left.
  EXPECT_EQ(vx::frames::test::SurfacePixel(host_.m_hWnd, 1, 20), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(vx::frames::test::SurfacePixel(host_.m_hWnd, 3, 20), GetSysColor(COLOR_BTNSHADOW));
  vx::frames::test::SaveArtefact(host_.m_hWnd, "cool-toolbar-icon.png");
  // The bar gives up the icon before the icon is destroyed, and the room taken for it must go
  // back.
  bar_.SetBarIcon(nullptr);
  EXPECT_EQ(client_left(), before);
  DestroyIcon(icon);
}

// Widths in the layout by common-controls version.
void CheckLayoutWidths(const char* version, int gap, bool arrow) {
  VersionedBar made(version);
  LayoutBar& bar = made.bar;
  ASSERT_NE(bar.m_hWnd, nullptr);
  bar.m_sizeButton = CSize(23, 22);
  bar.SetDropDownArrow(TRUE);
  // Two rows split by a 9-pixel separator; the row gap is the separator's, or two thirds of it.
  std::vector<TBBUTTON> row = Row("BBSB");
  // Nine divides by three, so the older rule gives exactly 6. Two rows of 22 with the gap are 53
  // high under 5.81 and 50 under 4.00. The width is that of the first row's two buttons, 46.
  row[2].iBitmap = 9;
  row[2].fsState |= TBSTATE_WRAP;
  EXPECT_EQ(bar.CalcSize(row.data(), int(row.size())), CSize(46, 22 + gap + 22)) << version;
  bar.m_nIndent = 5;
  EXPECT_EQ(bar.CalcSize(row.data(), int(row.size())).cx, 51) << "the indent widens the bar";
  bar.m_nIndent = 0;
  std::vector<TBBUTTON> drop = Row("BD");
  EXPECT_EQ(bar.CalcSize(drop.data(), 2).cx, 46 + (arrow ? bar.GetDropDownArrowWidth() : 0)) << version;
}

TEST(CoolToolBarLayout, FlatNewControlsGapRowsByTheWholeSeparatorAndDrawArrows) { CheckLayoutWidths("5.81", 9, true); }

TEST(CoolToolBarLayout, OldControlsGapRowsByTwoThirdsAndFlatOnesDrawNoArrows) { CheckLayoutWidths("4.00", 6, false); }

}  // namespace

// ---- Painting -----------------------------------------------------------------------------------

// A bar that erases its face in a colour of its own.
class RedFaceBar : public CWKCoolToolBar {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_ERASEBKGND) return CWKCoolToolBar::WindowProc(message, wParam, lParam);
    auto* dc = reinterpret_cast<HDC>(wParam);
    RECT box;
    // The clip box is whatever part the caller's DC lets through, so the same code fills the
    // client area or the band. Returning TRUE says that the erasing is done.
    GetClipBox(dc, &box);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &box, red);
    DeleteObject(red);
    return TRUE;
  }
};

// The band between the bar's borders and its buttons is erased through the bar's own erasing, so
// a bar that erases differently shows it there too.
TEST_F(CoolToolBar, TheNonClientBandIsErasedAsTheBarErasesItsFace) {
  RedFaceBar bar;
  ASSERT_TRUE(bar.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_TOP, CRect(0, 0, 0, 0), 101));
  bar.MoveWindow(0, 0, 300, 40);
  ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(vx::frames::test::SurfacePixel(host_.m_hWnd, 150, 0), GetSysColor(COLOR_BTNSHADOW)) << "the top border";
  EXPECT_EQ(vx::frames::test::SurfacePixel(host_.m_hWnd, 150, 2), RGB(255, 0, 0)) << "the band under it";
  bar.DestroyWindow();
}

// A docked bar that is not flat, on tool bar controls older than 4.71, is painted by the control
// and then through the tool bar: its buttons and face are all there.
TEST(CoolToolBarPainting, ADockedRaisedBarOnOldControlsIsPaintedWhole) {
  VersionedBar made("4.00");
  LayoutBar& bar = made.bar;
  ASSERT_NE(bar.m_hWnd, nullptr);
  // VersionedBar creates its bar flat, so the style is taken off here, before buttons are added
  // and the host is shown.
  bar.ModifyStyle(TBSTYLE_FLAT, 0);
  TBBUTTON buttons[2] = {};
  for (int i = 0; i < 2; ++i) {
    buttons[i].idCommand = 1 + i;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = TBSTYLE_BUTTON;
  }
  bar.SendMessage(TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  bar.MoveWindow(0, 0, 300, 40);
  // The host was created without WS_VISIBLE, so it has to be shown before the forced redraw; a
  // hidden window paints nothing.
  made.host.ShowWindow(SW_SHOWNA);
  ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME);
  vx::user::PumpPendingMessages();
  RECT first;
  ASSERT_TRUE(bar.SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  // The button's rectangle is in the bar's client coordinates and SurfacePixel is given the
  // host's, so the point goes through screen coordinates.
  CPoint at(first.left, first.top);
  bar.ClientToScreen(&at);
  made.host.ScreenToClient(&at);
  EXPECT_NE(vx::frames::test::SurfacePixel(made.host.m_hWnd, at.x, at.y + 5), GetSysColor(COLOR_BTNFACE))
      << "a raised button's edge";
  EXPECT_EQ(vx::frames::test::SurfacePixel(made.host.m_hWnd, 280, at.y + 5), GetSysColor(COLOR_BTNFACE)) << "the face";
  vx::frames::test::SaveArtefact(made.host.m_hWnd, "cool-toolbar-old-controls.png");
}

// Moving a bar ends whatever drag its docking context thought it was in.
TEST_F(CoolToolBar, AMovedBarIsNoLongerDragged) {
  Make({ID_TEST_SEND});
  bar_.EnableDocking(CBRS_ALIGN_ANY);
  ASSERT_NE(bar_.m_pDockContext, nullptr);
  // The flag is set by hand, with no real drag under way, so the move below is what must clear it.
  bar_.m_pDockContext->m_bDragging = TRUE;
  bar_.SetWindowPos(nullptr, 5, 5, 200, 30, SWP_NOZORDER);
  EXPECT_FALSE(bar_.m_pDockContext->m_bDragging);
}
