/*
 * Keeps the one table that maps handles to objects and makes the stock objects on first request.
 * Objects enter through AddObject, are looked up through FindObject and leave through
 * RemoveObject, all under the table's mutex. Ownership is shared, so an object someone has looked
 * up outlives its removal. Stock objects are also kept in an array with a mutex of its own, and
 * they go into the same table, so their handles resolve like others.
 */
#include "platform/gdi/objects.h"

#include <cstring>
#include <unordered_map>

#include "platform/gdi/dc.h"

namespace vx::gdi {
namespace {

struct Table {
  std::mutex mu;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
  uintptr_t next = 0x10010;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be used from static destructors
  return *t;
}

}  // namespace

// Handles count up in steps of 4 (0x10010, 0x10014 and so on) and are not given out again after
// removal, so a stale handle finds nothing instead of a newer object.
void* AddObject(std::shared_ptr<Object> obj) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  uintptr_t h = t.next;
  t.next += 4;
  obj->handle = (void*)h;
  t.objects[h] = std::move(obj);
  return (void*)h;
}

std::shared_ptr<Object> FindObject(const void* handle) {
  if (!handle) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.objects.find((uintptr_t)handle);
  return it == t.objects.end() ? nullptr : it->second;
}

// If the table held the last reference, the destructor runs with the lock held, so it must not
// call back into the table.
bool RemoveObject(const void* handle) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.objects.erase((uintptr_t)handle) > 0;
}

std::shared_ptr<BitmapObj> NewBitmap(std::unique_ptr<Surface> s, bool dib) {
  if (!s) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  b->surface = std::move(s);
  b->dib = dib;
  AddObject(b);
  return b;
}

// Only builds the object; StockObject marks it as stock and registers it. An index without a case
// gives null.
static std::shared_ptr<Object> MakeStock(int index) {
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_shared<BrushObj>();
    b->style = style;
    b->color = c;
    return std::shared_ptr<Object>(b);
  };
  auto pen = [](UINT style, COLORREF c) {
    auto p = std::make_shared<PenObj>();
    p->style = style;
    p->color = c;
    return std::shared_ptr<Object>(p);
  };
  auto font = [](const char* face, int height, BYTE pitch) {
    auto f = std::make_shared<FontObj>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = FW_NORMAL;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return std::shared_ptr<Object>(f);
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font("Courier New", -13, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font("MS Sans Serif", -13, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_GUI_FONT: return font("MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<PaletteObj>();
      // Takes the first 10 and the last 10 of the 256 default colours, 20 entries in all.
      for (const RGBQUAD& q : DefaultColorTable(8)) {
        if (p->entries.size() == 10) break;
        p->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
      }
      for (int i = 246; i < 256; ++i) {
        RGBQUAD q = DefaultColorTable(8)[i];
        p->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
      }
      return p;
    }
    case DC_BRUSH: {
      auto b = std::make_shared<BrushObj>();
      b->dc_brush = true;
      b->color = RGB(255, 255, 255);
      return b;
    }
    case DC_PEN: {
      auto p = std::make_shared<PenObj>();
      p->dc_pen = true;
      return p;
    }
  }
  return nullptr;
}

// The lock is held from the check to the store, so two threads asking at once get the same object.
// AddObject takes the table's mutex inside it; nothing may take the two in the opposite order.
std::shared_ptr<Object> StockObject(int index) {
  static std::mutex mu;
  static std::shared_ptr<Object>* stock = new std::shared_ptr<Object>[20];
  if (index < 0 || index >= 20) return nullptr;
  std::lock_guard<std::mutex> lock(mu);
  if (!stock[index]) {
    auto o = MakeStock(index);
    if (!o) return nullptr;
    o->stock = true;
    AddObject(o);
    stock[index] = o;
  }
  return stock[index];
}

}  // namespace vx::gdi

using namespace vx::gdi;

HGDIOBJ GetStockObject(int index) {
  auto o = StockObject(index);
  return o ? o->handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o) return 0;
  return o->type;
}
