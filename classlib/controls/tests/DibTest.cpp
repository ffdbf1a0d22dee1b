// The device-independent bitmap: bitmap files against Pillow's decoding, hostile files, turning
// and mirroring, the halftone reduction and painting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/controls/WKDIB.h"
#include "tools/testmain/vx_test.h"

namespace {

using Bytes = std::vector<BYTE>;

// Test images go under the suite's tmp directory. The resulting paths are pasted unquoted into
// shell commands and inside a quoted Python string, so file names must stay free of spaces and
// quotes.
std::string TmpPath(const std::string& name) { return vx::test::Root() + "/tmp/" + name; }

void SaveFile(const std::string& path, const Bytes& b) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement. An
  // external program started next therefore finds the complete file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
Bytes LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be
  // opened gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The bytes are taken by value because CMemFile attaches to a writable buffer instead of copying
// it. The private copy stays alive until the read has finished.
BOOL ReadBytes(CWKDIB& dib, Bytes bytes) {
  CMemFile file(bytes.data(), UINT(bytes.size()));
  return dib.ReadFromFile(&file);
}

Bytes WriteBytes(CWKDIB& dib, BOOL* ok = nullptr) {
  CMemFile file;
  BOOL written;
  {
    // The archive buffers its output, so it is closed, and its scope ended, before the length of
    // the memory file is taken.
    CArchive ar(&file, CArchive::store);
    written = dib.Write(ar);
    ar.Close();
  }
  if (ok) *ok = written;
  Bytes out(size_t(file.GetLength()));
  file.SeekToBegin();
  file.Read(out.data(), UINT(out.size()));
  return out;
}

// The whole packed block.
Bytes Packed(const CWKDIB& dib) {
  // An object without an image has no block to lock and gives an empty vector. Otherwise the copy
  // has the length GlobalSize reports, so comparing two results covers header, colour table,
  // pixels and row padding alike.
  if (dib.IsEmpty()) return {};
  HGLOBAL h = dib.GetHandle();
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  Bytes b(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return b;
}

// Needs an object holding a block of at least 40 bytes, since a full BITMAPINFOHEADER is copied
// from its start whatever header size the block states.
BITMAPINFOHEADER Header(const CWKDIB& dib) {
  BITMAPINFOHEADER h{};
  Bytes b = Packed(dib);
  std::memcpy(&h, b.data(), sizeof h);
  return h;
}

// Pixels as "r,g,b;" per pixel, top row first, as Pillow reads the file.
std::string PillowPixels(const std::string& path) {
  int status = 0;
  // Converting to RGB resolves palette indices and drops alpha, so every depth yields the same
  // text form. Python's print ends the text with a newline, which PaintedPixels appends too so
  // that the two strings can be compared directly.
  return vx::test::RunCommand(
      "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + path +
          "').convert('RGB'); print(''.join('%d,%d,%d;' % im.getpixel((x,y)) for y in range(im.height) "
          "for x in range(im.width)))\"",
      status);
}

// The object's pixels in the same form, painted unscaled into a true-colour memory DC.
std::string PaintedPixels(CWKDIB& dib) {
  CSize size = dib.GetSize();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size.cx, size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  // A new memory DC holds only a 1x1 monochrome bitmap, so a 32-bit section of the image's size is
  // selected to keep the painted colours exact.
  HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  CDC cdc;
  cdc.Attach(dc);
  dib.Paint(&cdc, CRect(0, 0, size.cx, size.cy), CRect(0, 0, size.cx, size.cy));
  std::string s;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      s += std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c)) + ";";
    }
  // The CDC only borrows the handle: detaching stops its destructor from deleting the DC as well.
  // The old bitmap goes back in next, because a bitmap still selected into a DC cannot be deleted.
  cdc.Detach();
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return s + "\n";
}

