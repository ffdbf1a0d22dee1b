// Bitmaps from a module's resources. The resource is a packed DIB (header, colour table, bits);
// every size is checked against the resource's length before the bits are read.
#include <cstdlib>
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/resource_data.h"

namespace {

template <typename Char>
HBITMAP LoadBitmapResource(HINSTANCE module, const Char* name) {
  // The result is a view of the resource's own bytes, and a null data pointer means the module has
  // no bitmap of that name.
  auto bytes = vx::user::ResourceData(module, name, 2);
  const uint8_t* data = bytes.data();
  size_t size = bytes.size();
  if (!data) {
    vx::user::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  if (size < sizeof h) {
    vx::user::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Copying the header out means its fields can be read whatever the alignment of the resource
  // bytes.
  memcpy(&h, data, sizeof h);
  // With biClrUsed at zero the table is full size for its depth: 8 bits a pixel gives 256 entries,
  // 1024 bytes.
  uint64_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
  if (h.biCompression == BI_BITFIELDS) colours = 3;
  // Widened before negating, since the lowest 32-bit value has no positive counterpart.
  uint64_t width = uint64_t(h.biWidth < 0 ? -int64_t(h.biWidth) : h.biWidth);
  uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, so 32 bytes.
  uint64_t stride = ((width * h.biBitCount + 31) / 32) * 4;
  uint64_t bits_at = uint64_t(h.biSize) + colours * 4;
  // The size limits come before the product, so stride times height cannot overflow.
  if (h.biSize < sizeof h || h.biBitCount == 0 || h.biBitCount > 32 || colours > 256 || width == 0 ||
      width > 0x8000 || height > 0x8000 || bits_at + stride * height > size) {
    vx::user::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return vx::user::BitmapFromDib(reinterpret_cast<const BITMAPINFO*>(data), data + bits_at);
}

}  // namespace

namespace vx::user {

// The result is 32 bits deep whatever the source depth, and belongs to the caller.
HBITMAP BitmapFromDib(const BITMAPINFO* info, const void* bits) {
  int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  if (bm && !SetDIBits(mem, bm, 0, UINT(h), bits, info, DIB_RGB_COLORS)) {
    DeleteObject(bm);
    bm = nullptr;
  }
  DeleteDC(mem);
  return bm;
}

}  // namespace vx::user

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) { return LoadBitmapResource(module, name); }
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) { return LoadBitmapResource(module, name); }
