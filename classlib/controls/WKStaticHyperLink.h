// CWKStaticHyperLink: a static that looks and acts like a link: underlined text in one colour,
// another once followed, grey while disabled, its own cursor, focus by click and keyboard, and on
// a click, Enter or Space the run of its action. Its tip shows the target.
#pragma once

#include "classlib/controls/WKHyperLinkAction.h"
#include "classlib/controls/WKStatic.h"

// The pointing-hand cursor of the client's resource library.
#define WKLINK_CURSOR_ID 28020

class CWKStaticHyperLink : public CWKStatic {
  DECLARE_DYNAMIC(CWKStaticHyperLink)

 public:
  CWKStaticHyperLink();
  ~CWKStaticHyperLink() override = default;

  void SetAction(UINT action, LPCSTR file, LPCSTR parameters = nullptr, LPCSTR directory = nullptr,
                 int show_command = SW_SHOWNORMAL, UINT callback_message = 0, HWND callback_window = nullptr);
  CWKHyperLinkAction& GetAction() { return m_action; }
  void SetUnvisitedColor(COLORREF colour, BOOL redraw = TRUE);
  void SetVisitedColor(COLORREF colour, BOOL redraw = TRUE);
  COLORREF GetUnvisitedColor() const { return m_crUnvisited; }
  COLORREF GetVisitedColor() const { return m_crVisited; }
  HCURSOR GetLinkCursor() const { return m_hLinkCursor; }

  BOOL CopyWindowFont() override;
  BOOL Initialize() override;
  void RefreshToolTip() override;
  HBRUSH CtlColor(CDC* dc, UINT colour_code) override;
  virtual void LoadLinkCursor();
  virtual void FollowLink();
  BOOL PreTranslateMessage(MSG* msg) override;

  // Plain properties.
  BOOL m_bVisited = FALSE;
  BOOL m_bUseTextAsTarget = TRUE;
  BOOL m_bReportErrors = TRUE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  virtual void OnPaint();

 private:
  COLORREF m_crUnvisited = RGB(0, 0, 255);
  COLORREF m_crVisited = RGB(128, 0, 128);
  CWKHyperLinkAction m_action;
  HCURSOR m_hLinkCursor = nullptr;
};
