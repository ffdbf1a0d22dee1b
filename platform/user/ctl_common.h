// What the standard controls share: their state object, notifications to the parent, the font
// they draw with and the colours the parent chooses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialogs.h"

namespace vx::user::ctl {

// A control's state lives in a heap object the window holds as a property: made at WM_NCCREATE,
// deleted at WM_NCDESTROY by Release.
template <typename State>
State* Get(HWND h) {
  return static_cast<State*>(GetPropA(h, "vx.ctl"));
}
template <typename State>
State* Make(HWND h) {
  auto* s = new State;
  SetPropA(h, "vx.ctl", s);
  return s;
}
template <typename State>
void Release(HWND h) {
  delete static_cast<State*>(RemovePropA(h, "vx.ctl"));
}

inline LONG Style(HWND h) { return GetWindowLongA(h, GWL_STYLE); }

// WM_COMMAND with the control's id and `code` to its parent.
void Notify(HWND h, WORD code);

// WM_SETFONT and WM_GETFONT, which every control answers the same way; true when `msg` was one.
bool HandleFont(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
HFONT FontOf(HWND h);

// Asks the parent for the colours and brush (WM_CTLCOLOR*); sets them on `dc` and gives the brush.
HBRUSH ParentColours(HWND h, HDC dc, UINT ctlcolor_msg);

// Paints through BeginPaint with the control's font selected; `draw` gets the DC and client area.
template <typename Draw>
void Paint(HWND h, Draw draw) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    RECT r;
    GetClientRect(h, &r);
    draw(dc, r);
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// Texts at the A boundary are UTF-8; controls count characters in UTF-16 units, as callers do.
std::u16string Wide(const char* text);
std::string Narrow(const std::u16string& text);

// Copies `text` into a caller's buffer of `max` bytes (0 terminated, cut to fit); gives the length
// copied.
LRESULT CopyOut(const std::string& text, char* out, size_t max);

// Case-blind comparison and prefix match (list box and combo box search and sorting).
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// Sends WM_DRAWITEM for an owner-drawn control or item to `to` (the parent, or a combo box's
// parent).
void SendDrawItem(HWND to, HWND ctl, UINT type, UINT id, UINT item, UINT action, UINT state, HDC dc,
                  const RECT& rc, ULONG_PTR data);

// Registers one control class (A procedure, parent's DC, double clicks).
ATOM RegisterControlClass(const char* name, WNDPROC proc, int background, UINT extra_style = 0,
                          LPCSTR cursor = IDC_ARROW);

// The procedures of the standard controls, registered by RegisterStandardControls.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace vx::user::ctl
