// CWKStatic: the library's static control. It paints a background colour (solid, or one of three
// gradients to black, or none at all), draws its text in its own colour and font, can take the
// size of its text, and repeats its text (or a text of its own) in a tip.
#pragma once

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/ctrls.h"

// The background colour that paints nothing.
#define WKSTATIC_NO_BACKGROUND 0xFFFFFFFFu

// Background looks.
enum WKStaticEffect {
  WKSTATIC_SOLID = 0,
  WKSTATIC_BLACK_LEFT = 1,    // bright at the right edge, black at the left
  WKSTATIC_BLACK_MIDDLE = 2,  // bright at both edges, black in the middle
  WKSTATIC_BLACK_RIGHT = 3,   // bright at the left edge, black at the right
};

class CWKStatic : public CStatic {
  DECLARE_DYNAMIC(CWKStatic)

 public:
  CWKStatic();
  ~CWKStatic() override;

  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  virtual BOOL CopyWindowFont();
  virtual BOOL Initialize();
  virtual void RefreshToolTip();
  virtual HBRUSH CtlColor(CDC* dc, UINT colour_code);

  void SetBkColor(COLORREF colour, BOOL redraw = TRUE);
  COLORREF GetBkColor() const { return m_crBack; }
  void SetTextColor(COLORREF colour, BOOL redraw = TRUE);
  COLORREF GetTextColor() const { return m_crText; }
  BOOL SetTextLogFont(const LOGFONTA* font, BOOL redraw = TRUE);
  CFont& GetTextFont() { return m_font; }
  void SetFitToText(BOOL fit);
  BOOL GetFitToText() const { return m_bFitToText; }
  void SetShowToolTip(BOOL show);
  BOOL GetShowToolTip() const { return m_bShowToolTip; }
  void FitToText();
  CRect GetHomeRect() const { return m_rectHome; }
  CToolTipCtrl& GetToolTip() { return m_toolTip; }
  // Whether the style makes this a static that shows its text.
  BOOL IsTextStatic() const;

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Plain properties; the owner calls RefreshToolTip after changing the tip text.
  int m_nBackEffect = WKSTATIC_SOLID;
  CString m_strToolTipText;
  BOOL m_bOwnToolTipText = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PaintBackground(HDC dc);
  void RedrawNow();

  COLORREF m_crBack;
  COLORREF m_crText;
  CFont m_font;
  BOOL m_bShowToolTip = FALSE;
  CToolTipCtrl m_toolTip;
  BOOL m_bFitToText = FALSE;
  CRect m_rectHome;
  BOOL m_bCreatedByCreate = FALSE;
  BOOL m_bFontTaken = FALSE;
};

// The colour of one gradient strip: each component c becomes c - c * d * d / q (q > 0), worked
// out in 64 bits so that wide controls get the right colours.
COLORREF WKGradientColour(COLORREF colour, int d, long long q);
