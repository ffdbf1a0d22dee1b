// Registration, the module's version, and image lists: masks, blending, the byte stream and drag
// images that leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/comctl/comctl.h"
#include "platform/comctl/pixels.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/user/icons.h"

namespace vx::comctl {
namespace {

// Tries class registration, the version answer and image lists by direct calls, judging the
// drawing by single pixels. The image tests share one pattern: a masked list is filled, usually
// from Strip, and drawn on a Canvas whose fill differs from the picture, so a pixel shows whether
// the draw wrote it or let it through. Colours are written 0xRRGGBB, while GDI takes RGB() values,
// so Canvas::At converts what it reads. The drag test instead compares copies of a window's
// surface taken before, during and after.
constexpr uint32_t kRed = 0xFF0000, kMagenta = 0xFF00FF, kBlue = 0x0000FF, kGreen = 0x00FF00;

// A 2-image strip of 4x4: image 0 red with a magenta (transparent) left column, image 1 blue.
HBITMAP Strip() {
  std::vector<uint32_t> px(8 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = x < 4 ? (x == 0 ? kMagenta : kRed) : kBlue;
  return MakeBitmap(px.data(), 8, 4);
}

// A memory canvas filled with one colour.
struct Canvas {
  explicit Canvas(uint32_t fill, int w = 8, int h = 8) : width(w), height(h) {
    std::vector<uint32_t> px(size_t(w) * h, fill);
    bitmap = MakeBitmap(px.data(), w, h);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t At(int x, int y) { return ToRgb(GetPixel(dc, x, y)); }
  int width, height;
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

TEST(Registration, ClassesByFamilyAndRefusals) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  WNDCLASSA wc;
  // The list view family brings the header along, the bar family the tool bar, status bar and tool
  // tips.
  for (const char* name : {WC_LISTVIEWA, WC_HEADERA, TOOLBARCLASSNAMEA, STATUSCLASSNAMEA, TOOLTIPS_CLASSA})
    EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
  // Holds only while nothing in the process has registered the up-down, so the call that registers
  // it comes last in this test.
  EXPECT_FALSE(GetClassInfoA(nullptr, UPDOWN_CLASSA, &wc));

  // The structure is 8 bytes long, so a size field of 4 is refused although the class asked for
  // exists.
  INITCOMMONCONTROLSEX bad_size = {4, ICC_TAB_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad_size));
  INITCOMMONCONTROLSEX tree = {sizeof tree, ICC_TREEVIEW_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&tree));  // no tree view is built here

  InitCommonControls();
  for (const char* name : {UPDOWN_CLASSA, WC_TABCONTROLA, PROGRESS_CLASSA, DATETIMEPICK_CLASSA, ANIMATE_CLASSA})
    EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
}

TEST(Version, ModuleByNameReports581Or400UnderTheTestSetting) {
  HMODULE module = LoadLibraryA("comctl32.dll");
  ASSERT_NE(module, nullptr);
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"));
  ASSERT_NE(get, nullptr);
  struct Case {
    const char* setting;
    DWORD major, minor;
  } const kCases[] = {{nullptr, 5, 81}, {"4.00", 4, 0}, {"", 5, 81}};
  // 4.00 stands between two cases that expect 5.81, so a setting that stuck would show in the
  // third pass.
  for (const auto& c : kCases) {
    SetVersionForTesting(c.setting);
    // The export found by name and the function linked in directly must agree.
    for (DLLGETVERSIONPROC proc : {get, &DllGetVersion}) {
      DLLVERSIONINFO info = {sizeof info};
      ASSERT_EQ(proc(&info), S_OK);
      EXPECT_EQ(info.dwMajorVersion, c.major) << (c.setting ? c.setting : "none");
      EXPECT_EQ(info.dwMinorVersion, c.minor);
    }
  }
  // Eight bytes end after the major version, so the call has to refuse rather than write beyond
  // them.
  DLLVERSIONINFO small = {8};
  EXPECT_EQ(get(&small), E_INVALIDARG);
  FreeLibrary(module);
}

TEST(ImageList, MaskedPixelsAreTransparentAndMaskDrawsBlackAndWhite) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP strip = Strip();
  // The answer is the index of the first image added, and the 8-pixel strip counts as two images
  // of 4.
  ASSERT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);

