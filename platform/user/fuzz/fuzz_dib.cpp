// The packed-DIB reader under bitmaps, icons and cursors of resource bundles: the input is one
// DIB (header, colour table, bits), stored as a bitmap, as an icon image and as a cursor image
// (behind its hot spot) of a bundle, each named by a group entry. Every reader must refuse or give
// an object of the declared size, never read past the resource.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/resource_bundle.h"
#include "platform/user/controls.h"
#include "platform/user/fuzz/fuzz_resource_support.h"
#include "platform/user/icons.h"
#include "platform/user/user.h"

namespace {

// One icon or cursor group entry naming image 1 (14 bytes after the 6-byte directory head).
std::vector<uint8_t> Group(bool icon, int width, int bits) {
  std::vector<uint8_t> g = {0, 0, uint8_t(icon ? 1 : 2), 0, 1, 0};
  const uint8_t w = uint8_t(width & 0xFF), h = uint8_t(w * 2);
  std::vector<uint8_t> e = icon ? std::vector<uint8_t>{w, w, 0, 0, 1, 0, uint8_t(bits), 0}
                                : std::vector<uint8_t>{w, 0, h, 0, 1, 0, uint8_t(bits), 0};
  e.insert(e.end(), {0, 0, 0, 0, 1, 0});  // size (unused), image id 1
  g.insert(g.end(), e.begin(), e.end());
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> dib(data, data + size);
  int width = 32, bits = 1;
  if (size >= 16) {
    std::memcpy(&width, data + 4, 4);
    bits = data[14];
  }
  std::vector<uint8_t> cursor = {3, 0, 4, 0};  // hot spot
  cursor.insert(cursor.end(), dib.begin(), dib.end());
  vx::kernel::ResourceBundleWriter writer;
  writer.Add(vx::kernel::ResourceId(2), vx::kernel::ResourceId(1), 0, dib);
  writer.Add(vx::kernel::ResourceId(3), vx::kernel::ResourceId(1), 0, dib);
  writer.Add(vx::kernel::ResourceId(14), vx::kernel::ResourceId(1), 0, Group(true, width, bits));
  writer.Add(vx::kernel::ResourceId(1), vx::kernel::ResourceId(1), 0, cursor);
  writer.Add(vx::kernel::ResourceId(12), vx::kernel::ResourceId(1), 0, Group(false, width, bits));
  HMODULE module = vx::user::fuzz::LoadBundle(writer.Bytes());
  if (!module) abort();  // the writer's bundles always load

  if (HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(1))) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) abort();
    DeleteObject(bitmap);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateBitmap(64, 64, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  if (HICON icon = LoadIconA(module, MAKEINTRESOURCEA(1))) {
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  }
  if (HCURSOR c = LoadCursorA(module, MAKEINTRESOURCEA(1))) {
    DrawIcon(dc, 8, 8, c);
    DestroyCursor(c);
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  FreeLibrary(module);
  return 0;
}
