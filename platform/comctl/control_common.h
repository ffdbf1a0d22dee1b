// What the common controls share: notifications to the parent, custom-draw rounds, and the
// procedures InitCommonControls registers.
#pragma once

#include <string>

#include "platform/comctl/comctl.h"
#include "platform/user/ctl_common.h"

namespace vx::comctl {

using vx::user::ctl::Get;
using vx::user::ctl::Make;
using vx::user::ctl::Release;
using vx::user::ctl::Style;
using vx::user::ctl::FontOf;
using vx::user::ctl::HandleFont;
using vx::user::ctl::CopyOut;

// Fills `hdr` (sender, id, code) and sends WM_NOTIFY to the parent (or `to`); the parent's answer.
LRESULT SendNotify(HWND h, UINT code, NMHDR* hdr, HWND to = nullptr);
// A notification that carries nothing but its header.
inline LRESULT SendNotify(HWND h, UINT code) {
  NMHDR hdr = {};
  return SendNotify(h, code, &hdr);
}

// One custom-draw call: fills stage, DC and rectangle of `cd` and sends NM_CUSTOMDRAW.
LRESULT CustomDraw(HWND h, NMCUSTOMDRAW* cd, DWORD stage, HDC dc, const RECT& rc, HWND to = nullptr);

// The text a caller passed as an A string (null gives "").
inline std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Text extent in `dc` of `s`.
SIZE Extent(HDC dc, const std::string& s);
// The height of a line of the control's font, and the width of a text in it.
int LineHeight(HWND h);
int TextWidth(HWND h, const std::string& text);

// A raised or sunken button face with its edge.
void DrawButtonFace(HDC dc, RECT r, bool pressed, bool flat_hot = false);

LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StatusBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DateTimeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MonthCalProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AnimateProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace vx::comctl
