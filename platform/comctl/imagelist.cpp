// Image lists as pixel arrays: each image keeps its colours and a transparency mask, and a draw
// builds the blit bitmaps of the one image it needs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/comctl/comctl.h"
#include "platform/comctl/handle_table.h"
#include "platform/comctl/imagelist_internal.h"
#include "platform/comctl/pixels.h"
#include "platform/comctl/stream_bytes.h"
#include "platform/user/icons.h"

namespace vx::comctl {
namespace {

// Keeps image lists in a process-wide handle table and draws, edits, drags and serializes them.
// The public functions turn a handle into an ImageListData through FindImageList and give a
// failure value when it finds nothing. `images` and `masks` run in parallel, one entry of cx * cy
// pixels per image, so whatever adds or removes one must do the same to the other. Bitmaps and
// icons come in through Store, which cuts them to size. Dragging works on a one-image copy in
// g_drag: begin, enter, move, leave, end, with the covered screen pixels put back before each
// change of place.
HandleTable<ImageListData, HIMAGELIST>& Lists() {
  // Allocated once and never deleted, so handles still work while other static objects are being
  // destroyed at exit.
  static auto* t = new HandleTable<ImageListData, HIMAGELIST>(0x7E000000);
  return *t;
}

HIMAGELIST Register(std::unique_ptr<ImageListData> data) { return Lists().Add(std::move(data)); }

bool HasMask(const ImageListData& l) { return (l.flags & ILC_MASK) != 0; }

// Cuts `src` (with its optional mask pixels, non-zero = transparent) into images appended or
// written from `at` on; gives the index of the first image, or -1.
int Store(ImageListData& l, const Pixels& src, const Pixels* mask, int at) {
  if (src.width < l.cx || src.height < l.cy) return -1;
  // A wide bitmap is a strip of images. At 50 pixels wide and cx = 16 it gives three; the last 2
  // columns, and rows below cy, are left out.
  int n = src.width / l.cx;
  for (int k = 0; k < n; ++k) {
    std::vector<uint32_t> img(size_t(l.cx) * l.cy);
    std::vector<uint8_t> m(img.size(), 0);
    for (int y = 0; y < l.cy; ++y)
      for (int x = 0; x < l.cx; ++x) {
        size_t i = size_t(y) * l.cx + x;
        img[i] = src.At(k * l.cx + x, y);
        // A mask smaller than the picture leaves the pixels beyond its edge opaque, and a list
        // without ILC_MASK ignores the mask.
        if (HasMask(l) && mask && mask->width > k * l.cx + x && mask->height > y)
          m[i] = (mask->At(k * l.cx + x, y) & 0xFFFFFF) != 0;
      }
    size_t index = size_t(at) + k;
    // Indices below the count overwrite and the rest append. `at` may therefore be at most the
    // current count, or the images would land lower than the index returned.
    if (index < l.images.size()) {
      l.images[index] = std::move(img);
      l.masks[index] = std::move(m);
    } else {
      l.images.push_back(std::move(img));
      l.masks.push_back(std::move(m));
    }
  }
  return at;
}

COLORREF Resolve(COLORREF c, int sys) { return (c == CLR_NONE || c == CLR_DEFAULT) ? GetSysColor(sys) : c; }

// The drag in progress (one per process, as the desktop has one mouse).
struct Drag {
  HIMAGELIST list = nullptr;  // a copy of the dragged image, owned here
  POINT hotspot = {0, 0};
  HWND lock = nullptr;
  HWND surface = nullptr;  // the top-level window drawn on
  POINT at = {0, 0};       // the image's top-left in `surface`'s window coordinates
  bool entered = false;
  bool shown = false;
  HBITMAP saved = nullptr;  // what the image covers
};
Drag g_drag;

// With no lock window the top-level window under the point is used, or none if the point hits no
// window.
HWND DragSurface(HWND lock, int x, int y) {
  if (lock) return lock;
  POINT p = {x, y};
  HWND w = WindowFromPoint(p);
  return w ? GetAncestor(w, GA_ROOT) : nullptr;
}

void HideDrag() {
  if (!g_drag.shown) return;
  // Cleared first, so the image counts as hidden even when the window has gone and there is
  // nothing left to restore. The saved bitmap is kept for the next ShowDrag.
  g_drag.shown = false;
  if (!g_drag.saved || !IsWindow(g_drag.surface)) return;
  int cx, cy;
  ImageList_GetIconSize(g_drag.list, &cx, &cy);
  HDC dc = GetWindowDC(g_drag.surface);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, g_drag.saved);
  BitBlt(dc, g_drag.at.x, g_drag.at.y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(g_drag.surface, dc);
}

void ShowDrag() {
  if (g_drag.shown || !g_drag.entered || !IsWindow(g_drag.surface)) return;
  int cx, cy;
  ImageList_GetIconSize(g_drag.list, &cx, &cy);
  HDC dc = GetWindowDC(g_drag.surface);
  // Made once per drag and reused at each place, as the dragged image does not change size.
  // ImageList_EndDrag deletes it.
  if (!g_drag.saved) g_drag.saved = CreateCompatibleBitmap(dc, cx, cy);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, g_drag.saved);
  // The screen has to be saved before the image is drawn; the other way round, HideDrag would
  // paint the image back.
  BitBlt(mem, 0, 0, cx, cy, dc, g_drag.at.x, g_drag.at.y, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ImageList_Draw(g_drag.list, 0, dc, g_drag.at.x, g_drag.at.y, ILD_TRANSPARENT);
  ReleaseDC(g_drag.surface, dc);
  g_drag.shown = true;
}

// With the hotspot at (8, 8), a pointer at (100, 80) puts the image at (92, 72). Call it only
// while the image is hidden, because HideDrag restores the pixels at the current `at`.
void PlaceDrag(int x, int y) {
  g_drag.at = {x - g_drag.hotspot.x, y - g_drag.hotspot.y};
}

}  // namespace

// The pointer lasts only until the list is destroyed, so look the handle up again instead of
// keeping it.
ImageListData* FindImageList(HIMAGELIST list) { return Lists().Find(list); }

}  // namespace vx::comctl