// Pixel (x, y) of the stored rows (y counted bottom-up as stored), as its raw value (0xRRGGBB
// for 24 bits).
DWORD RawPixel(const CWKDIB& dib, int x, int y) {
  Bytes b = Packed(dib);
  auto* h = reinterpret_cast<LPBITMAPINFOHEADER>(b.data());
  // Rows are padded, so the step from one row to the next comes from RowBytes and not from the
  // width: a 3-pixel row at 24 bits holds 9 bytes but takes 12.
  const BYTE* row = dib.FindBits(h) + size_t(y) * CWKDIB::RowBytes(h->biBitCount, h->biWidth);
  switch (h->biBitCount) {
    // The leftmost pixel sits in the highest bit, so x = 1 shifts by 6. At 4 bits an even x is the
    // high half of its byte.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    case 8: return row[x];
    // Stored bytes run blue, green, red; blue becomes the low byte, which gives 0xRRGGBB.
    default: return DWORD(row[3 * x]) | DWORD(row[3 * x + 1]) << 8 | DWORD(row[3 * x + 2]) << 16;
  }
}

// Writes in place through the object's own handle, the inverse of RawPixel with the same bottom-up
// y. Neighbours sharing a byte are preserved. At 4 bits the value is not masked, so it must not
// exceed 15.
void SetRawPixel(CWKDIB& dib, int x, int y, DWORD v) {
  HGLOBAL hg = dib.GetHandle();
  auto* h = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hg));
  BYTE* row = dib.FindBits(h) + size_t(y) * CWKDIB::RowBytes(h->biBitCount, h->biWidth);
  switch (h->biBitCount) {
    case 1: row[x / 8] = BYTE((row[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); break;
    case 4: row[x / 2] = x % 2 ? BYTE((row[x / 2] & 0xF0) | v) : BYTE((row[x / 2] & 0x0F) | v << 4); break;
    case 8: row[x] = BYTE(v); break;
    default: row[3 * x] = BYTE(v), row[3 * x + 1] = BYTE(v >> 8), row[3 * x + 2] = BYTE(v >> 16);
  }
  GlobalUnlock(hg);
}

// A distinct value for every pixel within the depth's range.
DWORD Pattern(int bits, int x, int y) {
  DWORD v = DWORD(x * 7 + y * 3 + 1);
  // Pixel (2, 1) gives 18. At 4 bits that wraps to 2; at 24 bits the multiplier spreads it to red
  // 18, green 54 and blue 90, so swapped channels would show. At 1 bit only the parity remains,
  // which makes a checkerboard.
  return bits == 24 ? v * 0x010305 : v % (1u << bits);
}

void FillPattern(CWKDIB& dib, int bits) {
  CSize s = dib.GetSize();
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x) SetRawPixel(dib, x, y, Pattern(bits, x, y));
}

