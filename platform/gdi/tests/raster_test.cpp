// Raster operations, blits, colour conversion between depths, and window surfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"

namespace {

struct MemDc {
  HDC dc;
  HBITMAP bm, old;
  MemDc(int w, int h, int bpp) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, (UINT)bpp, nullptr);
    old = (HBITMAP)SelectObject(dc, bm);
  }
  ~MemDc() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

// Reads a 1-bpp bitmap through GetDIBits as top-down rows of 0/1.
std::vector<int> Bits1(HBITMAP bm, int w, int h) {
  std::vector<uint8_t> buf((size_t)((w + 31) / 32 * 4) * h);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = w;
  bi.h.biHeight = -h;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 1;
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, (UINT)h, buf.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), h);
  std::vector<int> out;
  int stride = (w + 31) / 32 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back((buf[(size_t)y * stride + x / 8] >> (7 - x % 8)) & 1);
  return out;
}

void SetBits1(HBITMAP bm, int w, int h, const std::vector<int>& bits) {
  int stride = (w + 15) / 16 * 2;
  std::vector<uint8_t> buf((size_t)stride * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (bits[(size_t)y * w + x]) buf[(size_t)y * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  ASSERT_EQ(SetBitmapBits(bm, (DWORD)buf.size(), buf.data()), (LONG)buf.size());
}

// Every ternary ROP against its truth table: result bit = bit (P*4 + S*2 + D) of the code.
// Random 1-bit source, destination and an 8x8 pattern brush, at an odd offset so that edge
// masks and unaligned source shifts take part.
TEST(Rop3, EveryCodeMatchesItsTruthTable) {
  const int W = 77, H = 9;
  std::mt19937 rng(42);
  std::vector<int> src(W * H), dst(W * H), pat(64);
  for (int& b : src) b = rng() & 1;
  for (int& b : pat) b = rng() & 1;
  MemDc s(W, H, 1), d(W, H, 1);
  SetBits1(s.bm, W, H, src);
  HBITMAP pbm = CreateBitmap(8, 8, 1, 1, nullptr);
  SetBits1(pbm, 8, 8, pat);
  HBRUSH brush = CreatePatternBrush(pbm);
  // On a monochrome destination pattern bits map through the DC colours: keep 0 -> black (0),
  // 1 -> white (1).
  SetTextColor(d.dc, RGB(0, 0, 0));
  SetBkColor(d.dc, RGB(255, 255, 255));
  HGDIOBJ old_brush = SelectObject(d.dc, brush);
  const int ox = 3, oy = 1, sx = 5, sy = 2, w = 61, h = 6;
  for (int rop = 0; rop < 256; ++rop) {
    for (int& b : dst) b = rng() & 1;
    SetBits1(d.bm, W, H, dst);
    ASSERT_TRUE(BitBlt(d.dc, ox, oy, w, h, s.dc, sx, sy, ((DWORD)rop << 16) | 0x20));
    std::vector<int> got = Bits1(d.bm, W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int want = dst[y * W + x];
        if (x >= ox && x < ox + w && y >= oy && y < oy + h) {
          int P = pat[(y % 8) * 8 + (x % 8)], S = src[(y - oy + sy) * W + (x - ox + sx)], D = want;
          want = (rop >> (P * 4 + S * 2 + D)) & 1;
        }
        ASSERT_EQ(got[y * W + x], want) << "rop 0x" << std::hex << rop << std::dec << " at " << x << "," << y;
      }
  }
  SelectObject(d.dc, old_brush);
  DeleteObject(brush);
  DeleteObject(pbm);
}

// Pixel values of a device bitmap's rows as GetBitmapBits gives them (rows padded to 16 bits).
uint32_t PixelAt(const std::vector<uint8_t>& bits, int stride, int x, int y, int bpp) {
  const uint8_t* row = bits.data() + (size_t)y * stride;
  switch (bpp) {
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | ((uint32_t)row[3 * x + 2] << 16);
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | ((uint32_t)row[4 * x + 3] << 24);
  }
}

// Every ternary ROP on multi-bit pixels: each bit of a pixel follows the truth table, with a
// colour pattern brush, for nibbles, 3-byte and 4-byte pixels at unaligned offsets.
TEST(Rop3, EveryCodeOnColourDepths) {
  const int W = 29, H = 6;
  std::mt19937 rng(7);
  for (int bpp : {4, 24, 32}) {
    SCOPED_TRACE(testing::Message() << bpp << " bpp");
    const int stride = (W * bpp + 15) / 16 * 2;
    // A brush's 32-bit pixels are colours, so their unused top byte is 0: the random pattern
    // leaves it 0 too.
    const uint32_t value_mask = bpp == 4 ? 0xFu : bpp == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
    auto random_bits = [&](int w, int h, bool pattern) {
      int st = (w * bpp + 15) / 16 * 2;
      std::vector<uint8_t> v((size_t)st * h);
      for (auto& b : v) b = (uint8_t)rng();
      if (pattern && bpp == 32)
        for (size_t i = 3; i < v.size(); i += 4) v[i] = 0;
      return v;
    };
    MemDc s(W, H, bpp), d(W, H, bpp);
    std::vector<uint8_t> src = random_bits(W, H, false);
    ASSERT_EQ(SetBitmapBits(s.bm, (DWORD)src.size(), src.data()), (LONG)src.size());
    std::vector<uint8_t> pat = random_bits(8, 8, true);
    HBITMAP pbm = CreateBitmap(8, 8, 1, (UINT)bpp, pat.data());
    HBRUSH brush = CreatePatternBrush(pbm);
    HGDIOBJ old_brush = SelectObject(d.dc, brush);
    const int ox = 3, oy = 1, sx = 5, sy = 2, w = 19, h = 4;
    for (int rop = 0; rop < 256; ++rop) {
      std::vector<uint8_t> dst = random_bits(W, H, false);
      ASSERT_EQ(SetBitmapBits(d.bm, (DWORD)dst.size(), dst.data()), (LONG)dst.size());
      ASSERT_TRUE(BitBlt(d.dc, ox, oy, w, h, s.dc, sx, sy, ((DWORD)rop << 16) | 0x20));
      std::vector<uint8_t> got(dst.size());
      ASSERT_EQ(GetBitmapBits(d.bm, (LONG)got.size(), got.data()), (LONG)got.size());
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint32_t D = PixelAt(dst, stride, x, y, bpp), want = D;
          if (x >= ox && x < ox + w && y >= oy && y < oy + h) {
            uint32_t S = PixelAt(src, stride, x - ox + sx, y - oy + sy, bpp);
            uint32_t P = PixelAt(pat, (8 * bpp + 15) / 16 * 2, x % 8, y % 8, bpp);
            want = 0;
            for (int bit = 0; bit < (bpp == 4 ? 4 : 32); ++bit) {
              int p = (P >> bit) & 1, sb = (S >> bit) & 1, db = (D >> bit) & 1;
              want |= (uint32_t)((rop >> (p * 4 + sb * 2 + db)) & 1) << bit;
            }
          }
          uint32_t have = PixelAt(got, stride, x, y, bpp);
          // 32-bit pixels carry their fourth byte through the operation as well.
          ASSERT_EQ(have & value_mask, want & value_mask)
              << "rop 0x" << std::hex << rop << std::dec << " at " << x << "," << y;
        }
    }
    SelectObject(d.dc, old_brush);
    DeleteObject(brush);
    DeleteObject(pbm);
  }
}

// Whole-row blits take a faster road through memory: check it on odd widths with row padding,
// for bitmaps of equal and of different orientation.
TEST(Rop3, WholeRowBlitsMatchTheTruthTable) {
  const int W = 37, H = 5;
  std::mt19937 rng(3);
  for (DWORD rop : {SRCCOPY, SRCINVERT, SRCAND, NOTSRCCOPY, 0x00B8074Au}) {
    for (bool dib_bottom_up : {false, true}) {
      std::vector<int> src(W * H), dst(W * H);
      for (int& b : src) b = rng() & 1;
      for (int& b : dst) b = rng() & 1;
      MemDc s(W, H, 1), d(W, H, 1);
      SetBits1(s.bm, W, H, src);
      SetBits1(d.bm, W, H, dst);
      HDC dc = d.dc;
      HBITMAP dib = nullptr;
      HGDIOBJ prev = nullptr;
      if (dib_bottom_up) {
        // A bottom-up DIB section as the destination: rows run the other way in memory.
        struct {
          BITMAPINFOHEADER h;
          RGBQUAD c[2];
        } bi{{sizeof(BITMAPINFOHEADER), W, H, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
        void* bits;
        dib = CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        SetBits1(dib, W, H, dst);
        prev = SelectObject(dc, dib);
      }
      HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
      HGDIOBJ ob = SelectObject(dc, black);
      ASSERT_TRUE(BitBlt(dc, 0, 0, W, H, s.dc, 0, 0, rop));
      SelectObject(dc, ob);
      if (dib) SelectObject(dc, prev);
      std::vector<int> got = Bits1(dib ? dib : d.bm, W, H);
      uint8_t r = (uint8_t)(rop >> 16);
      for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(got[i], (r >> (0 * 4 + src[i] * 2 + dst[i])) & 1) << std::hex << rop << std::dec << " at " << i;
      if (dib) DeleteObject(dib);
    }
  }
}

// Whole-surface copies at every depth, with widths whose rows end in padding.
TEST(Blit, WholeSurfaceCopiesAtEveryDepth) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    for (int w : {5, 7, 33}) {
      MemDc s(w, 3, bpp), d(w, 3, bpp);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) SetPixel(s.dc, x, y, RGB(40 + x * 50, 200 - y * 30, 255));
      ASSERT_TRUE(BitBlt(d.dc, 0, 0, w, 3, s.dc, 0, 0, SRCCOPY));
      ASSERT_TRUE(BitBlt(d.dc, 0, 0, w, 3, s.dc, 0, 0, SRCINVERT));  // back to black everywhere
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(GetPixel(d.dc, x, y), RGB(0, 0, 0)) << bpp << " bpp, " << x << "," << y;
      ASSERT_TRUE(BitBlt(d.dc, 0, 0, w, 3, s.dc, 0, 0, SRCCOPY));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(GetPixel(d.dc, x, y), GetPixel(s.dc, x, y)) << bpp << " bpp";
    }
  }
}

