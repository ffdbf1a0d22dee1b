// The message box a person answers on a display: a dialog of the standard controls, the icon of
// its type beside the text and the buttons centred under them, sized to what it says.
#include "platform/user/message_box_window.h"

#include <algorithm>

#include "platform/user/controls.h"
#include "platform/user/dialog_builder.h"

namespace vx::user {
namespace {

// Builds the dialog template with provisional positions, runs it modally and turns the result into
// a button id. When the dialog starts, its procedure keeps a pointer to the caller's layout and
// has Arrange move the controls; later messages read the pointer back to draw the sign and to
// check which button was pressed. The layout is never copied: it stays valid because
// DialogBoxIndirectParamA returns only once the dialog has ended. Template, Arrange and procedure
// find the controls by id alone, so they must agree on the ids.
constexpr int kIconId = 20, kTextId = 0xFFFF;

struct BoxState {
  const MessageBoxLayout* box;
};

bool HasIcon(UINT type) { return (type & MB_ICONMASK) != 0; }

// The type's sign in 32x32: a red disc with a cross (error), a blue disc with "?" or "i", a yellow
// triangle with "!" (warning).
void DrawSign(HDC dc, RECT r, UINT type) {
  const UINT icon = type & MB_ICONMASK;
  const bool warning = icon == MB_ICONEXCLAMATION;
  const COLORREF fill = icon == MB_ICONHAND ? RGB(204, 40, 40) : warning ? RGB(250, 200, 40) : RGB(40, 96, 200);
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN edge = CreatePen(PS_SOLID, 1, warning ? RGB(120, 90, 0) : fill);
  HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, edge);
  if (warning) {
    POINT triangle[] = {{r.left + 16, r.top + 2}, {r.left + 31, r.top + 29}, {r.left + 1, r.top + 29}};
    Polygon(dc, triangle, 3);
  } else {
    Ellipse(dc, r.left + 1, r.top + 1, r.left + 31, r.top + 31);
  }
  const char* mark = icon == MB_ICONHAND ? "\xC3\x97" : icon == MB_ICONQUESTION ? "?" : warning ? "!" : "i";
  HFONT font = CreateFontA(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // The triangle is widest near its base, so its mark sits lower: centred in rows 6 to 32 instead
  // of 1 to 32.
  RECT text = {r.left, r.top + (warning ? 6 : 1), r.left + 32, r.top + 32};
  DrawTextA(dc, mark, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The old objects go back first, because a GDI object must not be deleted while a device context
  // still has it selected.
  SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(edge);
}

// Places the controls in pixels by the measured text and resizes the box around them.
void Arrange(HWND dlg, const MessageBoxLayout& box) {
  const int margin = 12, gap = 8, button_h = 23, icon = 32;
  HWND text = GetDlgItem(dlg, kTextId), picture = GetDlgItem(dlg, kIconId);
  HDC dc = GetDC(dlg);
  // A fresh device context holds the system font; measuring has to use the dialog's own or the
  // sizes would not fit.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
  RECT measured = {0, 0, 420, 0};
  // DT_CALCRECT draws nothing: it wraps at 420 pixels and rewrites the rectangle, so a short line
  // ends up narrower.
  DrawTextA(dc, box.text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  std::vector<int> widths;
  for (const std::string& name : box.names) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &size);
    // A label 40 pixels wide gets the minimum of 75; one of 60 gets 84.
    widths.push_back(std::max(75, int(size.cx) + 24));
  }
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  const int text_w = measured.right - measured.left, text_h = std::max(int(measured.bottom - measured.top), 16);
  // The picture exists only if the type has an icon: the text then starts at 12 + 32 + 12 = 56,
  // otherwise at 12.
  const int text_x = margin + (picture ? icon + margin : 0);
  const int top_h = std::max(text_h, picture ? icon : 0);
  int buttons_w = 0;
  for (int w : widths) buttons_w += w;
  // The max keeps an empty list from wrapping the unsigned size. Two buttons of 75 take 150 + 8 =
  // 158.
  buttons_w += gap * int(std::max<size_t>(widths.size(), 1) - 1);
  const int client_w = std::max(text_x + text_w + margin, buttons_w + 2 * margin);
  const int client_h = margin + top_h + margin + button_h + margin;
  if (picture) MoveWindow(picture, margin, margin, icon, icon, FALSE);
  // Text lower than the icon is centred beside it: 16 against 32 moves it down by 8.
  MoveWindow(text, text_x, margin + (top_h - text_h) / 2, text_w + 1, text_h, FALSE);
  int x = (client_w - buttons_w) / 2;
  for (size_t i = 0; i < box.ids.size(); ++i) {
    MoveWindow(GetDlgItem(dlg, box.ids[i]), x, client_h - margin - button_h, widths[i], button_h, FALSE);
    x += widths[i] + gap;
  }
  RECT frame = {0, 0, client_w, client_h};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(dlg, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(dlg, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT over;
  HWND owner = GetWindow(dlg, GW_OWNER);
  // The screen stands in when there is no visible owner or its rectangle cannot be read, so the
  // rectangle is set either way.
  if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &over))
    SetRect(&over, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SetWindowPos(dlg, nullptr, std::max(0, int(over.left + (over.right - over.left - w) / 2)),
               std::max(0, int(over.top + (over.bottom - over.top - h) / 2)), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK Procedure(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* box = reinterpret_cast<const MessageBoxLayout*>(lp);
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    Arrange(dlg, *box);
    SetFocus(GetDlgItem(dlg, box->ids[size_t(box->default_index)]));
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose the
    // control itself.
    return FALSE;
  }
  auto* box = reinterpret_cast<const MessageBoxLayout*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (msg == WM_DRAWITEM && box && wp == kIconId) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    DrawSign(di->hDC, di->rcItem, box->type);
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG find no layout stored yet and get the default
  // handling.
  if (msg != WM_COMMAND || !box) return FALSE;
  int id = LOWORD(wp);
  if (id == IDCANCEL && std::find(box->ids.begin(), box->ids.end(), IDCANCEL) == box->ids.end()) {
    // Escape or the close box: a box of one button takes that one; Yes/No has to be answered.
    if (box->ids.size() != 1) return TRUE;
    id = box->ids.front();
  }
  if (std::find(box->ids.begin(), box->ids.end(), id) != box->ids.end()) EndDialog(dlg, id);
  return TRUE;
}

}  // namespace

int RunMessageBoxWindow(HWND owner, const MessageBoxLayout& box) {
  DialogBuilder d(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 80, box.caption);
  if (HasIcon(box.type)) d.Add(kStaticClass, "", kIconId, SS_OWNERDRAW, 7, 7, 21, 20);
  d.Add(kStaticClass, box.text, kTextId, SS_LEFT | SS_NOPREFIX, 36, 7, 150, 30);
  for (size_t i = 0; i < box.ids.size(); ++i)
    d.Add(kButtonClass, box.names[i], box.ids[i],
          (int(i) == box.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
          7 + int(i) * 54, 56, 50, 14);
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, d.Template(), owner, Procedure, reinterpret_cast<LPARAM>(&box));
  // A dialog that could not be run gives 0 or -1, which counts as the default button.
  return answer > 0 ? int(answer) : box.ids[size_t(box.default_index)];
}

}  // namespace vx::user
