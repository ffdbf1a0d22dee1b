/*
 * Creates pixel buffers and translates between colours and the raw values stored in them.
 * MakeSurface fixes the geometry, zeroes the bits, then installs a colour table or channel masks,
 * and the conversions depend on that state. To draw, ColorToPixel turns a colour into a value
 * once, and SetPixelValue or FillRowValue writes it into a row; reading runs back through
 * GetPixelValue and PixelToColor. The row helpers know nothing of the surface, so their caller
 * must pass the matching depth and an x inside the row.
 */
#include "platform/gdi/surface.h"

#include <cstring>

namespace vx::gdi {

Surface::~Surface() {
  // Pairs with the calloc in MakeSurface. A buffer marked external stays with whoever supplied it.
  if (!external) std::free(bits);
}

// Rounds the row's bits up to whole 32-bit words: 10 pixels at 24 bpp are 240 bits, (240 + 31) /
// 32 = 8 words, so 32 bytes. The product is taken in 64 bits because width * bpp can exceed an
// int.
int StrideFor(int width, int bpp) { return (int)((((int64_t)width * bpp + 31) / 32) * 4); }

std::unique_ptr<Surface> MakeSurface(int width, int height, int bpp, bool top_down) {
  if (width < 0 || height < 0) return nullptr;
  switch (bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return nullptr;
  }
  // Same formula as StrideFor, but kept in 64 bits so that the size limit is tested before the
  // value is narrowed to int. A buffer of exactly 1 GiB still passes.
  int64_t stride = (((int64_t)width * bpp + 31) / 32) * 4;
  if (stride * height > (int64_t)1 << 30) return nullptr;
  auto s = std::make_unique<Surface>();
  s->width = width;
  s->height = height;
  s->bpp = bpp;
  s->stride = (int)stride;
  s->top_down = top_down;
  size_t bytes = (size_t)stride * height;
  // A surface with no pixels still asks for one byte, since calloc may return null for a zero size
  // and that would look like a failed allocation.
  s->bits = (uint8_t*)std::calloc(bytes ? bytes : 1, 1);
  if (!s->bits) return nullptr;
  if (bpp <= 8) s->colors = DefaultColorTable(bpp);
  SetDefaultMasks(*s);
  return s;
}

// Takes red, green, blue in reading order; RGBQUAD itself stores blue first.
static RGBQUAD Q(int r, int g, int b) { return RGBQUAD{(BYTE)b, (BYTE)g, (BYTE)r, 0}; }

// Gives 2, 16 or 256 entries for 1, 4 or 8 bpp, and an empty table for other depths.
std::vector<RGBQUAD> DefaultColorTable(int bpp) {
  std::vector<RGBQUAD> t;
  if (bpp == 1) {
    t = {Q(0, 0, 0), Q(255, 255, 255)};
  } else if (bpp == 4) {
    // Bits 0, 1 and 2 of the index switch on red, green and blue, at 128 in the lower half and 255
    // in the upper. Entries 7 and 8 break the pattern and hold the two greys.
    t = {Q(0, 0, 0),       Q(128, 0, 0),   Q(0, 128, 0),   Q(128, 128, 0),
         Q(0, 0, 128),     Q(128, 0, 128), Q(0, 128, 128), Q(192, 192, 192),
         Q(128, 128, 128), Q(255, 0, 0),   Q(0, 255, 0),   Q(255, 255, 0),
         Q(0, 0, 255),     Q(255, 0, 255), Q(0, 255, 255), Q(255, 255, 255)};
  } else if (bpp == 8) {
    // The 20 static colours at both ends and a 6x6x6 cube with grey steps between.
    t.resize(256);
    static const int kLow[10][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}};
    static const int kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                     {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
      t[i] = Q(kLow[i][0], kLow[i][1], kLow[i][2]);
      t[246 + i] = Q(kHigh[i][0], kHigh[i][1], kHigh[i][2]);
    }
    // The 6x6x6 cube (colour i = 36 x blue + 6 x green + red level, levels 51 apart) sits where
    // programs that reduce true colour to this palette expect each colour; cube colours that
    // equal a static colour, or lie next to pure green or blue, share that static entry.
    static const uint8_t kCubeIndex[216] = {
        0,   29,  30,  31,  32,  249, 33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,
        49,  50,  51,  52,  53,  54,  55,  56,  250, 250, 57,  58,  59,  251, 60,  61,  62,  63,  64,  65,  66,  67,
        68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,
        250, 90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
        111, 227, 112, 113, 114, 115, 116, 117, 118, 119, 151, 120, 121, 122, 123, 124, 228, 125, 126, 229, 133, 162,
        135, 131, 132, 137, 166, 134, 140, 130, 136, 143, 138, 139, 174, 141, 142, 177, 129, 144, 145, 146, 147, 148,
        149, 150, 157, 152, 153, 154, 155, 156, 192, 158, 159, 160, 161, 196, 163, 164, 165, 127, 199, 167, 168, 169,
        170, 171, 172, 173, 207, 175, 176, 210, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
        224, 193, 194, 195, 252, 252, 197, 198, 128, 253, 252, 200, 201, 202, 203, 204, 205, 206, 230, 208, 209, 231,
        211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 254, 223, 232, 225, 226, 255};
    // Static entries are claimed first, so a cube colour mapped onto one of them, such as pure red
    // (i = 5) at 249, is skipped below and can't overwrite it.
    bool taken[256] = {};
    for (int i = 0; i < 10; ++i) taken[i] = taken[246 + i] = true;
    for (int i = 0; i < 216; ++i) {
      int at = kCubeIndex[i];
      if (taken[at]) continue;
      // Unpacks i as base-6 digits, red lowest: i = 1 goes to entry 29 as (51, 0, 0).
      t[at] = Q((i % 6) * 51, (i / 6 % 6) * 51, (i / 36) * 51);
      taken[at] = true;
    }
    // The entries the cube leaves free hold grey steps.
    int free_count = 0;
    // The cube claims 29 to 232, leaving 10 to 28 and 233 to 245, which is 32 entries. Dividing by
    // 33 keeps the greys strictly between black and white, from 255 / 33 = 7 up to 32 * 255 / 33 =
    // 247.
    for (int i = 10; i < 246; ++i) free_count += !taken[i];
    for (int i = 10, k = 1; i < 246; ++i)
      if (!taken[i]) {
        int v = k++ * 255 / (free_count + 1);
        t[i] = Q(v, v, v);
      }
  }
  return t;
}

