// CWKBackgroundPainter: paints a window's background with an image (tiled, stretched or at one of
// nine places) or a plain colour by hooking the window and taking over WM_ERASEBKGND. The image
// may be placed relative to another window, so a dialog and its children show one picture.
// CWKBackgroundPainterOrganizer keeps one painter per window and a pool of detached ones.
#pragma once

#include "classlib/controls/WKDIB.h"
#include "classlib/controls/WKHookWnd.h"

// The window class's brush instead of a colour.
#define WKBP_CLASS_BRUSH 0xFF000000

class CWKBackgroundPainter : public CWKHookWnd {
  DECLARE_DYNAMIC(CWKBackgroundPainter)

 public:
  enum PaintType {
    Tile = 0, Stretch, TopLeft, TopCenter, TopRight, CenterLeft, Center, CenterRight, BottomLeft, BottomCenter,
    BottomRight
  };

  CWKBackgroundPainter() = default;
  ~CWKBackgroundPainter() override = default;

  BOOL Attach(CWnd* pWnd, const CWKDIB* pImage, PaintType type = Tile, COLORREF colour = WKBP_CLASS_BRUSH,
              CWnd* pOrigin = nullptr);
  void Detach(BOOL bRedraw = TRUE);
  int RealizeBackgroundPalette(BOOL bRedraw, BOOL bForeground);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void DrawBackground(CDC* pDC);
  virtual void FillBackground(CDC* pDC);
  virtual void GetImageOrigin(POINT& point, RECT& rect);

  // A window's rectangle without its border and caption, in screen coordinates (empty when
  // the window does not exist).
  static CRect InnerRect(HWND hWnd);

  CWKDIB m_image;
  PaintType m_type = Tile;
  COLORREF m_colour = WKBP_CLASS_BRUSH;
  CWnd* m_pOrigin = nullptr;
  CString m_strFileName;
  CRect m_rectLastErase;
};

class CWKBackgroundPainterOrganizer {
 public:
  CWKBackgroundPainterOrganizer() = default;
  virtual ~CWKBackgroundPainterOrganizer();
  CWKBackgroundPainterOrganizer(const CWKBackgroundPainterOrganizer&) = delete;
  CWKBackgroundPainterOrganizer& operator=(const CWKBackgroundPainterOrganizer&) = delete;

  BOOL Attach(CWnd* pWnd, const CWKDIB* pImage, CWKBackgroundPainter::PaintType type = CWKBackgroundPainter::Tile,
              COLORREF colour = WKBP_CLASS_BRUSH, CWnd* pOrigin = nullptr);
  BOOL Attach(CWnd* pWnd, LPCTSTR lpszResource, CWKBackgroundPainter::PaintType type = CWKBackgroundPainter::Tile,
              COLORREF colour = WKBP_CLASS_BRUSH, CWnd* pOrigin = nullptr);
  BOOL Detach(CWnd* pWnd, BOOL bRedraw = TRUE);
  BOOL StopOrganizing(BOOL bRedraw = TRUE);
  virtual BOOL IsOrganizedWindow(CWnd* pWnd);

  CWKBackgroundPainter* PainterOf(HWND hWnd);
  INT_PTR PoolSize() const { return m_pool.GetSize(); }

  CWKDIB m_defaultImage;
  CMap<HWND, HWND, CWKBackgroundPainter*, CWKBackgroundPainter*> m_painters;
  CArray<CWKBackgroundPainter*, CWKBackgroundPainter*> m_pool;
  CWnd* m_pFrame = nullptr;
  DWORD m_dwKey = 0;
  HHOOK m_hHooks[2] = {nullptr, nullptr};
};