using namespace vx::comctl;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  auto l = std::make_unique<ImageListData>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(grow, 1);
  // `initial` only reserves room, at most 1024 entries; the list still starts with no images.
  l->images.reserve(size_t(std::clamp(initial, 0, 1024)));
  return Register(std::move(l));
}

BOOL ImageList_Destroy(HIMAGELIST list) { return Lists().Remove(list); }

int ImageList_GetImageCount(HIMAGELIST list) {
  auto* l = FindImageList(list);
  return l ? int(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  auto* l = FindImageList(list);
  if (!l || count > 100000) return FALSE;
  size_t px = size_t(l->cx) * l->cy;
  l->images.resize(count, std::vector<uint32_t>(px, 0));
  // Added images are black, and fully transparent if the list has a mask. A smaller count drops
  // images from the end.
  l->masks.resize(count, std::vector<uint8_t>(px, HasMask(*l) ? 1 : 0));
  return TRUE;
}

// Returns the index of the first image added, as a strip can add several. A mask that cannot be
// read counts as no mask.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  auto* l = FindImageList(list);
  Pixels src, m;
  if (!l || !ReadBitmap(image, &src)) return -1;
  bool has_mask = mask && ReadBitmap(mask, &m);
  return Store(*l, src, has_mask ? &m : nullptr, int(l->images.size()));
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour) {
  auto* l = FindImageList(list);
  Pixels src;
  if (!l || !ReadBitmap(image, &src)) return -1;
  Pixels m = src;
  uint32_t key = ToRgb(mask_colour);
  for (size_t i = 0; i < src.rgb.size(); ++i) {
    bool clear = src.rgb[i] == key;
    m.rgb[i] = clear ? 0xFFFFFF : 0;
    // Transparent pixels are blackened so that OR-ing them onto the target adds nothing. A list
    // without a mask cannot hide them, so they keep their colour there.
    if (clear && HasMask(*l)) src.rgb[i] = 0;
  }
  return Store(*l, src, &m, int(l->images.size()));
}

