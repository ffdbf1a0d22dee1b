// The edit box that renames a shortcut bar's group header or a list item in place. Each start
// makes a new edit window from a description (text, place, limits, style, selection, font,
// colours); it grows with its text inside its limits and ends on Enter, Escape, a click outside
// or the loss of the focus, which it reports to its parent.
#pragma once

#include "platform/mfc/mfc.h"

// Fields of InPlaceEditInfo that are valid.
#define IPE_TEXT 0x1
#define IPE_DISPLAYRECT 0x2
#define IPE_BOUNDRECT 0x4
#define IPE_STYLE 0x8
#define IPE_AUTOSIZE 0x10
#define IPE_SELECTION 0x20
#define IPE_FONT 0x40
#define IPE_MINRECT 0x80
#define IPE_TEXTCOLOR 0x100
#define IPE_BKCOLOR 0x200
#define IPE_ALL 0x3FF

// The end of an edit, sent to the parent with WM_NOTIFY.
#define SHBN_ENDEDIT 0x80CF
struct SHBEditEndNotify {
  NMHDR hdr;
  BOOL bKeep;  // TRUE: the edited text stays; FALSE: the edit was cancelled
};

struct InPlaceEditInfo {
  UINT mask = 0;
  LPCSTR pszText = nullptr;
  RECT rcDisplay = {};  // parent coordinates
  RECT rcBound = {};
  DWORD dwStyle = 0;
  int nSelStart = 0;
  int nSelEnd = -1;
  CFont* pFont = nullptr;
  RECT rcMinimum = {};
  COLORREF clrText = 0;
  COLORREF clrBk = 0;
};

class CWKSHBEdit : public CEdit {
 public:
  CWKSHBEdit();
  ~CWKSHBEdit() override;

  // Starts an edit; null restarts with the current window's values. FALSE when the description
  // fails VerifyEditInfo or there is no window to replace.
  BOOL StartEdit(const InPlaceEditInfo* info);
  void FinishEdit(BOOL keep);
  BOOL VerifyEditInfo(const InPlaceEditInfo* info) const;
  BOOL IsEditing() const { return m_bEditing; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // A mouse message outside the client area: ends the edit (unless a move) and passes the
  // message on to the window under the point.
  void ForwardMouse(UINT message, WPARAM wParam, CPoint client);
  void AutoSize();
  CString CurrentText() const;

  InPlaceEditInfo* m_pInfo = nullptr;  // the stored description, made on the first start
  CString m_strInfoText;               // the stored description's text
  CFont m_font;
  CBrush m_brush;
  BOOL m_bEditing = FALSE;
};
