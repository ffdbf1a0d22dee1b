// Tool bar skins: grippers and separators in both looks, the Classic custom drawing's answers by
// common-controls version, and the frame taking the custom drawing over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/FiveButtonBar.h"
#include "classlib/frames/tests/Goldens.h"
#include "classlib/frames/tests/SurfacePixels.h"

#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"

namespace {

using vx::frames::test::SaveArtefact;
using vx::frames::test::SurfacePixel;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Answers the bar's custom-draw question when `take_over` is set.
class CHostWnd : public CWnd {
 public:
  bool take_over = false;
  int asked = 0;

 protected:
  // Counts the skin's questions and checks that the record arrives with its defaults: bDoDefault
  // set, lResult 0 and a custom-draw pointer. The answer travels back in the record's fields, so
  // the 0 returned here is not the answer.
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    // The message has to be tested first: l is a pointer to an NMHDR for WM_NOTIFY, but may be a
    // plain number for other messages.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == WM_WKTB_CUSTOMDRAW) {
      ++asked;
      auto* ask = reinterpret_cast<WKTBCUSTOMDRAW*>(l);
      EXPECT_TRUE(ask->bDoDefault);
      EXPECT_EQ(ask->lResult, 0);
      EXPECT_NE(ask->pCustomDraw, nullptr);
      if (take_over) {
        ask->bDoDefault = FALSE;
        // TheFramesAnswerTakesOverInBothLooks expects this same number as the skin's result, which
        // shows that the frame's answer is passed on unchanged.
        ask->lResult = 0x1234;
      }
      return 0;
    }
    // Other notifications must get through to CWnd, since that is where MFC reflects NM_CUSTOMDRAW
    // back to the bar.
    return CWnd::WindowProc(message, w, l);
  }
};

// A 40 by 40 white memory canvas.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  HGDIOBJ old = nullptr;
  Canvas() {
    dc.CreateCompatibleDC(nullptr);
    // A new memory DC holds a 1 by 1 monochrome bitmap, so nothing useful can be drawn until this
    // one is selected. At 32 bits a pixel, the RGB values drawn read back exactly and can be
    // compared with ==.
    bitmap.Attach(::CreateBitmap(40, 40, 1, 32, nullptr));
    old = ::SelectObject(dc.m_hDC, bitmap.m_hObject);
    CRect all(0, 0, 40, 40);
    dc.FillSolidRect(&all, kWhite);
  }
  // Runs before the members are destroyed. The bitmap goes before the DC, and GDI does not delete
  // a bitmap that is still selected, so the old one is put back first.
  ~Canvas() { ::SelectObject(dc.m_hDC, old); }
  COLORREF At(int x, int y) { return ::GetPixel(dc.m_hDC, x, y); }
  // One changed pixel among the 1600 is enough for false. Drawing in pure white would go
  // unnoticed.
  bool Blank() {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (At(x, y) != kWhite) return false;
    return true;
  }
};

// The common-controls version is read once, by the first bar of the process: set it before the
// fixture's bar exists.
struct CommonControlsVersion {
  explicit CommonControlsVersion(const char* version) { vx::comctl::SetVersionForTesting(version); }
};

