// Skins: the colour arithmetic of the flat look, its palette under two colour schemes, and the
// rule by which a skinned control finds its component.
#include <gtest/gtest.h>

#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/mfc/mfc.h"

namespace {

// One row of the arithmetic table. The result is worked out while the table is built, so the loop
// only compares it and prints the label of the row that differs.
struct ColourCase {
  const char* what;
  COLORREF got;
  COLORREF want;
};

TEST(SkinColours, ArithmeticMatchesSinglePrecisionRules) {
  // Results are cut to whole numbers, not rounded: 192 * 1.2 = 230.4 gives 230, while 213 * 1.2 =
  // 255.6 stops at 255. In the first row the weights add up to one on paper, yet the single
  // precision sum falls just short of 255 and is cut to 254. Double precision or rounding would
  // break such rows.
  const ColourCase cases[] = {
      {"white+white at .16/.84 loses a step", CWKSkinXP::BlendColors(RGB(255, 255, 255), RGB(255, 255, 255), 0, 0.16f, 0.84f, 0.0f), RGB(254, 254, 254)},
      {"blend caps at 255", CWKSkinXP::BlendColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), 1.0f, 1.0f, 1.0f), RGB(255, 255, 255)},
      {"blend keeps channels apart", CWKSkinXP::BlendColors(RGB(200, 0, 0), RGB(0, 100, 0), RGB(0, 0, 50), 0.5f, 0.5f, 1.0f), RGB(100, 50, 50)},
      {"scale 192 by 1.2", CWKSkinXP::ScaleColor(RGB(192, 192, 192), 1.2f, 1.2f, 1.2f), RGB(230, 230, 230)},
      {"scale 213 by 1.2 caps", CWKSkinXP::ScaleColor(RGB(213, 213, 213), 1.2f, 1.2f, 1.2f), RGB(255, 255, 255)},
      {"offset clamps at 0", CWKSkinXP::OffsetColor(RGB(5, 5, 5), -8, -8, -8), RGB(0, 0, 0)},
      {"offset clamps at 255", CWKSkinXP::OffsetColor(RGB(250, 250, 250), 17, 17, 17), RGB(255, 255, 255)},
      {"offset per channel", CWKSkinXP::OffsetColor(RGB(100, 100, 100), -8, -12, -22), RGB(92, 88, 78)},
      {"invert", CWKSkinXP::InvertColor(RGB(0, 128, 255)), RGB(255, 127, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Sets the five system colours the palette tests rely on. The two arrays pair up by position and
// the count passed must match their length. The skin object is not involved, so whatever it
// returns afterwards it has read from the system.
void SetScheme(COLORREF window, COLORREF face, COLORREF highlight, COLORREF shadow, COLORREF gray) {
  const INT idx[] = {COLOR_WINDOW, COLOR_3DFACE, COLOR_HIGHLIGHT, COLOR_BTNSHADOW, COLOR_GRAYTEXT};
  const COLORREF col[] = {window, face, highlight, shadow, gray};
  ASSERT_TRUE(SetSysColors(5, idx, col));
}

TEST(SkinColours, PaletteFollowsTheSystemColoursAtEveryCall) {
  CWKSkinXP skin;
  SetScheme(RGB(255, 255, 255), RGB(192, 192, 192), RGB(0, 0, 128), RGB(128, 128, 128), RGB(128, 128, 128));
  // 255 * 0.16 + 192 * 0.84 = 202.08. The fractions are added before the cut; cutting each product
  // first would give 40 + 161 = 201.
  EXPECT_EQ(skin.GetBackgroundColor(), RGB(202, 202, 202));
  EXPECT_EQ(skin.GetLightFaceColor(), RGB(230, 230, 230));
  EXPECT_EQ(skin.GetDarkFaceColor(), RGB(184, 184, 184));
  EXPECT_EQ(skin.GetLightShadowColor(), RGB(160, 160, 160));
  EXPECT_EQ(skin.GetLighterShadowColor(), RGB(166, 166, 166));
  EXPECT_EQ(skin.GetDarkShadowColor(), RGB(119, 119, 119));
  // Gray text offset by -8, -12 and -22 per channel: 128 becomes 120, 116 and 106.
  EXPECT_EQ(skin.GetDimTextColor(), RGB(120, 116, 106));
  EXPECT_EQ(skin.GetPaneBorderColor(), RGB(209, 204, 208));
  // 255*.7 + 0*.3 and 128*.3 in single precision.
  EXPECT_EQ(skin.GetHotItemColor(), RGB(178, 178, 216));
  // The halfway colour between window and highlight, cut down: 255 / 2 = 127.5 gives 127, and (255
  // + 128) / 2 = 191.5 gives 191.
  EXPECT_EQ(skin.GetPressedItemColor(), RGB(127, 127, 191));
  EXPECT_EQ(skin.GetHighlightBorderColor(), RGB(0, 0, 128));

  // A second scheme, read without any notice to the skin.
  SetScheme(RGB(240, 240, 240), RGB(213, 213, 213), RGB(49, 106, 197), RGB(20, 20, 20), RGB(5, 5, 30));
  // The face of 213 is chosen so that scaling by 1.2 passes 255 and has to be capped.
  EXPECT_EQ(skin.GetLightFaceColor(), RGB(255, 255, 255));
  EXPECT_EQ(skin.GetBackgroundColor(), CWKSkinXP::BlendColors(RGB(240, 240, 240), RGB(213, 213, 213), 0, 0.16f, 0.84f, 0.0f));
  // The same offsets on (5, 5, 30): red and green would go below zero and stop at 0, blue gives 30
  // - 22 = 8.
  EXPECT_EQ(skin.GetDimTextColor(), RGB(0, 0, 8));
  EXPECT_EQ(skin.GetCheckedItemColor(),
            CWKSkinXP::BlendColors(RGB(213, 213, 213), RGB(240, 240, 240), RGB(49, 106, 197), 0.42f, 0.48f, 0.1f));
  EXPECT_EQ(skin.GetHighlightBorderColor(), RGB(49, 106, 197));
}

TEST(SkinDrawing, TransparentBitmapLeavesTheKeyColourUntouched) {
  // A 4x1 image: magenta (the key), red, magenta, blue, over a green destination.
  const COLORREF key = RGB(255, 0, 255);
  auto canvas = [](int cx, int cy) { return ::CreateBitmap(cx, cy, 1, 32, nullptr); };
  CBitmap image;
  // The CBitmap takes over the handle and deletes it when the test ends, whereas the raw target
  // bitmap below has to be deleted by hand.
  image.Attach(canvas(4, 1));
  HDC idc = ::CreateCompatibleDC(nullptr);
  // A bitmap can be selected into only one device context at a time, so the image is taken out of
  // this one again before it is handed over for drawing.
  HGDIOBJ old_i = ::SelectObject(idc, image.m_hObject);
  const COLORREF pixels[] = {key, RGB(255, 0, 0), key, RGB(0, 0, 255)};
  for (int x = 0; x < 4; ++x) ::SetPixel(idc, x, 0, pixels[x]);
  ::SelectObject(idc, old_i);
  ::DeleteDC(idc);

  CDC dest;
  dest.CreateCompatibleDC(nullptr);
  HBITMAP target = canvas(6, 2);
  HGDIOBJ old_t = ::SelectObject(dest.m_hDC, target);
  CRect all(0, 0, 6, 2);
  dest.FillSolidRect(&all, RGB(0, 128, 0));
  ::SetTextColor(dest.m_hDC, RGB(1, 2, 3));
  // Drawn at (1, 1), the four pixels land on x 1 to 4 of the lower row. Columns 0 and 5 and the
  // upper row stay outside and show any spill.
  CWKSkinXP::DrawTransparentBitmap(&image, &dest, 1, 1, 4, 1, key);
  const COLORREF want[] = {RGB(0, 128, 0), RGB(0, 128, 0), RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(::GetPixel(dest.m_hDC, x, 1), want[x]) << "x " << x;
    EXPECT_EQ(::GetPixel(dest.m_hDC, x, 0), RGB(0, 128, 0)) << "row above untouched, x " << x;
  }
  EXPECT_EQ(::GetTextColor(dest.m_hDC), RGB(1, 2, 3)) << "the destination's colours are restored";
  ::SelectObject(dest.m_hDC, old_t);
  ::DeleteObject(target);
}

TEST(SkinDrawing, CaptionButtonFollowsCursorCaptureAndTheActiveCaption) {
  vx::user::SetScreenSizeForTesting(800, 600);
  const INT idx[] = {COLOR_3DFACE, COLOR_BTNTEXT};
  const COLORREF col[] = {RGB(210, 210, 210), RGB(0, 0, 0)};
  // Black button text gives the glyph its known ink. Window and highlight colours are not set
  // here, so the hot and pressed checks below ask the skin for its colours instead of naming
  // numbers.
  ASSERT_TRUE(SetSysColors(2, idx, col));
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 100, 100, 100, 60, nullptr, nullptr));
  CWKSkinXP skin;
  const CRect button(10, 10, 28, 26);
  const COLORREF back = RGB(90, 120, 200);
  // The window DC is released when the lambda returns, before any pixel is read back. Each call
  // paints over the result of the previous one.
  auto draw = [&](BOOL latched, BOOL active) {
    CWindowDC dc(&host);
    skin.DrawCaptionButton(&dc, &button, 0 /* close */, latched, active, back, &host);
  };
  auto at = [&](int x, int y) { return vx::frames::test::SurfacePixel(host.m_hWnd, x, y); };
  // The centre is (19, 18), a point the glyph covers, while the button's top left corner shows the
  // border or background.
  const CPoint glyph = button.CenterPoint();
  const COLORREF ink = RGB(0, 0, 0), inverted = RGB(255, 255, 255);

  // Parks the cursor outside the button, which on the screen starts at (110, 110).
  vx::user::InjectMouseMove(0, 0);
  draw(FALSE, FALSE);
  EXPECT_EQ(at(button.left, button.top), back) << "away: the caption's colour";
  EXPECT_EQ(at(glyph.x, glyph.y), ink) << "away: the plain glyph";
  draw(FALSE, TRUE);
  EXPECT_EQ(at(glyph.x, glyph.y), inverted) << "an active caption inverts the glyph";
  // With the tint of +64 the caption colour (90, 120, 200) becomes (154, 184, 255), blue being
  // capped. The inactive case below subtracts 96 and gives (0, 24, 104).
  draw(TRUE, TRUE);
  // Latched, the black glyph shows the tint; the rest stays the caption's colour.
  EXPECT_EQ(at(glyph.x, glyph.y), CWKSkinXP::OffsetColor(back, 64, 64, 64)) << "latched on an active caption";
  EXPECT_EQ(at(button.left, button.top), back);
  draw(TRUE, FALSE);
  EXPECT_EQ(at(glyph.x, glyph.y), CWKSkinXP::OffsetColor(back, -96, -96, -96)) << "latched on an inactive caption";

  // Mouse positions are in screen coordinates, so the host's origin of (100, 100) is added to the
  // glyph's place in the window.
  vx::user::InjectMouseMove(100 + glyph.x, 100 + glyph.y);
  vx::user::PumpPendingMessages();
  // The caption is active here, yet the glyph must stay black: being hot takes precedence over the
  // inversion seen above.
  draw(FALSE, TRUE);
  EXPECT_EQ(at(button.left, button.top), skin.GetHighlightBorderColor()) << "hot: the highlight border";
  EXPECT_EQ(at(button.left + 1, button.top + 1), skin.GetHotItemColor());
  EXPECT_EQ(at(glyph.x, glyph.y), ink) << "hot: the glyph as it is";
  // Capture held by the host while the cursor is over the button is what makes it pressed. The
  // caption is passed as inactive, so the inverted glyph can only come from the press.
  host.SetCapture();
  draw(FALSE, FALSE);
  EXPECT_EQ(at(button.left + 1, button.top + 1), skin.GetPressedItemColor());
  EXPECT_EQ(at(glyph.x, glyph.y), inverted) << "pressed: the glyph inverted";
  vx::frames::test::SaveArtefact(host.m_hWnd, "xp-caption-button-pressed.png");
  ::ReleaseCapture();
  host.DestroyWindow();
}

// A skinned control as far as the lookup is concerned: its own fallback and its destructor.
struct FakeStatusBar {
  // Stays null until the lookup has to fall back; the lookup then stores the component it creates
  // here, and the destructor deletes it.
  CWKStatusbarSkin* own = nullptr;
  ~FakeStatusBar() { delete own; }
  CWKStatusbarSkin* Skin() {
    // The template argument names the class to create as a fallback, the member pointer says which
    // component to ask the current skin for. The application is not passed in, so each test keeps
    // one alive while it looks up.
    return vx::frames::LookupSkinComponent<CWKStatusbarSkinClassic>(own, &CWKSkin::GetStatusbarSkin);
  }
};

TEST(SkinLookup, PlainApplicationGivesEachControlItsOwnClassicComponent) {
  CWinApp app("SkinTest");
  FakeStatusBar a, b;
  CWKStatusbarSkin* first = a.Skin();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<CWKStatusbarSkinClassic*>(first), nullptr);
  // A second lookup returns the same object, so the fallback is created once per control and then
  // kept.
  EXPECT_EQ(a.Skin(), first);
  EXPECT_NE(b.Skin(), first);
}

