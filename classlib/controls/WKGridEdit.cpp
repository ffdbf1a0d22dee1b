#include "classlib/controls/WKGridEdit.h"

#include "platform/mfc/gdi_wrappers.h"

IMPLEMENT_DYNAMIC(CWKGridEdit, CWnd)

BEGIN_MESSAGE_MAP(CWKGridEdit, CEdit)
  ON_MESSAGE(WM_SIZE, OnSizeMsg)
  ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
  ON_MESSAGE(WM_CHAR, OnCharMsg)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
END_MESSAGE_MAP()

void CWKGridEdit::Reset() {
  m_strPendingText.Empty();
  m_bTextPending = FALSE;
  m_ptPosition = POINT{0, 0};
  m_bPositionSet = FALSE;
  m_nHeight = 0;
  m_bHeightSet = FALSE;
  m_nExtraWidth = 0;
  m_bWidthSet = FALSE;
  m_nEndKey = 0;
  m_bEndShift = FALSE;
  m_bEndCtrl = FALSE;
  m_nMaxRight = -1;
  m_bStretchToEdge = FALSE;
}

void CWKGridEdit::SetText(LPCTSTR text) {
  m_strPendingText = text ? text : "";
  m_bTextPending = TRUE;
}

void CWKGridEdit::SetPosition(POINT position) {
  m_ptPosition = position;
  m_bPositionSet = TRUE;
}

void CWKGridEdit::SetHeight(int height) {
  m_nHeight = height;
  m_bHeightSet = TRUE;
}

void CWKGridEdit::SetWidth(int extra) {
  m_nExtraWidth = extra;
  m_bWidthSet = TRUE;
}

BOOL CWKGridEdit::GetEndKey(UINT* key, BOOL* shift, BOOL* ctrl) const {
  if (key) *key = m_nEndKey;
  if (shift) *shift = m_bEndShift;
  if (ctrl) *ctrl = m_bEndCtrl;
  return m_nEndKey != 0;
}

LRESULT CWKGridEdit::OnSizeMsg(WPARAM, LPARAM) {
  LRESULT result = Default();
  if (m_bTextPending) {
    m_bTextPending = FALSE;
    SetWindowText(m_strPendingText);
  }
  return result;
}

// The width the text takes as laid out by the control: the distance between the first and the
// last character's origins, stretched by one character's share.
int CWKGridEdit::TextWidth() {
  CString text;
  GetWindowText(text);
  const int length = text.GetLength();
  if (length == 0) return 0;
  const int first = short(LOWORD(SendMessage(EM_POSFROMCHAR, 0)));
  const int last = short(LOWORD(SendMessage(EM_POSFROMCHAR, WPARAM(length - 1))));
  if (last == 0) {  // not laid out yet: measure it
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(HGDIOBJ(SendMessage(WM_GETFONT)));
    int width = dc.GetTextExtent(text, length).cx;
    if (old) dc.SelectObject(old);
    return width;
  }
  if (length == 1) return 10;
  return (last - first) * length / (length - 1);
}

LRESULT CWKGridEdit::OnWindowPosChanging(WPARAM, LPARAM lParam) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
  // A forced corner or size holds even when the request meant to keep it as it was.
  if (m_bPositionSet) {
    pos->x = m_ptPosition.x;
    pos->y = m_ptPosition.y;
    pos->flags &= ~SWP_NOMOVE;
  }
  if (m_bHeightSet) {
    pos->cy = m_nHeight;
    pos->flags &= ~SWP_NOSIZE;
  }
  if (m_bWidthSet) {
    pos->cx = m_nExtraWidth + TextWidth();
    pos->flags &= ~SWP_NOSIZE;
  }
  if (m_nMaxRight == -1) {
    RECT client = {};
    ::GetClientRect(::GetParent(m_hWnd), &client);
    m_nMaxRight = client.right;
  }
  if (pos->x + pos->cx > m_nMaxRight || m_bStretchToEdge) {
    pos->cx = m_nMaxRight - pos->x;
    pos->flags &= ~SWP_NOSIZE;
  }
  return Default();
}

void CWKGridEdit::RecordEndKey(UINT key) {
  m_nEndKey = key;
  m_bEndShift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  m_bEndCtrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  ::SetFocus(::GetParent(m_hWnd));  // the list view ends the edit and keeps the text
}

LRESULT CWKGridEdit::OnCharMsg(WPARAM wParam, LPARAM) {
  if (wParam == VK_TAB) {
    RecordEndKey(VK_TAB);
    return 0;
  }
  return Default();
}

LRESULT CWKGridEdit::OnKeyDownMsg(WPARAM wParam, LPARAM) {
  if (wParam == VK_INSERT || wParam == VK_UP || wParam == VK_DOWN) {
    RecordEndKey(UINT(wParam));
    if (!m_hWnd) return 0;  // the list view closed the editor when it lost the focus
  }
  return Default();
}