  Canvas c(kGreen);
  // Drawn at 2, 2, so canvas pixel (2, 3) shows image pixel (0, 1), which lies in the transparent
  // column.
  ASSERT_TRUE(ImageList_Draw(list, 0, c.dc, 2, 2, ILD_TRANSPARENT));
  EXPECT_EQ(c.At(2, 3), kGreen);  // the magenta column let the canvas through
  EXPECT_EQ(c.At(3, 3), kRed);
  EXPECT_EQ(c.At(1, 3), kGreen);  // nothing outside the image

  Canvas m(kGreen);
  ImageList_Draw(list, 0, m.dc, 0, 0, ILD_MASK);
  EXPECT_EQ(m.At(0, 0), 0xFFFFFFu);  // transparent: white in the mask
  EXPECT_EQ(m.At(1, 0), 0x000000u);

  Canvas n(kGreen);  // a plain draw with a background colour fills the transparent part with it
  ImageList_SetBkColor(list, RGB(0, 0, 0x40));
  ImageList_Draw(list, 0, n.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(n.At(0, 0), 0x000040u);
  EXPECT_FALSE(ImageList_Draw(list, 2, n.dc, 0, 0, ILD_NORMAL));
  DeleteObject(strip);
  ImageList_Destroy(list);
}

TEST(ImageList, SelectedBlendsHalfWithTheColour) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  Canvas c(kGreen);
  // Zero width and height stand for the full image size, and CLR_NONE for no background colour.
  ImageList_DrawEx(list, 1, c.dc, 0, 0, 0, 0, CLR_NONE, RGB(255, 255, 255), ILD_TRANSPARENT | ILD_SELECTED);
  // Red and green go from 0 halfway to 255, cut down to 127 or 0x7F, while blue stays at 0xFF.
  EXPECT_EQ(c.At(1, 1), 0x7F7FFFu);  // blue halfway to white
  Canvas d(kGreen);
  ImageList_Draw(list, 0, d.dc, 0, 0, ILD_TRANSPARENT | ILD_SELECTED);
  EXPECT_EQ(d.At(1, 1), Blend(kRed, ToRgb(GetSysColor(COLOR_HIGHLIGHT)), 128));  // the highlight by default
  EXPECT_EQ(d.At(0, 1), kGreen);  // transparent stays transparent
  DeleteObject(strip);
  ImageList_Destroy(list);
}

TEST(ImageList, ReplaceIconAppendsAndImageCountGrowsBlank) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
  std::vector<uint32_t> blue(16, kBlue);
  std::vector<uint8_t> mask(16, 0);
  // A set mask bit lets the canvas through, so only the top left pixel is transparent.
  mask[0] = 1;
  ICONINFO info = {TRUE, 0, 0, MakeMonoBitmap(mask.data(), 4, 4), MakeBitmap(blue.data(), 4, 4)};
  HICON icon = CreateIconIndirect(&info);
  // Index -1 appends, and with room for one image the second icon also makes the list grow; 5
  // names no image and fails.
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 5, icon), -1);
  ASSERT_TRUE(ImageList_SetImageCount(list, 4));
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  Canvas c(kGreen);
  ImageList_Draw(list, 1, c.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.At(0, 0), kGreen);
  EXPECT_EQ(c.At(1, 0), kBlue);
  ImageList_Draw(list, 3, c.dc, 4, 4, ILD_TRANSPARENT);  // a new image is blank and clear
  EXPECT_EQ(c.At(5, 5), kGreen);
  DestroyIcon(icon);
  // The icon holds copies of both bitmaps, so these remain the test's to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  ImageList_Destroy(list);
}

