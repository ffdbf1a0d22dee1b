// The edit control: single and multi-line text with a selection, typing filters (read-only,
// limit, digits only, upper or lower case), password masking, one level of undo, and the line
// queries of multi-line edits. Lines are separated by "\r\n"; positions count UTF-16 units.
#include <algorithm>
#include <cstring>

#include "platform/user/ctl_common.h"

namespace vx::user::ctl {
namespace {

// Both selection ends index `text` and stay within its size. The anchor may lie after the caret
// when selecting backwards, so code that needs an ordered range goes through Lo and Hi.
struct Edit {
  std::u16string text;
  size_t sel_start = 0;  // the anchor
  size_t sel_end = 0;    // the caret
  // Bounds what Replace lets in; WM_SETTEXT and undo do not consult it.
  size_t limit = 0x7FFFFFFE;
  bool modified = false;
  // The mask character, 0 for none. Painting substitutes it, while `text` keeps the real
  // characters.
  char16_t password = 0;
  bool focused = false;
  // One level of undo: the text and selection before the last change; undoing swaps them back.
  bool can_undo = false;
  std::u16string undo_text;
  size_t undo_start = 0, undo_end = 0;
  // The topmost line painted; EM_POSFROMCHAR subtracts it to get a position on screen.
  size_t first_line = 0;
  // The formatting rectangle the owner set (EM_SETRECT); else the client area less the margins.
  bool has_format = false;
  RECT format = {};
};

// Example: a 100 by 20 client area with a client edge shrinks to (2,2,98,18) for the edge, then to
// (4,3,96,17) for the margins.
RECT FormatRect(HWND h, const Edit& e) {
  if (e.has_format) return e.format;
  RECT r;
  GetClientRect(h, &r);
  if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) InflateRect(&r, -2, -2);
  InflateRect(&r, -2, -1);
  return r;
}

size_t Lo(const Edit& e) { return std::min(e.sel_start, e.sel_end); }
size_t Hi(const Edit& e) { return std::max(e.sel_start, e.sel_end); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

// Keeps the window's own text (what GetWindowText and the desktop directory read) the same.
void Mirror(HWND h, const Edit& e) { DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Narrow(e.text).c_str())); }

// Call after the text and selection are final: Notify is synchronous, so the parent's handler may
// read the control at once. Mirroring comes first so that the window's own text is already current
// by then.
void Changed(HWND h, Edit* e) {
  e->modified = true;
  Mirror(h, *e);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, EN_UPDATE);
  Notify(h, EN_CHANGE);
}

// Must run before the text is touched. It overwrites the previous snapshot, which is why only the
// last change can be undone.
void RememberForUndo(Edit* e) {
  e->can_undo = true;
  e->undo_text = e->text;
  e->undo_start = e->sel_start;
  e->undo_end = e->sel_end;
}

// Applies the style's case conversion and, for a single-line edit, stops at the first line end.
std::u16string Filter(HWND h, std::u16string in) {
  LONG s = Style(h);
  if (!Multi(h)) {
    size_t cut = in.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) in.resize(cut);
  }
  for (auto& c : in) {
    // Only ASCII letters change case; other characters pass through as they are.
    if ((s & ES_UPPERCASE) && c < 128) c = char16_t(toupper(c));
    if ((s & ES_LOWERCASE) && c < 128) c = char16_t(tolower(c));
  }
  return in;
}

// Puts `in` in place of the selection, within the limit; false when nothing could go in.
bool Replace(HWND h, Edit* e, std::u16string in, bool can_undo) {
  in = Filter(h, std::move(in));
  size_t lo = Lo(*e), hi = Hi(*e);
  // The selection is about to go, so its length counts as free. With limit 10, 8 characters and 3
  // selected, 5 remain and 5 may enter. If the text already exceeds the limit, room is 0 instead
  // of wrapping below zero.
  size_t room = e->limit > e->text.size() - (hi - lo) ? e->limit - (e->text.size() - (hi - lo)) : 0;
  bool cut = in.size() > room;
  if (cut) {
    in.resize(room);
    Notify(h, EN_MAXTEXT);
  }
  // Nothing to insert and nothing to remove leaves the undo snapshot and modified flag alone. The
  // result is still false when the limit cut everything away, which makes Char beep.
  if (in.empty() && lo == hi) return !cut;
  if (can_undo) RememberForUndo(e);
  e->text.replace(lo, hi - lo, in);
  e->sel_start = e->sel_end = lo + in.size();
  Changed(h, e);
  return !cut;
}

