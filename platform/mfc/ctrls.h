// The plain controls' classes: each a CWnd with its control's messages as members.
#pragma once

#include <string>

#include "platform/mfc/wnd.h"

// Owner-drawn items reach the virtual functions of the control's object (DrawItem, and for lists
// MeasureItem, CompareItem and DeleteItem) before the parent sees them.
class CButton : public CWnd {
 public:
  // Does nothing by default; a button with an owner-draw style shows its face only through an
  // override.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
    return CWnd::Create("Button", text, style, r, parent, id);
  }
  int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
  UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
  void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, pushed); }
  // The low 16 bits of a window style belong to the control class, the high ones to windows in
  // general: 0x50010003 gives 3.
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
  // Returns the bitmap shown before, or null. Neither handle is destroyed here, so freeing them
  // stays with the caller.
  HBITMAP SetBitmap(HBITMAP b) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b))); }
  HICON SetIcon(HICON i) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(i))); }

 protected:
  BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {
 public:
  // Labels that leave the id at its default share it, so GetDlgItem cannot tell them apart; give
  // one its own id to reach it later.
  BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create("Static", text, style, r, parent, id);
  }
  // This message takes the icon in wParam; STM_SETIMAGE below takes the image type there and the
  // handle in lParam.
  HICON SetIcon(HICON i) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(i))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
  HBITMAP SetBitmap(HBITMAP b) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b))); }
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("Edit", "", style, r, parent, id); }
  // (0, -1) selects everything and a start of -1 drops the selection. EM_SETSEL does not scroll by
  // itself, hence the second message to bring the caret into view.
  void SetSel(int start, int end, BOOL no_scroll = FALSE) {
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
    if (!no_scroll) SendMessage(EM_SCROLLCARET);
  }
  // Reads through two 32-bit outputs because the message's return value packs each position into
  // 16 bits and could not carry 70000, say. `end` is one past the last selected character; equal
  // values mean no selection.
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = int(s);
    end = int(e);
  }
  // Without a selection the text goes in at the caret. Unless `can_undo` is set, the user cannot
  // undo the change.
  void ReplaceSel(LPCSTR text, BOOL can_undo = FALSE) { SendMessage(EM_REPLACESEL, can_undo, reinterpret_cast<LPARAM>(text)); }
  // Limits what the user can type or paste; text already there, or set by the program, is not cut.
  void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, WPARAM(max)); }
  UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
  BOOL SetReadOnly(BOOL on = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, on)); }
  BOOL Undo() { return BOOL(SendMessage(EM_UNDO)); }
  BOOL CanUndo() const { return BOOL(SendMessage(EM_CANUNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
  // -1 means the line with the caret. The result is the position of the line's first character, or
  // -1 for a line past the end.
  int LineIndex(int line = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(line))); }
  int LineLength(int index = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(index))); }
  int LineFromChar(int index = -1) const { return int(SendMessage(EM_LINEFROMCHAR, WPARAM(index))); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  // The cast stops a char above 127 from being sign-extended: 0xB7 is sent as 183, not as a huge
  // value. Zero shows the text plainly again.
  void SetPasswordChar(char c) { SendMessage(EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(c))); }
  // The message wants the horizontal amount first, so the arguments swap places.
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, WPARAM(chars), lines); }
  void Clear() { SendMessage(WM_CLEAR); }
};

class CListBox : public CWnd {
 public:
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  // Zero calls all items equal, so a sorted owner-draw list without strings needs an override to
  // have an order.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

