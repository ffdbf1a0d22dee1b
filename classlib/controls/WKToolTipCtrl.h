// CWKToolTipCtrl: the library's own tip window. Its owner registers rectangular tools (a window
// and an id, in the owner's client coordinates) and relays its mouse and key messages; the tip
// shows below the cursor after a delay, stays while the pointer rests in the tool for a while,
// and goes away on clicks and keys. A text with a carriage return has a second part that a click
// on the tip swaps in (a small triangle points the way).
#pragma once

#include "platform/comctl/comctl.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/wnd.h"

// The text of a callback tool is asked of the owner each time it shows.
#define WK_TEXTCALLBACK (reinterpret_cast<LPCSTR>(static_cast<intptr_t>(-1)))
// A colour that stands for the system's tip colour (COLOR_INFOBK or COLOR_INFOTEXT).
#define WK_TIP_SYSCOLOR 0xFF000000u

class CWKToolTipInfo : public CObject {
 public:
  UINT flags = 0;
  HWND window = nullptr;
  UINT id = 0;
  RECT rect = {0, 0, 0, 0};  // owner client coordinates
  int text_callback = 0;     // -1: the owner gives the text through TTN_NEEDTEXT
  CString text;
  int width = 0;             // wrapping width; 0 automatic
  COLORREF text_color = WK_TIP_SYSCOLOR;
  COLORREF back_color = WK_TIP_SYSCOLOR;
  DWORD user_data = 0;
};

// What HitTest answers: a tool record in the common shape followed by the tool's own values.
struct WKToolHitInfo {
  TOOLINFOA ti;
  int width;
  COLORREF text_color;
  COLORREF back_color;
};

class CWKToolTipCtrl : public CWnd {
 public:
  CWKToolTipCtrl();
  ~CWKToolTipCtrl() override;

  BOOL Create(CWnd* owner);
  // `rect` is in the tool window's client coordinates; null takes the whole tool window.
  BOOL AddTool(CWnd* tool_window, LPCSTR text, const RECT* rect = nullptr, UINT id = 0);
  void DelTool(CWnd* tool_window, UINT id = 0);
  void RelayEvent(const MSG* msg);
  BOOL SetLogFont(const LOGFONTA* font, BOOL redraw = TRUE);
  void Pop();
  BOOL HitTest(HWND window, POINT point, WKToolHitInfo* info) const;
  virtual CRect CalcTipPosition(CPoint point, const CWKToolTipInfo* tool, const CRect& text_rect);
  virtual CRect CalcTextRect(const CString& text, int width);

  // The status-bar font of the system's non-client metrics, read afresh on each call.
  static const LOGFONTA* GetSystemStatusFont();

  // Properties to set before adding tools.
  CRect m_rectMargins{2, 2, 3, 3};
  int m_nDefaultWidth = 0;
  CPoint m_ptCursorOffset{0, 20};
  UINT m_nDrawFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;
  UINT m_nTick = 500;
  UINT m_nDisplayTime = 5000;
  UINT m_nInitialDelay = 500;
  BOOL m_bActive = TRUE;
  COLORREF m_crBack = WK_TIP_SYSCOLOR;
  COLORREF m_crText = WK_TIP_SYSCOLOR;

  // State, readable for callers that draw with the tip (and tests).
  const CWKToolTipInfo* GetCurrentTool() const { return m_pCurrent; }
  BOOL IsExpanded() const { return m_bExpanded; }
  BOOL HasMore() const { return m_bHasMore; }
  int GetToolCount() const { return int(m_tools.GetSize()); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum { kTimerDelay = 1, kTimerShowing = 2 };

  CWKToolTipInfo* FindTool(POINT owner_point) const;
  CWKToolTipInfo* ToolAtCursor() const;
  BOOL CursorOverTip() const;
  CString GetTipText(CWKToolTipInfo* tool);
  void Show(CPoint screen_point, BOOL expanded);
  void OnTimerTick(UINT_PTR id);
  void OnTipClick();
  void Paint();

  CWnd* m_pOwner = nullptr;
  CFont m_font;
  LOGFONTA m_logFont = {};
  BOOL m_bUsesSystemFont = TRUE;
  CWKToolTipInfo* m_pCurrent = nullptr;
  UINT m_nElapsed = 0;
  BOOL m_bHidden = FALSE;
  BOOL m_bHasMore = FALSE;
  BOOL m_bExpanded = FALSE;
  HWND m_hPreviousFocus = nullptr;
  CString m_strShown;  // the text of the tip on screen
  CObArray m_tools;
};