// A bitmap file by hand: file header, the given header bytes, table, optional gap, pixels.
Bytes BmpFile(const Bytes& header, const Bytes& table, const Bytes& pixels, size_t gap = 0, bool honest_offset = true) {
  Bytes f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // For a 3x2 8-bit image with a gap of 40 this is 14 + 40 + 1024 + 40 = 1118, the position of the
  // first pixel byte.
  DWORD off = DWORD(14 + header.size() + table.size() + gap);
  if (!honest_offset) off = 0;
  DWORD total = DWORD(off + pixels.size());
  // Both values are stored low byte first, the file size at bytes 2 to 5 and the pixel offset at
  // bytes 10 to 13.
  for (int i = 0; i < 4; ++i) f[2 + i] = BYTE(total >> 8 * i), f[10 + i] = BYTE(off >> 8 * i);
  f.insert(f.end(), header.begin(), header.end());
  f.insert(f.end(), table.begin(), table.end());
  // The filler is non-zero, so a reader that ignores the pixel offset and starts right after the
  // table picks up visibly different indices.
  f.insert(f.end(), gap, 0xEE);
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

Bytes InfoHeader(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB, DWORD size_image = 0, DWORD clr_used = 0,
                 WORD planes = 1) {
  // The fields follow the structure's order, with the two resolutions and the important-colour
  // count left at 0. A negative height marks rows stored from the top down.
  BITMAPINFOHEADER bi{sizeof(BITMAPINFOHEADER), w, h, planes, bits, compression, size_image, 0, 0, clr_used, 0};
  Bytes b(sizeof bi);
  std::memcpy(b.data(), &bi, sizeof bi);
  return b;
}

TEST(DibFile, RoundTripsAtEachDepthAndDecodesWithPillow) {
  struct Case {
    int bits, w, h;
    // Expected image sizes include the padding of each row to four bytes: 5 pixels at 4 bits need
    // 3 bytes, padded to 4, and 3 rows make 12.
    DWORD size_image;
  } cases[] = {{1, 8, 8, 32}, {4, 5, 3, 12}, {8, 3, 2, 8}, {24, 3, 1, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    CWKDIB dib;
    ASSERT_TRUE(dib.Create(c.bits, c.w, c.h));
    EXPECT_EQ(Header(dib).biSizeImage, c.size_image);
    FillPattern(dib, c.bits);
    BOOL ok = FALSE;
    Bytes file = WriteBytes(dib, &ok);
    ASSERT_TRUE(ok);
    // Four bytes for each of the 2^bits colours: 8, 64 or 1024 bytes. At 24 bits there is no
    // table.
    const int table = c.bits <= 8 ? 4 << c.bits : 0;
    EXPECT_EQ(file.size(), 14 + 40 + table + c.size_image);
    // Two bytes are enough here, as the largest offset is 14 + 40 + 1024 = 1078.
    EXPECT_EQ(file[10] | file[11] << 8, 14 + 40 + table);  // bfOffBits

    CWKDIB back;
    ASSERT_TRUE(ReadBytes(back, file));
    // Reading states the colour count that a created 1-bit header leaves at 0.
    EXPECT_EQ(Header(back).biClrUsed, c.bits <= 8 ? 1u << c.bits : 0u);
    Bytes read = Packed(back), made = Packed(dib);
    // Byte 32 is the low byte of biClrUsed, the one field allowed to differ. At 8 bits the count
    // 256 lies in byte 33, which is still compared, so there the created header must state the
    // count itself.
    read[32] = made[32] = 0;
    EXPECT_EQ(read, made);
    EXPECT_EQ(back.GetPalette() != nullptr, c.bits <= 8);

    std::string path = TmpPath("round" + std::to_string(c.bits) + ".bmp");
    SaveFile(path, file);
    EXPECT_EQ(PaintedPixels(back), PillowPixels(path));
  }
}

TEST(DibFile, OneBitImagesAreBlackAndWhite) {
  CWKDIB dib;
  ASSERT_TRUE(dib.Create(1, 2, 1));
  // Only the second pixel is set. The first relies on Create leaving its index at 0, which must
  // paint black.
  SetRawPixel(dib, 1, 0, 1);
  EXPECT_EQ(PaintedPixels(dib), "0,0,0;255,255,255;\n");
}

TEST(DibFile, DepthsOtherThanOneFourEightAndTwentyFourAreNotCreated) {
  CWKDIB dib;
  for (int bits : {0, 2, 16, 32}) EXPECT_FALSE(dib.Create(bits, 4, 4)) << bits;
  EXPECT_FALSE(dib.Create(8, 0, 4));
  EXPECT_TRUE(dib.IsEmpty());
}

TEST(DibFile, CoreHeaderBecomesInfoHeaderAndWritesBackInTheLongForm) {
  // 4-bit 3x2 image with a 12-byte header and 16 three-byte entries.
  Bytes core = {12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 4, 0};
  Bytes table;
  // Entries are blue, green, red without a fourth byte. All three channels differ in nearly every
  // entry, so a wrong order or a four-byte step changes the painted colours.
  for (int i = 0; i < 16; ++i) table.insert(table.end(), {BYTE(i * 16), BYTE(i * 8), BYTE(255 - i)});
  // Each row holds three half-byte indices padded to four bytes: 0, 1, 2 for the bottom row and 3,
  // 15, 14 for the top one.
  Bytes pixels = {0x01, 0x20, 0, 0, 0x3F, 0xE0, 0, 0};
  Bytes file = BmpFile(core, table, pixels);
  std::string path = TmpPath("core.bmp");
  SaveFile(path, file);

  CWKDIB dib;
  ASSERT_TRUE(ReadBytes(dib, file));
  BITMAPINFOHEADER h = Header(dib);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biClrUsed, 16u);
  EXPECT_EQ(dib.GetNumColors(), 16);
  EXPECT_EQ(dib.GetPaletteSize(), 64);
  EXPECT_EQ(PaintedPixels(dib), PillowPixels(path));

  Bytes written = WriteBytes(dib);
  ASSERT_GE(written.size(), 18u);
  EXPECT_EQ(written[14], 40);
  // The table grows from 48 to 64 bytes and the header from 12 to 40, so the 82-byte input is
  // written as 126 bytes.
  EXPECT_EQ(written.size(), 14 + 40 + 64 + 8u);
}

TEST(DibFile, LongHeadersMasksOffsetsAndTopDownRowsMatchPillow) {
  int status = 0;
  std::string v5 = TmpPath("v5.bmp"), alpha = TmpPath("v5alpha.bmp");
  vx::test::RunCommand("convert -size 7x5 gradient:red-blue " + v5, status);
  ASSERT_EQ(status, 0);
  vx::test::RunCommand("convert -size 6x4 gradient:'rgba(10,200,30,0.5)'-'rgba(250,20,90,1)' " + alpha, status);
  ASSERT_EQ(status, 0);

  // 8-bit 3x2 with 40 unused bytes between the table and the pixels.
  Bytes table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0});
  Bytes pixels = {0, 100, 255, 0, 7, 8, 9, 0};
  std::string gap = TmpPath("gap.bmp"), top = TmpPath("topdown.bmp");
  SaveFile(gap, BmpFile(InfoHeader(3, 2, 8), table, pixels, 40));
  // The same pixel bytes as in the gap file, but the negative height makes indices 0, 100, 255 the
  // top row here and the bottom row there.
  SaveFile(top, BmpFile(InfoHeader(3, -2, 8), table, pixels));

  for (const std::string& path : {v5, alpha, gap, top}) {
    SCOPED_TRACE(path);
    CWKDIB dib;
    ASSERT_TRUE(ReadBytes(dib, LoadFile(path)));
    EXPECT_EQ(Header(dib).biSize, 40u);
    // A top-down file must be turned into bottom-up rows on reading, since the other code
    // addresses stored rows from the bottom.
    EXPECT_GT(Header(dib).biHeight, 0);
    EXPECT_EQ(PaintedPixels(dib), PillowPixels(path));
    // Written again in the 40-byte form, it still decodes the same.
    std::string again = path + ".again.bmp";
    SaveFile(again, WriteBytes(dib));
    EXPECT_EQ(LoadFile(again)[14], 40);
    EXPECT_EQ(PillowPixels(again), PillowPixels(path));
  }
}

