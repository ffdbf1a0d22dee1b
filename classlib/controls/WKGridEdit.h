// CWKGridEdit: the list view's own label editor, taken over for one in-place edit of a grid
// cell. The list view keeps moving and sizing its editor as the user types; every such request
// is rewritten here so the editor stays over the edited cell (a sub-item too), follows the text's
// width and never reaches past the grid's right edge. It also records which navigation key ended
// the edit, so the grid can open the next cell.
#pragma once

#include "platform/mfc/ctrls.h"
#include "platform/mfc/cstring.h"

class CWKGridEdit : public CEdit {
  DECLARE_DYNAMIC(CWKGridEdit)

 public:
  CWKGridEdit() { Reset(); }
  ~CWKGridEdit() override = default;

  // Forgets everything of the previous edit.
  void Reset();
  // The text the editor shows from its next size change on.
  void SetText(LPCTSTR text);
  // The top-left corner in the grid's client coordinates.
  void SetPosition(POINT position);
  void SetHeight(int height);
  // The width follows the text, plus `extra` pixels.
  void SetWidth(int extra);
  // The key that ended the edit (VK_TAB, VK_INSERT, VK_UP, VK_DOWN) and the modifiers held with
  // it; FALSE when the edit ended otherwise (Enter, Escape, a click elsewhere).
  BOOL GetEndKey(UINT* key, BOOL* shift, BOOL* ctrl) const;

 protected:
  CString m_strPendingText;
  BOOL m_bTextPending;
  POINT m_ptPosition;
  BOOL m_bPositionSet;
  int m_nHeight;
  BOOL m_bHeightSet;
  int m_nExtraWidth;
  BOOL m_bWidthSet;
  UINT m_nEndKey;
  BOOL m_bEndShift;
  BOOL m_bEndCtrl;
  int m_nMaxRight;
  BOOL m_bStretchToEdge;

  int TextWidth();
  void RecordEndKey(UINT key);

  LRESULT OnSizeMsg(WPARAM, LPARAM);
  LRESULT OnWindowPosChanging(WPARAM, LPARAM);
  LRESULT OnCharMsg(WPARAM, LPARAM);
  LRESULT OnKeyDownMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
