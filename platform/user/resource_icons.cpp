// Icons and cursors from resources, and system ones.
//
// A resource icon is a group (RT_GROUP_ICON or RT_GROUP_CURSOR) naming one image per size; the
// image is a DIB of twice the icon's height: the colour rows, then a 1-bit AND mask. An icon
// object holds the two as bitmaps. System icons and cursors (a null module) stay their ids, which
// is what SetCursor and the class records compare.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/icons.h"
#include "platform/user/resource_data.h"

namespace vx::user {
HBITMAP CopyBitmapAtSize(HBITMAP src, int cx, int cy);
namespace {

struct IconObject {
  HBITMAP colour = nullptr;
  HBITMAP mask = nullptr;
  int width = 0, height = 0;
  POINT hotspot = {0, 0};
  bool icon = true;
};

std::mutex& IconLock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<uintptr_t, IconObject>& Icons() {
  static auto* icons = new std::map<uintptr_t, IconObject>;
  return *icons;
}
// Handles of our own start above the range of resource ids, so they never meet a system id.
uintptr_t g_next_icon = 0x40000;

HICON Register(const IconObject& o) {
  std::lock_guard<std::mutex> g(IconLock());
  uintptr_t h = g_next_icon += 4;
  Icons()[h] = o;
  return reinterpret_cast<HICON>(h);
}

bool Find(HICON h, IconObject* out) {
  std::lock_guard<std::mutex> g(IconLock());
  auto it = Icons().find(reinterpret_cast<uintptr_t>(h));
  if (it == Icons().end()) return false;
  *out = it->second;
  return true;
}

// Builds the two bitmaps from a packed DIB of an icon image (the height counts both halves).
bool FromDib(const uint8_t* data, size_t size, IconObject* o) {
  BITMAPINFOHEADER h;
  if (size < sizeof h) return false;
  memcpy(&h, data, sizeof h);
  if (h.biSize < sizeof h || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight <= 0 || h.biHeight > 512 ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32))
    return false;
  int w = h.biWidth, ht = h.biHeight / 2;
  uint64_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  if (colours > 256) return false;
  uint64_t xor_stride = ((uint64_t(w) * h.biBitCount + 31) / 32) * 4;
  uint64_t and_stride = ((uint64_t(w) + 31) / 32) * 4;
  uint64_t bits = h.biSize + colours * 4;
  if (bits + xor_stride * ht + and_stride * ht > size) return false;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader = h;
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biHeight = ht;
  bi->bmiHeader.biCompression = BI_RGB;
  bi->bmiHeader.biSizeImage = 0;
  memcpy(bi->bmiColors, data + h.biSize, size_t(colours) * 4);
  o->colour = BitmapFromDib(bi, data + bits);
  // The mask: 1 bit a pixel, 1 where the background shows.
  bi->bmiHeader.biBitCount = 1;
  bi->bmiHeader.biClrUsed = 2;
  bi->bmiColors[0] = {0, 0, 0, 0};
  bi->bmiColors[1] = {255, 255, 255, 0};
  o->mask = CreateBitmap(w, ht, 1, 1, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  SetDIBits(mem, o->mask, 0, UINT(ht), data + bits + xor_stride * ht, bi, DIB_RGB_COLORS);
  DeleteDC(mem);
  o->width = w;
  o->height = ht;
  return o->colour && o->mask;
}

// The group entry nearest the wanted size, the deeper colour on a tie.
// `want`: the size asked for, 0 for the system's; a group without that size gives its nearest
// image scaled to it.
template <typename Char>
HICON LoadFromResources(HINSTANCE module, const Char* name, bool icon, int want = 0, int want_cy = 0) {
  WORD group_type = icon ? 14 : 12, image_type = icon ? 3 : 1;
  auto group = ResourceData(module, name, group_type);
  const uint8_t* grp = group.data();
  size_t gsize = group.size();
  if (!grp || gsize < 6) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const bool sized = want > 0;
  if (!sized) want = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  WORD count = WORD(grp[4] | grp[5] << 8);
  int best = -1, best_score = 1 << 30;
  WORD best_id = 0;
  for (WORD i = 0; i < count && 6 + size_t(i + 1) * 14 <= gsize; ++i) {
    const uint8_t* e = grp + 6 + size_t(i) * 14;
    int width = icon ? (e[0] ? e[0] : 256) : (e[0] | e[1] << 8);
    int bpp = e[6] | e[7] << 8;
    int score = std::abs(width - want) * 64 - bpp;
    if (score < best_score) {
      best_score = score;
      best = i;
      best_id = WORD(e[12] | e[13] << 8);
    }
  }
  // Images are named by number, the same in either character set.
  auto image = best < 0 ? std::span<const uint8_t>() : ResourceData(module, MAKEINTRESOURCEA(best_id), image_type);
  const uint8_t* img = image.data();
  size_t isize = image.size();
  IconObject o;
  o.icon = icon;
  if (img && !icon) {  // a cursor image starts with its hot spot
    if (isize < 4) img = nullptr;
    else {
      o.hotspot = {img[0] | img[1] << 8, img[2] | img[3] << 8};
      img += 4;
      isize -= 4;
    }
  }
  if (!img || !FromDib(img, isize, &o)) {
    if (o.colour) DeleteObject(o.colour);
    if (o.mask) DeleteObject(o.mask);
    SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const int cy = sized ? (want_cy > 0 ? want_cy : want) : o.height;
  if (sized && (o.width != want || o.height != cy)) {
    HBITMAP colour = CopyBitmapAtSize(o.colour, want, cy), mask = CopyBitmapAtSize(o.mask, want, cy);
    DeleteObject(o.colour);
    DeleteObject(o.mask);
    o.colour = colour;
    o.mask = mask;
    o.hotspot = {o.hotspot.x * want / std::max(1, o.width), o.hotspot.y * cy / std::max(1, o.height)};
    o.width = want;
    o.height = cy;
  }
  return Register(o);
}

}  // namespace
}  // namespace vx::user

using namespace vx::user;

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  if (!module) return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
  return LoadFromResources(module, name, false);
}
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  if (!module) return reinterpret_cast<HCURSOR>(const_cast<WCHAR*>(name));
  return LoadFromResources(module, name, false);
}
HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  if (!module) return reinterpret_cast<HICON>(const_cast<char*>(name));
  return LoadFromResources(module, name, true);
}
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  if (!module) return reinterpret_cast<HICON>(const_cast<WCHAR*>(name));
  return LoadFromResources(module, name, true);
}

