/*
 * Keeps opened images in a table by handle and hands out their DIB headers and pixels. Opening
 * converts the whole page at once, so the later calls only look entries up. The pixels are
 * withheld until PxDecodeRect has accepted a rectangle. Pointers handed out lead into the table
 * entry and end with PxCloseImage; the mutex covers the lookup, not their later use.
 */
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/imaging/dib_rows.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/pxlane32.h"

namespace {

using vx::imaging::DibStride;

struct PxImageData {
  std::vector<BYTE> info;  // BITMAPINFOHEADER and the colour table
  std::vector<BYTE> bits;
  // Only gates PxGetImageBits; the bits are complete from the start.
  bool decoded = false;
};

// Guards both the table and the handle counter.
std::mutex table_mutex;
std::map<HPXIMAGE, std::unique_ptr<PxImageData>> table;
HPXIMAGE next_handle = 1;

// The caller must hold table_mutex.
PxImageData* Find(HPXIMAGE image) {
  auto it = table.find(image);
  return it == table.end() ? nullptr : it->second.get();
}

std::unique_ptr<PxImageData> FromBitmap(const LBitmapBase& page) {
  const int w = page.GetWidth(), h = page.GetHeight();
  const int bits = page.GetBitsPerPixel() == 1 ? 1 : 24;
  auto data = std::make_unique<PxImageData>();
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = WORD(bits);
  header.biCompression = BI_RGB;
  const size_t stride = DibStride(w, bits);
  header.biSizeImage = DWORD(stride * size_t(h));
  // Dots per inch to pixels per metre, rounded: 200 gives 7874.
  header.biXPelsPerMeter = LONG(page.GetXResolution() / 0.0254 + 0.5);
  header.biYPelsPerMeter = LONG(page.GetYResolution() / 0.0254 + 0.5);
  header.biClrUsed = bits == 1 ? 2 : 0;
  // Header and colours share one block so it can be read as a BITMAPINFO. The resize zeroes it,
  // which makes colour 0 black; only colour 1 is filled in below.
  data->info.resize(sizeof header + (bits == 1 ? 2 * sizeof(RGBQUAD) : 0));
  std::memcpy(data->info.data(), &header, sizeof header);
  if (bits == 1) {
    RGBQUAD white{255, 255, 255, 0};
    std::memcpy(data->info.data() + sizeof header + sizeof(RGBQUAD), &white, sizeof white);
  }
  data->bits.assign(stride * size_t(h), 0);
  const std::vector<BYTE>& bgr = page.pixels();
  for (int y = 0; y < h; ++y) {
    // The source is top-down, so its first row goes to the last stored row.
    BYTE* row = data->bits.data() + stride * size_t(h - 1 - y);
    const BYTE* in = bgr.data() + size_t(y) * size_t(w) * 3;
    if (bits == 24) {
      std::memcpy(row, in, size_t(w) * 3);
    } else {
      // The source has three bytes per pixel even for a one-bit page; the first decides, and 128
      // or more is white. Pixel 10 sets bit 0x20 of byte 1.
      for (int x = 0; x < w; ++x)
        if (in[size_t(x) * 3] >= 128) row[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
  }
  return data;
}

}  // namespace

HPXIMAGE PxOpenImage(LPCSTR path, INT) {
  LBitmap page;
  if (!path || page.Load(path, 0) != IMG_SUCCESS) return 0;
  return PxImageFromBitmap(page);
}

HPXIMAGE PxImageFromBitmap(const LBitmapBase& page) {
  if (page.GetWidth() <= 0 || page.GetHeight() <= 0) return 0;
  // Converted before the lock is taken, so a large page does not hold up other callers.
  auto data = FromBitmap(page);
  std::lock_guard<std::mutex> lock(table_mutex);
  HPXIMAGE handle = next_handle++;
  // Zero means failure, so the counter skips it when it wraps.
  if (next_handle == 0) next_handle = 1;
  table[handle] = std::move(data);
  return handle;
}

INT PxCloseImage(HPXIMAGE image) {
  std::lock_guard<std::mutex> lock(table_mutex);
  // Erasing frees the image; closing the same handle again gives 0.
  return table.erase(image) ? 1 : 0;
}

const BITMAPINFO* PxGetImageInfo(HPXIMAGE image) {
  std::lock_guard<std::mutex> lock(table_mutex);
  PxImageData* data = Find(image);
  return data ? reinterpret_cast<const BITMAPINFO*>(data->info.data()) : nullptr;
}

DWORD PxGetPixelReference(HPXIMAGE image) {
  std::lock_guard<std::mutex> lock(table_mutex);
  // The reference is simply the handle itself.
  return Find(image) ? image : 0;
}

const BYTE* PxGetImageBits(HPXIMAGE image) {
  std::lock_guard<std::mutex> lock(table_mutex);
  PxImageData* data = Find(image);
  return data && data->decoded ? data->bits.data() : nullptr;
}

INT PxDecodeRect(HPXIMAGE image, INT left, INT top, INT right, INT bottom) {
  std::lock_guard<std::mutex> lock(table_mutex);
  PxImageData* data = Find(image);
  if (!data) return 0;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data->info.data());
  // Corners are inclusive: at width 1728 the largest right is 1727.
  if (left < 0 || top < 0 || left > right || top > bottom || right >= header->biWidth || bottom >= header->biHeight)
    return 0;
  // One accepted rectangle releases the pixels of the whole image.
  data->decoded = true;
  return 1;
}