// The index must name an existing image, so Store overwrites it and the count stays the same.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  auto* l = FindImageList(list);
  Pixels src, m;
  if (!l || index < 0 || size_t(index) >= l->images.size() || !ReadBitmap(image, &src)) return FALSE;
  bool has_mask = mask && ReadBitmap(mask, &m);
  src.width = std::min(src.width, l->cx);  // one image only
  return Store(*l, src, has_mask ? &m : nullptr, index) >= 0;
}

// An index of -1 appends; otherwise it must name an existing image. The result is the index
// written, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  auto* l = FindImageList(list);
  ICONINFO info = {};
  if (!l || !icon || index < -1 || (index >= 0 && size_t(index) >= l->images.size())) return -1;
  if (!GetIconInfo(icon, &info)) return -1;
  Pixels colour, mask;
  bool ok = ReadBitmap(info.hbmColor, &colour) && ReadBitmap(info.hbmMask, &mask);
  // GetIconInfo hands over bitmaps the caller must delete, so they go before the test of `ok` and
  // no path leaks them.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (!ok) return -1;
  // Scale to the list's size by nearest pixel: icons come in their own sizes.
  Pixels c2{l->cx, l->cy, std::vector<uint32_t>(size_t(l->cx) * l->cy)};
  Pixels m2 = c2;
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) {
      // For a 32-pixel icon in a 16-pixel list, column 5 reads column 10. These positions are
      // scaled to the colour bitmap, hence the clamp for a mask of another size.
      int sx = x * colour.width / l->cx, sy = y * colour.height / l->cy;
      c2.rgb[size_t(y) * l->cx + x] = colour.At(sx, sy);
      m2.rgb[size_t(y) * l->cx + x] = mask.At(std::min(sx, mask.width - 1), std::min(sy, mask.height - 1));
    }
  return Store(*l, c2, &m2, index < 0 ? int(l->images.size()) : index);
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  auto* l = FindImageList(list);
  if (!l) return FALSE;
  if (index == -1) {
    l->images.clear();
    l->masks.clear();
    return TRUE;
  }
  if (index < 0 || size_t(index) >= l->images.size()) return FALSE;
  // Later images move down by one, so indices held by callers above this one change.
  l->images.erase(l->images.begin() + index);
  l->masks.erase(l->masks.begin() + index);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                      COLORREF fg, UINT style) {
  auto* l = FindImageList(list);
  if (!l || !dc || index < 0 || size_t(index) >= l->images.size()) return FALSE;
  // Zero or negative extents mean the full image, and larger ones are cut to it. Drawing starts at
  // the image's top left.
  int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  const auto& mask = l->masks[size_t(index)];
  // A monochrome blit takes its colours from the target: 0 bits become the text colour and 1 bits
  // the background colour. Black and white make the mask usable with SRCAND.
  COLORREF saved_text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF saved_bk = SetBkColor(dc, RGB(255, 255, 255));
  HDC mem = CreateCompatibleDC(dc);
  if (style & ILD_MASK) {
    HBITMAP m = MakeMonoBitmap(mask.data(), l->cx, l->cy);
    HGDIOBJ old = SelectObject(mem, m);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(m);
  } else {
    // A copy, so blending and clearing do not touch the stored image.
    std::vector<uint32_t> px = l->images[size_t(index)];
    COLORREF list_bk = bk == CLR_DEFAULT ? l->bk : bk;
    // CLR_DEFAULT has been replaced by the list's own background here, so CLR_NONE from either
    // source makes the draw transparent. A list without a mask is drawn opaque.
    bool transparent = HasMask(*l) && ((style & ILD_TRANSPARENT) || list_bk == CLR_NONE);
    int weight = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    uint32_t blend = ToRgb(Resolve(fg, COLOR_HIGHLIGHT));
    for (size_t i = 0; i < px.size(); ++i) {
      bool clear = HasMask(*l) && mask[i];
      if (clear) px[i] = transparent ? 0 : ToRgb(list_bk);
      else if (weight) px[i] = Blend(px[i], blend, weight);
    }
    HBITMAP colour = MakeBitmap(px.data(), l->cx, l->cy);
    if (transparent) {
      HBITMAP m = MakeMonoBitmap(mask.data(), l->cx, l->cy);
      HGDIOBJ old = SelectObject(mem, m);
      // Where the mask is white the target survives the AND, and OR with 0 leaves it as it was.
      // Where the mask is black the target becomes 0 and the OR puts in the image's colour. Both
      // blits are needed, in this order.
      BitBlt(dc, x, y, w, h, mem, 0, 0, SRCAND);
      SelectObject(mem, colour);
      BitBlt(dc, x, y, w, h, mem, 0, 0, SRCPAINT);
      // A bitmap should not be deleted while selected into a DC, so the old object goes back
      // before the deletes.
      SelectObject(mem, old);
      DeleteObject(m);
    } else {
      HGDIOBJ old = SelectObject(mem, colour);
      BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
    }
    DeleteObject(colour);
  }
  DeleteDC(mem);
  SetTextColor(dc, saved_text);
  SetBkColor(dc, saved_bk);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  auto* l = FindImageList(list);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  auto* l = FindImageList(list);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto* l = FindImageList(list);
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
  auto* l = FindImageList(list);
  if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
  l->cx = cx;
  l->cy = cy;
  l->images.clear();  // a new size empties the list
  l->masks.clear();
  return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  auto* l = FindImageList(list);
  if (!l || index < 0 || size_t(index) >= l->images.size()) return nullptr;
  ICONINFO info = {};
  info.fIcon = TRUE;
  std::vector<uint32_t> px = l->images[size_t(index)];
  const auto& m = l->masks[size_t(index)];
  // Icons are drawn by masking and then XOR, so a colour left under a transparent pixel would
  // disturb the background.
  for (size_t i = 0; i < px.size(); ++i)
    if (m[i]) px[i] = 0;
  info.hbmColor = MakeBitmap(px.data(), l->cx, l->cy);
  info.hbmMask = MakeMonoBitmap(m.data(), l->cx, l->cy);
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these stay ours to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return icon;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info) {
  auto* l = FindImageList(list);
  if (!l || !info || index < 0 || size_t(index) >= l->images.size()) return FALSE;
  *info = IMAGEINFO{};
  // The place the image would have in one long strip: index 3 at 16 by 16 gives 48 to 64.
  info->rcImage = {index * l->cx, 0, (index + 1) * l->cx, l->cy};
  return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
  auto* l = FindImageList(list);
  return l ? Register(std::make_unique<ImageListData>(*l)) : nullptr;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspot_x, int hotspot_y) {
  auto* l = FindImageList(list);
  if (!l || index < 0 || size_t(index) >= l->images.size()) return FALSE;
  // Runs after the index check, so a bad call leaves a drag in progress alone. Nothing appears
  // until ImageList_DragEnter.
  ImageList_EndDrag();
  auto copy = std::make_unique<ImageListData>(*l);
  // Cut down to the one image, which is why ShowDrag draws index 0.
  copy->images = {l->images[size_t(index)]};
  copy->masks = {l->masks[size_t(index)]};
  g_drag.list = Register(std::move(copy));
  g_drag.hotspot = {hotspot_x, hotspot_y};
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  if (!g_drag.list) return FALSE;
  // Must come before the surface changes, as the covered pixels belong to the old window.
  HideDrag();
  g_drag.lock = lock;
  g_drag.surface = DragSurface(lock, x, y);
  if (!lock && g_drag.surface) {  // desktop coordinates: make them the window's
    RECT r;
    GetWindowRect(g_drag.surface, &r);
    // A window at (200, 100) turns the screen point (230, 140) into (30, 40). With a lock window
    // the coordinates are used as given.
    x -= r.left;
    y -= r.top;
  }
  PlaceDrag(x, y);
  g_drag.entered = true;
  ShowDrag();
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  if (!g_drag.list || !g_drag.entered) return FALSE;
  // A drag hidden through ImageList_DragShowNolock stays hidden while its position still follows
  // the pointer.
  bool was_shown = g_drag.shown;
  HideDrag();
  if (!g_drag.lock && g_drag.surface) {
    RECT r;
    GetWindowRect(g_drag.surface, &r);
    x -= r.left;
    y -= r.top;
  }
  PlaceDrag(x, y);
  if (was_shown) ShowDrag();
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  if (!g_drag.list) return FALSE;
  // Both helpers do nothing when already in the wanted state, so calls are not counted and one
  // show undoes several hides.
  if (show) ShowDrag();
  else HideDrag();
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  if (!g_drag.list) return FALSE;
  HideDrag();
  // Stops moves and redraws but keeps the image, so a later ImageList_DragEnter can resume the
  // drag.
  g_drag.entered = false;
  return TRUE;
}