TEST(SkinLookup, SkinnedApplicationStartsWithOfficeXpAndFallsBackWithoutACurrentSkin) {
  CWKSkinnedApp app;
  ASSERT_NE(app.GetCurrentSkin(), nullptr);
  EXPECT_EQ(std::string(app.GetCurrentSkin()->GetName()), "Office XP");
  FakeStatusBar bar;
  auto* xp = dynamic_cast<CWKStatusbarSkinXP*>(bar.Skin());
  ASSERT_NE(xp, nullptr);
  // The component points back to the very skin the application holds, not to another instance of
  // the same class.
  EXPECT_EQ(xp->GetSkin(), dynamic_cast<CWKSkinXP*>(app.GetCurrentSkin()));
  EXPECT_EQ(bar.own, nullptr) << "a skin's component is not the control's to keep";

  EXPECT_TRUE(app.SetCurrentSkin("Classic"));
  // The control has cached nothing from the previous skin, so the change shows at the next lookup.
  // This classic component belongs to the skin, which is why the control's own pointer is still
  // null.
  EXPECT_EQ(bar.Skin(), app.GetCurrentSkin()->GetStatusbarSkin());
  EXPECT_EQ(bar.own, nullptr);

  // An unknown name does more than fail: it also drops the current skin, and Classic does not stay
  // in force.
  EXPECT_FALSE(app.SetCurrentSkin("nope"));
  EXPECT_EQ(app.GetCurrentSkin(), nullptr);
  CWKStatusbarSkin* fallback = bar.Skin();
  EXPECT_EQ(fallback, bar.own);
  EXPECT_NE(dynamic_cast<CWKStatusbarSkinClassic*>(fallback), nullptr);
}