// CommonControlsVersion has to be a base and not a member or a step in SetUp: bases are
// constructed before members, so the version is set before bar_ is constructed.
class ToolbarSkin : public CommonControlsVersion, public ::testing::Test {
 protected:
  explicit ToolbarSkin(const char* version = "5.81") : CommonControlsVersion(version) {}
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    InitCommonControls();
    // The Classic expectations below use these two greys: 250 for light edges, 100 for dark ones.
    // They differ from each other and from the white canvas, so an edge pixel can be told from an
    // untouched one.
    const INT idx[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    const COLORREF col[] = {RGB(250, 250, 250), RGB(100, 100, 100)};
    SetSysColors(2, idx, col);
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    ASSERT_TRUE(bar_.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
    // Button indexes count the separator too: 101 is 0, 102 is 1, the separator is 2 and 103 is 3.
    const UINT ids[] = {101, 102, ID_SEPARATOR, 103};
    ASSERT_TRUE(bar_.SetButtons(ids, 4));
  }
  // Destroying the host also destroys its child bar, while both C++ objects still exist.
  void TearDown() override { host_.DestroyWindow(); }

  // Plays the control's part: fills in a pre-paint notification for button 101 in the hot state
  // and hands it straight to the skin, with no window painting. The record is cleared first, so
  // whatever the caller put in it is lost and clrText starts at 0; on return it holds what the
  // skin wrote.
  LRESULT ItemPrePaint(CWKToolbarSkin& skin, NMTBCUSTOMDRAW* cd, HDC dc) {
    *cd = {};
    cd->nmcd.hdr.hwndFrom = bar_.m_hWnd;
    cd->nmcd.hdr.code = NM_CUSTOMDRAW;
    cd->nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd->nmcd.hdc = dc;
    cd->nmcd.rc = CRect(2, 2, 30, 30);
    cd->nmcd.dwItemSpec = 101;
    cd->nmcd.uItemState = CDIS_HOT;
    // No test expects -1, so a skin that leaves the result alone is caught.
    LRESULT result = -1;
    skin.OnCustomDraw(&cd->nmcd.hdr, &result, &bar_);
    return result;
  }
  // Hot state: red text, green background, blue border.
  void ColourHotState() {
    bar_.m_clrColors[3] = RGB(255, 0, 0);
    bar_.m_clrColors[4] = RGB(0, 255, 0);
    bar_.m_clrColors[5] = RGB(0, 0, 255);
  }

  CHostWnd host_;
  CWKCoolToolBar bar_;
};

// The same fixture with version 4.00, for which HasComCtl471 has to answer false.
class ToolbarSkinOldControls : public ToolbarSkin {
 protected:
  ToolbarSkinOldControls() : ToolbarSkin("4.00") {}
};

TEST_F(ToolbarSkin, AFloatingBarHasNoGripperInEitherLook) {
  CWKSkinXP xp;
  CWKToolbarSkinClassic classic;
  CWKToolbarSkin* looks[] = {&classic, xp.GetToolbarSkin()};
  for (CWKToolbarSkin* look : looks) {
    // The alignment bits are cleared and set back to top, so the two drawings in a pass differ in
    // the floating flag alone. The docked drawing has to leave marks, or a look that draws no
    // gripper at all would pass the floating check.
    bar_.SetBarStyle((bar_.GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | CBRS_ALIGN_TOP);
    Canvas floating;
    look->DrawGripper(&floating.dc, CRect(0, 0, 12, 36), &bar_);
    EXPECT_TRUE(floating.Blank());
    bar_.SetBarStyle(bar_.GetBarStyle() & ~CBRS_FLOATING);
    Canvas docked;
    look->DrawGripper(&docked.dc, CRect(0, 0, 12, 36), &bar_);
    EXPECT_FALSE(docked.Blank());
  }
}

TEST_F(ToolbarSkin, ClassicGripperIsTwoRaisedRidges) {
  bar_.SetBarStyle((bar_.GetBarStyle() & ~(CBRS_FLOATING | CBRS_BORDER_BOTTOM)) | CBRS_ALIGN_TOP);
  CWKToolbarSkinClassic classic;
  Canvas c;
  classic.DrawGripper(&c.dc, CRect(0, 0, 12, 30), &bar_);
  // Rectangle (1, 2)-(4, 30) and again 3 pixels right: light left/top, dark right/bottom.
  const COLORREF light = RGB(250, 250, 250), dark = RGB(100, 100, 100);
  // Right and bottom edges are exclusive. The first ridge covers columns 1 to 3, light at 1 and
  // dark at 3; the second covers 4 to 6, light at 4 and dark at 6. Column 7 stays white, and so
  // does row 1, as both ridges start at row 2.
  EXPECT_EQ(c.At(1, 10), light);
  EXPECT_EQ(c.At(3, 10), dark);
  EXPECT_EQ(c.At(4, 10), light);
  EXPECT_EQ(c.At(6, 10), dark);
  EXPECT_EQ(c.At(7, 10), kWhite);
  EXPECT_EQ(c.At(1, 1), kWhite);
  EXPECT_EQ(c.At(1, 2), light);
}

TEST_F(ToolbarSkin, SeparatorsInBothLooks) {
  CWKToolbarSkinClassic classic;
  Canvas wide;
  // Widths 9 and 8 lie on the two sides of the limit: 9 draws nothing. At 8 the groove is exactly
  // two columns about the middle, dark at 3 and light at 4, with 2 and 5 left white.
  classic.DrawSeparator(&wide.dc, CRect(0, 0, 9, 30), &bar_);
  EXPECT_TRUE(wide.Blank()) << "9 pixels or wider: the control's own gap";
  Canvas narrow;
  classic.DrawSeparator(&narrow.dc, CRect(0, 0, 8, 30), &bar_);
  EXPECT_EQ(narrow.At(3, 10), RGB(100, 100, 100));
  EXPECT_EQ(narrow.At(4, 10), RGB(250, 250, 250));
  EXPECT_EQ(narrow.At(2, 10), kWhite);
  EXPECT_EQ(narrow.At(5, 10), kWhite);

  CWKSkinXP xp;
  Canvas line;
  xp.GetToolbarSkin()->DrawSeparator(&line.dc, CRect(0, 0, 6, 30), &bar_);
  EXPECT_EQ(line.At(2, 10), xp.GetLighterShadowColor()) << "a vertical line through the centre";
  EXPECT_EQ(line.At(3, 10), kWhite);
}

TEST_F(ToolbarSkin, ClassicCustomDrawUnderCommonControls581) {
  // The expectations below hold for the newer controls alone, so the test stops here if another
  // version is in force in this process.
  ASSERT_TRUE(CWKCoolToolBar::HasComCtl471());
  CWKToolbarSkinClassic classic;
  Canvas c;
  NMTBCUSTOMDRAW cd;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(ItemPrePaint(classic, &cd, c.dc.m_hDC), CDRF_NOTIFYPOSTPAINT) << "default colours leave it to the control";
  ColourHotState();
  // With its own colours the skin paints border and background itself, so the answer also tells
  // the control to leave out its edges and its etched effect. The text is still the control's to
  // draw, in the colour handed back in clrText.
  EXPECT_EQ(ItemPrePaint(classic, &cd, c.dc.m_hDC), CDRF_NOTIFYPOSTPAINT | TBCDRF_NOEDGES | TBCDRF_NOETCHEDEFFECT);
  EXPECT_EQ(cd.clrText, RGB(255, 0, 0));
  // The item is (2, 2)-(30, 30), so its corner pixel lies on the border and (10, 10) well inside
  // it.
  EXPECT_EQ(c.At(2, 2), RGB(0, 0, 255)) << "border";
  EXPECT_EQ(c.At(10, 10), RGB(0, 255, 0)) << "background inside the border";
  // One question for each ItemPrePaint call, including the one with default colours. A real paint
  // of the bar would raise the count too, so the exact number relies on no paint being delivered
  // during this test.
  EXPECT_EQ(host_.asked, 2);

  // The record still holds the bar and DC from the last call; the stage alone changes, to the one
  // for the whole bar. The answer must contain CDRF_NOTIFYITEMDRAW, as without it the control
  // sends no notifications for single buttons.
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  LRESULT result = 0;
  classic.OnCustomDraw(&cd.nmcd.hdr, &result, &bar_);
  EXPECT_EQ(result, CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT);
}

TEST_F(ToolbarSkinOldControls, ClassicCustomDrawUnderCommonControls400) {
  ASSERT_FALSE(CWKCoolToolBar::HasComCtl471());
  CWKToolbarSkinClassic classic;
  Canvas c;
  ColourHotState();
  NMTBCUSTOMDRAW cd;
  EXPECT_EQ(ItemPrePaint(classic, &cd, c.dc.m_hDC), CDRF_NOTIFYPOSTPAINT) << "no edge flags before 4.71";
  // Still the zero from ItemPrePaint's clearing: under the old controls the skin does not use this
  // field for the colour.
  EXPECT_EQ(cd.clrText, 0u);
  EXPECT_EQ(::GetTextColor(c.dc.m_hDC), RGB(255, 0, 0)) << "the text colour goes onto the DC";
  EXPECT_EQ(c.At(10, 10), RGB(0, 255, 0));
}

TEST_F(ToolbarSkin, TheFramesAnswerTakesOverInBothLooks) {
  host_.take_over = true;
  // Gives the Classic look a border and a background to draw, as in the 5.81 test. Without these
  // colours its blank canvas would prove nothing.
  ColourHotState();
  CWKSkinXP xp;
  CWKToolbarSkinClassic classic;
  CWKToolbarSkin* looks[] = {&classic, xp.GetToolbarSkin()};
  for (CWKToolbarSkin* look : looks) {
    Canvas c;
    NMTBCUSTOMDRAW cd;
    EXPECT_EQ(ItemPrePaint(*look, &cd, c.dc.m_hDC), 0x1234);
    EXPECT_TRUE(c.Blank()) << "the look drew nothing itself";
  }
  EXPECT_EQ(host_.asked, 2);
}

TEST_F(ToolbarSkin, TheBarHandsItsReflectedCustomDrawToTheSkin) {
  host_.take_over = true;
  // Here the notification comes from real painting: the control sends it to the host, CWnd
  // reflects it to the bar, and the skin asks the host back. The bar is given a size first so that
  // there is something to paint. How many questions come depends on the painting, so the test asks
  // for more than zero.
  bar_.MoveWindow(0, 0, 300, 30);
  ::RedrawWindow(bar_.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vx::user::PumpPendingMessages();
  EXPECT_GT(host_.asked, 0) << "painting the bar asks its frame through the skin";
}

// The five-button bar with checked, hot, disabled and drop-down buttons in both looks.
TEST(ToolbarLooks, TheFlatLookDrawsTheWholeBarByButtonState) {
  vx::user::SetScreenSizeForTesting(1024, 768);
  InitCommonControls();
  for (bool xp : {false, true}) {
    // The application object decides the look. It is declared before the windows, so it outlives
    // them in each pass, and it is gone before the next pass makes another CWinApp.
    std::unique_ptr<CWinApp> app(xp ? new CWKSkinnedApp : new CWinApp("Looks"));
    CHostWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 0, 0, 240, 40, nullptr, nullptr));
    CWKCoolToolBar bar;
    ASSERT_TRUE(vx::frames::test::MakeFiveButtonBar(host, bar));
    // Saved ahead of the comparison, so there is a picture to look at when the golden check fails.
    SaveArtefact(host.m_hWnd, xp ? "cool-toolbar-xp.png" : "cool-toolbar-classic.png");
    CRect window;
    bar.GetWindowRect(&window);
    EXPECT_EQ(vx::frames::test::CompareWithGolden(host.m_hWnd, window, xp ? "toolbar-xp.txt" : "toolbar-classic.txt"), "")
        << (xp ? "XP" : "Classic");
    if (xp) {
      // The static_cast holds because xp is true here, which is when a CWKSkinnedApp was made.
      auto* skin = dynamic_cast<CWKSkinXP*>(static_cast<CWKSkinnedApp*>(app.get())->GetCurrentSkin());
      ASSERT_NE(skin, nullptr);
      CRect checked, hot, plain;
      bar.GetItemRect(0, &checked);
      bar.GetItemRect(1, &hot);
      bar.GetItemRect(4, &plain);
      CPoint origin(0, 0);
      // Item rectangles are relative to the bar, while SurfacePixel takes positions in the host's
      // surface. The host lies at screen (0, 0), so screen positions serve as both; with the host
      // elsewhere its origin would have to be subtracted.
      bar.ClientToScreen(&origin);
      auto at = [&](int x, int y) { return SurfacePixel(host.m_hWnd, origin.x + x, origin.y + y); };
      EXPECT_EQ(at(checked.left + 2, checked.top + 2), skin->GetCheckedItemColor());
      EXPECT_EQ(at(checked.left, checked.top + 3), skin->GetHighlightBorderColor());
      EXPECT_EQ(at(hot.left + 2, hot.top + 2), skin->GetHotItemColor());
      // The right edge is exclusive, so the border's last column is right - 1.
      EXPECT_EQ(at(hot.right - 1, hot.top + 3), skin->GetHighlightBorderColor());
      EXPECT_EQ(at(plain.left + 2, plain.top + 2), skin->GetBackgroundColor()) << "a plain button shows the bar";
    }
    host.DestroyWindow();
  }
}

// Combo boxes and edits on a bar in the flat look: plain, under the mouse, and dropped.
TEST(ToolbarLooks, FlatComboAndEditFramesLightUpUnderTheMouseAndWhenDropped) {
  vx::user::SetScreenSizeForTesting(800, 600);
  InitCommonControls();
  const INT idx[] = {COLOR_WINDOW, COLOR_3DFACE, COLOR_BTNTEXT, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT};
  // The highlight text colour is one step away from the window's white, so the dropped arrow can
  // be told from a white pixel.
  const COLORREF col[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(0, 0, 0), RGB(255, 255, 254), RGB(49, 106, 197)};
  ASSERT_TRUE(SetSysColors(5, idx, col));
  CWKSkinXP skin;
  CWKToolbarSkinXP look(&skin);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                            WS_POPUP | WS_VISIBLE, 100, 100, 300, 160, nullptr, nullptr));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 160, 120), &host, 1));
  CEdit edit;
  ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, "Edit", nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 130, 160, 154), &host, 2));
  vx::user::PumpPendingMessages();
  auto at = [&](int x, int y) { return SurfacePixel(host.m_hWnd, x, y); };

  // Asked with -1, the combo gives the height of its selection field; 3 pixels above and below
  // make the closed height. With a field of 16, fh is 22, the edit part is (3, 3)-(130, 19), the
  // button is (132, 2)-(147, 20) and its centre is (139, 11).
  const int fh = int(combo.SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6;
  const CRect part(3, 3, 150 - (fh - 2), fh - 3);
  CRect button(2, 2, 147, fh - 2);
  button.left = part.right + 2;
  const CPoint centre = button.CenterPoint();
  auto combo_at = [&](int x, int y) { return at(10 + x, 10 + y); };

  // Screen (0, 0) lies outside the host, which starts at (100, 100), so nothing is hot.
  vx::user::InjectMouseMove(0, 0);
  look.DrawComboBox(&combo);
  EXPECT_EQ(combo_at(0, 0), skin.GetBackgroundColor());
  EXPECT_EQ(combo_at(part.left - 1, part.top + 2), RGB(255, 255, 255)) << "the edit part's edge";
  EXPECT_EQ(combo_at(button.left, button.top + 3), RGB(255, 255, 255)) << "the button's frame";
  EXPECT_EQ(combo_at(centre.x, centre.y + 1), RGB(0, 0, 0)) << "the arrow's tip";
  // Two rows above the tip the arrow reaches from centre.x - 2 to centre.x + 2, so the next column
  // must show the background.
  EXPECT_EQ(combo_at(centre.x + 3, centre.y - 1), skin.GetBackgroundColor()) << "the arrow is 5 pixels wide";

  // Mouse positions are screen positions: the host's 100, the combo's 10, then the place in the
  // combo. With the numbers above that is (249, 121).
  vx::user::InjectMouseMove(100 + 10 + centre.x, 100 + 10 + centre.y);
  look.DrawComboBox(&combo);
  EXPECT_EQ(combo_at(button.left - 1, button.top + 3), skin.GetHighlightBorderColor()) << "hot";
  EXPECT_EQ(combo_at(button.left + 2, button.top + 2), skin.GetHotItemColor());
  EXPECT_EQ(combo_at(part.right, part.top + 2), skin.GetHighlightBorderColor()) << "the edit part framed too";

  // The mouse stays over the button, so the pressed colour below also shows that dropped outranks
  // hot.
  combo.ShowDropDown(TRUE);
  look.DrawComboBox(&combo);
  EXPECT_EQ(combo_at(button.left + 2, button.top + 2), skin.GetPressedItemColor()) << "dropped";
  EXPECT_EQ(combo_at(centre.x, centre.y + 1), RGB(255, 255, 254)) << "the arrow in the highlight text colour";
  SaveArtefact(host.m_hWnd, "xp-combo-dropped.png");
  combo.ShowDropDown(FALSE);

  auto edit_at = [&](int x, int y) { return at(10 + x, 130 + y); };
  vx::user::InjectMouseMove(0, 0);
  look.DrawEditFrame(&edit);
  // The client edge is 2 pixels wide and is drawn over: column 0 in the background colour, or the
  // highlight border when hot, and column 1 in white.
  EXPECT_EQ(edit_at(0, 5), skin.GetBackgroundColor());
  EXPECT_EQ(edit_at(1, 5), RGB(255, 255, 255));
  // Point (50, 140) in the host, which is (40, 10) inside the edit.
  vx::user::InjectMouseMove(100 + 50, 100 + 140);
  look.DrawEditFrame(&edit);
  EXPECT_EQ(edit_at(0, 5), skin.GetHighlightBorderColor()) << "hot edit";
  host.DestroyWindow();
}

}  // namespace
