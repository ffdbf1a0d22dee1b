/*
 * Renders through a caller's callback into a memory bitmap instead of straight to the screen.
 * DrawOn does the shared work of setting up the memory DC, and its two callers either copy the
 * result to a target or keep it as an image list.
 */
#include "classlib/frames/shortcutbar/SHBOffscreen.h"

namespace vx::frames {
namespace {
// Runs `draw` on a memory DC holding `bitmap`, with `font` selected.
void DrawOn(HDC like, HBITMAP bitmap, HGDIOBJ font, const std::function<void(HDC)>& draw, HDC copy_to, CPoint at, CSize size) {
  HDC mem = ::CreateCompatibleDC(like);
  HGDIOBJ old_bitmap = ::SelectObject(mem, bitmap);
  HGDIOBJ old_font = font ? ::SelectObject(mem, font) : nullptr;
  draw(mem);
  if (copy_to) ::BitBlt(copy_to, at.x, at.y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  // The old objects go back first: a bitmap still selected into a DC can neither be deleted nor
  // added to an image list.
  if (old_font) ::SelectObject(mem, old_font);
  ::SelectObject(mem, old_bitmap);
  ::DeleteDC(mem);
}
}  // namespace

DRAWITEMSTRUCT EntireItem(UINT type, UINT control_id, UINT item, HWND wnd, HDC dc, CSize size) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = control_id;
  dis.itemID = item;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = ODS_DEFAULT;
  dis.hwndItem = wnd;
  dis.hDC = dc;
  dis.rcItem = CRect(0, 0, size.cx, size.cy);
  return dis;
}

void DrawOffscreen(HDC target, CPoint at, CSize size, HGDIOBJ font, const std::function<void(HDC)>& draw) {
  HBITMAP bitmap = ::CreateCompatibleBitmap(target, size.cx, size.cy);
  DrawOn(target, bitmap, font, draw, target, at, size);
  ::DeleteObject(bitmap);
}

CImageList* DrawToImageList(HWND wnd, CSize size, HGDIOBJ font, const std::function<void(HDC)>& draw) {
  // A bitmap without area cannot be made, so callers must expect null.
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  HDC screen = ::GetDC(wnd);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(screen, size.cx, size.cy);
  DrawOn(screen, HBITMAP(bitmap.m_hObject), font, draw, nullptr, CPoint(0, 0), size);
  ::ReleaseDC(wnd, screen);
  auto* list = new CImageList;
  list->Create(size.cx, size.cy, ILC_COLOR24, 1, 0);
  // The image list copies the pixels, so the local bitmap may die on return.
  list->Add(&bitmap, static_cast<CBitmap*>(nullptr));
  return list;
}

}  // namespace vx::frames
