// Icons, cursors, bitmaps and accelerator tables from the test bundle, checked against the image
// files the bundle was made from.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/user/icons.h"
#include "platform/user/tests/dialog_fixture.h"

namespace vx::user::test {
namespace {

// Loads images and accelerators through the API and compares them with the bytes of their source
// files, which ReadSource takes from the tree named by VX_SOURCE_DIR; that variable must be set. A
// file that cannot be opened gives an empty vector. The pixel tests find the image data with U32,
// draw the loaded object or select it into a DC, and compare GetPixel with the stored bytes. The
// fixture supplies module_, and the control tests open its dialog first.
std::vector<uint8_t> ReadSource(const char* name) {
  std::string path = std::string(getenv("VX_SOURCE_DIR")) + "/platform/kernel/tests/resources/" + name;
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Reads four bytes, low byte first: 28 00 00 00 in hex gives 40. The last byte is widened before
// the shift so that a set top bit does not land in the sign of an int. The caller must make sure
// that at + 3 is inside b.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// A white canvas to draw on, read back pixel by pixel.
struct Canvas {
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    // The DC's first bitmap is kept so the destructor can select it again; bm cannot be deleted
    // properly while it is still selected.
    old = SelectObject(dc, bm);
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
};

using ResourceImageTest = DialogTest;

TEST_F(ResourceImageTest, IconTakesTheBestSizeAndDrawsItsPixels) {
  HICON icon = LoadIconA(module_, MAKEINTRESOURCEA(IDI_TEST));
  ASSERT_NE(icon, nullptr);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm;
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);  // the 32 x 32 image of the two in the file
  EXPECT_TRUE(info.fIcon);
  // GetIconInfo hands out copies of both bitmaps, which belong to the caller; deleting them leaves
  // the icon usable.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // The file's 32 x 32 image: BGRA rows bottom-up after a 40-byte header, then the AND mask.
  auto ico = ReadSource("tiny.ico");
  ASSERT_GT(ico.size(), 0x30u);
  // Skips the 6-byte directory header and the first 16-byte entry, then reads the data offset 12
  // bytes into the second entry, at 34 in all.
  size_t image = U32(ico, 6 + 16 + 12);
  Canvas c(32, 32);
  ASSERT_TRUE(DrawIcon(c.dc, 0, 0, icon));
  int compared = 0;
  for (int y = 0; y < 32; y += 3) {
    for (int x = 0; x < 32; x += 3) {
      // Rows are stored from the bottom up, so y = 0 is stored row 31, which starts 31 * 32 * 4 =
      // 3968 bytes into the pixels.
      const uint8_t* p = &ico[image + 40 + size_t((31 - y) * 32 + x) * 4];
      // The mask follows the 4096 colour bytes, with one bit per pixel and so 4 bytes per row.
      size_t mask_row = image + 40 + 32 * 32 * 4 + size_t(31 - y) * 4;
      // The highest bit is the leftmost pixel: x = 10 is in byte 1, shifted right by 5.
      bool transparent = (ico[mask_row + size_t(x / 8)] >> (7 - x % 8)) & 1;
      // Only fully opaque pixels are compared; others would show some of the white canvas.
      if (transparent || p[3] != 255) continue;
      EXPECT_EQ(GetPixel(c.dc, x, y), RGB(p[2], p[1], p[0])) << x << "," << y;
      ++compared;
    }
  }
  // Keeps the test from passing when nearly every sampled pixel was skipped.
  EXPECT_GT(compared, 10);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(LoadIconA(module_, MAKEINTRESOURCEA(999)), nullptr);
}

TEST_F(ResourceImageTest, CursorsKeepTheirHotSpotAndSystemOnesTheirIds) {
  HCURSOR cur = LoadCursorA(module_, MAKEINTRESOURCEA(IDC_TEST_CURSOR));
  ASSERT_NE(cur, nullptr);
  auto file = ReadSource("tiny.cur");
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cur, &info));
  EXPECT_FALSE(info.fIcon);
  // In a cursor file the entry starts at 6 and holds the hot spot as two 16-bit words, at 10 and
  // 12, low byte first.
  EXPECT_EQ(info.xHotspot, DWORD(file[10] | file[11] << 8));
  EXPECT_EQ(info.yHotspot, DWORD(file[12] | file[13] << 8));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyCursor(cur);
  // A system cursor's handle has the same value as its ID, so no resource has to be loaded to
  // compare it.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), reinterpret_cast<HCURSOR>(IDC_ARROW));
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(ResourceImageTest, SystemIconsDrawAsASmallWindow) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all = {0, 0, 16, 16};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(DrawIconEx(mem, 0, 0, LoadIconA(nullptr, IDI_WINLOGO), 16, 16, 0, nullptr, DI_NORMAL));
  // The canvas started black, so the caption colour near the top and the window colour further
  // down must come from the drawing.
  EXPECT_EQ(GetPixel(mem, 8, 4), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(GetPixel(mem, 8, 11), GetSysColor(COLOR_WINDOW));
  // A value that is no icon handle must make the call fail.
  EXPECT_FALSE(DrawIconEx(mem, 0, 0, reinterpret_cast<HICON>(uintptr_t(0x1234)), 16, 16, 0, nullptr, DI_NORMAL));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(ResourceImageTest, BitmapMatchesItsFile) {
  HBITMAP bm = LoadBitmapA(module_, MAKEINTRESOURCEA(IDB_TILE));
  ASSERT_NE(bm, nullptr);
  auto file = ReadSource("tiny.bmp");
  int w = int(U32(file, 18)), h = int(U32(file, 22));
  BITMAP info;
  GetObjectA(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, w);
  EXPECT_EQ(info.bmHeight, h);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // Rows of 24-bit pixels are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and
  // takes 16.
  size_t stride = size_t((w * 3 + 3) & ~3), bits = U32(file, 10);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Stored bottom row first and in blue, green, red order, hence h - 1 - y here and p[2] as
      // red below.
      const uint8_t* p = &file[bits + size_t(h - 1 - y) * stride + size_t(x) * 3];
      EXPECT_EQ(GetPixel(dc, x, y), RGB(p[2], p[1], p[0])) << x << "," << y;
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCEA(998)), nullptr);
}