 protected:
  BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) override;

 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("ListBox", "", style, r, parent, id); }
  // In a sorted list the returned index is where the item landed, not the end. Negative results
  // are errors.
  int AddString(LPCSTR s) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  // Puts the item at `i` even in a sorted list; -1 appends.
  int InsertString(int i, LPCSTR s) { return int(SendMessage(LB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(s))); }
  // Returns how many items remain. Later items move down by one, so delete several from the
  // highest index to the lowest.
  int DeleteString(UINT i) { return int(SendMessage(LB_DELETESTRING, i)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
  // -1 clears the selection, and the reply is then LB_ERR although nothing failed.
  int SetCurSel(int i) { return int(SendMessage(LB_SETCURSEL, WPARAM(i))); }
  int GetSel(int i) const { return int(SendMessage(LB_GETSEL, WPARAM(i))); }
  // For multiple-selection lists; the index travels in lParam, and -1 applies to every item.
  int SetSel(int i, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, select, i)); }
  int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
  // `out` must have room for `max` indexes; the result is how many were stored.
  int GetSelItems(int max, LPINT out) const { return int(SendMessage(LB_GETSELITEMS, WPARAM(max), reinterpret_cast<LPARAM>(out))); }
  int GetTextLen(int i) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(i))); }
  void GetText(int i, CString& out) const {
    int n = GetTextLen(i);
    if (n < 0) {
      out.Empty();
      return;
    }
    // The reported length leaves out the NUL that LB_GETTEXT writes: five bytes of text need a
    // buffer of six.
    std::string s(size_t(n) + 1, '\0');
    SendMessage(LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    out = s.c_str();
  }
  // An error also reads as -1, so that value is ambiguous if stored as data.
  DWORD_PTR GetItemData(int i) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(i))); }
  int SetItemData(int i, DWORD_PTR d) { return int(SendMessage(LB_SETITEMDATA, WPARAM(i), LPARAM(d))); }
  // Matches the beginning of items, ignoring case. The search starts after `start` and wraps
  // around; -1 searches from the top.
  int FindString(int start, LPCSTR s) const { return int(SendMessage(LB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(s))); }
  int FindStringExact(int start, LPCSTR s) const {
    return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(s)));
  }
  int SelectString(int start, LPCSTR s) { return int(SendMessage(LB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(s))); }
  int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int i) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(i))); }
  void SetHorizontalExtent(int cx) { SendMessage(LB_SETHORIZONTALEXTENT, WPARAM(cx)); }
  int GetHorizontalExtent() const { return int(SendMessage(LB_GETHORIZONTALEXTENT)); }
};

class CComboBox : public CWnd {
 public:
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

 protected:
  BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) override;

 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("ComboBox", "", style, r, parent, id); }
  int AddString(LPCSTR s) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  int InsertString(int i, LPCSTR s) { return int(SendMessage(CB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(s))); }
  int DeleteString(UINT i) { return int(SendMessage(CB_DELETESTRING, i)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
  // -1 clears the selection and the text in the edit field.
  int SetCurSel(int i) { return int(SendMessage(CB_SETCURSEL, WPARAM(i))); }
  // Works as the list box's GetText does: a bad index empties `out`, and the buffer has one byte
  // for the NUL.
  void GetLBText(int i, CString& out) const {
    int n = int(SendMessage(CB_GETLBTEXTLEN, WPARAM(i)));
    if (n < 0) {
      out.Empty();
      return;
    }
    std::string s(size_t(n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    out = s.c_str();
  }
  DWORD_PTR GetItemData(int i) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(i))); }
  int SetItemData(int i, DWORD_PTR d) { return int(SendMessage(CB_SETITEMDATA, WPARAM(i), LPARAM(d))); }
  int FindString(int start, LPCSTR s) const { return int(SendMessage(CB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(s))); }
  int FindStringExact(int start, LPCSTR s) const {
    return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(s)));
  }
  // Finds as FindString does, then also selects the item and shows it in the edit field.
  int SelectString(int start, LPCSTR s) { return int(SendMessage(CB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(s))); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
  BOOL LimitText(int max) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(max))); }
};

class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create("ScrollBar", "", style, r, parent, id); }
  // SB_CTL means the window is itself the scroll bar, not a window with bars at its edges. The ::
  // is needed, or the name would find this member.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
  void GetScrollRange(LPINT min, LPINT max) const { ::GetScrollRange(m_hWnd, SB_CTL, min, max); }
  void SetScrollRange(int min, int max, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, min, max, redraw); }
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) {
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    // The system call returns the thumb position, where 0 is a valid answer, so success is judged
    // by the window's existence.
    return ::IsWindow(m_hWnd);
  }
  // Overwrites the caller's mask, but the caller must still set cbSize first.
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) {
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
  }
};