namespace {
// The system's icons (LoadIcon without a module) have no pictures of their own: they all show
// as a small window, its frame, caption and white body.
bool IsSystemIcon(HICON icon) {
  uintptr_t id = reinterpret_cast<uintptr_t>(icon);
  return id >= 32512 && id <= 32518;
}
void DrawSystemIcon(HDC dc, int x, int y, int cx, int cy) {
  RECT frame = {x + cx / 16, y + cy / 8, x + cx - cx / 16, y + cy - cy / 8};
  FillRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT body = {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  FillRect(dc, &body, GetSysColorBrush(COLOR_WINDOW));
  RECT caption = {body.left, body.top, body.right, body.top + std::max(2, cy / 5)};
  FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
}
}  // namespace

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  IconObject o;
  if (!Find(icon, &o)) {
    if (!IsSystemIcon(icon)) return FALSE;
    DrawSystemIcon(dc, x, y, cx ? cx : GetSystemMetrics(SM_CXICON), cy ? cy : GetSystemMetrics(SM_CYICON));
    return TRUE;
  }
  if (cx == 0) cx = o.width;
  if (cy == 0) cy = o.height;
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, o.mask);
  if (flags & DI_MASK) StretchBlt(dc, x, y, cx, cy, mem, 0, 0, o.width, o.height, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
  if (flags & DI_IMAGE) {
    SelectObject(mem, o.colour);
    StretchBlt(dc, x, y, cx, cy, mem, 0, 0, o.width, o.height, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DestroyIcon(HICON icon) {
  IconObject o;
  {
    std::lock_guard<std::mutex> g(IconLock());
    auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
    if (it == Icons().end()) return FALSE;
    o = it->second;
    Icons().erase(it);
  }
  DeleteObject(o.colour);
  DeleteObject(o.mask);
  return TRUE;
}
BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Copies of a bitmap, so the caller and the icon each own theirs; at another size, scaled.
HBITMAP vx::user::CopyBitmapAtSize(HBITMAP src, int cx, int cy) {
  BITMAP bm = {};
  if (!src || !GetObjectA(src, sizeof bm, &bm)) return nullptr;
  if (cx <= 0) cx = bm.bmWidth;
  if (cy <= 0) cy = bm.bmHeight;
  HBITMAP out = CreateBitmap(cx, cy, 1, bm.bmBitsPixel == 1 ? 1 : 32, nullptr);
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ a = SelectObject(from, src), b = SelectObject(to, out);
  SetStretchBltMode(to, COLORONCOLOR);
  StretchBlt(to, 0, 0, cx, cy, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(from, a);
  SelectObject(to, b);
  DeleteDC(from);
  DeleteDC(to);
  return out;
}
static HBITMAP CopyBitmap(HBITMAP src) { return CopyBitmapAtSize(src, 0, 0); }

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT) {
  if (type == IMAGE_BITMAP) return LoadBitmapA(module, name);
  if (!module || (type != IMAGE_ICON && type != IMAGE_CURSOR)) return nullptr;
  return LoadFromResources(module, name, type == IMAGE_ICON, cx, cy);
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  IconObject o;
  if (!info || !Find(icon, &o)) return FALSE;
  info->fIcon = o.icon;
  info->xHotspot = DWORD(o.icon ? o.width / 2 : o.hotspot.x);
  info->yHotspot = DWORD(o.icon ? o.height / 2 : o.hotspot.y);
  info->hbmMask = CopyBitmap(o.mask);
  info->hbmColor = CopyBitmap(o.colour);
  return TRUE;
}

HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask || !info->hbmColor) return nullptr;
  BITMAP bm = {};
  GetObjectA(info->hbmColor, sizeof bm, &bm);
  IconObject o;
  o.colour = CopyBitmap(info->hbmColor);
  o.mask = CopyBitmap(info->hbmMask);
  o.width = bm.bmWidth;
  o.height = bm.bmHeight;
  o.icon = info->fIcon;
  o.hotspot = {LONG(info->xHotspot), LONG(info->yHotspot)};
  return Register(o);
}

HICON CopyIcon(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return nullptr;
  HICON copy = CreateIconIndirect(&info);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  return copy;
}
