/*
 * Holds one device-independent bitmap in a single global block, laid out as header, optional
 * colour masks, colour table and pixel rows, with an optional palette beside it. Images arrive
 * from packed blocks, bitmaps, resources or BMP streams; HalftoneTo8Bit and Rotate build a second
 * image and swap it in through Take. FindBits and the size getters locate the parts from the
 * header, while TableFits and LayoutFits compare the header's claims with the block's real size.
 * The object owns block and palette, and Empty frees both.
 */
#include "classlib/controls/WKDIB.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

IMPLEMENT_SERIAL(CWKDIB, CObject, 1)

namespace {

constexpr UINT kPiece = 16384;                  // archive transfers move pixels in such pieces
constexpr LONG kMaxSide = 65535;                // wider or higher files are refused
constexpr uint64_t kMaxImage = 256ull << 20;    // and so are larger pixel blocks
constexpr DWORD kMaxGap = 16u << 20;            // bytes skipped between table and pixels
constexpr DWORD kInfoSize = sizeof(BITMAPINFOHEADER);

// Both header forms begin with their own size, 12 for the core form and 40 for the info form, so
// this can be asked before the form is known. The pointer must not be null.
bool IsCore(const void* header) { return *static_cast<const DWORD*>(header) == sizeof(BITMAPCOREHEADER); }

// A DC of the display itself, whose compatible bitmaps have the display's depth.
class DisplayDC {
 public:
  // A DC made by CreateDC is released with DeleteDC, not ReleaseDC.
  DisplayDC() : dc_(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {}
  ~DisplayDC() { ::DeleteDC(dc_); }
  DisplayDC(const DisplayDC&) = delete;
  DisplayDC& operator=(const DisplayDC&) = delete;
  operator HDC() const { return dc_; }  // NOLINT

 private:
  HDC dc_;
};

// Locks a block for the life of one call.
class Locked {
 public:
  // A null handle is allowed and gives a null pointer, which the getters use when they are handed
  // a header directly. The pointer holds as long as this object lives, so a lock must go out of
  // scope before its block is freed; several bare brace blocks below exist for that.
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
  ~Locked() {
    if (p_) GlobalUnlock(h_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* get() const { return p_; }
  LPBITMAPINFOHEADER header() const { return reinterpret_cast<LPBITMAPINFOHEADER>(p_); }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

// The block must hold a header of a known form and the colour table it claims.
bool TableFits(const CWKDIB& dib, LPBITMAPINFOHEADER h, SIZE_T block) {
  // The sizes are tested in the order the fields are needed: 12 bytes before the header size is
  // read, 40 before biClrUsed. The limit of 256 colours keeps the table size small enough for the
  // pointer arithmetic below.
  if (block < sizeof(BITMAPCOREHEADER)) return false;
  if (!IsCore(h) && (block < kInfoSize || h->biSize != kInfoSize || h->biClrUsed > 256)) return false;
  // An 8-bit info header with biClrUsed 0 needs 40 + 256 * 4 = 1064 bytes.
  return SIZE_T(dib.FindBits(h) - reinterpret_cast<BYTE*>(h)) <= block;
}

// The block must hold the header, the table and every pixel row it claims.
bool LayoutFits(const CWKDIB& dib, LPBITMAPINFOHEADER h, SIZE_T block) {
  if (!TableFits(dib, h, block)) return false;
  CSize size = dib.GetSize(h);
  int bits = dib.GetBitCount(h);
  // Negative heights are refused too, so callers that pass this test can loop over the rows from 0
  // to the height.
  if (size.cx <= 0 || size.cy <= 0 || size.cx > kMaxSide || size.cy > kMaxSide || bits <= 0 || bits > 32) return false;
  // Run-length rows have no fixed length, so the size formula below says nothing about them.
  if (!IsCore(h) && (h->biCompression == BI_RLE8 || h->biCompression == BI_RLE4)) return false;
  // Computed in 64 bits: 65535 rows of 65535 pixels at 4 bytes each come to about 17 billion
  // bytes, too many for 32 bits.
  uint64_t need = uint64_t(dib.FindBits(h) - reinterpret_cast<BYTE*>(h)) +
                  uint64_t(CWKDIB::RowBytes(bits, size.cx)) * uint64_t(size.cy);
  return need <= block;
}

// The 16 colours of the standard VGA palette, 0x00RRGGBB.
constexpr DWORD kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// An RGBQUAD starts with blue, so 0x800000 becomes blue 0, green 0, red 128.
RGBQUAD Quad(DWORD rgb) { return RGBQUAD{BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0}; }

// Ordered-dither thresholds, indexed by (x mod 8) * 8 + (y mod 8).
constexpr BYTE kDither[64] = {0,  38, 9,  47, 2,  40, 11, 50, 25, 12, 35, 22, 27, 15, 37, 24,
                              6,  44, 3,  41, 8,  47, 5,  43, 31, 19, 28, 15, 34, 21, 31, 18,
                              1,  39, 11, 49, 0,  39, 10, 48, 27, 14, 36, 23, 26, 13, 35, 23,
                              7,  46, 4,  43, 7,  45, 3,  42, 33, 20, 30, 17, 32, 19, 29, 16};

// Where the halftone palette keeps cube colour i (36 x blue + 6 x green + red level).
constexpr BYTE kHalftoneIndex[216] = {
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

// Division and remainder by 51 and the level weights, so that no pixel needs a division.
struct HalftoneTables {
  // For the value 200 the quotient is 3 and the remainder 47. Cube levels run from 0 to 5, hence
  // six weights each.
  BYTE quotient[256], remainder[256], times6[6], times36[6];
  HalftoneTables() {
    for (int v = 0; v < 256; ++v) {
      quotient[v] = BYTE(v / 51);
      remainder[v] = BYTE(v % 51);
    }
    for (int l = 0; l < 6; ++l) {
      times6[l] = BYTE(6 * l);
      times36[l] = BYTE(36 * l);
    }
  }
};
const HalftoneTables& Tables() {
  static const HalftoneTables t;
  return t;
}

// Pixel access within one row, for the depths Rotate moves.
int GetPixel(const BYTE* row, int x, int bits) {
  switch (bits) {
    // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 5. At 4
    // bits, even x is the high half of the byte.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
  }
}
// Neighbouring pixels in the same byte are kept. At 4 bits the value must be 0 to 15, because it
// is merged in without masking.
void SetPixel(BYTE* row, int x, int bits, int value) {
  switch (bits) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = BYTE(value ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4:
      row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | value) : BYTE((row[x >> 1] & 0x0F) | (value << 4));
      break;
    default: row[x] = BYTE(value);
  }
}

// Reads exactly `count` bytes; FALSE when fewer arrive.
bool ReadAll(CArchive& ar, void* out, uint64_t count) {
  BYTE* p = static_cast<BYTE*>(out);
  while (count) {
    UINT n = UINT(std::min<uint64_t>(count, kPiece));
    if (ar.Read(p, n) != n) return false;
    p += n;
    count -= n;
  }
  return true;
}

// Assembled byte by byte, so neither alignment nor the machine's byte order matters: 36 04 00 00
// in hex gives 0x436, which is 1078.
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD Le16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

}  // namespace

// --- construction ------------------------------------------------------------------------------

CWKDIB::CWKDIB() = default;

// The caller keeps its own block; this object works on a copy. A null handle or a failed copy
// leaves the object empty.
CWKDIB::CWKDIB(HGLOBAL packed) {
  m_hDIB = CopyHandle(packed);
  if (m_hDIB) {
    Locked l(m_hDIB);
    // A block from outside gets a palette only when its table is really there.
    if (TableFits(*this, l.header(), GlobalSize(m_hDIB))) CreatePaletteFromTable(l.header());
  }
}

// The palette is not copied but built again from the colour table in the copied block.
CWKDIB::CWKDIB(const CWKDIB& other) : CWKDIB(other.m_hDIB) {}

CWKDIB::~CWKDIB() { Empty(); }

CWKDIB& CWKDIB::operator=(const CWKDIB& other) {
  if (this != &other) *this = other.m_hDIB;
  return *this;
}

CWKDIB& CWKDIB::operator=(HGLOBAL packed) {
  // A null handle, a block under 40 bytes or a header of another form leaves the current image as
  // it is.
  if (!packed || GlobalSize(packed) < kInfoSize) return *this;
  {
    Locked l(packed);
    if (!l.get() || l.header()->biSize != kInfoSize) return *this;
  }
  // The copy is made before Take frees the old block, so this object's own handle may be passed
  // in, and a failed allocation costs nothing.
  HGLOBAL copy = CopyHandle(packed);
  if (!copy) return *this;
  Take(copy, nullptr);
  Locked l(m_hDIB);
  if (TableFits(*this, l.header(), GlobalSize(m_hDIB))) CreatePaletteFromTable(l.header());
  return *this;
}

// Ownership of both arguments passes to this object. Neither may be the one it already holds,
// because Empty frees those first, and no lock on the old block may still be open.
void CWKDIB::Take(HGLOBAL block, CPalette* palette) {
  Empty();
  m_hDIB = block;
  m_pPalette = palette;
}

void CWKDIB::Empty() {
  if (m_hDIB) GlobalFree(m_hDIB);
  m_hDIB = nullptr;
  delete m_pPalette;
  m_pPalette = nullptr;
}

HGLOBAL CWKDIB::CopyHandle(HGLOBAL h) {
  if (!h) return nullptr;
  // The full block size is copied, which may be somewhat larger than what was first asked for. The
  // caller owns the result.
  SIZE_T size = GlobalSize(h);
  HGLOBAL copy = GlobalAlloc(GHND, size);
  if (!copy) return nullptr;
  Locked from(h), to(copy);
  if (from.get() && to.get()) std::memcpy(to.get(), from.get(), size);
  return copy;
}

// --- accessors ---------------------------------------------------------------------------------

int CWKDIB::GetNumColors(LPBITMAPINFOHEADER header) const {
  // With a header given, nothing is locked and the answer concerns that header; with null it
  // concerns the object's own block. The other getters follow the same pattern.
  Locked l(header ? nullptr : m_hDIB);
  LPBITMAPINFOHEADER h = header ? header : l.header();
  if (!h) return 0;
  int bits;
  if (IsCore(h)) {
    bits = reinterpret_cast<BITMAPCOREHEADER*>(h)->bcBitCount;
  } else {
    // A stated count wins over the depth. An 8-bit image with biClrUsed 20 has 20 table entries,
    // and with 0 it has 256; a 24-bit image that states a count has a table too.
    if (h->biClrUsed) return int(h->biClrUsed);
    bits = h->biBitCount;
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int CWKDIB::GetPaletteSize(LPBITMAPINFOHEADER header) const {
  Locked l(header ? nullptr : m_hDIB);
  LPBITMAPINFOHEADER h = header ? header : l.header();
  if (!h) return 0;
  // Core tables use 3 bytes an entry and info tables 4, so 256 colours take 768 or 1024 bytes.
  return GetNumColors(h) * (IsCore(h) ? int(sizeof(RGBTRIPLE)) : int(sizeof(RGBQUAD)));
}

CSize CWKDIB::GetSize(LPBITMAPINFOHEADER header) const {
  Locked l(header ? nullptr : m_hDIB);
  LPBITMAPINFOHEADER h = header ? header : l.header();
  if (!h) return CSize(0, 0);
  if (IsCore(h)) {
    auto* c = reinterpret_cast<BITMAPCOREHEADER*>(h);
    return CSize(c->bcWidth, c->bcHeight);
  }
  return CSize(h->biWidth, h->biHeight);
}

int CWKDIB::GetBitCount(LPBITMAPINFOHEADER header) const {
  Locked l(header ? nullptr : m_hDIB);
  LPBITMAPINFOHEADER h = header ? header : l.header();
  if (!h) return 0;
  return IsCore(h) ? reinterpret_cast<BITMAPCOREHEADER*>(h)->bcBitCount : h->biBitCount;
}

LPBYTE CWKDIB::FindBits(LPBITMAPINFOHEADER h) const {
  if (!h) return nullptr;
  // The three masks lie between header and table and are not part of biSize. A 32-bit image with
  // masks and no table has its pixels at 40 + 12 = 52.
  size_t masks = (!IsCore(h) && h->biCompression == BI_BITFIELDS) ? 3 * sizeof(DWORD) : 0;
  return reinterpret_cast<LPBYTE>(h) + h->biSize + masks + GetPaletteSize(h);
}

// --- creation ----------------------------------------------------------------------------------

void CWKDIB::InitHeader(LPBITMAPINFOHEADER h, int width, int height, int bits) {
  std::memset(h, 0, kInfoSize);
  h->biSize = kInfoSize;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biCompression = BI_RGB;
  // Depths are rounded up to one this class creates: 2 to 4 become 4, 5 to 8 become 8, and 9 or
  // more become 24. For 1 bit biClrUsed stays 0, which GetNumColors reads as 2.
  if (bits < 2) {
    h->biBitCount = 1;
  } else if (bits < 5) {
    h->biBitCount = 4;
    h->biClrUsed = 16;
  } else if (bits < 9) {
    h->biBitCount = 8;
    h->biClrUsed = 256;
  } else {
    h->biBitCount = 24;
  }
  h->biSizeImage = DWORD(RowBytes(h->biBitCount, width) * int64_t(height));
}

BOOL CWKDIB::Create(int bits, int width, int height) {
  // These are the depths InitHeader keeps unchanged, so the sizes computed here from `bits` agree
  // with the header written below.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return FALSE;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return FALSE;
  uint64_t image = uint64_t(RowBytes(bits, width)) * uint64_t(height);
  if (image > kMaxImage) return FALSE;
  int colours = bits <= 8 ? 1 << bits : 0;
  // For 100 by 50 pixels at 8 bits this is 40 + 1024 + 5000 = 6064 bytes. GHND clears the block,
  // so all pixels start as colour 0, black.
  HGLOBAL block = GlobalAlloc(GHND, kInfoSize + colours * sizeof(RGBQUAD) + image);
  if (!block) return FALSE;
  {
    Locked l(block);
    InitHeader(l.header(), width, height, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(l.get() + kInfoSize);
    if (bits == 1) {
      // Two entries cannot hold the 16 standard colours: black and white.
      table[0] = Quad(0x000000);
      table[1] = Quad(0xFFFFFF);
    } else {
      // At 8 bits the 16 colours are repeated 16 times to fill the table.
      for (int i = 0; i < colours; ++i) table[i] = Quad(kVga[i % 16]);
    }
  }
  // Reached after the lock has closed and everything has succeeded; until then the old image is
  // untouched.
  Take(block, nullptr);
  return TRUE;
}

HGLOBAL CWKDIB::CreateFromBitmap(HBITMAP bitmap, CPalette* pal) {
  BITMAP bm{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm)) return nullptr;
  BITMAPINFOHEADER h;
  // The bitmap's depth is planes times bits per pixel, rounded by InitHeader, so a 32-bit bitmap
  // is stored with 24 bits.
  InitHeader(&h, bm.bmWidth, bm.bmHeight, bm.bmPlanes * bm.bmBitsPixel);
  Empty();
  int colours = GetNumColors(&h);
  HGLOBAL block = GlobalAlloc(GHND, kInfoSize + colours * sizeof(RGBQUAD) + h.biSizeImage);
  if (!block) return nullptr;
  DisplayDC screen;
  HPALETTE old_pal = nullptr;
  if (pal) {
    // GetDIBits translates colours through the palette selected in the DC, so the palette has to
    // be in place before the call.
    old_pal = ::SelectPalette(screen, *pal, FALSE);
    ::RealizePalette(screen);
  }
  int lines;
  {
    Locked l(block);
    std::memcpy(l.get(), &h, kInfoSize);
    // The header must already be in the block, since it tells GetDIBits which format to produce.
    // The call then fills both the colour table and the pixels.
    lines = ::GetDIBits(screen, bitmap, 0, UINT(h.biHeight), FindBits(l.header()),
                        reinterpret_cast<LPBITMAPINFO>(l.get()), DIB_RGB_COLORS);
    // The header may have been rewritten by the call; keep ours.
    l.header()->biSize = kInfoSize;
  }
  // The old palette goes back before `screen` is destroyed and while the caller's palette is still
  // alive.
  if (pal) ::SelectPalette(screen, old_pal, TRUE);
  if (lines == 0) {
    GlobalFree(block);
    return nullptr;
  }
  m_hDIB = block;
  if (pal) {
    // The table is overwritten with the palette's own entries, and the object's palette is then
    // built from that table, so nothing here keeps a reference to `pal`.
    SetColorTable(pal, DIB_RGB_COLORS);
    Locked l(m_hDIB);
    CreatePaletteFromTable(l.header());
  }
  // The handle still belongs to this object and must not be freed by the caller.
  return m_hDIB;
}

// The caller owns the returned CBitmap. Null means no DC, no image, a block that is too small or
// of an unsupported form, or a failed creation.
CBitmap* CWKDIB::MakeBitmap(CDC* dc) {
  if (!dc || !m_hDIB) return nullptr;
  Locked l(m_hDIB);
  if (!LayoutFits(*this, l.header(), GlobalSize(m_hDIB))) return nullptr;
  HPALETTE old_pal = nullptr;
  if (m_pPalette) {
    old_pal = ::SelectPalette(dc->m_hDC, *m_pPalette, FALSE);
    ::RealizePalette(dc->m_hDC);
  }
  HBITMAP made = ::CreateDIBitmap(dc->m_hDC, l.header(), CBM_INIT, FindBits(l.header()),
                                  reinterpret_cast<LPBITMAPINFO>(l.get()), DIB_RGB_COLORS);
  if (m_pPalette) ::SelectPalette(dc->m_hDC, old_pal, TRUE);
  if (!made) return nullptr;
  auto* bitmap = new CBitmap;
  bitmap->Attach(made);
  return bitmap;
}

BOOL CWKDIB::LoadResource(LPCTSTR name, HINSTANCE instance) {
  HMODULE module = instance ? instance : AfxGetResourceHandle();
  HRSRC res = module ? ::FindResourceA(module, name, RT_BITMAP) : nullptr;
  // The fallback applies when the caller named no module. `module` is changed along with the
  // search, because loading and sizing the resource need the module it was found in.
  if (!res && !instance) res = ::FindResourceA(module = AfxGetInstanceHandle(), name, RT_BITMAP);
  if (!res) return FALSE;
  HGLOBAL loaded = ::LoadResource(module, res);
  auto* h = loaded ? static_cast<LPBITMAPINFOHEADER>(::LockResource(loaded)) : nullptr;
  DWORD size = ::SizeofResource(module, res);
  // A bitmap resource has no file header and starts directly with the info header. Its real size
  // is compared with what the header claims before table or pixels are read.
  if (!h || size < kInfoSize || h->biSize != kInfoSize || !LayoutFits(*this, h, size)) return FALSE;

  DisplayDC screen;
  CPalette* pal = nullptr;
  int colours = GetNumColors(h);
  if (colours > 0 && colours <= 256) {
    std::vector<BYTE> lp(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(lp.data());
    log->palVersion = 0x300;
    log->palNumEntries = WORD(colours);
    auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<BYTE*>(h) + kInfoSize);
    for (int i = 0; i < colours; ++i)
      log->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    pal = new CPalette;
    pal->CreatePalette(log);
  } else if (::GetDeviceCaps(screen, SIZEPALETTE) == 256) {
    pal = new CPalette;
    pal->Attach(::CreateHalftonePalette(screen));
  }
  HPALETTE old_pal = nullptr;
  if (pal) {
    old_pal = ::SelectPalette(screen, *pal, FALSE);
    ::RealizePalette(screen);
  }
  // The image passes through a display bitmap and is read back by CreateFromBitmap, so it ends up
  // with the display's depth: an 8-bit resource on a 32-bit display is stored with 24 bits.
  HBITMAP temp = ::CreateDIBitmap(screen, h, CBM_INIT, FindBits(h), reinterpret_cast<LPBITMAPINFO>(h),
                                  DIB_RGB_COLORS);
  if (pal) ::SelectPalette(screen, old_pal, TRUE);
  HGLOBAL made = temp ? CreateFromBitmap(temp, pal) : nullptr;
  if (temp) ::DeleteObject(temp);
  // CreateFromBitmap has taken the entries it needs and keeps no pointer to this palette.
  delete pal;
  return made != nullptr;
}

// --- palettes ----------------------------------------------------------------------------------

BOOL CWKDIB::SetColorTable(CPalette* pal, UINT usage) {
  if (!m_hDIB) return FALSE;
  Locked l(m_hDIB);
  LPBITMAPINFOHEADER h = l.header();
  int colours = GetNumColors(h);
  // There is nothing to fill without a table, core tables are left alone, and with BI_BITFIELDS a
  // count of 3 stands for the masks. These cases count as success.
  if (colours < 1 || IsCore(h) || (colours == 3 && h->biCompression == BI_BITFIELDS)) return TRUE;
  BYTE* table = l.get() + h->biSize;
  SIZE_T room = GlobalSize(m_hDIB) - h->biSize;
  if (usage == DIB_PAL_COLORS) {
    // For palette-relative use the table holds 16-bit palette indices, here simply 0, 1, 2 and so
    // on, instead of colours.
    auto* index = reinterpret_cast<WORD*>(table);
    for (int i = 0; i < colours && SIZE_T(i + 1) * 2 <= room; ++i) index[i] = WORD(i);
    return TRUE;
  }
  HPALETTE hpal = pal ? HPALETTE(*pal) : HPALETTE(::GetStockObject(DEFAULT_PALETTE));
  PALETTEENTRY entries[256];
  // A null `pal` means the stock palette, which may have fewer entries than the table. The table
  // entries beyond `got` keep their old colours.
  UINT got = ::GetPaletteEntries(hpal, 0, UINT(std::min(colours, 256)), entries);
  auto* quads = reinterpret_cast<RGBQUAD*>(table);
  for (UINT i = 0; i < got && SIZE_T(i + 1) * sizeof(RGBQUAD) <= room; ++i)
    quads[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return TRUE;
}

// The old palette goes first, so on failure the object has none. The caller must already know that
// the table lies within the block, for instance through TableFits.
BOOL CWKDIB::CreatePaletteFromTable(LPBITMAPINFOHEADER h) {
  delete m_pPalette;
  m_pPalette = nullptr;
  if (!h) return FALSE;
  int colours = GetNumColors(h);
  // An image without a table needs no palette, which is a success.
  if (colours <= 0) return TRUE;
  colours = std::min(colours, 256);
  std::vector<BYTE> lp(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(lp.data());
  log->palVersion = 0x300;
  log->palNumEntries = WORD(colours);
  const BYTE* table = reinterpret_cast<BYTE*>(h) + h->biSize;
  for (int i = 0; i < colours; ++i) {
    const BYTE* e = table + i * (IsCore(h) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
    // Table entries start with blue in both forms, while palette entries start with red.
    log->palPalEntry[i] = PALETTEENTRY{e[2], e[1], e[0], 0};
  }
  m_pPalette = new CPalette;
  if (!m_pPalette->CreatePalette(log)) {
    delete m_pPalette;
    m_pPalette = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWKDIB::CreateHalftonePalette(CPalette& pal) {
  HWND desktop = ::GetDesktopWindow();
  HDC dc = ::GetDC(desktop);
  int size = ::GetDeviceCaps(dc, SIZEPALETTE);
  // A display without a hardware palette reports 0, and then its colour count decides. Below 256,
  // `pal` keeps what it held.
  if (size == 0) size = ::GetDeviceCaps(dc, NUMCOLORS);
  BOOL ok = FALSE;
  if (size >= 256) {
    pal.DeleteObject();
    ok = pal.Attach(::CreateHalftonePalette(dc));
  }
  ::ReleaseDC(desktop, dc);
  return ok;
}

BOOL CWKDIB::HalftoneTo8Bit() {
  if (!m_hDIB) return FALSE;
  int bits = GetBitCount();
  if (bits < 24) return FALSE;
  auto* halftone = new CPalette;
  if (!CreateHalftonePalette(*halftone)) {
    delete halftone;
    return FALSE;
  }
  PALETTEENTRY first[2] = {};
  ::GetPaletteEntries(*halftone, 0, 2, first);
  // Entry 1 tells two palette layouts apart. With red 44 and no green or blue, the cube number
  // serves directly as the palette index; otherwise kHalftoneIndex translates it.
  const bool translate = !(first[1].peRed == 44 && first[1].peGreen == 0 && first[1].peBlue == 0);

  // The new image is built apart, so this object still has its old image and palette if a later
  // step fails.
  CWKDIB result;
  {
  Locked src(m_hDIB);
  LPBITMAPINFOHEADER sh = src.header();
  const int step = bits / 8;
  bool plain_masks = true;
  if (!IsCore(sh) && sh->biCompression == BI_BITFIELDS) {
    // Only the usual byte order can be read as blue, green, red bytes.
    auto* m = reinterpret_cast<const DWORD*>(src.get() + sh->biSize);
    // With these masks the bytes in memory run blue, green, red, as in a 24-bit pixel, and the
    // loop below can read both depths alike.
    plain_masks = bits == 32 && m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF;
  }
  if ((bits != 24 && bits != 32) || !plain_masks || !LayoutFits(*this, sh, GlobalSize(m_hDIB))) {
    delete halftone;
    return FALSE;
  }
  CSize size = GetSize(sh);
  if (!result.Create(8, size.cx, size.cy)) {
    delete halftone;
    return FALSE;
  }
  result.SetColorTable(halftone, DIB_RGB_COLORS);
  {
    const HalftoneTables& t = Tables();
    Locked dst(result.m_hDIB);
    const BYTE* from = FindBits(sh);
    BYTE* to = result.FindBits(dst.header());
    const int src_row = RowBytes(bits, size.cx), dst_row = RowBytes(8, size.cx);
    // Dithering picks one of the two nearest levels. The value 200 is level 3 with remainder 47,
    // so a threshold of 38 raises it to 4 and one of 47 leaves it at 3. The value 255 has
    // remainder 0 and stays at 5, so no level goes past the end of the weight tables.
    auto level = [&t](BYTE v, BYTE threshold) { return t.quotient[v] + (t.remainder[v] > threshold ? 1 : 0); };
    for (int y = 0; y < size.cy; ++y) {
      const BYTE* s = from + size_t(y) * src_row;
      BYTE* d = to + size_t(y) * dst_row;
      for (int x = 0; x < size.cx; ++x, s += step) {
        BYTE threshold = kDither[(x & 7) * 8 + (y & 7)];
        // At x = 0, y = 0 the threshold is 0. Blue 255, green 102 and red 60 give levels 5, 2 and
        // 2, so the index is 180 + 12 + 2 = 194; the largest possible is 215.
        int index = t.times36[level(s[0], threshold)] + t.times6[level(s[1], threshold)] + level(s[2], threshold);
        d[x] = translate ? kHalftoneIndex[index] : BYTE(index);
      }
    }
  }
  }
  HGLOBAL block = result.m_hDIB;
  // Detached from `result`, whose destructor would otherwise free the block this object is about
  // to take.
  result.m_hDIB = nullptr;
  Take(block, halftone);
  return TRUE;
}

BOOL CWKDIB::Rotate(int angle, BOOL mirror_rows, BOOL mirror_columns) {
  if (angle % 90 != 0 || !m_hDIB) return FALSE;
  // Brings negative and large angles into 0 to 270: -90 becomes 270 and 450 becomes 90.
  angle = ((angle % 360) + 360) % 360;
  if (angle == 0 && !mirror_rows && !mirror_columns) return TRUE;
  int bits = GetBitCount();
  // Create makes just these depths, so 16-bit and 32-bit images are refused.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return FALSE;

  // The old image stays untouched in this object until the turned one is complete.
  CWKDIB turned;
  {
  Locked old(m_hDIB);
  LPBITMAPINFOHEADER oh = old.header();
  if (!LayoutFits(*this, oh, GlobalSize(m_hDIB))) return FALSE;
  const CSize from = GetSize(oh);
  const bool swap = angle == 90 || angle == 270;
  const int W = swap ? from.cy : from.cx, H = swap ? from.cx : from.cy;
  if (!turned.Create(bits, W, H)) return FALSE;
  Locked made(turned.m_hDIB);
  LPBITMAPINFOHEADER nh = made.header();
  if (bits <= 8) {
    // The new table has its full size whatever the old one had. With 20 old colours at 8 bits, the
    // first 20 entries are replaced and the rest keep the colours Create gave them.
    const int colours = std::min(GetNumColors(oh), 1 << bits);
    auto* to = reinterpret_cast<RGBQUAD*>(made.get() + kInfoSize);
    const BYTE* table = old.get() + oh->biSize;
    for (int i = 0; i < colours; ++i) {
      const BYTE* e = table + i * (IsCore(oh) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
      to[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    turned.CreatePaletteFromTable(nh);
  }
  const int old_row = RowBytes(bits, from.cx), new_row = RowBytes(bits, W);
  const BYTE* src = FindBits(oh);
  BYTE* dst = turned.FindBits(nh);
  const int bytes = bits / 8;
  for (int y = 0; y < from.cy; ++y) {
    const BYTE* srow = src + size_t(y) * old_row;
    for (int x = 0; x < from.cx; ++x) {
      // r and c are the row and column in the new image, with row 0 at the bottom as rows are
      // stored. At 90 degrees an image 3 wide and 2 high gets W = 2, H = 3, and its bottom-left
      // pixel goes to row 2, column 0, the top left: a clockwise turn.
      int r, c;
      switch (angle) {
        case 0: r = y, c = x; break;
        case 90: r = H - 1 - x, c = y; break;
        case 180: r = H - 1 - y, c = W - 1 - x; break;
        default: r = x, c = W - 1 - y; break;
      }
      // Mirroring is applied after the turn, so it concerns the rows and columns of the new image.
      if (mirror_rows) r = H - 1 - r;
      if (mirror_columns) c = W - 1 - c;
      BYTE* drow = dst + size_t(r) * new_row;
      if (bits >= 8)
        std::memcpy(drow + size_t(c) * bytes, srow + size_t(x) * bytes, size_t(bytes));
      else
        SetPixel(drow, c, bits, GetPixel(srow, x, bits));
    }
  }
  }
  HGLOBAL block = turned.m_hDIB;
  CPalette* palette = turned.m_pPalette;
  // Both members are cleared so that the destructor of `turned` leaves them to this object. The
  // locks have closed by now, since Take frees the old block.
  turned.m_hDIB = nullptr;
  turned.m_pPalette = nullptr;
  Take(block, palette);
  return TRUE;
}

// --- drawing -----------------------------------------------------------------------------------

int CWKDIB::Paint(CDC* dc, const CRect& dest, const CRect& source) {
  if (!m_hDIB || !dc) return 0;
  Locked l(m_hDIB);
  LPBITMAPINFOHEADER h = l.header();
  if (!LayoutFits(*this, h, GlobalSize(m_hDIB))) return 0;
  HDC hdc = dc->m_hDC;
  HPALETTE old_pal = nullptr;
  if (m_pPalette) {
    old_pal = ::SelectPalette(hdc, *m_pPalette, FALSE);
    ::RealizePalette(hdc);
  }
  ::SetStretchBltMode(hdc, COLORONCOLOR);
  // An MFC DC may draw on one handle and answer queries from another; the mapping mode belongs to
  // the second.
  HDC attrib = dc->m_hAttribDC ? dc->m_hAttribDC : hdc;
  const int image_height = GetSize(h).cy;
  int result;
  // The direct copy does not scale and takes its size in pixels, so it is used for equal sizes in
  // MM_TEXT, where one logical unit is one pixel.
  if (dest.Width() == source.Width() && dest.Height() == source.Height() && ::GetMapMode(attrib) == MM_TEXT) {
    // The source's lower edge is counted from the bottom of the image: for height 100, top 10 and
    // source height 30 it is 100 - 10 - 30 = 60.
    result = ::SetDIBitsToDevice(hdc, dest.left, dest.top, DWORD(dest.Width()), DWORD(dest.Height()), source.left,
                                 image_height - source.top - source.Height(), 0, UINT(image_height), FindBits(h),
                                 reinterpret_cast<LPBITMAPINFO>(h), DIB_RGB_COLORS);
  } else {
    result = ::StretchDIBits(hdc, dest.left, dest.top, dest.Width(), dest.Height(), source.left, source.top,
                             source.Width(), source.Height(), FindBits(h), reinterpret_cast<LPBITMAPINFO>(h),
                             DIB_RGB_COLORS, SRCCOPY);
  }
  // Must be deselected here, because Empty may delete the palette later while the DC lives on.
  if (m_pPalette) ::SelectPalette(hdc, old_pal, TRUE);
  return result;
}

// --- files -------------------------------------------------------------------------------------

void CWKDIB::Serialize(CArchive& ar) {
  if (ar.IsLoading())
    Read(ar);
  else
    Write(ar);
}

BOOL CWKDIB::ReadFromFile(CFile* file) {
  if (!file) return FALSE;
  CArchive ar(file, CArchive::load, 4096);
  BOOL ok = Read(ar);
  // Closing the archive detaches it from the file, which stays open and belongs to the caller.
  ar.Close();
  return ok;
}

BOOL CWKDIB::Write(CArchive& ar) {
  if (!m_hDIB) return FALSE;
  Locked l(m_hDIB);
  LPBITMAPINFOHEADER h = l.header();
  if (IsCore(h) || !TableFits(*this, h, GlobalSize(m_hDIB))) return FALSE;
  const bool rle = h->biCompression == BI_RLE8 || h->biCompression == BI_RLE4;
  if (!rle) {
    if (!LayoutFits(*this, h, GlobalSize(m_hDIB))) return FALSE;
    // Computed again because an uncompressed image may carry 0 here, while the file sizes below
    // are built from this field. The stored header is updated as well.
    h->biSizeImage = DWORD(RowBytes(h->biBitCount, h->biWidth) * int64_t(h->biHeight));
  }
  const DWORD head = DWORD(FindBits(h) - l.get());
  // Run-length images have skipped LayoutFits, so their stated size is checked against the block
  // here.
  if (uint64_t(head) + h->biSizeImage > GlobalSize(m_hDIB)) return FALSE;
  BYTE file[14] = {'B', 'M'};
  const DWORD total = 14 + head + h->biSizeImage, offset = 14 + head;
  for (int i = 0; i < 4; ++i) {
    // Both numbers are written lowest byte first, at offsets 2 and 10. An 8-bit image of 100 by 50
    // pixels has its pixels at 14 + 1064 = 1078 and a file size of 6078.
    file[2 + i] = BYTE(total >> (8 * i));
    file[10 + i] = BYTE(offset >> (8 * i));
  }
  ar.Write(file, sizeof file);
  const BYTE* p = l.get();
  // Header, masks, table and pixels already lie in the block as they do in the file, so they go
  // out as one run.
  for (DWORD left = head + h->biSizeImage; left;) {
    UINT n = std::min<DWORD>(left, kPiece);
    ar.Write(p, n);
    p += n;
    left -= n;
  }
  return TRUE;
}

BOOL CWKDIB::Read(CArchive& ar) {
  // The old image is dropped at once, so the object is empty after any failed read.
  Empty();
  BYTE file[14];
  if (ar.Read(file, sizeof file) != sizeof file || file[0] != 'B' || file[1] != 'M') return FALSE;
  const DWORD off_bits = Le32(file + 10);

  // Large enough for the longest header accepted below. The first 4 bytes give the header's length
  // and so decide how much more to read.
  BYTE raw[124] = {};
  if (ar.Read(raw, 4) != 4) return FALSE;
  const DWORD header_size = Le32(raw);
  BITMAPINFOHEADER h{};
  DWORD masks[3] = {0, 0, 0};
  bool core = false;
  if (header_size == sizeof(BITMAPCOREHEADER)) {
    if (ar.Read(raw + 4, 8) != 8) return FALSE;
    core = true;
    h.biWidth = Le16(raw + 4);
    h.biHeight = Le16(raw + 6);
    h.biPlanes = Le16(raw + 8);
    h.biBitCount = Le16(raw + 10);
  } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
             header_size == 124) {
    if (ar.Read(raw + 4, header_size - 4) != header_size - 4) return FALSE;
    h.biWidth = LONG(Le32(raw + 4));
    h.biHeight = LONG(Le32(raw + 8));
    h.biPlanes = Le16(raw + 12);
    h.biBitCount = Le16(raw + 14);
    h.biCompression = Le32(raw + 16);
    h.biSizeImage = Le32(raw + 20);
    h.biXPelsPerMeter = LONG(Le32(raw + 24));
    h.biYPelsPerMeter = LONG(Le32(raw + 28));
    h.biClrUsed = Le32(raw + 32);
    h.biClrImportant = Le32(raw + 36);
    // The longer headers carry the masks themselves, at bytes 40, 44 and 48.
    if (header_size >= 52)
      for (int i = 0; i < 3; ++i) masks[i] = Le32(raw + 40 + 4 * i);
  } else {
    return FALSE;
  }
  // Whatever form the file used, the block gets a 40-byte header, the one info form that TableFits
  // accepts.
  h.biSize = kInfoSize;
  // Counts the bytes consumed since the start of the file, to be compared with the pixel offset
  // later.
  uint64_t at = 14 + uint64_t(header_size);

  // Fields checked one by one; top-down files (negative height) are taken and stored bottom-up.
  const WORD bits = h.biBitCount;
  if (h.biPlanes != 1) return FALSE;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return FALSE;
  const bool top_down = h.biHeight < 0;
  // Widened before negating, because the smallest 32-bit number has no positive counterpart in 32
  // bits.
  const int64_t rows = top_down ? -int64_t(h.biHeight) : h.biHeight;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || rows <= 0 || rows > kMaxSide) return FALSE;
  switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8: if (bits != 8 || top_down) return FALSE; break;
    case BI_RLE4: if (bits != 4 || top_down) return FALSE; break;
    case BI_BITFIELDS:
      if (bits != 16 && bits != 32) return FALSE;
      // After a 40-byte header the masks follow as 12 separate bytes, which `at` must include.
      if (header_size == kInfoSize) {
        BYTE m[12];
        if (ar.Read(m, sizeof m) != sizeof m) return FALSE;
        for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
        at += sizeof m;
      }
      if (!masks[0] || !masks[1] || !masks[2]) return FALSE;
      break;
    default: return FALSE;
  }

  uint64_t file_colours = core ? (bits <= 8 ? 1u << bits : 0) : h.biClrUsed;
  // A count of 0 means the full table for the depth, for example 16 entries at 4 bits.
  if (!core && file_colours == 0 && bits <= 8) file_colours = 1u << bits;
  if (bits <= 8 ? file_colours > (1u << bits) : file_colours > 256) return FALSE;
  // High-colour files may carry a table that only hints at a palette; it is skipped.
  const int colours = bits <= 8 ? int(file_colours) : 0;
  // The block's header must state the number of entries stored in it, or FindBits would look for
  // the pixels in the wrong place.
  h.biClrUsed = DWORD(colours);
  if (h.biClrImportant > DWORD(colours)) h.biClrImportant = 0;

  const uint64_t row = uint64_t(RowBytes(bits, h.biWidth));
  uint64_t image = row * uint64_t(rows);
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // The length of run-length data cannot be derived from width and height, so the header has to
    // state it.
    if (h.biSizeImage == 0 || h.biSizeImage > kMaxImage) return FALSE;
    image = h.biSizeImage;
  } else {
    // A stated size below what the rows need is refused; 0 or a larger one is replaced with the
    // computed size.
    if (image > kMaxImage || (h.biSizeImage != 0 && h.biSizeImage < image)) return FALSE;
    h.biSizeImage = DWORD(image);
  }

  const size_t mask_bytes = h.biCompression == BI_BITFIELDS ? sizeof masks : 0;
  // Must match the offset FindBits derives from the finished header.
  const size_t head = kInfoSize + mask_bytes + size_t(colours) * sizeof(RGBQUAD);
  HGLOBAL block = GlobalAlloc(GHND, head + image);
  if (!block) return FALSE;
  bool ok = false;
  {
    Locked l(block);
    BYTE* p = l.get();
    std::memcpy(p, &h, kInfoSize);
    std::memcpy(p + kInfoSize, masks, mask_bytes);
    auto* table = reinterpret_cast<RGBQUAD*>(p + kInfoSize + mask_bytes);
    const size_t entry = core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    // The table is read at its size in the file, even when none of it is kept, so that the stream
    // moves past it. Core entries of 3 bytes are widened to 4 below.
    std::vector<BYTE> file_table(size_t(file_colours) * entry);
    ok = ReadAll(ar, file_table.data(), file_table.size());
    at += file_table.size();
    for (int i = 0; ok && i < colours; ++i) {
      const BYTE* e = file_table.data() + size_t(i) * entry;
      table[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    // The pixels start where the file header says, which may leave a gap after the table.
    if (ok && off_bits != 0) {
      // The order of the tests matters: the subtraction is unsigned and would wrap if the offset
      // were below `at`.
      if (off_bits < at || off_bits - at > kMaxGap) {
        ok = false;
      } else {
        // The gap is read and thrown away, since an archive is read forwards.
        std::vector<BYTE> gap(size_t(off_bits - at));
        ok = ReadAll(ar, gap.data(), gap.size());
      }
    }
    BYTE* pixels = p + head;
    ok = ok && ReadAll(ar, pixels, image);
    if (ok && top_down) {
      std::vector<BYTE> swap(row);
      // Rows are swapped from both ends towards the middle: of 5 rows, 0 and 4 change places, then
      // 1 and 3, and row 2 stays.
      for (int64_t a = 0, b = rows - 1; a < b; ++a, --b) {
        std::memcpy(swap.data(), pixels + a * row, row);
        std::memcpy(pixels + a * row, pixels + b * row, row);
        std::memcpy(pixels + b * row, swap.data(), row);
      }
      // The height turns positive along with the row order, which is the form LayoutFits accepts.
      l.header()->biHeight = LONG(rows);
    }
  }
  if (!ok) {
    GlobalFree(block);
    return FALSE;
  }
  // Nothing is leaked by this plain assignment, because Empty ran at the start.
  m_hDIB = block;
  Locked l(m_hDIB);
  CreatePaletteFromTable(l.header());
  return TRUE;
}
