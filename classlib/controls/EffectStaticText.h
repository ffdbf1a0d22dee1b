// EffectStaticText: a text drawn once into a bitmap with effects (a rotated font, a darker 3-D
// extrusion, an embossed overlay, an ellipsis when too wide) and moved across the window by a
// worker thread at a fixed interval in a fixed direction. Painting copies the bitmap through a
// back buffer and draws a second copy where the text wraps round.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

// Start positions of the text centre.
#define EST_LEFT 0
#define EST_HCENTER 1
#define EST_RIGHT 2
#define EST_TOP 3
#define EST_VCENTER 4
#define EST_BOTTOM 5
// Ellipsis modes.
#define EST_ELLIPSIS_START 4
#define EST_ELLIPSIS_MIDDLE 5
#define EST_ELLIPSIS_END 6

// The registered message that asks a control to prepare its text bitmap (wParam 0: nothing).
UINT EffectStaticPrepareMessage();

class EffectStaticText : public CWnd {
  // Runs `f` under the paint lock and gives back its value.
  template <class F>
  auto Locked(F f) const {
    ::EnterCriticalSection(&m_paintLock);
    auto value = f();
    ::LeaveCriticalSection(&m_paintLock);
    return value;
  }
 public:
  EffectStaticText();
  ~EffectStaticText() override;

  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Attributes; each takes effect at the next preparation.
  void SetText(LPCSTR text);
  void SetTextFont(const LOGFONTA& font);
  void SetColors(COLORREF text, COLORREF background);
  void SetAngles(int compatible_tenths, int advanced_tenths);
  void SetGraphicsMode(int mode) { m_nGraphicsMode = mode; }
  void SetAlignment(int horizontal, int vertical) { m_nHAlign = horizontal, m_nVAlign = vertical; }
  void SetDepth(UINT depth) { m_nDepth = depth; }
  void SetEmboss(BOOL emboss, COLORREF first, COLORREF second, BOOL order = TRUE);
  void SetEllipsisMode(int mode) { m_nEllipsis = mode; }
  void SetMotion(int speed, int direction, int interval_ms);
  void SetGaps(int x, int y) { m_nGapX = x, m_nGapY = y; }
  void SetMargins(int left, int top, int right, int bottom);
  void SetDottedFrame(BOOL dotted) { m_bDottedFrame = dotted; }

  // The worker: started (start TRUE) after stopping a running one; stopped with FALSE.
  void RestartWorker(BOOL start);
  BOOL IsWorkerRunning() const;

  virtual void RequestPrepare(BOOL now);
  BOOL PrepareTextBitmap();
  BOOL RenderTextBitmap();
  void FitDisplayText(HDC dc, const RECT& client);
  CSize CalcTextExtent(HDC dc);
  void DrawEffectText(HDC dc, RECT rect);
  void DrawEmbossed(HDC dc, const RECT& rect);
  void ResetTextPosition(const RECT& client);
  void CalcMotion();
  // One movement step over the area (client rectangle grown by the gaps at the right and
  // bottom); TRUE when the centre moved.
  BOOL Step(const RECT& area);

  // State, for drawing code of derived classes and tests; read under the paint lock, as the
  // worker may be moving the text.
  CString GetDisplayText() const { return Locked([&] { return m_strDisplay; }); }
  double GetCenterX() const { return Locked([&] { return m_dCenterX; }); }
  double GetCenterY() const { return Locked([&] { return m_dCenterY; }); }
  double GetWrapX() const { return Locked([&] { return m_dWrapX; }); }
  double GetWrapY() const { return Locked([&] { return m_dWrapY; }); }
  double GetStepX() const { return Locked([&] { return m_dStepX; }); }
  double GetStepY() const { return Locked([&] { return m_dStepY; }); }
  CSize GetBitmapSize() const { return Locked([&] { return CSize(m_nBitmapWidth, m_nBitmapHeight); }); }
  int GetPaintCount() const { return Locked([&] { return m_nPaints; }); }
  void SetCenter(double x, double y) {
    Locked([&] {
      m_dCenterX = x, m_dCenterY = y;
      return 0;
    });
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  static UINT ScrollWorker(LPVOID param);
  int CurrentAngle() const;

  CBitmap* m_pTextBitmap = nullptr;
  int m_nHAlign = EST_HCENTER;
  int m_nVAlign = EST_VCENTER;
  BOOL m_bDottedFrame = FALSE;
  BOOL m_bTimingStable = FALSE;
  BOOL m_bEmboss = FALSE;
  BOOL m_bEmbossOrder = TRUE;
  COLORREF m_crEmboss1 = RGB(255, 255, 255);
  COLORREF m_crEmboss2 = RGB(64, 64, 64);
  DWORD m_dwLastPaint = 0, m_dwPreviousPaint = 0;
  DWORD m_dwPaintStart = 0, m_dwPaintEnd = 0;
  COLORREF m_crBack = 0xFFFFFFFF;
  UINT m_nDepth = 0;
  int m_nInterval = 50;
  COLORREF m_crText = RGB(0, 0, 128);
  int m_nAngleCompatible = 0, m_nAngleAdvanced = 0;
  int m_nEllipsis = 0;
  int m_nGraphicsMode = GM_COMPATIBLE;
  int m_nSpeed = 0;
  int m_nDirection = 0;
  double m_dWrapX = 0, m_dWrapY = 0;
  double m_dCenterX = 0, m_dCenterY = 0;
  double m_dStepX = 0, m_dStepY = 0;
  HANDLE m_hStopEvent = nullptr;
  mutable CRITICAL_SECTION m_paintLock;
  LOGFONTA m_logFont = {};
  CFont m_font;
  CWinThread* m_pWorker = nullptr;
  CString m_strFull, m_strDisplay;
  int m_nBitmapWidth = 0, m_nBitmapHeight = 0;
  int m_nGapX = 0, m_nGapY = 0;
  RECT m_rectMargins = {2, 2, 2, 2};
  int m_nPaints = 0;
};