TEST(DibFile, DamagedAndForgedFilesAreRefusedAndLeaveNothing) {
  Bytes table(16 * 4, 0x40);
  // The valid base file: two rows of 4 bytes after a 64-byte table, 126 bytes in all with the
  // pixels at offset 118. Several cases below are this file with a single change, made on a copy
  // in a lambda called on the spot.
  Bytes good = BmpFile(InfoHeader(4, 2, 4), table, Bytes(8, 0x12));
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"not BM", [&] { Bytes b = good; b[0] = 'X'; return b; }()},
      {"short file header", Bytes(good.begin(), good.begin() + 10)},
      {"short info header", Bytes(good.begin(), good.begin() + 30)},
      {"short colour table", Bytes(good.begin(), good.begin() + 14 + 40 + 20)},
      {"short pixels", Bytes(good.begin(), good.end() - 1)},
      {"odd header size", BmpFile(Bytes{20, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0}, table, Bytes(8))},
      {"zero width", BmpFile(InfoHeader(0, 2, 4), table, Bytes(8))},
      {"negative width", BmpFile(InfoHeader(-4, 2, 4), table, Bytes(8))},
      {"zero height", BmpFile(InfoHeader(4, 0, 4), table, Bytes(8))},
      {"huge size", BmpFile(InfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 24), {}, Bytes(8))},
      {"wrapping size", BmpFile(InfoHeader(65535, 65535, 32), {}, Bytes(8))},
      {"bit count 3", BmpFile(InfoHeader(4, 2, 3), table, Bytes(8))},
      {"two planes", BmpFile(InfoHeader(4, 2, 4, BI_RGB, 0, 0, 2), table, Bytes(8))},
      {"too many colours", BmpFile(InfoHeader(4, 2, 4, BI_RGB, 0, 17), Bytes(17 * 4), Bytes(8))},
      {"huge colour count", BmpFile(InfoHeader(4, 2, 4, BI_RGB, 0, 0xFFFFFFFF), table, Bytes(8))},
      {"image size too small", BmpFile(InfoHeader(4, 2, 4, BI_RGB, 4), table, Bytes(8))},
      {"unknown compression", BmpFile(InfoHeader(4, 2, 4, 9), table, Bytes(8))},
      {"bit fields on 24 bits", BmpFile(InfoHeader(1, 1, 24, BI_BITFIELDS), Bytes(12, 0xFF), Bytes(4))},
      {"zero masks", BmpFile(InfoHeader(1, 1, 32, BI_BITFIELDS), Bytes(12, 0), Bytes(4))},
      {"top-down run lengths", BmpFile(InfoHeader(4, -2, 8, BI_RLE8, 4), Bytes(1024), Bytes(4))},
      {"offset inside the table", [&] {
         Bytes b = good;
         // The offset drops from 118 to 20, before the end of the headers and table.
         b[10] = 20;
         return b;
       }()},
      {"offset past the end", [&] {
         Bytes b = good;
         // Sets the third offset byte, which adds 65536 and points far beyond the 126 bytes.
         b[12] = 1;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    CWKDIB dib;
    // The object starts with a valid image and palette, so the checks below prove that a refused
    // read also discards the previous contents.
    ASSERT_TRUE(dib.Create(8, 2, 2));
    EXPECT_FALSE(ReadBytes(dib, c.file)) << c.what;
    EXPECT_TRUE(dib.IsEmpty()) << c.what;
    EXPECT_EQ(dib.GetPalette(), nullptr) << c.what;
  }
  // The unmodified file must load; otherwise the refusals above could have come from a fault in
  // the base file.
  CWKDIB dib;
  EXPECT_TRUE(ReadBytes(dib, good));
}

