// Bitmaps from a module's resources. The resource is a packed DIB (header, colour table, bits);
// every size is checked against the resource's length before the bits are read.
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/internal.h"

namespace {

template <typename Char>
HBITMAP LoadBitmapResource(HINSTANCE module, const Char* name) {
  HRSRC res;
  if constexpr (sizeof(Char) == 1) {
    res = FindResourceA(module, name, MAKEINTRESOURCEA(2));
  } else {
    res = FindResourceW(module, name, MAKEINTRESOURCEW(2));
  }
  HGLOBAL g = res ? LoadResource(module, res) : nullptr;
  const auto* data = static_cast<const uint8_t*>(g ? LockResource(g) : nullptr);
  if (!data) {
    vx::user::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  size_t size = SizeofResource(module, res);
  BITMAPINFOHEADER h;
  if (size < sizeof h) {
    vx::user::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  memcpy(&h, data, sizeof h);
  uint64_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
  if (h.biCompression == BI_BITFIELDS) colours = 3;
  uint64_t width = uint64_t(h.biWidth < 0 ? -int64_t(h.biWidth) : h.biWidth);
  uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  uint64_t stride = ((width * h.biBitCount + 31) / 32) * 4;
  uint64_t bits_at = uint64_t(h.biSize) + colours * 4;
  if (h.biSize < sizeof h || h.biBitCount == 0 || h.biBitCount > 32 || colours > 256 || width == 0 ||
      width > 0x8000 || height > 0x8000 || bits_at + stride * height > size) {
    vx::user::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &h, CBM_INIT, data + bits_at, reinterpret_cast<const BITMAPINFO*>(data),
                              DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bm;
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) { return LoadBitmapResource(module, name); }
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) { return LoadBitmapResource(module, name); }
