// The bitmap button: layout arithmetic, toggle and drop-down behaviour, the input lock, the flat
// look under the mouse, image choice by state, and pictures of every state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/controls/tests/control_desk.h"
#include "tools/testmain/vx_test.h"

namespace vx::classlib::test {
namespace {

constexpr UINT kSquare8 = 1, kSquare24 = 2;  // 16 x 16 blue squares with a white dot, magenta frame
// Pixels read back are 0xRRGGBB, the reverse of a COLORREF's byte order; system colours therefore
// go through ControlDesk::Rgb before they are compared.
constexpr uint32_t kBlue = 0x0000FF;

// A parent with a striped background that records the buttons' notifications, and what the
// drop-down button looked like while its notification was handled.
struct StripedParent : CWnd {
  std::vector<UINT> codes;
  std::vector<int> clicks;
  CWKBitmapButton* watched = nullptr;
  bool checked_during_notify = false;
  uint32_t corner_during_notify = 0;

  // Notifications are recorded as they arrive. The watched button is sampled inside the handler
  // because its checked state and sunken face are gone once the handler returns.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(&r);
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The stripes are 4 pixels wide and repeat every 8, so two points 4 pixels apart in a row
      // have different colours. The transparency check in the picture test depends on this.
      for (int x = 0; x < r.right; x += 8) {
        RECT stripe = {x, 0, x + 4, r.bottom};
        HBRUSH b = ::CreateSolidBrush(RGB(240, 200, 120));
        ::FillRect(dc, &stripe, b);
        ::DeleteObject(b);
        stripe = {x + 4, 0, x + 8, r.bottom};
        b = ::CreateSolidBrush(RGB(120, 160, 220));
        ::FillRect(dc, &stripe, b);
        ::DeleteObject(b);
      }
      // TRUE says the background is done; the base class must not erase over the stripes.
      return TRUE;
    }
    if (message == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      codes.push_back(hdr->code);
      if (watched && hdr->hwndFrom == watched->m_hWnd) {
        checked_during_notify = watched->IsChecked();
        corner_during_notify = ControlDesk::Pixel(*watched, 1, 1);
      }
      return 0;
    }
    // Only the control id is kept, and the message still goes on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) clicks.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

struct ButtonDesk {
  vx::kernel::ManualClock clock;
  StripedParent parent;
  // The clock and the screen size are set before the first window exists. The bundle supplies the
  // images that LoadBitmap finds by number. The check is an EXPECT because a fatal assertion
  // cannot be used in a constructor.
  ButtonDesk() {
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    EXPECT_NE(UseControlsBundle(vx::test::BuildPath("classlib/controls/test-bundles")), nullptr);
    parent.CreateEx(0, AfxRegisterWndClass(0), "buttons", WS_POPUP | WS_VISIBLE, 50, 50, 600, 300, nullptr, nullptr);
    ControlDesk::Pump();
  }
  // The window goes first, while the clock is still installed; the clock is then uninstalled
  // because it is a member of this object and dies with it.
  ~ButtonDesk() {
    parent.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }
  // A button at (x, y) in the parent with the given style bits, its image loaded unless 0.
  void Make(CWKBitmapButton& b, int x, int y, int w, int h, LPCSTR text, DWORD style = 0, UINT image = kSquare8,
            int id = 100) {
    // A failed ASSERT leaves only this function, not the test that called it. Styles and flags
    // that should hold from the start are set on the button before it is passed in.
    ASSERT_TRUE(b.Create(text, WS_CHILD | WS_VISIBLE | style, CRect(x, y, x + w, y + h), &parent, id));
    if (image) ASSERT_TRUE(b.LoadBitmap(image, FALSE));
    ControlDesk::Pump();
  }
  // Input is injected at screen coordinates, as from a real mouse, and is handled only when the
  // queue is pumped. The default point lies near the button's top left corner.
  static void Click(HWND w, int x = 5, int y = 5) {
    POINT p = {x, y};
    ::ClientToScreen(w, &p);
    vx::user::InjectMouseClick(p.x, p.y);
    ControlDesk::Pump();
  }
};

// The text's one-line size as the window system measures it in the button's font.
CSize Measure(HWND w, const char* text) {
  HDC dc = ::GetDC(w);
  // A null font means the window uses the system font, which the device context already has
  // selected.
  HFONT f = reinterpret_cast<HFONT>(::SendMessageA(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? ::SelectObject(dc, f) : nullptr;
  // DT_CALCRECT only sizes the rectangle; nothing is drawn on the button.
  RECT r = {0, 0, 0, 0};
  ::DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(w, dc);
  return CSize(r.right, r.bottom);
}

TEST(BitmapButtonLayout, DistributeSpaceFollowsAlignmentImageAndText) {
  ButtonDesk d;
  // Margins: image 5 all round, text 7 left and right and 6 top and bottom.
  struct Case {
    const char* name;
    DWORD style;
    UINT image;
    const char* text;
    // The expected rectangles are functions of the measured text size, so the cases hold for any
    // font. The image is 16 by 16 in a 120 by 60 area: centred, it starts at (120 - 16) / 2 = 52
    // and (60 - 16) / 2 = 22; at the bottom it starts at 60 - 5 - 16 = 39.
    CRect (*image_rect)(CSize t);
    CRect (*text_rect)(CSize t);
  } cases[] = {
      // Side by side: the text takes what the image leaves of the 106-pixel text area (87).
      {"centre", 0, kSquare8, "Send", [](CSize) { return CRect(5, 22, 21, 38); },
       [](CSize t) { return CRect(26, (60 - t.cy - 12) / 2 + 6, 26 + 87, (60 - t.cy - 12) / 2 + 6 + t.cy); }},
      {"right", BS_RIGHT, kSquare8, "Send", [](CSize) { return CRect(87 + 7 + 5, 22, 87 + 7 + 21, 38); },
       [](CSize t) { return CRect(7, (60 - t.cy - 12) / 2 + 6, 7 + 87, (60 - t.cy - 12) / 2 + 6 + t.cy); }},
      // Stacked: the image box above, the text below it, 28 high (48 less the image's 20).
      {"top", BS_TOP, kSquare8, "Send", [](CSize) { return CRect(52, 5, 68, 21); },
       [](CSize t) { return CRect((120 - t.cx - 14) / 2 + 7, 26, (120 - t.cx - 14) / 2 + 7 + t.cx, 54); }},
      {"left bottom", BS_LEFT | BS_BOTTOM, kSquare8, "Send", [](CSize) { return CRect(5, 39, 21, 55); },
       [](CSize t) { return CRect(7, 6, 7 + t.cx, 34); }},
      {"text only", 0, 0, "Send", [](CSize) { return CRect(); },
       [](CSize t) {
         // Half the height left over by the text and its two 6-pixel margins. For text 16 high, g
         // = (60 - 16 - 12) / 2 = 16, so the text runs from 22 to 38, which is centred.
         int g = (60 - t.cy - 12) / 2;
         return CRect((120 - t.cx - 14) / 2 + 7, g + 6, (120 - t.cx - 14) / 2 + 7 + t.cx, g + 6 + t.cy);
       }},
      {"image only", 0, kSquare8, "", [](CSize) { return CRect(52, 22, 68, 38); }, [](CSize) { return CRect(); }},
  };
  int id = 200;
  for (const Case& c : cases) {
    CWKBitmapButton b;
    d.Make(b, 10, 10, 120, 60, c.text, c.style, c.image, id++);
    CSize t = Measure(b, c.text);
    CRect image, text;
    // The area is passed in explicitly, so the result can be checked without painting.
    b.DistributeSpace(0, CRect(0, 0, 120, 60), image, text);
    EXPECT_EQ(image, c.image_rect(t)) << c.name;
    EXPECT_EQ(text, c.text_rect(t)) << c.name;
    // Pushed, both move by (2, 2); checked by (1, 1).
    CRect pushed_image, pushed_text;
    b.DistributeSpace(ODS_SELECTED, CRect(0, 0, 120, 60), pushed_image, pushed_text);
    // Only the corner is compared, and only for a part that exists: the rectangle of a missing
    // image or text is empty and has no position to move.
    if (!image.IsRectEmpty()) EXPECT_EQ(pushed_image.TopLeft(), CPoint(image.left + 2, image.top + 2)) << c.name;
    if (!text.IsRectEmpty()) EXPECT_EQ(pushed_text.TopLeft(), CPoint(text.left + 2, text.top + 2)) << c.name;
    b.DestroyWindow();
  }
}

TEST(BitmapButtonLayout, ButtonSizeAddsMarginsAndTheArrow) {
  ButtonDesk d;
  int arrow = CWKBitmapButton::GetDropDownArrowWidth();  // needs no button
  ASSERT_GT(arrow, 0);
  struct Case {
    const char* name;
    DWORD style;
    UINT image;
    const char* text;
    bool drop_down;
    // The image takes 16 + 2 * 5 = 26 each way, and text alone adds 14 across and 12 down. Next to
    // an image the text brings only its far margin, 7 on the right or 6 below, because the image's
    // own margin already separates them. Across the other direction the larger of the two decides.
    CSize (*expected)(CSize t);
  } cases[] = {
      {"side by side", 0, kSquare8, "Send", false,
       [](CSize t) { return CSize(26 + t.cx + 7, std::max<LONG>(26, t.cy + 12)); }},
      {"stacked", BS_TOP, kSquare8, "Send", false, [](CSize t) { return CSize(std::max<LONG>(26, t.cx + 14), 26 + t.cy + 6); }},
      {"text only centre", 0, 0, "Send", false, [](CSize t) { return CSize(t.cx + 14, t.cy + 12); }},
      {"text only bottom", BS_BOTTOM, 0, "Send", false, [](CSize t) { return CSize(t.cx + 14, t.cy + 12); }},
      {"image only", 0, kSquare8, "", false, [](CSize) { return CSize(26, 26); }},
      {"nothing stacked", BS_TOP, 0, "", false, [](CSize) { return CSize(14, 12); }},
  };
  int id = 300;
  for (const Case& c : cases) {
    // Each layout is measured with and without the arrow; the arrow adds its width and 2 pixels
    // more, and leaves the height alone.
    for (bool drop_down : {false, true}) {
      CWKBitmapButton b;
      if (drop_down) b.m_dwExtendedStyle = WKBS_DROPDOWN;
      d.Make(b, 10, 10, 200, 80, c.text, c.style, c.image, id++);
      CSize want = c.expected(Measure(b, c.text));
      if (drop_down) want.cx += arrow + 2;
      EXPECT_EQ(b.GetButtonSize(), want) << c.name << (drop_down ? " with arrow" : "");
      // The button starts at 200 by 80, so matching the wanted size afterwards shows that it was
      // really resized.
      b.SizeToContent();
      EXPECT_EQ(b.GetClientSize(), want) << c.name;
      b.DestroyWindow();
    }
  }
  // A drop-down without a visible arrow reserves nothing.
  CWKBitmapButton hidden_arrow;
  // This button never gets a window; the arrow area follows from the style bits alone.
  hidden_arrow.m_dwExtendedStyle = WKBS_DROPDOWN | WKBS_NOARROW;
  EXPECT_EQ(hidden_arrow.GetArrowAreaSize(), CSize(0, 0));
}

TEST(BitmapButtonLayout, MultiLineTextSettlesOnAShapeAndStops) {
  ButtonDesk d;
  CWKBitmapButton b;
  d.Make(b, 10, 10, 100, 40,
         "Receive every waiting fax from the server now and print each page as it arrives in the tray", BS_MULTILINE, 0);
  CSize s = b.GetTextSize(TRUE);
  // Guards the division below as well as checking that there is a size at all.
  ASSERT_GT(s.cy, 0);
  float ratio = float(s.cx) / float(s.cy);
  // The width may be at most 3.1 times the height, which this sentence on a single line would
  // exceed by far.
  EXPECT_LT(ratio, 2.6f + 0.5f) << s.cx << "x" << s.cy;  // far from one long line
  EXPECT_GT(s.cy, Measure(b, "x").cy);                      // more than one line
  // A single word cannot be reshaped: the search ends at once.
  b.SetWindowText("Send");
  EXPECT_EQ(b.GetTextSize(TRUE), Measure(b, "Send"));
}

// Both buttons are clicked in turn and their states are read after each click. The plain toggle
// goes 1, 0, 1, while the three-state button passes through 3 before it returns to 0.
TEST(BitmapButtonState, ToggleAndThreeStateCycles) {
  ButtonDesk d;
  CWKBitmapButton two, three;
  two.m_dwExtendedStyle = WKBS_TOGGLE;
  three.m_dwExtendedStyle = WKBS_TOGGLE | WKBS_THREESTATE;
  d.Make(two, 10, 10, 80, 40, "Two", 0, kSquare8, 101);
  d.Make(three, 100, 10, 80, 40, "Three", 0, kSquare8, 102);
  std::vector<DWORD> seen_two, seen_three;
  for (int i = 0; i < 3; ++i) {
    ButtonDesk::Click(two);
    ButtonDesk::Click(three);
    seen_two.push_back(two.GetState());
    seen_three.push_back(three.GetState());
  }
  EXPECT_EQ(seen_two, (std::vector<DWORD>{1, 0, 1}));
  EXPECT_EQ(seen_three, (std::vector<DWORD>{1, 3, 0}));
  // Each click told the parent: the toggle notification and BN_CLICKED.
  EXPECT_EQ(std::count(d.parent.codes.begin(), d.parent.codes.end(), UINT(WKBN_TOGGLE)), 6);
  EXPECT_EQ(d.parent.clicks.size(), 6u);
  // Enter on the focused button toggles too.
  two.SetFocus();
  vx::user::InjectKeyPress(VK_RETURN);
  ControlDesk::Pump();
  // The third click left this button at 1, so a single toggle brings it to 0.
  EXPECT_EQ(two.GetState(), 0u);
}

TEST(BitmapButtonState, DropDownNotifiesWhilePushedAndIsClearAfterwards) {
  ButtonDesk d;
  CWKBitmapButton b;
  b.m_dwExtendedStyle = WKBS_DROPDOWN;
  // Must be set before the click, or the parent records the code but not what the button looked
  // like.
  d.parent.watched = &b;
  d.Make(b, 10, 10, 100, 40, "Scan");
  // Read before the click, while the button is raised and has no focus; both later comparisons
  // need this value.
  uint32_t raised_corner = ControlDesk::Pixel(b, 1, 1);
  ButtonDesk::Click(b);
  // The whole list is compared, so a second or a different notification would fail as well.
  ASSERT_EQ(d.parent.codes, (std::vector<UINT>{WKBN_DROPDOWN}));
  EXPECT_TRUE(d.parent.checked_during_notify);
  EXPECT_NE(d.parent.corner_during_notify, raised_corner);  // the face was sunken
  EXPECT_EQ(b.GetState(), 0u);
  d.parent.SetFocus();  // the focused face is drawn one pixel in
  EXPECT_EQ(ControlDesk::Pixel(b, 1, 1), raised_corner);
}

TEST(BitmapButtonState, LockedInputSwallowsInputAndLooksDisabled) {
  ButtonDesk d;
  CWKBitmapButton b, plain;
  b.m_dwExtendedStyle = WKBS_TOGGLE;
  b.m_hCursorEnabled = ::LoadCursorA(nullptr, IDC_HAND);
  b.m_hCursorDisabled = ::LoadCursorA(nullptr, IDC_NO);
  d.Make(b, 10, 10, 100, 40, "Dial");
  d.Make(plain, 200, 10, 100, 40, "Dial", 0, kSquare8, 101);
  CRect image, text;
  b.DistributeSpace(0, CRect(0, 0, 100, 40), image, text);
  CPoint dot(image.left + 3, image.top + 3);  // inside the blue square
  EXPECT_EQ(ControlDesk::Pixel(b, dot.x, dot.y), kBlue);

  // The lock takes effect together with m_bAcceptsInput: while that is FALSE the button ignores
  // input and looks disabled, though the window itself stays enabled. With m_bAcceptsInput TRUE
  // the button works again, even with the lock still on.
  b.m_bLockInput = TRUE;
  b.m_bAcceptsInput = FALSE;
  // The flags are plain members and setting them repaints nothing.
  b.Invalidate();
  EXPECT_TRUE(b.IsWindowEnabled());
  EXPECT_EQ(ControlDesk::Pixel(b, dot.x, dot.y), ControlDesk::Rgb(::GetSysColor(COLOR_BTNSHADOW)));  // embossed
  ButtonDesk::Click(b);
  b.SetFocus();
  vx::user::InjectKeyPress(VK_RETURN);
  vx::user::InjectKeyPress(VK_SPACE);
  ControlDesk::Pump();
  EXPECT_EQ(b.GetState(), 0u);
  EXPECT_TRUE(d.parent.clicks.empty());
  // This message pushes a button without any mouse or key, so the lock has to hold against it too.
  b.SendMessage(BM_SETSTATE, TRUE);
  EXPECT_EQ(b.SendMessage(BM_GETSTATE) & BST_PUSHED, 0);
  // Sent by hand, so the cursor choice is tested without moving the mouse.
  b.SendMessage(WM_SETCURSOR, WPARAM(b.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(::GetCursor(), b.m_hCursorDisabled);

  b.m_bAcceptsInput = TRUE;
  b.SendMessage(WM_SETCURSOR, WPARAM(b.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(::GetCursor(), b.m_hCursorEnabled);
  ButtonDesk::Click(b);
  // One click gives 1, so none of the swallowed input was saved up and applied later.
  EXPECT_EQ(b.GetState(), 1u);
}

TEST(BitmapButtonState, TrackLookIsFlatUntilHoveredAndHoldsTheCapture) {
  ButtonDesk d;
  CWKBitmapButton b;
  b.m_bTrackLook = TRUE;
  d.Make(b, 10, 10, 100, 40, "Print");
  CRect image, text;
  b.DistributeSpace(0, CRect(0, 0, 100, 40), image, text);
  const uint32_t face = ControlDesk::Rgb(::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ControlDesk::Pixel(b, 0, 0), face);  // no frame
  EXPECT_EQ(ControlDesk::Pixel(b, image.left + 3, image.top + 3), 0u);  // the grey image of blue is black

  POINT inside = {30, 20};
  ::ClientToScreen(b, &inside);
  vx::user::InjectMouseMove(inside.x, inside.y);
  ControlDesk::Pump();
  EXPECT_TRUE(b.IsMouseOver());
  // The capture is how the button notices the mouse leaving: moves outside its area still reach
  // it.
  EXPECT_EQ(::GetCapture(), b.m_hWnd);
  EXPECT_NE(ControlDesk::Pixel(b, 0, 0), face);  // the raised frame
  EXPECT_EQ(ControlDesk::Pixel(b, image.left + 3, image.top + 3), kBlue);

  // This is (330, 120) in the button's coordinates, well outside its 100 by 40 area. The button
  // must then drop its hover look and give the capture back.
  vx::user::InjectMouseMove(inside.x + 300, inside.y + 100);  // the capture brings this move here
  ControlDesk::Pump();
  EXPECT_FALSE(b.IsMouseOver());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(ControlDesk::Pixel(b, 0, 0), face);
}

TEST(BitmapButtonImages, MaskAndImageIndexByDepthAndState) {
  ButtonDesk d;
  {
    CWKBitmapButton b;
    d.Make(b, 10, 10, 100, 40, "x", 0, 0);
    // Without a mask colour nothing is transparent: the magenta frame shows.
    ASSERT_TRUE(b.LoadBitmap(kSquare8, FALSE, CLR_NONE));
    b.Invalidate();
    CRect image, text;
    b.DistributeSpace(0, CRect(0, 0, 100, 40), image, text);
    // Image pixel (0, 0) belongs to the magenta frame, so it shows whether the mask colour was
    // applied.
    EXPECT_EQ(ControlDesk::Pixel(b, image.left, image.top), 0xFF00FFu);
    ASSERT_TRUE(b.LoadBitmap(kSquare8, FALSE, RGB(255, 0, 255)));
    b.Invalidate();
    EXPECT_NE(ControlDesk::Pixel(b, image.left, image.top), 0xFF00FFu);
    EXPECT_FALSE(b.LoadBitmap(99, FALSE));
    // A failed load also drops the image loaded before; the button does not keep the old one.
    EXPECT_EQ(b.GetImageList().GetSafeHandle(), nullptr);
  }
  const uint32_t shadow = ControlDesk::Rgb(::GetSysColor(COLOR_BTNSHADOW));
  enum Look { kNormal, kFlat, kDisabled, kIndeterminate };
  struct Case {
    UINT bitmap;
    Look look;
    // The number of images built from one bitmap: the 8-bit square gets a grey version and the
    // 24-bit one does not. That is why the flat and indeterminate looks give black for the first
    // and the embossed shadow colour for the second.
    int images;
    uint32_t expected;
  } cases[] = {
      {kSquare8, kNormal, 3, kBlue},         {kSquare8, kFlat, 3, 0},
      {kSquare8, kDisabled, 3, shadow},      {kSquare8, kIndeterminate, 3, 0},
      {kSquare24, kNormal, 2, kBlue},        {kSquare24, kFlat, 2, shadow},  // no grey image: the embossed one
      {kSquare24, kDisabled, 2, shadow},     {kSquare24, kIndeterminate, 2, shadow},
  };
  int id = 400;
  for (const Case& c : cases) {
    CWKBitmapButton b;
    // The look and the state are set before the window is created, while disabling has to wait
    // until there is a window.
    b.m_bTrackLook = c.look == kFlat;
    if (c.look == kIndeterminate) b.SetState(WKBS_CHECKED | WKBS_INDETERMINATE, FALSE);
    d.Make(b, 10, 10, 100, 40, "x", 0, c.bitmap, id++);
    if (c.look == kDisabled) b.EnableWindow(FALSE);
    EXPECT_EQ(b.GetImageList().GetImageCount(), c.images);
    CRect image, text;
    b.DistributeSpace(c.look == kDisabled ? ODS_DISABLED : 0, CRect(0, 0, 100, 40), image, text);
    // Three pixels in from the image's corner is past the frame and inside the blue square.
    EXPECT_EQ(ControlDesk::Pixel(b, image.left + 3, image.top + 3), c.expected)
        << "bitmap " << c.bitmap << " look " << c.look;
    // The mask colour never shows: the frame is the face behind the image.
    EXPECT_NE(ControlDesk::Pixel(b, image.left, image.top), 0xFF00FFu);
    b.DestroyWindow();
  }
}

// The window text holds both parts as "text\ntip". SetText replaces the part before the line break
// and keeps the tip; SetWindowText replaces everything, so a text without a line break also
// removes the tip.
TEST(BitmapButtonText, TextAndTipShareTheWindowText) {
  ButtonDesk d;
  CWKBitmapButton b;
  d.Make(b, 10, 10, 100, 40, "Send\nSends the fax now");
  EXPECT_EQ(b.GetText(), CString("Send"));
  EXPECT_EQ(b.GetToolTipText(), CString("Sends the fax now"));
  ASSERT_TRUE(b.EnableToolTip());
  EXPECT_TRUE(b.HasToolTip());
  b.SetText("Send all");
  CString all;
  b.GetWindowText(all);
  EXPECT_EQ(all, CString("Send all\nSends the fax now"));
  b.SetWindowText("Plain");
  EXPECT_EQ(b.GetToolTipText(), CString(""));
  b.SetText("Again");
  b.GetWindowText(all);
  // With no tip left, SetText adds no line break of its own.
  EXPECT_EQ(all, CString("Again"));
  EXPECT_TRUE(b.EnableToolTip(FALSE));
  EXPECT_FALSE(b.HasToolTip());
}

TEST(BitmapButtonPictures, EveryStateOverAStripedParent) {
  ButtonDesk d;
  const char* names[] = {"Normal", "Hover", "Pressed", "Checked", "Indeterminate", "Disabled", "Drop-down", "Clear"};
  CWKBitmapButton buttons[8];
  buttons[1].m_bTrackLook = TRUE;
  buttons[3].m_dwExtendedStyle = WKBS_TOGGLE;
  buttons[4].m_dwExtendedStyle = WKBS_TOGGLE | WKBS_THREESTATE;
  buttons[6].m_dwExtendedStyle = WKBS_DROPDOWN;
  buttons[7].m_bTransparent = TRUE;
  // Four to a row: button 5 is in column 1 of row 1, so it is placed at (155, 150).
  for (int i = 0; i < 8; ++i)
    d.Make(buttons[i], 10 + (i % 4) * 145, 20 + (i / 4) * 130, 135, 110, names[i], BS_TOP, kSquare8, 500 + i);
  buttons[3].SetState(WKBS_CHECKED);
  buttons[4].SetState(WKBS_CHECKED | WKBS_INDETERMINATE);
  buttons[5].EnableWindow(FALSE);
  // Keeps the button pushed without the mouse, which is needed for the hovered one.
  buttons[2].SendMessage(BM_SETSTATE, TRUE);
  POINT over = {60, 50};
  ::ClientToScreen(buttons[1], &over);
  vx::user::InjectMouseMove(over.x, over.y);
  ControlDesk::Pump();
  ASSERT_TRUE(buttons[1].IsMouseOver());
  // The transparent button shows the parent's stripes where another button has its face.
  CRect image, text;
  buttons[7].DistributeSpace(0, CRect(0, 0, 135, 110), image, text);
  // Button 7 starts at x = 445, so these points are over parent columns 447 and 451. 447 mod 8 = 7
  // is in the second stripe colour and 451 mod 8 = 3 in the first. The check takes either order,
  // so moving the button sideways does not break it.
  uint32_t a = ControlDesk::Pixel(buttons[7], 2, 100), b = ControlDesk::Pixel(buttons[7], 6, 100);
  EXPECT_TRUE((a == 0xF0C878 && b == 0x78A0DC) || (a == 0x78A0DC && b == 0xF0C878)) << std::hex << a << " " << b;
  ControlDesk::SaveArtefact(d.parent, "bitmap-buttons");
}

}  // namespace
}  // namespace vx::classlib::test