TEST(DibBitmap, DeviceBitmapRoundTripKeepsThePixels) {
  CWKDIB dib;
  ASSERT_TRUE(dib.Create(24, 3, 2));
  FillPattern(dib, 24);
  CDC screen;
  screen.Attach(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
  CBitmap* made = dib.MakeBitmap(&screen);
  ASSERT_NE(made, nullptr);
  CWKDIB back;
  // The device bitmap is converted back without a palette. It stays the caller's property
  // throughout and is deleted below.
  ASSERT_NE(back.CreateFromBitmap(*made, nullptr), nullptr);
  EXPECT_EQ(back.GetSize(), CSize(3, 2));
  EXPECT_EQ(back.GetBitCount(), 24);  // a 32-bit display bitmap comes back as 24 bits
  EXPECT_EQ(PaintedPixels(back), PaintedPixels(dib));
  delete made;
  CWKDIB empty;
  EXPECT_EQ(empty.MakeBitmap(&screen), nullptr);
  // The display DC is deleted by hand, after Detach has taken it from the wrapper. The next check
  // then passes no DC at all to an object that does hold an image.
  DeleteDC(screen.Detach());
  EXPECT_EQ(dib.MakeBitmap(nullptr), nullptr);
}

TEST(DibBlock, ForeignBlocksAreNotTrustedBeyondTheirSize) {
  // A 40-byte header claiming a huge colour table and image, in a block of 48 bytes.
  BITMAPINFOHEADER bi{sizeof(BITMAPINFOHEADER), 1000, 1000, 1, 8, BI_RGB, 0, 0, 0, 0x7FFFFFFF, 0};
  // Only 8 bytes follow the header, room for two colour entries, while the header claims
  // 0x7FFFFFFF of them and a million pixels.
  HGLOBAL h = GlobalAlloc(GHND, sizeof bi + 8);
  std::memcpy(GlobalLock(h), &bi, sizeof bi);
  GlobalUnlock(h);
  CWKDIB dib(h);
  CWKDIB assigned;
  assigned = h;
  // Freed while both objects are still to be used: the constructor and the assignment must each
  // have made their own copy of the block.
  GlobalFree(h);
  for (CWKDIB* d : {&dib, &assigned}) {
    // Taking over a block does not validate it, so the object counts as filled. Each operation
    // below has to compare the claimed sizes with the real block and fail by itself.
    EXPECT_FALSE(d->IsEmpty());
    EXPECT_EQ(d->GetPalette(), nullptr);
    EXPECT_FALSE(d->Rotate(90, FALSE, FALSE));
    EXPECT_FALSE(d->HalftoneTo8Bit());
    CDC screen;
    screen.Attach(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    EXPECT_EQ(d->Paint(&screen, CRect(0, 0, 10, 10), CRect(0, 0, 10, 10)), 0);
    EXPECT_EQ(d->MakeBitmap(&screen), nullptr);
    DeleteDC(screen.Detach());
    BOOL written = TRUE;
    WriteBytes(*d, &written);
    EXPECT_FALSE(written);
  }
}

TEST(DibRotate, TurnsAndMirrorsAtEachDepth) {
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    CWKDIB first;
    ASSERT_TRUE(first.Create(bits, 3, 2));
    FillPattern(first, bits);
    // Rows as stored are bottom-up: displayed row d is stored row 1 - d.
    auto shown = [](const CWKDIB& d, int x, int y) { return RawPixel(d, x, d.GetSize().cy - 1 - y); };

    CWKDIB turned(first);
    ASSERT_TRUE(turned.Rotate(90, FALSE, FALSE));
    // Width and height swap. Displayed pixel (x, y) moves to (1 - y, x): the top-left (0, 0) goes
    // to (1, 0) and the bottom-right (2, 1) to (0, 2).
    ASSERT_EQ(turned.GetSize(), CSize(2, 3));
    // Clockwise as displayed: the displayed top-left goes to the top-right.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(shown(turned, 1 - y, x), shown(first, x, y)) << x << "," << y;

    CWKDIB back(turned);
    // Three further quarter turns complete the circle. The whole block must match again, header
    // fields and row padding included.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(back.Rotate(90, FALSE, FALSE));
    EXPECT_EQ(Packed(back), Packed(first));

    CWKDIB minus(first), plus(first);
    ASSERT_TRUE(minus.Rotate(-90, FALSE, FALSE));
    ASSERT_TRUE(plus.Rotate(270, FALSE, FALSE));
    EXPECT_EQ(Packed(minus), Packed(plus));

    CWKDIB half(first);
    ASSERT_TRUE(half.Rotate(180, FALSE, FALSE));
    CWKDIB both(first);
    // Mirroring along both axes equals a half turn. The third argument alone reverses each row, as
    // checked next.
    ASSERT_TRUE(both.Rotate(0, TRUE, TRUE));
    EXPECT_EQ(Packed(half), Packed(both));

    CWKDIB mirrored(first);
    ASSERT_TRUE(mirrored.Rotate(0, FALSE, TRUE));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(RawPixel(mirrored, 2 - x, y), RawPixel(first, x, y));

    CWKDIB same(first);
    // An angle that is no multiple of 90 is refused, and the image must be left as it was.
    EXPECT_FALSE(same.Rotate(45, FALSE, FALSE));
    EXPECT_EQ(Packed(same), Packed(first));
  }
}

TEST(DibRotate, FailureKeepsACoreHeaderImage) {
  // A block taken over with a 12-byte header cannot be turned at 16 bits; it must survive.
  Bytes core(12 + 4 * 2, 0);
  BITMAPCOREHEADER ch{12, 2, 2, 1, 16};
  std::memcpy(core.data(), &ch, sizeof ch);
  // Marks the first pixel byte so that lost or moved pixels would show in the comparison.
  core[12] = 0xAB;
  HGLOBAL h = GlobalAlloc(GHND, core.size());
  std::memcpy(GlobalLock(h), core.data(), core.size());
  GlobalUnlock(h);
  CWKDIB dib(h);
  GlobalFree(h);
  EXPECT_FALSE(dib.Rotate(90, FALSE, FALSE));
  // All 20 bytes must be unchanged: a failed turn may neither leave the header widened to 40 bytes
  // nor lose the pixels.
  EXPECT_EQ(Packed(dib), core);
  CWKDIB empty;
  EXPECT_FALSE(empty.Rotate(90, FALSE, FALSE));
}

TEST(DibHalftone, TrueColourBecomesHalftoneIndices) {
  CWKDIB dib;
  ASSERT_TRUE(dib.Create(24, 2, 1));
  SetRawPixel(dib, 0, 0, 0xFFFFFF);
  SetRawPixel(dib, 1, 0, 0xFF0000);  // pure red
  CWKDIB copy(dib);
  // A true-colour display has no halftone palette to reduce to.
  vx::gdi::SetDisplayBitsPerPixel(32);
  EXPECT_FALSE(copy.HalftoneTo8Bit());
  EXPECT_EQ(Packed(copy), Packed(dib));

  vx::gdi::SetDisplayBitsPerPixel(8);
  ASSERT_TRUE(dib.HalftoneTo8Bit());
  EXPECT_EQ(dib.GetBitCount(), 8);
  ASSERT_NE(dib.GetPalette(), nullptr);
  // White is cube colour 215, which the halftone palette keeps at 255; red is colour 5, at 249.
  EXPECT_EQ(RawPixel(dib, 0, 0), 255u);
  EXPECT_EQ(RawPixel(dib, 1, 0), 249u);
  EXPECT_EQ(PaintedPixels(dib), "255,255,255;255,0,0;\n");
  // Already 8 bits: nothing to do.
  Bytes before = Packed(dib);
  // FALSE therefore also means that no reduction was needed, not only that one failed.
  EXPECT_FALSE(dib.HalftoneTo8Bit());
  EXPECT_EQ(Packed(dib), before);
  vx::gdi::SetDisplayBitsPerPixel(32);
}

TEST(DibHalftone, ThirtyTwoBitSourcesStepFourBytes) {
  // 3x1 32-bit image (bit fields in the usual order): white, black, blue.
  Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  Bytes pixels = {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};
  CWKDIB dib;
  ASSERT_TRUE(ReadBytes(dib, BmpFile(InfoHeader(3, 1, 32, BI_BITFIELDS), masks, pixels)));
  vx::gdi::SetDisplayBitsPerPixel(8);
  ASSERT_TRUE(dib.HalftoneTo8Bit());
  EXPECT_EQ(RawPixel(dib, 0, 0), 255u);
  EXPECT_EQ(RawPixel(dib, 1, 0), 0u);
  // This pixel tells the step apart: moving three bytes at a time would read bytes 6 to 8, which
  // are 0, 0, 255, and find red instead of blue.
  EXPECT_EQ(RawPixel(dib, 2, 0), 252u);  // cube colour 180, pure blue
  vx::gdi::SetDisplayBitsPerPixel(32);
}

TEST(DibHalftone, EveryCubeColourLandsOnItsOwnPaletteEntry) {
  // The 216 cube colours exactly (no dither applies to multiples of 51), cube order.
  CWKDIB dib;
  ASSERT_TRUE(dib.Create(24, 216, 1));
  // Red varies fastest, then green, then blue, each in six steps of 51. Colour 37 has red 1, green
  // 0 and blue 1, which gives 0x330033.
  auto cube = [](int i) { return DWORD((i % 6) * 51) << 16 | DWORD((i / 6 % 6) * 51) << 8 | DWORD(i / 36 * 51); };
  for (int i = 0; i < 216; ++i) SetRawPixel(dib, i, 0, cube(i));
  vx::gdi::SetDisplayBitsPerPixel(8);
  ASSERT_TRUE(dib.HalftoneTo8Bit());
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(*dib.GetPalette(), 0, 256, e), 256u);
  int exact = 0;
  for (int i = 0; i < 216; ++i) {
    DWORD index = RawPixel(dib, i, 0);
    // Built in the same 0xRRGGBB layout as the source pixel, so the comparison tests the colour
    // shown and not the index chosen.
    DWORD got = DWORD(e[index].peRed) << 16 | DWORD(e[index].peGreen) << 8 | e[index].peBlue;
    if (got == cube(i)) {
      ++exact;
    } else {
      // Only the neighbours of pure green and pure blue share those static entries.
      EXPECT_TRUE(index == 250 || index == 252) << i;
    }
  }
  // Four of the 216 colours end on a shared entry; the rest must be reproduced exactly.
  EXPECT_EQ(exact, 212);
  vx::gdi::SetDisplayBitsPerPixel(32);
}

