#include "platform/gdi/window_surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/gdi/image_files.h"

namespace vx::gdi {
namespace {

std::mutex g_mu;
std::atomic<WindowSurfaceFlushHook> g_flush_hook{nullptr};

void Flushed(uint32_t top_window, const RECT& area) {
  if (WindowSurfaceFlushHook hook = g_flush_hook.load()) hook(top_window, area);
}
std::map<uint32_t, std::shared_ptr<BitmapObj>>& Surfaces() {
  static auto* m = new std::map<uint32_t, std::shared_ptr<BitmapObj>>;
  return *m;
}

std::shared_ptr<BitmapObj> Lookup(uint32_t w) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Surfaces().find(w);
  return it == Surfaces().end() ? nullptr : it->second;
}

}  // namespace

// A new window takes the display's depth (8 bits in the palette mode of tests, else 32); a
// window keeps its depth when it is resized.
static std::unique_ptr<Surface> WhiteSurface(int width, int height, const Surface* like) {
  int bpp = like ? like->bpp : (DisplayBitsPerPixel() <= 8 ? 8 : 32);
  auto s = MakeSurface(width, height, bpp);
  if (!s) return nullptr;
  if (like) s->colors = like->colors;
  uint32_t white = s->ColorToPixel(RGB(255, 255, 255));
  for (int y = 0; y < height; ++y) FillRowValue(s->Row(y), 0, width, bpp, white);
  return s;
}

void ResizeWindowSurface(uint32_t top_window, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  auto existing = Lookup(top_window);
  {
    // A window moved, raised or activated keeps its pixels where they are: the display's thread
    // activates windows too, and a surface swapped then would go from under a paint in progress
    // on the window's own thread.
    std::lock_guard<std::mutex> lock(g_mu);
    if (existing && existing->surface && existing->surface->width == width && existing->surface->height == height)
      return;
  }
  auto fresh = WhiteSurface(width, height, existing ? existing->surface.get() : nullptr);
  if (!fresh) return;
  std::lock_guard<std::mutex> lock(g_mu);
  auto& bm = Surfaces()[top_window];
  if (!bm) {
    bm = std::make_shared<BitmapObj>();
    bm->surface = std::move(fresh);
    bm->dib = true;
    AddObject(bm);
    bm->stock = true;  // not deletable through DeleteObject while the window lives
    return;
  }
  Surface& old = *bm->surface;
  int w = std::min(old.width, width), h = std::min(old.height, height);
  for (int y = 0; y < h; ++y) std::memcpy(fresh->Row(y), old.Row(y), (size_t)w * old.bpp / 8);
  bm->surface = std::move(fresh);
}

void DestroyWindowSurface(uint32_t top_window) {
  std::shared_ptr<BitmapObj> bm;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = Surfaces().find(top_window);
    if (it == Surfaces().end()) return;
    bm = it->second;
    Surfaces().erase(it);
  }
  RemoveObject(bm->handle);  // DCs still open keep the pixels alive until they are released
}

HDC CreateWindowSurfaceDC(uint32_t top_window, POINT origin, const RECT& clip) {
  auto bm = Lookup(top_window);
  if (!bm) return nullptr;
  auto dc = std::make_shared<Dc>();
  dc->type = OBJ_DC;
  dc->s.pen = std::static_pointer_cast<PenObj>(StockObject(BLACK_PEN));
  dc->s.brush = std::static_pointer_cast<BrushObj>(StockObject(WHITE_BRUSH));
  dc->s.font = std::static_pointer_cast<FontObj>(StockObject(SYSTEM_FONT));
  dc->s.palette = std::static_pointer_cast<PaletteObj>(StockObject(DEFAULT_PALETTE));
  dc->window = top_window;
  dc->surface = bm;
  dc->origin = origin;
  dc->vis = clip;
  return (HDC)AddObject(dc);
}

HDC CreateWindowSurfaceDC(uint32_t top_window, POINT origin, const RECT& clip, const std::vector<RECT>& covered) {
  HDC h = CreateWindowSurfaceDC(top_window, origin, clip);
  auto dc = GetDc(h);
  if (!dc || covered.empty()) return h;
  dc->has_covered = true;
  for (const RECT& r : covered) dc->covered.Union(Region(r));
  return h;
}

void ReleaseWindowSurfaceDC(HDC h) {
  auto dc = GetDc(h);
  // Only a DC that may have drawn sends its area on: one that measured text (a control asking
  // its line height for every row it fills) would otherwise send the whole window each time.
  uint32_t top = dc && dc->touched ? dc->window : 0;
  RECT area = dc ? dc->vis : RECT{0, 0, 0, 0};
  dc.reset();
  DeleteDC(h);
  if (top) Flushed(top, area);
}

void ScrollWindowSurface(uint32_t top_window, const RECT& area, int dx, int dy) {
  auto bm = Lookup(top_window);
  if (!bm) return;
  Surface& s = *bm->surface;
  RECT a{std::max(area.left, (LONG)0), std::max(area.top, (LONG)0), std::min(area.right, (LONG)s.width),
         std::min(area.bottom, (LONG)s.height)};
  if (a.left >= a.right || a.top >= a.bottom) return;
  // Destination: the area moved, kept inside the area.
  RECT d{std::max(a.left + dx, a.left), std::max(a.top + dy, a.top), std::min(a.right + dx, a.right),
         std::min(a.bottom + dy, a.bottom)};
  if (d.left >= d.right || d.top >= d.bottom) return;
  size_t px = (size_t)s.bpp / 8, bytes = (size_t)(d.right - d.left) * px;
  auto move_row = [&](int y) {
    std::memmove(s.Row(y) + (size_t)d.left * px, s.Row(y - dy) + (size_t)(d.left - dx) * px, bytes);
  };
  if (dy > 0)
    for (int y = d.bottom - 1; y >= d.top; --y) move_row(y);
  else
    for (int y = d.top; y < d.bottom; ++y) move_row(y);
  Flushed(top_window, a);
}

bool SaveWindowSurfacePng(uint32_t top_window, const char* path, const RECT* part) {
  auto bm = Lookup(top_window);
  return bm && WritePng(*bm->surface, path, part);
}

HBITMAP GetWindowSurfaceBitmap(uint32_t top_window) {
  auto bm = Lookup(top_window);
  return bm ? (HBITMAP)bm->handle : nullptr;
}

void SetWindowSurfaceFlushHook(WindowSurfaceFlushHook hook) { g_flush_hook = hook; }

bool CopyWindowSurfaceRgb32(uint32_t top_window, RECT* area, std::vector<uint32_t>* pixels) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Surfaces().find(top_window);
  if (it == Surfaces().end()) return false;
  const Surface& s = *it->second->surface;
  RECT a{std::max(area->left, (LONG)0), std::max(area->top, (LONG)0), std::min(area->right, (LONG)s.width),
         std::min(area->bottom, (LONG)s.height)};
  if (a.left >= a.right || a.top >= a.bottom) return false;
  *area = a;
  int w = a.right - a.left;
  pixels->resize((size_t)w * (a.bottom - a.top));
  uint32_t* out = pixels->data();
  for (int y = a.top; y < a.bottom; ++y, out += w) {
    if (s.bpp == 32) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(s.Row(y)) + a.left;
      for (int x = 0; x < w; ++x) out[x] = row[x] & 0xFFFFFF;
      continue;
    }
    for (int x = 0; x < w; ++x) {
      COLORREF c = s.PixelToColor(s.Get(a.left + x, y));
      out[x] = (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
    }
  }
  return true;
}

}  // namespace vx::gdi