TEST(ImageList, StreamRoundTripAndDamagedStreamsRefused) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ImageList_WriteBytes(list, &bytes));
  HIMAGELIST copy = ImageList_ReadBytes(bytes.data(), bytes.size());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(copy), 2);
  // Drawing both lists on green compares colours and masks together: a lost mask would turn the
  // first column of image 0 from green to something else.
  for (int i = 0; i < 2; ++i) {
    Canvas a(kGreen), b(kGreen);
    ImageList_Draw(list, i, a.dc, 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(copy, i, b.dc, 0, 0, ILD_TRANSPARENT);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(a.At(x, y), b.At(x, y));
  }
  // Overwrites four bytes of a copy, so a forged stream differs from the good one in a single
  // field: magic at 0, width at 8, count at 16.
  auto forge = [&](size_t at, uint32_t value) {
    auto b = bytes;
    memcpy(&b[at], &value, 4);
    return b;
  };
  std::vector<std::vector<uint8_t>> bad = {
      {bytes.begin(), bytes.end() - 1},  // truncated
      {bytes.begin(), bytes.begin() + 10},
      forge(16, 3),                       // a count beyond the bytes
      forge(16, 0x40000000),              // a count that would overflow the size
      forge(8, 0),                        // zero width
      forge(8, 100000),                   // absurd width
      forge(0, 0x4C495858),               // wrong magic
  };
  auto longer = bytes;
  longer.push_back(0);
  bad.push_back(longer);  // trailing bytes are not ours either
  for (const auto& b : bad) EXPECT_EQ(ImageList_ReadBytes(b.data(), b.size()), nullptr);
  EXPECT_EQ(ImageList_ReadBytes(nullptr, 0), nullptr);
  DeleteObject(strip);
  ImageList_Destroy(list);
  ImageList_Destroy(copy);
}

TEST(ImageList, DragImageLeavesNoTraceAfterEndDrag) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = "DragSurface";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "DragSurface", "drag", WS_POPUP | WS_VISIBLE, 10, 10, 60, 60, nullptr, nullptr,
                           nullptr, nullptr);
  // The window must have painted itself before the first copy, or its background would count as a
  // trace of the drag.
  vx::user::PumpPendingMessages();
  RECT all = {0, 0, 60, 60};
  std::vector<uint32_t> before, during, after;
  ASSERT_TRUE(vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(w), &all, &before));

  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  // Image 1 is solid blue; with the hot spot at 2, 2 it covers x 28 to 31 and y 23 to 26 once
  // moved to 30, 25.
  ASSERT_TRUE(ImageList_BeginDrag(list, 1, 2, 2));
  ASSERT_TRUE(ImageList_DragEnter(w, 20, 20));
  ASSERT_TRUE(ImageList_DragMove(30, 25));
  // The copy takes its rectangle by pointer, so a scratch value goes in and all keeps its bounds.
  RECT r = all;
  vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(w), &r, &during);
  EXPECT_EQ(during[size_t(25) * 60 + 30], kBlue);  // at the hot spot
  EXPECT_EQ(during[size_t(20) * 60 + 20], before[size_t(20) * 60 + 20]);  // the old place restored
  ImageList_DragLeave(w);
  ImageList_EndDrag();
  r = all;
  vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(w), &r, &after);
  EXPECT_EQ(after, before);
  DeleteObject(strip);
  ImageList_Destroy(list);
  DestroyWindow(w);
}

TEST(ImageList, ReplaceAndIconRoundTrip) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  std::vector<uint32_t> green(16, kGreen);
  HBITMAP g = MakeBitmap(green.data(), 4, 4);
  // Replacing works in place, so index 1 succeeds and the count stays 2, while index 2 does not
  // append but fails.
  ASSERT_TRUE(ImageList_Replace(list, 1, g, nullptr));
  EXPECT_FALSE(ImageList_Replace(list, 2, g, nullptr));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  // Blue, as green would hide the new image.
  Canvas c(kBlue);
  ImageList_Draw(list, 1, c.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.At(0, 0), kGreen) << "no mask given: nothing transparent";
  // An icon made from an image draws as the image did, its transparent pixels included.
  HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST other = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
  ASSERT_EQ(ImageList_AddIcon(other, icon), 0);
  Canvas a(kBlue), b(kBlue);
  ImageList_Draw(list, 0, a.dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(other, 0, b.dc, 0, 0, ILD_TRANSPARENT);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  DestroyIcon(icon);
  DeleteObject(g);
  DeleteObject(strip);
  ImageList_Destroy(list);
  ImageList_Destroy(other);
}

}  // namespace
}  // namespace vx::comctl
