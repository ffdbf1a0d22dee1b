// Drawing objects of the framework: device contexts and GDI objects as C++ objects that own (or,
// when attached, borrow) their handles.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"

class CWnd;

// Holds at most one GDI handle. The derived classes create their object and pass it through
// Attach, so one rule covers them all: an object that already holds a handle refuses another.
class CGdiObject : public CObject {
 public:
  HGDIOBJ m_hObject = nullptr;
  // Deletes whatever handle is still held, one given through Attach included; call Detach first if
  // the handle must outlive this object.
  ~CGdiObject() override { DeleteObject(); }
  operator HGDIOBJ() const { return m_hObject; }  // NOLINT
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h) {
    if (m_hObject) return FALSE;
    m_hObject = h;
    // A null handle counts as failure, so the Create methods can return Attach's result directly
    // when the GDI call fails.
    return h != nullptr;
  }
  HGDIOBJ Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
  }
  BOOL DeleteObject() {
    if (!m_hObject) return FALSE;
    // Detach clears the member before the deletion, so a second call, or the destructor, finds
    // nothing to delete.
    BOOL ok = ::DeleteObject(Detach());
    return ok;
  }
  int GetObject(int size, void* out) const { return ::GetObjectA(m_hObject, size, out); }
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor can't report failure: test GetSafeHandle() for null afterwards.
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }  // NOLINT
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
  // Makes a brush of its own in the system colour of this moment, so it may be deleted like any
  // other, but it doesn't follow later colour changes.
  BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }
  BOOL CreatePointFont(int tenths_of_point, LPCSTR face, HDC dc = nullptr);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
};

class CBitmap : public CGdiObject {
 public:
  BOOL LoadBitmap(UINT id);
  BOOL CreateCompatibleBitmap(HDC dc, int w, int h) { return Attach(::CreateCompatibleBitmap(dc, w, h)); }
  BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) { return Attach(::CreateBitmap(w, h, planes, bpp, bits)); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
  BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }  // NOLINT
};

class CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(const LOGPALETTE* lp) { return Attach(::CreatePalette(lp)); }
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }  // NOLINT
};

// Forwards drawing calls to one device context handle. `owned_` records whether that handle was
// created here or only attached, and the destructor acts on it.
class CDC : public CObject {
 public:
  HDC m_hDC = nullptr;
  CDC() = default;
  ~CDC() override {
    // Only a DC made by CreateCompatibleDC is deleted here; an attached one must be released by
    // whoever obtained it, in the way it was obtained.
    if (m_hDC && owned_) ::DeleteDC(m_hDC);
  }
  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC dc) {
    if (m_hDC) return FALSE;
    m_hDC = dc;
    // Resets the flag a former CreateCompatibleDC may have left set, or the destructor would
    // delete a borrowed DC.
    owned_ = false;
    return dc != nullptr;
  }
  HDC Detach() {
    HDC dc = m_hDC;
    // `owned_` stays as it was, which is harmless: without a handle the destructor does nothing,
    // and both ways of getting a new one set the flag again.
    m_hDC = nullptr;
    return dc;
  }
  BOOL CreateCompatibleDC(CDC* other) {
    // With no `other` the memory DC is compatible with the screen.
    m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
    owned_ = true;
    return m_hDC != nullptr;
  }
  BOOL DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
  }

  // Returns the object selected before. Select that one back before deleting `obj`, as GDI objects
  // must not be deleted while selected into a DC.
  HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
  CGdiObject* SelectStockObject(int index);
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  BOOL TextOut(int x, int y, LPCSTR text, int n) { return ::TextOutA(m_hDC, x, y, text, n); }
  int DrawText(LPCSTR text, int n, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, text, n, r, format); }
  // `b` is dereferenced, so it must not be null. The right and bottom edges of `r` are not filled.
  void FillRect(const RECT* r, CBrush* b) { ::FillRect(m_hDC, r, *b); }
  void FillSolidRect(const RECT* r, COLORREF c);
  // A one-pixel frame: top and left edges in `top_left`, bottom and right edges in `bottom_right`.
  void Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right);
  void FrameRect(const RECT* r, CBrush* b) { ::FrameRect(m_hDC, r, *b); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  CPoint MoveTo(int x, int y) {
    POINT old;
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    // A null `src` suits raster operations that read no source, such as PATCOPY or BLACKNESS.
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  CSize GetTextExtent(LPCSTR text, int n) const {
    // Starts at zero so that a failed measurement gives an empty size.
    SIZE s = {0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, n, &s);
    return s;
  }
  BOOL GetTextMetrics(TEXTMETRICA* tm) const { return ::GetTextMetricsA(m_hDC, tm); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes the number SaveDC returned, or -1 for the most recent save; states saved after the
  // restored one are dropped too.
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

  static CDC* FromHandle(HDC dc);
  // The 50% grey checker brush of dithered drag frames and split bars (shared; never delete it).
  static CBrush* GetHalftoneBrush();
  // Inverts the frame between `rect` (`size` thick) and the last one drawn, with the halftone
  // brush unless another is given: the drag feedback of trackers and split bars.
  void DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE last_size, CBrush* brush = nullptr);
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  BOOL DrawFocusRect(const RECT* r) { return ::DrawFocusRect(m_hDC, r); }
  BOOL IsPrinting() const { return m_bPrinting; }
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

 protected:
  // True only for a DC this object created; see the destructor.
  bool owned_ = false;
};

// BeginPaint/EndPaint for the window's WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  // Filled by BeginPaint: rcPaint is the area to repaint. The same structure goes back to
  // EndPaint, so leave it intact while painting.
  PAINTSTRUCT m_ps = {};

 private:
  // Kept because EndPaint needs the window again, even if the CWnd has let go of its handle by
  // then.
  HWND hwnd_;
};

// The DC of a window's client area, held for the object's lifetime; a null `wnd` gives the DC of
// the whole screen.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND hwnd_;
};

// Like CClientDC, but covers the whole window with its caption and borders, with the origin at the
// window's top-left corner.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 private:
  HWND hwnd_;
};
