// The bitmap push button as the screen shows it: which picture each state draws, the keyed-out
// colour showing the parent's background, hover tracking and the hand cursor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/core/controls/VendrixHoverButton.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

constexpr COLORREF kParentBack = RGB(30, 60, 120);
constexpr UINT kNormal = 254, kPressed = 253, kDisabled = 162, kOther = 26400;

class HoverButton : public ClientFixture {
 protected:
  HoverButton() {
    back_.CreateSolidBrush(kParentBack);
    EXPECT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(back_.m_hObject)), "Buttons",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 260, 120, nullptr, nullptr));
  }
  ~HoverButton() override { parent_.DestroyWindow(); }

  void Make(CVendrixHoverButton& button, const char* caption, int x, UINT id) {
    ASSERT_TRUE(button.Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(x, 20, x + 88, 46),
                              &parent_, id));
  }
  void Repaint() {
    PumpMessages();
    ::RedrawWindow(parent_.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
  }
  static COLORREF Pixel(CWnd& w, int x, int y) {
    HDC dc = ::GetDC(w.GetSafeHwnd());
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(w.GetSafeHwnd(), dc);
    return c;
  }
  void Save(const std::string& name) {
    const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
    CreateDirectoryA(dir.c_str(), nullptr);
    vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.GetSafeHwnd()), (dir + "/" + name).c_str());
  }

  CBrush back_;
  CWnd parent_;
};

// Disabled > pressed > focused > hovered > normal; a state whose picture is not set falls through
// to the next, and a picture that cannot be loaded keeps the one shown before.
TEST_F(HoverButton, StatePrecedence) {
  struct Case {
    const char* name;
    UINT pressedId, focusId, disabledId, hoverId;
    bool disabled, pressed, focus;
    UINT expected;
  } cases[] = {
      {"normal", kPressed, kOther, kDisabled, 0, false, false, false, kNormal},
      {"focus", kPressed, kOther, kDisabled, 0, false, false, true, kOther},
      {"pressed-over-focus", kPressed, kOther, kDisabled, 0, false, true, true, kPressed},
      {"disabled-over-all", kPressed, kOther, kDisabled, 0, true, true, false, kDisabled},
      {"disabled-without-picture-pressed", kPressed, kOther, 0, 0, true, true, false, kPressed},
      {"only-normal-pressed", 0, 0, 0, 0, false, true, true, kNormal},
      {"only-normal-disabled", 0, 0, 0, 0, true, false, false, kNormal},
      {"missing-picture-keeps-normal", 9999, 0, 0, 0, false, true, false, kNormal},
  };
  for (const Case& c : cases) {
    CVendrixHoverButton button;
    button.NormalBitmap = kNormal;
    button.PressedBitmap = c.pressedId;
    button.FocusBitmap = c.focusId;
    button.DisabledBitmap = c.disabledId;
    button.HoverBitmap = c.hoverId;
    Make(button, "", 20, 1001);
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW)) << c.name;
    Repaint();  // the normal picture first, so a failed load has something to keep
    if (c.focus) button.SetFocus();
    if (c.pressed) button.SetState(TRUE);
    if (c.disabled) button.EnableWindow(FALSE);
    Repaint();
    EXPECT_EQ(button.LoadedBitmapId(), c.expected) << c.name;
    button.DestroyWindow();
  }
}

// Pixels of the key colour show the parent's background, or the colour the dialog set; without a
// key colour the picture covers the button, corners included.
TEST_F(HoverButton, KeyColourShowsWhatLiesBehind) {
  CVendrixHoverButton keyed, coloured, plain;
  for (CVendrixHoverButton* b : {&keyed, &coloured, &plain}) b->NormalBitmap = kNormal;
  keyed.TransparentColor = coloured.TransparentColor = RGB(0, 255, 0);
  coloured.BackgroundColor = RGB(200, 40, 40);
  Make(keyed, "", 4, 1001);
  Make(coloured, "", 96, 1002);
  Make(plain, "", 188, 1003);
  Repaint();
  EXPECT_EQ(Pixel(keyed, 0, 0), kParentBack);
  EXPECT_EQ(Pixel(keyed, 87, 25), kParentBack);
  EXPECT_EQ(Pixel(coloured, 0, 0), RGB(200, 40, 40));
  EXPECT_EQ(Pixel(plain, 0, 0), RGB(0, 255, 0));
  // Inside the rounded shape every button shows the picture's own face.
  const COLORREF face = Pixel(plain, 44, 13);
  EXPECT_EQ(Pixel(keyed, 44, 13), face);
  EXPECT_EQ(Pixel(coloured, 44, 13), face);
  EXPECT_NE(face, kParentBack);
  Save("hover-button-transparency.png");
}

