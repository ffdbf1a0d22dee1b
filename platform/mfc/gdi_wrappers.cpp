/*
 * Builds fonts and bitmaps from descriptions or resources, fills and frames rectangles, and ties
 * window DCs to C++ scopes. The paint, client and window DC classes acquire a handle in the
 * constructor and give it back in the destructor, detaching it so the base class has nothing left
 * to delete. Drag feedback is drawn by inversion through a shared halftone brush, so drawing the
 * same frame twice removes it.
 */
#include "platform/mfc/gdi_wrappers.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"
#include "platform/user/controls.h"

BOOL CFont::CreatePointFont(int tenths, LPCSTR face, HDC dc) {
  LOGFONTA lf = {};
  HDC screen = dc ? dc : ::GetDC(nullptr);
  // A negative height asks for character height rather than cell height. The divisor is 72 points
  // per inch times 10 tenths: 120 tenths at 96 dpi gives 120 * 96 / 720 = 16, so lfHeight is -16.
  lf.lfHeight = -MulDiv(tenths, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
  if (!dc) ::ReleaseDC(nullptr, screen);
  lf.lfWeight = FW_NORMAL;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face ? face : "");
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id))); }

void CDC::FillSolidRect(const RECT* r, COLORREF c) {
  // An opaque text call with no characters paints just the background, so no brush has to be made;
  // the DC's background colour is put back afterwards.
  COLORREF old = ::SetBkColor(m_hDC, c);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, "", 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right) {
  const int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
  const RECT top = {x, y, x + cx - 1, y + 1}, left = {x, y, x + 1, y + cy - 1};
  // For {0, 0, 10, 5} the top strip is {0, 0, 9, 1} and the right one {9, 0, 10, 5}: the top-right
  // and bottom-left corner pixels take the `bottom_right` colour.
  const RECT right = {x + cx - 1, y, x + cx, y + cy}, bottom = {x, y + cy - 1, x + cx, y + cy};
  FillSolidRect(&top, top_left);
  FillSolidRect(&left, top_left);
  FillSolidRect(&right, bottom_right);
  FillSolidRect(&bottom, bottom_right);
}

CGdiObject* CDC::SelectStockObject(int index) {
  ::SelectObject(m_hDC, ::GetStockObject(index));
  return nullptr;  // stock objects are not wrapped; callers select them back by handle
}

// Temporary DC objects for handles, kept per handle until the thread is idle.
CDC* CDC::FromHandle(HDC dc) {
  static std::mutex mu;
  static std::map<HDC, std::unique_ptr<CDC>> temps;
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(mu);
  auto& slot = temps[dc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    // Attach leaves the wrapper not owning the DC, so destroying it never deletes the caller's
    // handle.
    slot->Attach(dc);
  }
  return slot.get();
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { Attach(::BeginPaint(hwnd_, &m_ps)); }
CPaintDC::~CPaintDC() {
  ::EndPaint(hwnd_, &m_ps);
  Detach();
}
CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(hwnd_)); }
CClientDC::~CClientDC() { ::ReleaseDC(hwnd_, Detach()); }
CWindowDC::CWindowDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(hwnd_)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(hwnd_, Detach()); }

CBrush* CDC::GetHalftoneBrush() {
  static CBrush* brush = [] {
    static const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    auto* b = new CBrush;
    b->Attach(::CreatePatternBrush(pattern));
    ::DeleteObject(pattern);
    return b;
  }();
  return brush;
}

namespace {
// Inverts the frame of `r`, `size` thick, through the selected brush.
void InvertFrame(HDC dc, const RECT& r, SIZE size) {
  // The side strips leave out the top and bottom strips, since a corner inverted twice would look
  // untouched. With h = 100 and size.cy = 4 the sides are 92 high.
  int w = r.right - r.left, h = r.bottom - r.top;
  ::PatBlt(dc, r.left, r.top, w, size.cy, PATINVERT);
  ::PatBlt(dc, r.left, r.bottom - size.cy, w, size.cy, PATINVERT);
  ::PatBlt(dc, r.left, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
  ::PatBlt(dc, r.right - size.cx, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
}
}  // namespace

void CDC::DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE last_size, CBrush* brush) {
  HGDIOBJ old = ::SelectObject(m_hDC, brush ? static_cast<HBRUSH>(*brush) : static_cast<HBRUSH>(*GetHalftoneBrush()));
  // Inverting the last frame again erases it, which works only with the same rectangle, thickness
  // and brush as when it was drawn. A null `last` starts a drag, a null `rect` ends it.
  if (last) InvertFrame(m_hDC, *last, last_size);
  if (rect) InvertFrame(m_hDC, *rect, size);
  ::SelectObject(m_hDC, old);
}