// The same over 32-bit pixels: each colour channel bit follows the truth table.
TEST(Rop3, NamedCodesOnColourPixels) {
  struct Case {
    DWORD rop;
    uint32_t (*f)(uint32_t p, uint32_t s, uint32_t d);
  } cases[] = {
      {SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {0x00B8074A, [](uint32_t p, uint32_t s, uint32_t d) { return (s & d) | (~s & p); }},
      {0x00E20746, [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
      {0x00690145, [](uint32_t p, uint32_t s, uint32_t d) { return ~(p ^ s ^ d); }},
  };
  MemDc s(4, 1, 32), d(4, 1, 32);
  const COLORREF sc = RGB(0x12, 0xF0, 0x5A), dc0 = RGB(0xC3, 0x3C, 0x81), pc = RGB(0x6E, 0x0F, 0xA9);
  HBRUSH brush = CreateSolidBrush(pc);
  SelectObject(d.dc, brush);
  SetPixel(s.dc, 1, 0, sc);
  for (const Case& c : cases) {
    SetPixel(d.dc, 1, 0, dc0);
    ASSERT_TRUE(BitBlt(d.dc, 1, 0, 1, 1, s.dc, 1, 0, c.rop));
    uint32_t want = c.f(pc, sc, dc0) & 0xFFFFFF;
    EXPECT_EQ(GetPixel(d.dc, 1, 0), want) << std::hex << c.rop;
  }
  SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

// The 16 binary raster operations against their documented formulas, for lines (the pen) and
// fills (the brush), on colour pixels.
TEST(Rop2, EveryCodeOnLinesAndFills) {
  using F = uint32_t (*)(uint32_t p, uint32_t d);
  const F formulas[16] = {
      [](uint32_t, uint32_t) { return 0u; },                 // R2_BLACK
      [](uint32_t p, uint32_t d) { return ~(p | d); },       // R2_NOTMERGEPEN
      [](uint32_t p, uint32_t d) { return ~p & d; },         // R2_MASKNOTPEN
      [](uint32_t p, uint32_t) { return ~p; },               // R2_NOTCOPYPEN
      [](uint32_t p, uint32_t d) { return p & ~d; },         // R2_MASKPENNOT
      [](uint32_t, uint32_t d) { return ~d; },               // R2_NOT
      [](uint32_t p, uint32_t d) { return p ^ d; },          // R2_XORPEN
      [](uint32_t p, uint32_t d) { return ~(p & d); },       // R2_NOTMASKPEN
      [](uint32_t p, uint32_t d) { return p & d; },          // R2_MASKPEN
      [](uint32_t p, uint32_t d) { return ~(p ^ d); },       // R2_NOTXORPEN
      [](uint32_t, uint32_t d) { return d; },                // R2_NOP
      [](uint32_t p, uint32_t d) { return ~p | d; },         // R2_MERGENOTPEN
      [](uint32_t p, uint32_t) { return p; },                // R2_COPYPEN
      [](uint32_t p, uint32_t d) { return p | ~d; },         // R2_MERGEPENNOT
      [](uint32_t p, uint32_t d) { return p | d; },          // R2_MERGEPEN
      [](uint32_t, uint32_t) { return 0xFFFFFFu; },          // R2_WHITE
  };
  MemDc m(8, 2, 32);
  const COLORREF pc = RGB(0x3C, 0xA5, 0x0F), dc0 = RGB(0x55, 0x0F, 0xF0);
  HPEN pen = CreatePen(PS_SOLID, 1, pc);
  HBRUSH brush = CreateSolidBrush(pc);
  HGDIOBJ op = SelectObject(m.dc, pen);
  HGDIOBJ ob = SelectObject(m.dc, brush);
  HRGN cell = CreateRectRgn(0, 1, 8, 2);
  for (int r2 = R2_BLACK; r2 <= R2_WHITE; ++r2) {
    SetROP2(m.dc, R2_COPYPEN);
    HBRUSH bg = CreateSolidBrush(dc0);
    RECT all{0, 0, 8, 2};
    FillRect(m.dc, &all, bg);  // FillRect itself ignores the ROP2
    DeleteObject(bg);
    EXPECT_EQ(SetROP2(m.dc, r2), R2_COPYPEN);
    MoveToEx(m.dc, 0, 0, nullptr);
    LineTo(m.dc, 8, 0);
    PaintRgn(m.dc, cell);
    uint32_t want = formulas[r2 - 1](pc, dc0) & 0xFFFFFF;
    EXPECT_EQ(GetPixel(m.dc, 3, 0), want) << "line, R2 code " << r2;
    EXPECT_EQ(GetPixel(m.dc, 3, 1), want) << "fill, R2 code " << r2;
  }
  EXPECT_EQ(GetROP2(m.dc), R2_WHITE);
  EXPECT_EQ(SetROP2(m.dc, 17), 0);  // out of range: refused
  SelectObject(m.dc, op);
  SelectObject(m.dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(cell);
}

// Monochrome -> colour: 0 bits take the text colour, 1 bits the background colour of the
// destination DC. Colour -> monochrome: the source DC's background colour becomes 1, the rest 0.
TEST(Conversion, MonoAndColourFollowTheDcColours) {
  MemDc mono(8, 1, 1), colour(8, 1, 32);
  SetBits1(mono.bm, 8, 1, {0, 1, 1, 0, 1, 0, 0, 1});
  SetTextColor(colour.dc, RGB(10, 20, 30));
  SetBkColor(colour.dc, RGB(200, 100, 50));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCCOPY));
  const int pattern[8] = {0, 1, 1, 0, 1, 0, 0, 1};
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(GetPixel(colour.dc, x, 0), pattern[x] ? RGB(200, 100, 50) : RGB(10, 20, 30)) << x;

  // Back to mono with the source background colour set to one of the two colours.
  SetBkColor(colour.dc, RGB(10, 20, 30));
  SetPixel(colour.dc, 7, 0, RGB(10, 20, 31));  // near but not equal: black
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 8, 1, colour.dc, 0, 0, SRCCOPY));
  std::vector<int> got = Bits1(mono.bm, 8, 1);
  const int want[8] = {1, 0, 0, 1, 0, 1, 1, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(got[x], want[x]) << x;
}

TEST(Blit, OverlappingCopyWithinOneBitmapMovesPixels) {
  MemDc m(16, 16, 32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(m.dc, x, y, RGB(x, y, 0));
  ASSERT_TRUE(BitBlt(m.dc, 3, 2, 10, 10, m.dc, 1, 0, SRCCOPY));  // down and right
  for (int y = 2; y < 12; ++y)
    for (int x = 3; x < 13; ++x) ASSERT_EQ(GetPixel(m.dc, x, y), RGB(x - 2, y - 2, 0)) << x << "," << y;
  ASSERT_TRUE(BitBlt(m.dc, 0, 0, 10, 10, m.dc, 2, 3, SRCCOPY));  // up and left
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(2, 3, 0));    // source outside the moved block
  EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(5, 6, 0));    // source inside it: read before overwritten
  EXPECT_EQ(GetPixel(m.dc, 9, 9), RGB(11, 12, 0));
}

TEST(Blit, StretchMirrorsWithNegativeWidth) {
  MemDc s(4, 1, 32), d(8, 1, 32);
  for (int x = 0; x < 4; ++x) SetPixel(s.dc, x, 0, RGB(x * 10, 0, 0));
  SetStretchBltMode(d.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(d.dc, 7, 0, -8, 1, s.dc, 0, 0, 4, 1, SRCCOPY));
  // Destination x from 7 leftwards: source x 0 lands at the right end.
  const int want[8] = {30, 30, 20, 20, 10, 10, 0, 0};
  // The destination spans x = -1..6 (x + w is exclusive on the left end when w < 0).
  for (int x = 0; x < 7; ++x) EXPECT_EQ(GetRValue(GetPixel(d.dc, x, 0)), want[x + 1]) << x;
  EXPECT_EQ(GetPixel(d.dc, 7, 0), RGB(0, 0, 0));  // untouched
}

// The display hears of a released DC's area only when the DC may have drawn: a control measures
// its text through a window's DC for every row it fills, and a button copies its parent's pixels
// under it through the parent's DC; each of those sent the whole window to the X server.
std::vector<RECT> g_flushed;
void NoteFlush(uint32_t, const RECT& area) { g_flushed.push_back(area); }

TEST(WindowSurface, OnlyADcThatDrewIsFlushed) {
  vx::gdi::ResizeWindowSurface(8, 40, 30);
  vx::gdi::SetWindowSurfaceFlushHook(NoteFlush);
  HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HDC dc = vx::gdi::CreateWindowSurfaceDC(8, POINT{10, 5}, RECT{10, 5, 30, 20});
  HGDIOBJ of = SelectObject(dc, f);
  TEXTMETRICA tm{};
  SIZE extent{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_TRUE(GetTextExtentPoint32A(dc, "Date and Time", 13, &extent));
  SelectObject(dc, of);
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  EXPECT_TRUE(g_flushed.empty()) << "a DC that only measured was flushed";
  // Read: copied from into a bitmap, a pixel and the clip asked for.
  dc = vx::gdi::CreateWindowSurfaceDC(8, POINT{10, 5}, RECT{10, 5, 30, 20});
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP copy = CreateCompatibleBitmap(dc, 20, 15);
  HGDIOBJ ob = SelectObject(memory, copy);
  EXPECT_TRUE(BitBlt(memory, 0, 0, 20, 15, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  RECT box{};
  EXPECT_NE(GetClipBox(dc, &box), ERROR);
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 10, 10), SIMPLEREGION);
  SelectObject(memory, ob);
  DeleteObject(copy);
  DeleteDC(memory);
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  EXPECT_TRUE(g_flushed.empty()) << "a DC that was only read was flushed";
  dc = vx::gdi::CreateWindowSurfaceDC(8, POINT{10, 5}, RECT{10, 5, 30, 20});
  RECT r{0, 0, 5, 5};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  ASSERT_EQ(g_flushed.size(), 1u);
  EXPECT_EQ(g_flushed[0].left, 10);
  EXPECT_EQ(g_flushed[0].bottom, 20);
  vx::gdi::SetWindowSurfaceFlushHook(nullptr);
  DeleteObject(f);
  vx::gdi::DestroyWindowSurface(8);
}

// The display's thread activates and raises windows while their own thread paints: a move that
// keeps the size must leave the pixels a DC is drawing on where they are.
TEST(WindowSurface, ASameSizeResizeFromAnotherThreadLeavesAPaintInProgressAlone) {
  vx::gdi::ResizeWindowSurface(9, 64, 48);
  HDC dc = vx::gdi::CreateWindowSurfaceDC(9, POINT{0, 0}, RECT{0, 0, 64, 48});
  ASSERT_NE(dc, nullptr);
  std::atomic<bool> painting{true};
  std::thread display([&] {
    while (painting) vx::gdi::ResizeWindowSurface(9, 64, 48);
  });
  RECT r{0, 0, 64, 48};
  for (int i = 0; i < 3000; ++i)
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(i % 2 ? WHITE_BRUSH : BLACK_BRUSH)));
  painting = false;
  display.join();
  EXPECT_EQ(GetPixel(dc, 63, 47), RGB(255, 255, 255)) << "the last fill is not on the window's surface";
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  vx::gdi::DestroyWindowSurface(9);
}