// The hover picture and the hand cursor come only with hover tracking on; leaving takes the hover
// picture away again.
TEST_F(HoverButton, HoverNeedsTracking) {
  for (BOOL track : {TRUE, FALSE}) {
    CVendrixHoverButton button;
    button.NormalBitmap = kNormal;
    button.HoverBitmap = kPressed;
    button.TrackHover = track;
    Make(button, "", 20, 1001);
    Repaint();
    CRect r;
    button.GetWindowRect(&r);
    vx::user::InjectMouseMove(r.left + 10, r.top + 10);
    for (int i = 0; i < 50 && !button.IsHovering(); ++i) {
      Sleep(10);
      Repaint();
    }
    Repaint();
    EXPECT_EQ(button.IsHovering(), track);
    EXPECT_EQ(button.LoadedBitmapId(), track ? kPressed : kNormal);
    ::SetCursor(nullptr);
    EXPECT_EQ(button.SendMessage(WM_SETCURSOR, WPARAM(button.GetSafeHwnd()), HTCLIENT), LRESULT(track));
    EXPECT_EQ(::GetCursor() != nullptr, bool(track)) << "the hand cursor is set only while tracking";
    vx::user::InjectMouseMove(0, 0);
    for (int i = 0; i < 50 && button.IsHovering(); ++i) {
      Sleep(10);
      Repaint();
    }
    EXPECT_FALSE(button.IsHovering());
    Repaint();
    EXPECT_EQ(button.LoadedBitmapId(), kNormal);
    button.DestroyWindow();
  }
}

// The progress dialog's buttons: the three pictures keyed against the dialog, with their caption
// and focus rectangle; one picture per state kept for a person to look at.
TEST_F(HoverButton, CaptionedButtonsInEachState) {
  struct State {
    const char* file;
    bool pressed, disabled, focus;
  } states[] = {{"hover-button-normal.png", false, false, false},
                {"hover-button-focus.png", false, false, true},
                {"hover-button-pressed.png", true, false, true},
                {"hover-button-disabled.png", false, true, false}};
  for (const State& s : states) {
    CVendrixHoverButton button;
    button.NormalBitmap = kNormal;
    button.PressedBitmap = kPressed;
    button.DisabledBitmap = kDisabled;
    button.TransparentColor = RGB(0, 255, 0);
    button.FocusMargins = {10, 10, 10, 10};
    button.DrawCaption = TRUE;
    Make(button, "Cancel", 80, 1001);
    if (s.focus) button.SetFocus();
    if (s.pressed) button.SetState(TRUE);
    if (s.disabled) button.EnableWindow(FALSE);
    Repaint();
    // The caption is drawn: dark text pixels inside the face, grey ones when disabled.
    int ink = 0, grey = 0;
    for (int y = 6; y < 20; ++y)
      for (int x = 20; x < 68; ++x) {
        const COLORREF p = Pixel(button, x, y);
        ink += GetRValue(p) < 60 && GetGValue(p) < 60 && GetBValue(p) < 60;
        grey += p == ::GetSysColor(COLOR_GRAYTEXT);
      }
    if (s.disabled)
      EXPECT_GT(grey, 10) << s.file;
    else
      EXPECT_GT(ink, 10) << s.file;
    Save(s.file);
    button.DestroyWindow();
  }
}

}  // namespace
}  // namespace vx::client::testing
