// BMP reading and writing, PNG output, checked against independent decoders (Pillow, libpng).
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/image_files.h"

namespace {

// Draws small images through GDI calls, sends them through the BMP and PNG code, and compares the
// result pixel by pixel with what GetPixel reads from the source DC. BMP pixels are compared as
// text, so the Python output and the DC dump must agree character for character, while PNG pixels
// are compared as RGB bytes. Malformed BMPs are built byte by byte in memory, and a last test
// checks the text log of a recording DC. VENDRIX_ROOT must be set, because its value goes straight
// into a std::string. File names under its tmp folder are fixed, so a case must read its file back
// before the next case overwrites it.
std::string TmpPath(const char* name) { return std::string(getenv("VENDRIX_ROOT")) + "/tmp/" + name; }

// Collects standard output only and ignores the exit status, so a command that fails before
// printing gives an empty string.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Pixels as "r,g,b;" per pixel, row by row, as Pillow reads the file.
std::string PillowPixels(const std::string& path) {
  // A Python failure gives an empty string, which can't equal OurPixels, since that text ends in a
  // newline even for no pixels. The path sits inside single quotes within double quotes, so it
  // must contain neither.
  return Shell("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + path +
             "').convert('RGB'); print(''.join('%d,%d,%d;' % im.getpixel((x,y)) for y in range(im.height) "
             "for x in range(im.width)))\"");
}

std::string OurPixels(HDC dc, int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      s += std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c)) + ";";
    }
  // Python's print ends its output with a newline, so this text needs one too.
  return s + "\n";
}

// A DIB section whose pixels use the given bit-field masks.
HBITMAP BitFieldsSection(int w, int h, int bpp, DWORD r, DWORD g, DWORD b) {
  // The three masks must directly follow the header, which is where BI_BITFIELDS looks for them.
  // The negative height makes the rows top-down.
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } bi{{sizeof(BITMAPINFOHEADER), w, -h, 1, (WORD)bpp, BI_BITFIELDS, 0, 0, 0, 0, 0}, {r, g, b}};
  void* bits = nullptr;
  return CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Each case writes one bitmap, then checks the file twice: with Pillow, which catches errors our
// writer and reader might share, and with our own reader.
TEST(Bmp, WrittenFilesDecodeWithPillow) {
  struct Case {
    int bpp;
    DWORD masks[3];  // zero: a plain device bitmap of that depth
  } cases[] = {{1, {}},  {4, {}},  {8, {}},  {16, {}}, {24, {}}, {32, {}},
               {16, {0xF800, 0x07E0, 0x001F}}, {32, {0xFF000000u, 0x00FF0000, 0x0000FF00}}};
  for (const Case& c : cases) {
    const int bpp = c.bpp;
    SCOPED_TRACE(testing::Message() << bpp << " bpp, red mask " << std::hex << c.masks[0]);
    // Nine pixels leave a partial last byte at 1 bpp and need row padding at 24 bpp, where 27
    // bytes become 28.
    const int W = 9, H = 4;
    HBITMAP bm = c.masks[0] ? BitFieldsSection(W, H, bpp, c.masks[0], c.masks[1], c.masks[2])
                            : CreateBitmap(W, H, 1, (UINT)bpp, nullptr);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const COLORREF palette[4] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)};
    // Row 0 runs white, black, red, blue and row 1 starts at red, so swapped rows or channels show
    // up. At 1 bpp only white and black are used, and the rows are alike because 2 * y vanishes
    // modulo 2.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) SetPixel(dc, x, y, palette[(x + 2 * y) % (bpp == 1 ? 2 : 4)]);
    std::string path = TmpPath("out.bmp");
    ASSERT_TRUE(vx::gdi::SaveBmpFile(bm, path.c_str()));
    EXPECT_EQ(PillowPixels(path), OurPixels(dc, W, H));
    // And our reader gives the same pixels back.
    HBITMAP back = vx::gdi::LoadBmpFile(path.c_str());
    ASSERT_NE(back, nullptr);
    HDC dc2 = CreateCompatibleDC(nullptr);
    HGDIOBJ old2 = SelectObject(dc2, back);
    EXPECT_EQ(OurPixels(dc2, W, H), OurPixels(dc, W, H));
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc2, old2);
    DeleteDC(dc2);
    DeleteObject(back);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