void ImageList_EndDrag() {
  // Hiding needs both the saved pixels and the list's size, so it comes before they are freed.
  // With no drag in progress this only resets the state.
  HideDrag();
  if (g_drag.saved) DeleteObject(g_drag.saved);
  if (g_drag.list) ImageList_Destroy(g_drag.list);
  g_drag = Drag{};
}

HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  if (pt) *pt = g_drag.at;
  if (hotspot) *hotspot = g_drag.hotspot;
  // The handle still belongs to the drag and stops working at ImageList_EndDrag; the caller must
  // not destroy it.
  return g_drag.list;
}

// "VXIL", version, flags, cx, cy, count, grow, background; then per image its pixels (4 bytes
// each, 0x00RRGGBB little-endian) and its mask (a byte a pixel).
BOOL ImageList_WriteBytes(HIMAGELIST list, std::vector<uint8_t>* out) {
  auto* l = FindImageList(list);
  if (!l || !out) return FALSE;
  ByteWriter w(out);
  // The header takes 28 bytes, so one 16 by 16 image makes 28 + 1280 = 1308. ImageList_ReadBytes
  // expects the same fields in the same order.
  w.Bytes("VXIL", 4);
  w.U16(1);
  w.U16(uint16_t(l->flags));
  w.U32(uint32_t(l->cx));
  w.U32(uint32_t(l->cy));
  w.U32(uint32_t(l->images.size()));
  w.U32(uint32_t(l->grow));
  w.U32(l->bk);
  for (size_t i = 0; i < l->images.size(); ++i) {
    for (uint32_t p : l->images[i]) w.U32(p);
    w.Bytes(l->masks[i].data(), l->masks[i].size());
  }
  return TRUE;
}