// Leaves the masks alone at indexed depths, where pixel values are table indexes.
void SetDefaultMasks(Surface& s) {
  if (s.bpp == 16) {
    s.masks[0] = 0x7C00; s.masks[1] = 0x03E0; s.masks[2] = 0x001F;
  } else if (s.bpp == 32 || s.bpp == 24) {
    s.masks[0] = 0xFF0000; s.masks[1] = 0x00FF00; s.masks[2] = 0x0000FF;
  }
}

int NearestIndex(const std::vector<RGBQUAD>& table, COLORREF colour) {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  int best = 0;
  long best_d = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    long dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison makes the lowest index win a tie, and -1 marks that nothing has been
    // measured yet. An empty table yields 0.
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = (int)i;
      if (d == 0) break;
    }
  }
  return best;
}

// Position of the lowest set bit; a zero mask gives 0 instead of looping forever.
static int MaskShift(uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) { m >>= 1; ++s; }
  return s;
}
// Length of the run of ones starting at the lowest set bit, so a mask is expected to be
// contiguous: 0x03E0 gives 5.
static int MaskBits(uint32_t m) {
  m >>= MaskShift(m);
  int n = 0;
  while (m & 1) { m >>= 1; ++n; }
  return n;
}
static uint32_t ToField(int v8, uint32_t mask) {
  int bits = MaskBits(mask);
  if (!bits) return 0;
  // Keeps the top bits of the 8-bit level: 200 under mask 0x03E0 becomes 200 >> 3 = 25, then 25 <<
  // 5 = 0x320. Fields wider than 8 bits get zeros below.
  uint32_t v = bits >= 8 ? ((uint32_t)v8 << (bits - 8)) : ((uint32_t)v8 >> (8 - bits));
  return (v << MaskShift(mask)) & mask;
}
static int FromField(uint32_t value, uint32_t mask) {
  int bits = MaskBits(mask);
  if (!bits) return 0;
  uint32_t v = (value & mask) >> MaskShift(mask);
  if (bits >= 8) return (int)(v >> (bits - 8));
  // Widen by repeating the top bits, so the full range maps to 0..255.
  uint32_t out = 0;
  int have = 0;
  // For the 5-bit value 25, two copies make 825 in 10 bits, and 825 >> 2 = 206. The maximum 31
  // gives 1023 >> 2 = 255, which a plain shift left would miss.
  while (have < 8) { out = (out << bits) | v; have += bits; }
  return (int)(out >> (have - 8));
}

