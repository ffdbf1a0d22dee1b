/*
 * Holds the plumbing the control procedures call for fonts, colours, text conversion and owner
 * drawing, and registers their window classes. A font stored by HandleFont sits in a window
 * property, where FontOf finds it when painting. Parents are reached with SendMessage, so their
 * answer is complete when a helper returns. RegisterStandardControls has to run before a window of
 * these classes is created.
 */
#include "platform/user/ctl_common.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/kernel/text.h"

namespace vx::user::ctl {

void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

bool HandleFont(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg == WM_SETFONT) {
    SetPropA(h, "vx.font", reinterpret_cast<HANDLE>(wp));
    if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(GetPropA(h, "vx.font"));
    return true;
  }
  return false;
}

HFONT FontOf(HWND h) {
  HFONT f = static_cast<HFONT>(GetPropA(h, "vx.font"));
  // Without a WM_SETFONT, or after one with a null font, drawing uses the stock font while
  // WM_GETFONT still answers null.
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HBRUSH ParentColours(HWND h, HDC dc, UINT msg) {
  HWND parent = GetParent(h);
  HBRUSH b = nullptr;
  if (parent) b = reinterpret_cast<HBRUSH>(SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  // No parent, or an answer of 0, means system colours: the window colour for edits and list
  // boxes, button face otherwise. The system brush is shared, so callers must not delete it.
  if (!b) {
    bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
    b = GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE);
  }
  return b;
}

std::u16string Wide(const char* text) { return text ? vx::kernel::Utf8ToUtf16(text) : std::u16string(); }
std::string Narrow(const std::u16string& text) { return vx::kernel::Utf16ToUtf8(text); }

// The cut never splits a UTF-8 character: for a two-byte "é" and `max` 2, n starts at 1, lands on
// a continuation byte and steps back to 0.
LRESULT CopyOut(const std::string& text, char* out, size_t max) {
  if (!out || max == 0) return 0;
  size_t n = std::min(text.size(), max - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  memcpy(out, text.data(), n);
  out[n] = 0;
  return LRESULT(n);
}

// Works byte by byte; on a tie over the common length the shorter text sorts first, so "ab"
// against "ABC" gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

void SendDrawItem(HWND to, HWND ctl, UINT type, UINT id, UINT item, UINT action, UINT state, HDC dc,
                  const RECT& rc, ULONG_PTR data) {
  DRAWITEMSTRUCT dis = {type, id, item, action, state, ctl, dc, rc, data};
  SendMessageA(to, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
}

ATOM RegisterControlClass(const char* name, WNDPROC proc, int background, UINT extra_style, LPCSTR cursor) {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS | CS_PARENTDC | extra_style;
  wc.lpfnWndProc = proc;
  // Windows takes a system colour index plus one here; COLOR_SCROLLBAR is 0 and would otherwise
  // read as no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(background + 1));
  wc.hCursor = LoadCursorA(nullptr, cursor);
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

}  // namespace vx::user::ctl

namespace vx::user {

void RegisterStandardControls() {
  // The static's initialiser runs once, even with several threads calling, so repeated calls
  // register nothing.
  static const bool done = [] {
    using namespace ctl;
    RegisterControlClass("Button", ButtonProc, COLOR_BTNFACE);
    RegisterControlClass("Static", StaticProc, COLOR_BTNFACE);
    RegisterControlClass("Edit", EditProc, COLOR_WINDOW, 0, IDC_IBEAM);  // the text cursor over text
    RegisterControlClass("ListBox", ListBoxProc, COLOR_WINDOW);
    RegisterControlClass("ComboBox", ComboBoxProc, COLOR_WINDOW);
    RegisterControlClass("ScrollBar", ScrollBarProc, COLOR_SCROLLBAR);
    return true;
  }();
  (void)done;
}

}  // namespace vx::user