TEST_F(ResourceImageTest, AcceleratorsTranslateTheirKeys) {
  HACCEL keys = LoadAcceleratorsA(module_, MAKEINTRESOURCEA(IDR_KEYS));
  ASSERT_NE(keys, nullptr);
  ACCEL all[8];
  // The buffer has room for 8, so a table with more than the 4 expected entries would be noticed.
  ASSERT_EQ(CopyAcceleratorTableA(keys, all, 8), 4);
  HWND dlg = OpenEveryControl();
  TheDialogLog().end_on_ok = false;
  // The cases come in pairs that show matching is exact: F5 with Shift held does not match the
  // plain F5 entry, D needs Shift as well as Control, and the character x differs from X.
  struct Case {
    UINT message;
    WPARAM key;
    std::vector<UINT> held;
    int command;  // 0: no match
  } const kCases[] = {
      {WM_CHAR, 19, {}, 40001},  // Ctrl+S arrives as character 19
      {WM_KEYDOWN, VK_F5, {}, 40002},
      {WM_KEYDOWN, VK_F5, {VK_SHIFT}, 0},
      {WM_KEYDOWN, 'D', {VK_CONTROL, VK_SHIFT}, 40003},
      {WM_KEYDOWN, 'D', {VK_CONTROL}, 0},
      {WM_CHAR, 'x', {}, 40004},
      {WM_CHAR, 'X', {}, 0},
      {WM_KEYUP, VK_F5, {}, 0},
  };
  for (const auto& c : kCases) {
    for (UINT k : c.held) InjectKey(k, true);
    PumpPendingMessages();  // the key state is what the thread has taken in
    MSG msg = {dlg, c.message, c.key, 0, 0, {0, 0}};
    // Cleared after the held keys were pumped, so only what the translation itself sends is
    // compared.
    TheDialogLog().events.clear();
    EXPECT_EQ(TranslateAcceleratorA(dlg, keys, &msg), c.command ? 1 : 0) << c.key;
    if (c.command) EXPECT_EQ(TheDialogLog().events, std::vector<std::string>{"command " + std::to_string(c.command) + " 1"});
    // Released and pumped again, or the modifiers would still count as held in the next case.
    for (UINT k : c.held) InjectKey(k, false);
    PumpPendingMessages();
  }
  EXPECT_TRUE(DestroyAcceleratorTable(keys));
}

TEST_F(ResourceImageTest, IconButtonDrawsItsIconInTheMiddle) {
  HWND dlg = OpenEveryControl();
  HICON icon = LoadIconA(module_, MAKEINTRESOURCEA(IDI_TEST));
  HWND button = GetDlgItem(dlg, IDCANCEL);
  SetWindowPos(button, nullptr, 0, 0, 48, 48, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowLongA(button, GWL_STYLE, GetWindowLongA(button, GWL_STYLE) | BS_ICON);
  SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  // Forces the paint now; without it the pixel read below could come before the button has drawn
  // its icon.
  UpdateWindow(button);
  // The icon's own pixel at its centre lands at the button's centre.
  Canvas reference(32, 32);
  DrawIcon(reference.dc, 0, 0, icon);
  HDC dc = GetDC(button);
  // A 32-pixel icon centred in 48 pixels starts at 8, so button pixel 24 is icon pixel 16.
  EXPECT_EQ(GetPixel(dc, 24, 24), GetPixel(reference.dc, 16, 16));
  ReleaseDC(button, dc);
  DestroyIcon(icon);
}

TEST_F(ResourceImageTest, IconStaticOfATemplateShowsItsIcon) {
  HWND dlg = OpenEveryControl();
  HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, IDC_PICTURE, STM_GETICON, 0, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info;
  EXPECT_TRUE(GetIconInfo(icon, &info));
  // Only the bitmap copies are deleted here; the icon handle stays with the control.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

}  // namespace
}  // namespace vx::user::test
