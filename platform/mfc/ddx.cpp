/*
 * Moves values between dialog controls and variables, in the direction m_bSaveAndValidate gives:
 * true reads the controls, false fills them. Each DDX_ function first prepares its control, which
 * CDataExchange remembers. A refused value is reported in a message box, and Fail then puts the
 * focus on that remembered control and leaves by exception. A DDV_ check must therefore come right
 * after the DDX_ call for the same control.
 */
#include "platform/mfc/ddx.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/mfc/exceptions.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!h) {
    // Throws directly instead of calling Fail, so the focus does not jump to the control prepared
    // before.
    fprintf(stderr, "dialog data exchange: no control %d\n", id);
    AfxThrowUserException();
  }
  last_ = h;
  return h;
}

void CDataExchange::Fail() {
  if (last_) {
    ::SetFocus(last_);
    // Only controls that accept a selection, such as edits, get their text selected, so that
    // typing replaces the refused entry.
    if (SendMessageA(last_, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(last_, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

// The length excludes the NUL, so both the buffer and the size passed on are one larger.
CString TextOf(HWND h) {
  int n = GetWindowTextLengthA(h);
  std::string s(size_t(n) + 1, '\0');
  GetWindowTextA(h, s.data(), n + 1);
  return CString(s.c_str());
}

// Reads a whole number of the control; tells the user and fails on anything else.
long long ReadNumber(CDataExchange* dx, HWND h, long long min, long long max, const char* what) {
  CString text = TextOf(h);
  text.Trim();
  const char* s = text.GetString();
  char* end = nullptr;
  // strtoll sets errno only on failure; an old ERANGE would make a good number look refused.
  errno = 0;
  long long v = strtoll(s, &end, 10);
  // Refuses an empty text, leftovers such as "12x", numbers too large for long long, and those
  // outside the limits.
  if (!*s || *end || errno == ERANGE || v < min || v > max) {
    AfxMessageBox(what, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  return v;
}

template <typename T>
void TextNumber(CDataExchange* dx, int id, T& value, long long min, long long max, const char* what) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    // The limits are checked in long long before the cast, so 4294967296 is refused for a UINT
    // rather than wrapping to 0.
    value = T(ReadNumber(dx, h, min, max, what));
  } else {
    SetWindowTextA(h, std::to_string(value).c_str());
  }
}

// Does nothing while loading. Taking long long lets the int, UINT and long checks share it without
// changing a value: a UINT of 4000000000 stays positive.
void Range(CDataExchange* dx, long long v, long long min, long long max) {
  if (!dx->m_bSaveAndValidate || (v >= min && v <= max)) return;
  CString msg;
  msg.Format("Enter a number between %lld and %lld.", min, max);
  AfxMessageBox(msg, MB_ICONEXCLAMATION);
  dx->Fail();
}

// No selection reads as -1, and loading -1 clears the selection, so that state survives both
// directions.
void ListIndex(CDataExchange* dx, int id, int& index, UINT get, UINT set) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    index = int(SendMessageA(h, get, 0, 0));
  } else {
    SendMessageA(h, set, WPARAM(index), 0);
  }
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = TextOf(h);
  } else {
    SetWindowTextA(h, value);
  }
}
void DDX_Text(CDataExchange* dx, int id, int& value) {
  TextNumber(dx, id, value, INT_MIN, INT_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
  TextNumber(dx, id, value, LONG_MIN, LONG_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  TextNumber(dx, id, value, 0, UINT_MAX, "Please enter a positive integer.");
}

// The value is the button's check state: 0, 1, or 2 for the undetermined state of a three-state
// box.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = int(SendMessageA(h, BM_GETCHECK, 0, 0));
  } else {
    SendMessageA(h, BM_SETCHECK, WPARAM(value), 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  // Stays -1 unless the walk below meets a checked button.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND c = h; c; c = GetWindow(c, GW_HWNDNEXT), ++index) {
    // WS_GROUP marks the start of the next group. The first control usually carries it too, so it
    // is exempt.
    if (c != h && (GetWindowLongA(c, GWL_STYLE) & WS_GROUP)) break;
    if (!(SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      // Every button is set, because BM_SETCHECK does not clear the others of the group.
      SendMessageA(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) { ListIndex(dx, id, index, LB_GETCURSEL, LB_SETCURSEL); }
void DDX_CBIndex(CDataExchange* dx, int id, int& index) { ListIndex(dx, id, index, CB_GETCURSEL, CB_SETCURSEL); }

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    LRESULT i = SendMessageA(h, LB_GETCURSEL, 0, 0);
    // With nothing selected there is no item to ask for, so the value becomes empty.
    if (i == LB_ERR) {
      value.Empty();
      return;
    }
    std::string text(size_t(SendMessageA(h, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    SendMessageA(h, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    value = text.c_str();
  } else {
    SendMessageA(h, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString()));
  }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    // Reads the window text rather than the selected item, so a typed text that is not in the list
    // is saved too.
    value = TextOf(h);
  } else if (SendMessageA(h, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
    SetWindowTextA(h, value);  // an edit of a drop-down keeps a text that is not an item
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An exchange runs for loading and again for saving; a control already bound must not be
  // subclassed twice.
  if (control.m_hWnd) return;
  control.SubclassWindow(dx->PrepareCtrl(id));
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int max_chars) {
  // Loading limits the edit control just exchanged, so typing cannot go beyond the limit.
  if (!dx->m_bSaveAndValidate) {
    // Uses the control prepared last, so another DDX_ call in between would put the limit on the
    // wrong one.
    if (HWND edit = dx->LastControl()) SendMessageA(edit, EM_LIMITTEXT, WPARAM(max_chars), 0);
    return;
  }
  if (value.GetLength() <= max_chars) return;
  CString msg;
  msg.Format("Enter no more than %d characters.", max_chars);
  AfxMessageBox(msg, MB_ICONEXCLAMATION);
  dx->Fail();
}
void DDV_MinMaxInt(CDataExchange* dx, int v, int min, int max) { Range(dx, v, min, max); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT v, UINT min, UINT max) { Range(dx, v, min, max); }
void DDV_MinMaxLong(CDataExchange* dx, long v, long min, long max) { Range(dx, v, min, max); }