// Indexed surfaces take the nearest colour of their table by squared RGB distance. On a 1-bit
// black and white page that makes a colour white when it is nearer to white: the greys switch
// between 127 and 128, saturated primaries (red, blue) become black, yellow and cyan white.
uint32_t Surface::ColorToPixel(COLORREF colour) const {
  colour &= 0xFFFFFF;
  if (bpp <= 8) return (uint32_t)NearestIndex(colors, colour);
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // COLORREF has red in its low byte while these pixels have blue there, so the ends swap:
  // 0x0000FF (red) is stored as 0xFF0000.
  if (PlainBgr()) return (uint32_t)b | ((uint32_t)g << 8) | ((uint32_t)r << 16);
  return ToField(r, masks[0]) | ToField(g, masks[1]) | ToField(b, masks[2]);
}

COLORREF Surface::PixelToColor(uint32_t value) const {
  if (bpp <= 8) {
    // An index past the end of the table reads as black.
    if (value < colors.size()) return RgbOf(colors[value]);
    return 0;
  }
  if (PlainBgr()) return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return RGB(FromField(value, masks[0]), FromField(value, masks[1]), FromField(value, masks[2]));
}

uint32_t GetPixelValue(const uint8_t* row, int x, int bpp) {
  switch (bpp) {
    // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, shifted right by 5. At
    // 4 bpp the even pixel likewise takes the high half.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return (uint32_t)row[2 * x] | ((uint32_t)row[2 * x + 1] << 8);
    case 24: {
      const uint8_t* p = row + 3 * x;
      return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    }
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// Depths below 8 bits rewrite part of a byte and must preserve the neighbouring pixels. Value bits
// above the depth are dropped.
void SetPixelValue(uint8_t* row, int x, int bpp, uint32_t value) {
  switch (bpp) {
    case 1: {
      uint8_t bit = (uint8_t)(0x80 >> (x & 7));
      if (value & 1) row[x >> 3] |= bit; else row[x >> 3] &= (uint8_t)~bit;
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      if (x & 1) b = (uint8_t)((b & 0xF0) | (value & 0xF));
      else b = (uint8_t)((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8: row[x] = (uint8_t)value; break;
    case 16: row[2 * x] = (uint8_t)value; row[2 * x + 1] = (uint8_t)(value >> 8); break;
    case 24: {
      uint8_t* p = row + 3 * x;
      p[0] = (uint8_t)value; p[1] = (uint8_t)(value >> 8); p[2] = (uint8_t)(value >> 16);
      break;
    }
    default: std::memcpy(row + 4 * x, &value, 4); break;
  }
}

void FillRowValue(uint8_t* row, int x0, int x1, int bpp, uint32_t value) {
  if (x0 >= x1) return;
  switch (bpp) {
    case 1: {
      uint8_t fill = (value & 1) ? 0xFF : 0x00;
      // Edge pixels go one by one until both ends sit on byte boundaries, then the middle is set
      // as whole bytes. For [3, 21) that is 3 to 7, 20 down to 16, and one memset byte for 8 to
      // 15.
      int xb0 = x0, xb1 = x1;
      while (xb0 < xb1 && (xb0 & 7)) SetPixelValue(row, xb0++, 1, value);
      while (xb1 > xb0 && (xb1 & 7)) SetPixelValue(row, --xb1, 1, value);
      if (xb1 > xb0) std::memset(row + (xb0 >> 3), fill, (size_t)(xb1 - xb0) >> 3);
      break;
    }
    case 8: std::memset(row + x0, (int)(value & 0xFF), (size_t)(x1 - x0)); break;
    case 32: {
      uint32_t* p = reinterpret_cast<uint32_t*>(row) + x0;
      for (int x = x0; x < x1; ++x) std::memcpy(p++, &value, 4);
      break;
    }
    default:
      for (int x = x0; x < x1; ++x) SetPixelValue(row, x, bpp, value);
  }
}

// Row hides the storage direction, so y = 0 is the top line in both orders. Neither coordinate is
// range checked.
uint32_t Surface::Get(int x, int y) const { return GetPixelValue(Row(y), x, bpp); }
void Surface::Set(int x, int y, uint32_t value) { SetPixelValue(Row(y), x, bpp, value); }

}  // namespace vx::gdi