HIMAGELIST ImageList_ReadBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  char magic[4];
  uint16_t version = 0, flags = 0;
  uint32_t cx = 0, cy = 0, count = 0, grow = 0, bk = 0;
  if (!r.Bytes(magic, 4) || memcmp(magic, "VXIL", 4) != 0) return nullptr;
  if (!r.U16(&version) || version != 1 || !r.U16(&flags) || !r.U32(&cx) || !r.U32(&cy) || !r.U32(&count) ||
      !r.U32(&grow) || !r.U32(&bk))
    return nullptr;
  if (cx == 0 || cy == 0 || cx > 4096 || cy > 4096) return nullptr;
  // Four colour bytes and one mask byte per pixel: 1280 for a 16 by 16 image. The remaining size
  // must match the count exactly, so a huge count is refused before memory is set aside for it,
  // and trailing bytes are refused too.
  uint64_t per_image = uint64_t(cx) * cy * 5;
  if (count > r.Remaining() / per_image || r.Remaining() != per_image * count) return nullptr;
  auto l = std::make_unique<ImageListData>();
  l->cx = int(cx);
  l->cy = int(cy);
  l->flags = flags;
  l->grow = int(std::clamp<uint32_t>(grow, 1, 1024));
  l->bk = bk;
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint32_t> px(size_t(cx) * cy);
    std::vector<uint8_t> m(px.size());
    // The size check above guarantees these reads, so their results are not tested. Clearing the
    // top byte here and reducing mask bytes to 0 or 1 below gives one form, which writes out and
    // reads back to the same bytes.
    for (auto& p : px) r.U32(&p), p &= 0xFFFFFF;
    r.Bytes(m.data(), m.size());
    for (auto& b : m) b = b ? 1 : 0;
    l->images.push_back(std::move(px));
    l->masks.push_back(std::move(m));
  }
  return Register(std::move(l));
}