TEST(DibPaint, EqualSizesOnPlainMappingCopyOtherwiseStretch) {
  CWKDIB dib;
  ASSERT_TRUE(dib.Create(24, 2, 2));
  // Displayed: top row red, green; bottom row blue, white.
  SetRawPixel(dib, 0, 1, 0xFF0000);
  SetRawPixel(dib, 1, 1, 0x00FF00);
  SetRawPixel(dib, 0, 0, 0x0000FF);
  SetRawPixel(dib, 1, 0, 0xFFFFFF);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 8, 8);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  DeleteObject(target);
  target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, target);
  CDC cdc;
  cdc.Attach(dc);
  // Blackens the target before each case, so no pixel left by an earlier paint can satisfy a
  // check.
  auto clear = [&] { PatBlt(dc, 0, 0, 8, 8, BLACKNESS); };

  clear();
  // An unscaled copy returns the number of rows copied, here 2. The right and bottom edges are
  // exclusive, so pixel (3, 3) stays black.
  EXPECT_EQ(dib.Paint(&cdc, CRect(1, 1, 3, 3), CRect(0, 0, 2, 2)), 2);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));

  // Part of the image, unscaled: the bottom-right pixel alone.
  clear();
  // The source rectangle counts y from the top, although rows are stored from the bottom. Without
  // that conversion the green pixel of the top row would be taken instead of the white one.
  dib.Paint(&cdc, CRect(0, 0, 1, 1), CRect(1, 1, 2, 2));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));

  // Twice the size: each pixel becomes a 2x2 block.
  clear();
  EXPECT_GT(dib.Paint(&cdc, CRect(0, 0, 4, 4), CRect(0, 0, 2, 2)), 0);
  // Target pixel (1, 1) still belongs to source pixel (0, 0), as 1 / 2 rounds down to 0; (3, 0)
  // falls in source column 1.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 255));

  // Equal sizes under another mapping mode stretch through the mapping.
  clear();
  // The mode must be set before the extents, which have no effect under MM_TEXT. One logical unit
  // then covers 3 device pixels, so the 2x2 target fills 6x6 pixels and (5, 5) shows the white
  // source pixel. A plain copy would leave it black.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 3, 3, nullptr);
  dib.Paint(&cdc, CRect(0, 0, 2, 2), CRect(0, 0, 2, 2));
  // GetPixel takes logical coordinates, so the plain mapping is restored before device pixels are
  // read.
  SetMapMode(dc, MM_TEXT);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 5), RGB(0, 0, 255));

  CWKDIB empty;
  EXPECT_EQ(empty.Paint(&cdc, CRect(0, 0, 2, 2), CRect(0, 0, 2, 2)), 0);
  cdc.Detach();
  // The section is still selected, so the DC has to go first; only then can the bitmap be deleted.
  DeleteDC(dc);
  DeleteObject(target);
}

}  // namespace