// Counts the size passes a window receives.
class SizeCounter : public CWnd {
 public:
  int sizes = 0;
  // Shared by several windows to record the sequence in which they are sized; when null, sizes are
  // only counted.
  std::vector<HWND>* order = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_SIZE) {
      ++sizes;
      if (order) order->push_back(m_hWnd);
    }
    return CWnd::WindowProc(message, w, l);
  }
};

TEST(SkinLookup, ChangingTheSkinResizesTheMainWindowTreeParentsFirst) {
  CWKSkinnedApp app;
  std::vector<HWND> order;
  SizeCounter main, child, grandchild;
  main.order = child.order = grandchild.order = &order;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), &main, 1));
  ASSERT_TRUE(grandchild.Create(nullptr, "gc", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &child, 2));
  order.clear();  // creation sizes them too
  EXPECT_TRUE(app.SetCurrentSkin("Classic")) << "no main window yet: nothing to refresh";
  EXPECT_TRUE(order.empty());

  // From here on the application has a window tree to refresh.
  app.m_pMainWnd = &main;
  order.clear();
  // The refresh happens even though the name is unknown and the call returns false, since the
  // current skin has changed to none.
  EXPECT_FALSE(app.SetCurrentSkin("missing"));
  // Exactly three entries: each window is sized once, with no repeats.
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], main.m_hWnd);
  EXPECT_EQ(order[1], child.m_hWnd);
  EXPECT_EQ(order[2], grandchild.m_hWnd);
  // The application object outlives the window objects, which were declared after it, so it must
  // let go of the pointer first.
  app.m_pMainWnd = nullptr;
  // Destroying the main window takes its child windows along.
  main.DestroyWindow();
}

}  // namespace