// Positions past the end are clamped and a negative end means the end of the text, so (0, -1)
// selects everything. The order is kept: (5, 2) puts the anchor at 5 and the caret at 2.
void SetSel(Edit* e, LONG start, LONG end) {
  size_t n = e->text.size();
  if (start < 0) {  // no selection: the caret stays where the selection ended
    e->sel_start = e->sel_end = std::min(e->sel_end, n);
    return;
  }
  size_t s = std::min<size_t>(size_t(start), n);
  size_t t = end < 0 ? n : std::min<size_t>(size_t(end), n);
  e->sel_start = s;
  e->sel_end = t;
}

// Line starts of a multi-line text.
std::vector<size_t> LineStarts(const std::u16string& t) {
  // There is at least one line, even for empty text, so LineOf always finds one. "ab\r\ncd" gives
  // {0, 4}, and text ending in "\r\n" gets an empty last line.
  std::vector<size_t> starts = {0};
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == u'\r' && t[i + 1] == u'\n') starts.push_back(i + 2);
  return starts;
}
size_t LineOf(const std::vector<size_t>& starts, size_t pos) {
  return size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}
size_t LineLength(const std::u16string& t, const std::vector<size_t>& starts, size_t line) {
  size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
  return end - starts[line];
}

// With Shift down the anchor stays and the selection grows or shrinks; otherwise both ends meet at
// the caret. The clamp lets callers pass a position one past the end.
void MoveCaret(HWND h, Edit* e, size_t to) {
  bool extend = GetKeyState(VK_SHIFT) < 0;
  e->sel_end = std::min(to, e->text.size());
  if (!extend) e->sel_start = e->sel_end;
  InvalidateRect(h, nullptr, TRUE);
}

void KeyDown(HWND h, Edit* e, WPARAM vk) {
  size_t caret = e->sel_end;
  auto starts = LineStarts(e->text);
  size_t line = LineOf(starts, caret);
  switch (vk) {
    // Left and Right cross "\r\n" in one step so the caret does not stop between the two: in
    // "ab\r\ncd", Left from 4 goes to 2.
    case VK_LEFT: MoveCaret(h, e, caret > 0 ? caret - (caret >= 2 && e->text[caret - 1] == u'\n' && e->text[caret - 2] == u'\r' ? 2 : 1) : 0); break;
    case VK_RIGHT: MoveCaret(h, e, caret + (caret + 1 < e->text.size() && e->text[caret] == u'\r' && e->text[caret + 1] == u'\n' ? 2 : 1)); break;
    case VK_HOME: MoveCaret(h, e, Multi(h) ? starts[line] : 0); break;
    case VK_END: MoveCaret(h, e, Multi(h) ? starts[line] + LineLength(e->text, starts, line) : e->text.size()); break;
    case VK_UP: case VK_DOWN: {
      if (!Multi(h)) break;
      size_t col = caret - starts[line];
      size_t to_line = vk == VK_UP ? (line ? line - 1 : 0) : std::min(line + 1, starts.size() - 1);
      // Keeps the column where it can; moving from column 7 to a line of 3 characters lands at its
      // end. The first and last lines clamp to themselves.
      MoveCaret(h, e, starts[to_line] + std::min(col, LineLength(e->text, starts, to_line)));
      break;
    }
    case VK_DELETE:
      if (Style(h) & ES_READONLY) {
        MessageBeep(0);
        break;
      }
      // With nothing selected, the character after the caret, or a whole line break, is selected
      // first so that Replace can remove it.
      if (Lo(*e) == Hi(*e)) {
        if (caret >= e->text.size()) break;
        e->sel_end = caret + (caret + 1 < e->text.size() && e->text[caret] == u'\r' ? 2 : 1);
      }
      Replace(h, e, u"", true);
      break;
    default: break;
  }
}

// The selection onto the clipboard as text; a password is never copied out of its field.
bool CopySelection(HWND h, Edit* e) {
  if ((Style(h) & ES_PASSWORD) || Lo(*e) == Hi(*e)) return false;
  std::u16string sel = e->text.substr(Lo(*e), Hi(*e) - Lo(*e));
  if (!OpenClipboard(h)) return false;
  EmptyClipboard();
  // The extra unit holds the terminator that CF_UNICODETEXT requires.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (sel.size() + 1) * sizeof(char16_t));
  if (mem) {
    std::memcpy(GlobalLock(mem), sel.c_str(), (sel.size() + 1) * sizeof(char16_t));
    GlobalUnlock(mem);
    // On success the clipboard owns the memory, so it must not be freed here.
    SetClipboardData(CF_UNICODETEXT, mem);
  }
  CloseClipboard();
  return mem != nullptr;
}