TEST(Bmp, ReadsFilesPillowWrote) {
  for (const char* mode : {"1", "P", "RGB"}) {
    SCOPED_TRACE(mode);
    std::string path = TmpPath("pil.bmp");
    // The colours vary with x, y and their sum, so a flipped or shifted image can't match.
    // Converting to "1" or "P" may change them, which is why the expected pixels come from the
    // saved file and not from this formula.
    Shell(std::string("/usr/bin/python3 -c \"from PIL import Image; im=Image.new('RGB',(7,5)); ") +
        "[im.putpixel((x,y),((x*40)%256,(y*60)%256,((x+y)*30)%256)) for x in range(7) for y in range(5)]; " +
        "im.convert('" + mode + "').save('" + path + "')\"");
    HBITMAP bm = vx::gdi::LoadBmpFile(path.c_str());
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(OurPixels(dc, 7, 5), PillowPixels(path));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

// BMP fields are little-endian: the low byte goes first, whatever the host's byte order.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}

// A minimal 8-bit BMP: header fields can be overridden per case.
std::vector<uint8_t> Bmp8(int w, int h, uint32_t compression, const std::vector<uint8_t>& pixels,
                          uint32_t colors = 2, uint32_t off_delta = 0) {
  std::vector<uint8_t> v{'B', 'M'};
  // With two colours the pixels start at 14 + 40 + 8 = 62. A nonzero off_delta changes only the
  // declared offset, and the pixels stay where they were.
  uint32_t off = 14 + 40 + 4 * colors + off_delta;
  Put32(v, off + (uint32_t)pixels.size());
  Put32(v, 0);
  Put32(v, off);
  Put32(v, 40);
  Put32(v, (uint32_t)w);
  Put32(v, (uint32_t)h);
  // The planes field lands at byte 26 and the header size above at byte 14; the malformed cases
  // patch those positions directly.
  Put16(v, 1);
  Put16(v, 8);
  Put32(v, compression);
  Put32(v, (uint32_t)pixels.size());
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, colors);
  Put32(v, 0);
  // At most 256 entries are written even if the header declares more: 300 colours declare 1200
  // bytes of table, but 1024 follow. Index 0 is black and the others are white.
  for (uint32_t i = 0; i < colors && i < 256; ++i) Put32(v, i == 0 ? 0x000000 : 0xFFFFFF);
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

TEST(Bmp, RunLengthPixelsDecode) {
  // 4 x 2, bottom-up: bottom row "0 1 1 0", top row "1 1 1 1".
  std::vector<uint8_t> rle = {1, 0, 2, 1, 1, 0, 0, 0, 4, 1, 0, 1};
  // The bytes are pairs of count and index: one 0, two 1s, one 0, then 0 0 ends the row. Four 1s
  // fill the next row, and 0 1 ends the bitmap.
  auto file = Bmp8(4, 2, BI_RLE8, rle);
  HBITMAP bm = vx::gdi::LoadBmpBytes(file.data(), file.size());
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // GetPixel counts rows from the top, so the file's second row comes first here.
  const int want[2][4] = {{1, 1, 1, 1}, {0, 1, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc, x, y), want[y][x] ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(Bmp, MalformedFilesAreRefused) {
  std::vector<uint8_t> ok_pixels(4 * 2, 1);
  auto good = Bmp8(4, 2, BI_RGB, ok_pixels);
  // The unmodified file must parse, or the refusals below would prove nothing about the one thing
  // each case changes.
  ASSERT_NE(vx::gdi::ParseBmp(good.data(), good.size(), nullptr), nullptr);
  // The "huge" case needs 3,600,000,000 pixel bytes, which fits 32 unsigned bits but overflows a
  // signed int. In the RLE run case, 0 10 announces ten literal pixels and only two bytes follow.
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not BM", [&] { auto v = good; v[0] = 'X'; return v; }()},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"pixel offset past the end", Bmp8(4, 2, BI_RGB, ok_pixels, 2, 4000)},
      {"zero width", Bmp8(0, 2, BI_RGB, ok_pixels)},
      {"huge", Bmp8(60000, 60000, BI_RGB, ok_pixels)},
      {"colour table too long", Bmp8(4, 2, BI_RGB, ok_pixels, 300)},
      {"unknown compression", Bmp8(4, 2, 9, ok_pixels)},
      {"RLE4 on 8 bits", Bmp8(4, 2, BI_RLE4, ok_pixels)},
      {"RLE run past the data", Bmp8(4, 2, BI_RLE8, {0, 10, 1, 2})},
      {"bad planes", [&] { auto v = good; v[26] = 2; return v; }()},
      {"bad header size", [&] { auto v = good; v[14] = 41; return v; }()},
  };
  for (const Case& c : cases) {
    std::string err;
    // For the empty case data() may be null with size 0, so the parser must check the size before
    // it reads.
    EXPECT_EQ(vx::gdi::ParseBmp(c.bytes.data(), c.bytes.size(), &err), nullptr) << c.why;
    EXPECT_FALSE(err.empty()) << c.why;
  }
  EXPECT_EQ(vx::gdi::LoadBmpFile(TmpPath("missing.bmp").c_str()), nullptr);
}

// A PNG decoded by libpng as 8-bit RGB; empty when libpng cannot read it.
std::vector<uint8_t> ReadRgb(const std::string& path, png_image* img) {
  // libpng checks the version before it reads, and the other fields must be zero, so callers pass
  // a value-initialised png_image.
  img->version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(img, path.c_str())) return {};
  // The format must be set after the header is read and before the size is computed, because
  // PNG_IMAGE_SIZE depends on it: 5 x 3 in RGB takes 45 bytes.
  img->format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(*img));
  if (!png_image_finish_read(img, nullptr, px.data(), 0, nullptr)) return {};
  return px;
}

TEST(Png, OutputDecodesWithLibpng) {
  HBITMAP bm = CreateBitmap(5, 3, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 5, 3, WHITENESS);
  SetPixel(dc, 2, 1, RGB(0, 0, 0));
  std::string path = TmpPath("o.png");
  ASSERT_TRUE(vx::gdi::SaveDCPng(dc, path.c_str()));
  png_image img{};
  const std::vector<uint8_t> px = ReadRgb(path, &img);
  EXPECT_EQ(img.width, 5u);
  EXPECT_EQ(img.height, 3u);
  ASSERT_EQ(px.size(), 5u * 3 * 3);
  // Only the red byte is compared, as the image is black and white. The black pixel (2, 1) is at
  // (1 * 5 + 2) * 3 = 21.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(px[(y * 5 + x) * 3], (x == 2 && y == 1) ? 0 : 255) << x << "," << y;
  EXPECT_FALSE(vx::gdi::SaveDCPng(dc, (TmpPath("no/such/dir") + "/o.png").c_str()));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

// Every depth a window or bitmap may have reaches the file as the pixels GetPixel reads, the
// plain 24- and 32-bit layouts (copied byte for byte) as well as bit fields and colour tables.
TEST(Png, EveryDepthDecodesToItsPixels) {
  const struct {
    const char* why;
    int bpp;
    DWORD r, g, b;  // bit fields; 0: BI_RGB
  } cases[] = {
      {"32-bit", 32, 0, 0, 0},
      {"24-bit", 24, 0, 0, 0},
      {"32-bit fields in another order", 32, 0x0000FF, 0x00FF00, 0xFF0000},
      {"16-bit 5-6-5", 16, 0xF800, 0x07E0, 0x001F},
      {"8-bit palette", 8, 0, 0, 0},
  };
  // Seven 24-bit pixels take 21 bytes in rows padded to 24, so a byte copy that keeps the padding
  // would shift the later rows.
  constexpr int w = 7, h = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HBITMAP bm = nullptr;
    if (c.r) {
      bm = BitFieldsSection(w, h, c.bpp, c.r, c.g, c.b);
    } else {
      struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
      } bi{{sizeof(BITMAPINFOHEADER), w, -h, 1, (WORD)c.bpp, BI_RGB, 0, 0, 0, 0, 0}, {}};
      // RGBQUAD stores blue first, so entry 40 has blue 40, green 215 and red 280 mod 256 = 24.
      for (int i = 0; i < 256; ++i) bi.colors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
      void* bits = nullptr;
      bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(dc, x, y, RGB(40 * x, 255 - 60 * y, (x * y * 37) & 0xFF));
    const std::string path = TmpPath("depth.png");
    ASSERT_TRUE(vx::gdi::SaveDCPng(dc, path.c_str()));
    png_image img{};
    const std::vector<uint8_t> px = ReadRgb(path, &img);
    ASSERT_EQ(img.width, unsigned(w));
    ASSERT_EQ(img.height, unsigned(h));
    ASSERT_EQ(px.size(), size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Low depths and the palette can't hold every colour drawn, so the expected value is what
        // the bitmap kept, not what SetPixel was given.
        const COLORREF want = GetPixel(dc, x, y);
        const uint8_t* got = &px[(y * w + x) * 3];
        EXPECT_EQ(RGB(got[0], got[1], got[2]), want) << x << "," << y;
      }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

TEST(Recording, LogsCallsInOrder) {
  HDC dc = vx::gdi::CreateRecordingDC(50, 50);
  ASSERT_NE(dc, nullptr);
  // The right and bottom edges are exclusive, so the outline's last corner is pixel (29, 39),
  // which is checked further down.
  Rectangle(dc, 1, 2, 30, 40);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 10, 5);
  RECT r{0, 0, 40, 20};
  DrawText(dc, "Hi", -1, &r, DT_SINGLELINE);
  std::string log = vx::gdi::GetRecording(dc);
  // The LineTo entry holds the start point set by MoveToEx as well as the end point. 0x20 is
  // DT_SINGLELINE.
  size_t a = log.find("Rectangle 1 2 30 40"), b = log.find("LineTo 0 0 10 5"), c = log.find("DrawText 0 0 40 20 0x20 \"Hi\"");
  // These checks come before the order is compared, since npos is the largest size_t and a missing
  // later entry would still pass EXPECT_LT.
  ASSERT_NE(a, std::string::npos) << log;
  ASSERT_NE(b, std::string::npos) << log;
  ASSERT_NE(c, std::string::npos) << log;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // It also draws: the rectangle's outline is there.
  EXPECT_EQ(GetPixel(dc, 29, 39), RGB(0, 0, 0));
  vx::gdi::ClearRecording(dc);
  EXPECT_EQ(vx::gdi::GetRecording(dc), "");
  DeleteDC(dc);
  HDC plain = CreateCompatibleDC(nullptr);
  Rectangle(plain, 0, 0, 1, 1);
  EXPECT_EQ(vx::gdi::GetRecording(plain), "");
  // Any DC can be made to record, for example a page the code under test made itself.
  vx::gdi::SetRecording(plain, true);
  HFONT f = CreateFont(-240, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(plain, f);
  Ellipse(plain, 1, 2, 3, 4);
  // The exact match shows that the Rectangle drawn before recording began is absent. The log is
  // read before the old font is selected back, so that call plays no part in it.
  EXPECT_EQ(vx::gdi::GetRecording(plain), "SelectObject font \"Arial\" -240 700\nEllipse 1 2 3 4\n");
  SelectObject(plain, old);
  DeleteObject(f);
  DeleteDC(plain);
}

}  // namespace
