// GDI objects and their per-process handle table.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"

namespace vx::gdi {

struct Dc;

struct Object {
  explicit Object(DWORD t) : type(t) {}
  virtual ~Object() = default;
  DWORD type;  // OBJ_*
  bool stock = false;
  void* handle = nullptr;
};

struct BitmapObj : Object {
  BitmapObj() : Object(OBJ_BITMAP) {}
  std::unique_ptr<Surface> surface;
  bool dib = false;   // a DIB section (GetObject fills a DIBSECTION; bits visible to the caller)
  Dc* selected_in = nullptr;  // a bitmap is selected into at most one DC
  SIZE dimension{0, 0};
};

struct PenObj : Object {
  PenObj() : Object(OBJ_PEN) {}
  UINT style = PS_SOLID;  // style, end cap, join and type bits
  int width = 0;          // logical units (0 = one pixel)
  COLORREF color = 0;
  bool ext = false;
  bool dc_pen = false;    // the DC pen: takes the DC's pen colour
  std::vector<DWORD> user_style;
};

struct BrushObj : Object {
  BrushObj() : Object(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dc_brush = false;
  std::shared_ptr<Surface> pattern;  // BS_PATTERN / BS_DIBPATTERN
};

struct FontObj : Object {
  FontObj() : Object(OBJ_FONT) {}
  LOGFONTA lf{};  // face name in UTF-8
};

struct RegionObj : Object {
  RegionObj() : Object(OBJ_REGION) {}
  Region rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// Puts an object into the table and returns its new handle.
void* AddObject(std::shared_ptr<Object> obj);
std::shared_ptr<Object> FindObject(const void* handle);
template <class T>
std::shared_ptr<T> Find(const void* handle, DWORD type) {
  auto o = FindObject(handle);
  if (!o || o->type != type) return nullptr;
  return std::static_pointer_cast<T>(o);
}
// Removes from the table; the object lives on while a DC still holds it.
bool RemoveObject(const void* handle);

std::shared_ptr<BitmapObj> NewBitmap(std::unique_ptr<Surface> s, bool dib);
std::shared_ptr<Object> StockObject(int index);

}  // namespace vx::gdi