// The clipboard's text in place of the selection, filtered as typed text is.
void Paste(HWND h, Edit* e) {
  if (Style(h) & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (!OpenClipboard(h)) return;
  std::u16string in;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    const char16_t* p = static_cast<const char16_t*>(GlobalLock(mem));
    // The block's size bounds the scan in case the data has no terminator.
    size_t max = GlobalSize(mem) / sizeof(char16_t);
    while (p && in.size() < max && p[in.size()]) in.push_back(p[in.size()]);
    GlobalUnlock(mem);
  }
  // Closed before Replace, whose notifications run parent code that may want the clipboard itself.
  CloseClipboard();
  if (!in.empty()) Replace(h, e, in, true);
}

void Char(HWND h, Edit* e, char16_t c) {
  LONG s = Style(h);
  if (c == 1) {  // Ctrl+A
    SetSel(e, 0, -1);
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  if (c == 26) {  // Ctrl+Z
    SendMessageA(h, EM_UNDO, 0, 0);
    return;
  }
  // Handled before the read-only test so that copying still works in a read-only edit. Going
  // through messages gives these keys the same path as a WM_COPY, WM_PASTE or WM_CUT from outside.
  if (c == 3 || c == 22 || c == 24) {  // Ctrl+C, Ctrl+V, Ctrl+X
    SendMessageA(h, c == 3 ? WM_COPY : c == 22 ? WM_PASTE : WM_CUT, 0, 0);
    return;
  }
  if (s & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (c == 8) {  // Backspace
    if (Lo(*e) == Hi(*e)) {
      if (e->sel_end == 0) return;
      size_t back = e->sel_end >= 2 && e->text[e->sel_end - 1] == u'\n' && e->text[e->sel_end - 2] == u'\r' ? 2 : 1;
      // Extends an empty selection back over one character, or both halves of a "\r\n", and lets
      // Replace delete it.
      e->sel_start = e->sel_end - back;
    }
    Replace(h, e, u"", true);
    return;
  }
  std::u16string in;
  if (c == u'\r') {
    if (!Multi(h)) return;
    in = u"\r\n";
  } else if (c == u'\t' && Multi(h)) {
    in = u"\t";
  } else if (c < 32) {
    return;
  } else {
    if ((s & ES_NUMBER) && (c < u'0' || c > u'9')) {
      MessageBeep(0);
      return;
    }
    in = std::u16string(1, c);
  }
  // False means the limit kept out some or all of the input.
  if (!Replace(h, e, in, true)) MessageBeep(0);
}

void PaintEdit(HWND h, Edit* e) {
  Paint(h, [&](HDC dc, RECT r) {
    bool plain = IsWindowEnabled(h) && !(Style(h) & ES_READONLY);
    // Disabled and read-only edits ask as static text, so the fallback background is button face
    // instead of the window colour.
    HBRUSH bg = ParentColours(h, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    FillRect(dc, &r, bg);
    if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (Style(h) & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT client = r;
    if (!e->has_format) InflateRect(&r, -2, -1);
    else IntersectRect(&r, &e->format, &client);
    std::u16string shown = e->text;
    // One mask character per UTF-16 unit keeps the length equal, so selection positions taken from
    // `text` also fit `shown`.
    if (e->password && !Multi(h)) shown.assign(shown.size(), e->password);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    auto starts = LineStarts(shown);
    if (!Multi(h)) starts = {0};
    // A single line is centred vertically: a 20-pixel rectangle and a 16-pixel font start the text
    // 2 pixels down. A font taller than the rectangle starts at its top.
    int y = r.top + (Multi(h) ? 0 : std::max(0, int(r.bottom - r.top - tm.tmHeight) / 2));
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    for (size_t line = e->first_line; line < starts.size() && y < r.bottom; ++line, y += tm.tmHeight) {
      size_t begin = starts[line];
      size_t len = Multi(h) ? LineLength(shown, starts, line) : shown.size();
      std::string text = Narrow(shown.substr(begin, len));
      ExtTextOutA(dc, r.left, y, ETO_CLIPPED, &r, text.c_str(), UINT(text.size()), nullptr);
      // The selection, shown while focused (or always with ES_NOHIDESEL), in highlight colours.
      size_t lo = std::max(Lo(*e), begin), hi = std::min(Hi(*e), begin + len);
      if ((e->focused || (Style(h) & ES_NOHIDESEL)) && lo < hi) {
        SIZE before, part;
        std::string pre = Narrow(shown.substr(begin, lo - begin)), sel = Narrow(shown.substr(lo, hi - lo));
        GetTextExtentPoint32A(dc, pre.c_str(), int(pre.size()), &before);
        GetTextExtentPoint32A(dc, sel.c_str(), int(sel.size()), &part);
        // The selected part is drawn again over the normal text, then the old colours return for
        // the next line.
        COLORREF fg = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF bk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        RECT box = {r.left + before.cx, y, r.left + before.cx + part.cx, y + tm.tmHeight};
        ExtTextOutA(dc, box.left, y, ETO_OPAQUE | ETO_CLIPPED, &box, sel.c_str(), UINT(sel.size()), nullptr);
        SetTextColor(dc, fg);
        SetBkColor(dc, bk);
      }
    }
  });
}

}  // namespace

// Fonts need no Edit object and are answered first. Creation builds the state, then the switch
// works on it; cases that return have fully handled the message, while those that break go on to
// the default procedure.
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (HandleFont(h, msg, wParam, lParam, &result)) return result;
  if (msg == WM_NCCREATE) {
    Edit* e = Make<Edit>(h);
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    if (cs->style & ES_PASSWORD) e->password = u'*';
    if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = Filter(h, Wide(cs->lpszName));
    LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
    // Default creation stores the caption as it was passed, so the filtered text is mirrored only
    // afterwards.
    Mirror(h, *e);
    return r;
  }
  Edit* e = Get<Edit>(h);
  // Messages can arrive before WM_NCCREATE or after the state is released; those get default
  // handling.
  if (!e) return DefWindowProcA(h, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
      e->text = Filter(h, Wide(reinterpret_cast<LPCSTR>(lParam)));
      e->sel_start = e->sel_end = 0;
      // Text set by the program starts afresh: no undo, unmodified, caret at the start.
      e->can_undo = false;
      e->modified = false;
      e->first_line = 0;
      Mirror(h, *e);
      InvalidateRect(h, nullptr, TRUE);
      // Only single-line edits report a change made through WM_SETTEXT.
      if (!Multi(h)) {
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
      }
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(Narrow(e->text), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      // Counted in UTF-8 bytes to match WM_GETTEXT, unlike the EM_ positions: "é" counts 2 here
      // but 1 in EM_LINELENGTH.
      return LRESULT(Narrow(e->text).size());
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(Lo(*e));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(Hi(*e));
      // The packed result has 16 bits for each end, so larger positions are capped at 65535; the
      // pointers above receive the full values.
      return MAKELONG(std::min<size_t>(Lo(*e), 0xFFFF), std::min<size_t>(Hi(*e), 0xFFFF));
    case EM_SETSEL:
      SetSel(e, LONG(wParam), LONG(lParam));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_REPLACESEL:
      Replace(h, e, Wide(reinterpret_cast<LPCSTR>(lParam)), wParam != 0);
      return 0;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(h, *e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle returns to the default margins.
      e->has_format = lParam != 0;
      if (lParam) e->format = *reinterpret_cast<const RECT*>(lParam);
      if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_LIMITTEXT:
      // Zero restores the default limit. Text already longer is not cut; the limit acts on later
      // input.
      e->limit = wParam ? size_t(wParam) : size_t(0x7FFFFFFE);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(e->limit);
    case EM_SETREADONLY:
      SetWindowLongA(h, GWL_STYLE, wParam ? Style(h) | ES_READONLY : Style(h) & ~ES_READONLY);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      e->password = char16_t(wParam);
      // The style bit and the field change together because CopySelection tests the style while
      // painting uses the field.
      SetWindowLongA(h, GWL_STYLE, wParam ? Style(h) | ES_PASSWORD : Style(h) & ~ES_PASSWORD);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return e->password;
    case EM_CANUNDO:
      return e->can_undo;
    case EM_UNDO:
    case WM_UNDO: {
      if (!e->can_undo) return FALSE;
      // Swapping keeps the undone state as the new snapshot, so a second undo brings it back.
      std::swap(e->text, e->undo_text);
      std::swap(e->sel_start, e->undo_start);
      std::swap(e->sel_end, e->undo_end);
      Changed(h, e);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
      e->can_undo = false;
      e->undo_text.clear();
      return 0;
    case EM_GETMODIFY:
      return e->modified;
    case EM_SETMODIFY:
      e->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return Multi(h) ? LRESULT(LineStarts(e->text).size()) : 1;
    case EM_LINEINDEX: {
      auto starts = LineStarts(e->text);
      // A negative index means the line holding the caret.
      size_t line = LONG(wParam) < 0 ? LineOf(starts, e->sel_end) : size_t(wParam);
      return line < starts.size() && Multi(h) ? LRESULT(starts[line]) : (line == 0 ? 0 : -1);
    }
    case EM_LINEFROMCHAR: {
      if (!Multi(h)) return 0;
      auto starts = LineStarts(e->text);
      size_t pos = LONG(wParam) < 0 ? Lo(*e) : std::min<size_t>(size_t(wParam), e->text.size());
      return LRESULT(LineOf(starts, pos));
    }
    case EM_POSFROMCHAR: {
      // Where the character's cell starts, as painted: inside the 2-pixel left and 1-pixel top
      // margins, scrolled by the first shown line; -1 past the text.
      size_t pos = size_t(wParam);
      if (pos >= e->text.size()) return -1;
      auto starts = LineStarts(e->text);
      // As in painting, a single-line edit is treated as one line starting at 0.
      if (!Multi(h)) starts = {0};
      size_t line = LineOf(starts, pos);
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectObject(dc, FontOf(h));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      std::string before = Narrow(e->text.substr(starts[line], pos - starts[line]));
      SIZE extent = {};
      GetTextExtentPoint32A(dc, before.c_str(), int(before.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      RECT r;
      GetClientRect(h, &r);
      int x = 2 + extent.cx;
      int y = 1 + (Multi(h) ? (int(line) - int(e->first_line)) * tm.tmHeight
                            : std::max(0, int(r.bottom - r.top - 2 - tm.tmHeight) / 2));
      // x goes in the low word and y in the high word: x 10 and y 17 give 0x0011000A. Masking
      // keeps a negative coordinate from spilling into the other half.
      return LRESULT(DWORD(x & 0xFFFF) | (DWORD(y & 0xFFFF) << 16));
    }
    case EM_LINELENGTH: {
      if (!Multi(h)) return LRESULT(e->text.size());
      auto starts = LineStarts(e->text);
      // wParam is a character position, not a line number; a negative one stands for the start of
      // the selection.
      size_t pos = LONG(wParam) < 0 ? Lo(*e) : std::min<size_t>(size_t(wParam), e->text.size());
      return LRESULT(LineLength(e->text, starts, LineOf(starts, pos)));
    }
    case EM_GETLINE: {
      // The buffer's first WORD holds its size in characters; the line is not 0-terminated.
      auto starts = Multi(h) ? LineStarts(e->text) : std::vector<size_t>{0};
      if (!lParam || wParam >= starts.size()) return 0;
      // Read before the copy, which overwrites this same memory.
      WORD max = *reinterpret_cast<WORD*>(lParam);
      size_t len = Multi(h) ? LineLength(e->text, starts, wParam) : e->text.size();
      std::string line = Narrow(e->text.substr(starts[wParam], len));
      size_t n = std::min<size_t>(line.size(), max);
      memcpy(reinterpret_cast<char*>(lParam), line.data(), n);
      return LRESULT(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      return LRESULT(e->first_line);
    case EM_LINESCROLL:
      if (Multi(h)) {
        LONG lines = LONG(lParam);
        LONG count = LONG(LineStarts(e->text).size());
        e->first_line = size_t(std::clamp<LONG>(LONG(e->first_line) + lines, 0, std::max<LONG>(count - 1, 0)));
        InvalidateRect(h, nullptr, TRUE);
      }
      return TRUE;
    case EM_SCROLLCARET:
      if (Multi(h)) {
        size_t line = LineOf(LineStarts(e->text), e->sel_end);
        if (line < e->first_line) e->first_line = line;
      }
      return TRUE;
    case WM_CLEAR:
      if (!(Style(h) & ES_READONLY)) Replace(h, e, u"", true);
      return 0;
    case WM_COPY:
      CopySelection(h, e);
      return 0;
    case WM_CUT:
      // Deletes only after a successful copy, so a password field or a clipboard that will not
      // open loses no text.
      if (!(Style(h) & ES_READONLY) && CopySelection(h, e)) Replace(h, e, u"", true);
      return 0;
    case WM_PASTE:
      Paste(h, e);
      return 0;
    case WM_CHAR:
      Char(h, e, char16_t(wParam));
      return 0;
    case WM_KEYDOWN:
      KeyDown(h, e, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // A multi-line edit keeps Enter for itself when it asked for it.
      if (Multi(h) && (Style(h) & ES_WANTRETURN) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_PAINT:
      PaintEdit(h, e);
      return 0;
    case WM_ERASEBKGND:
      // PaintEdit fills the whole client area itself, so erasing first would only add flicker.
      return TRUE;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY:
      // `e` is gone after this; the break hands the message to the default procedure without
      // touching it again.
      Release<Edit>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace vx::user::ctl