TEST(WindowSurface, DcsDrawAtTheirOriginInsideTheirClip) {
  vx::gdi::ResizeWindowSurface(7, 40, 30);
  HDC dc = vx::gdi::CreateWindowSurfaceDC(7, POINT{10, 5}, RECT{10, 5, 30, 20});
  ASSERT_NE(dc, nullptr);
  RECT r{0, 0, 100, 100};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  // Text and lines go through the same origin and clip.
  HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ of = SelectObject(dc, f);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, -3, 0, "WWWWWWWWWW", 10);
  SelectObject(dc, of);
  DeleteObject(f);
  MoveToEx(dc, -5, 14, nullptr);
  LineTo(dc, 100, 14);
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, vx::gdi::GetWindowSurfaceBitmap(7));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(GetPixel(mem, 9, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 10, 19), RGB(0, 0, 0));  // the line at client y 14
  EXPECT_EQ(GetPixel(mem, 9, 19), RGB(255, 255, 255));
  int blue = 0, blue_outside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      bool b = GetPixel(mem, x, y) == RGB(0, 0, 255);
      bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
      blue += b && inside;
      blue_outside += b && !inside;
    }
  EXPECT_GT(blue, 20);
  EXPECT_EQ(blue_outside, 0);
  EXPECT_EQ(GetPixel(mem, 29, 18), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 30, 19), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 29, 20), RGB(255, 255, 255));
  SelectObject(mem, old);

  // Growing keeps the pixels top-left; the new part is white.
  vx::gdi::ResizeWindowSurface(7, 60, 40);
  old = SelectObject(mem, vx::gdi::GetWindowSurfaceBitmap(7));
  EXPECT_EQ(GetPixel(mem, 29, 18), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 59, 39), RGB(255, 255, 255));
  SelectObject(mem, old);

  // Scrolling the area left by 5 moves the red block; the uncovered strip keeps old pixels.
  vx::gdi::ScrollWindowSurface(7, RECT{0, 0, 60, 40}, -5, 0);
  old = SelectObject(mem, vx::gdi::GetWindowSurfaceBitmap(7));
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 24, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 25, 5), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(red);

  std::string png = std::string(getenv("VENDRIX_ROOT")) + "/tmp/w.png";
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(7, png.c_str()));
  RECT part{10, 5, 30, 20};
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(7, png.c_str(), &part));
  {
    // The PNG header holds the part's size.
    FILE* f = fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char hdr[24];
    ASSERT_EQ(fread(hdr, 1, 24, f), 24u);
    fclose(f);
    EXPECT_EQ((hdr[16] << 24) | (hdr[17] << 16) | (hdr[18] << 8) | hdr[19], 20);  // width
    EXPECT_EQ((hdr[20] << 24) | (hdr[21] << 16) | (hdr[22] << 8) | hdr[23], 15);  // height
  }
  vx::gdi::DestroyWindowSurface(7);
  EXPECT_EQ(vx::gdi::CreateWindowSurfaceDC(7, POINT{0, 0}, RECT{0, 0, 1, 1}), nullptr);
  EXPECT_FALSE(vx::gdi::SaveWindowSurfacePng(7, png.c_str()));
}

}  // namespace
