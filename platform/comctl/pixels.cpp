/*
 * Converts between GDI bitmaps and plain pixel arrays, and mixes colours. Reading and making
 * 32-bit bitmaps both use a top-down layout, so array row 0 is the top row in either direction.
 */
#include "platform/comctl/pixels.h"

namespace vx::comctl {

bool ReadBitmap(HBITMAP bitmap, Pixels* out) {
  BITMAP bm = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks for rows from the top down, as Pixels stores them.
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  out->width = bm.bmWidth;
  out->height = bm.bmHeight;
  out->rgb.assign(size_t(bm.bmWidth) * bm.bmHeight, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, bm.bmHeight, out->rgb.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Clears the unused fourth byte, so pixels can be compared as plain 0x00RRGGBB values.
  for (auto& p : out->rgb) p &= 0xFFFFFF;
  return lines == bm.bmHeight;
}

HBITMAP MakeBitmap(const uint32_t* pixels, int width, int height) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // With null `pixels` the new section is returned without being written to.
  if (b && bits && pixels)
    for (size_t i = 0; i < size_t(width) * height; ++i) static_cast<uint32_t*>(bits)[i] = pixels[i];
  return b;
}

HBITMAP MakeMonoBitmap(const uint8_t* bits, int width, int height) {
  // A width of 17 gives 4 bytes a row, a width of 16 gives 2.
  int stride = ((width + 15) / 16) * 2;  // rows of a device bitmap end on a 16-bit boundary
  std::vector<uint8_t> packed(size_t(stride) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bits[size_t(y) * width + x]) packed[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  return CreateBitmap(width, height, 1, 1, packed.data());
}

// `weight` must lie in 0 to 256: 0 gives `a` and 256 gives `b` exactly. Results round down, so 255
// and 0 at 128 give 127.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= uint32_t((ca * (256 - weight) + cb * weight) >> 8) << shift;
  }
  return out;
}

}  // namespace vx::comctl
