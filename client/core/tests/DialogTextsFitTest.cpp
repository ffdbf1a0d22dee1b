// Every dialog of the client's resource library, laid out in its own font as the program lays it
// out: no label, check box, radio button, push button or group box shows less than its whole text.
// The dialogs were drawn for the dialog face's metrics; a face that runs wider cuts their texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace {

// The dialogs of the library, by template id.
constexpr int kDialogs[] = {100, 102, 129, 130, 131, 132, 133, 136, 137, 138, 139, 140, 141, 144, 145, 146, 147,
                            148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 197, 198, 208, 209, 226, 227};

// The width a check box's or radio button's text has beside its box.
constexpr int kMarkAndGap = 13 + 4;
// What a push button's face and a group box's frame take beside their text.
constexpr int kButtonMargins = 2 * 3;
constexpr int kGroupMargins = 2 * 8;

struct Cut {
  int dialog, control;
  std::string text;
  int needed, has;  // pixels
};

std::string Text(HWND control) {
  char text[512] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

// The extent of `text` drawn in `control`'s font, within `width` when it wraps.
SIZE Extent(HWND control, const std::string& text, UINT format, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, width, 0};
  DrawTextA(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

// A control whose text does not fit, or nothing.
std::vector<Cut> CutsOf(int dialog, HWND control) {
  char cls[32] = {};
  GetClassNameA(control, cls, sizeof cls);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  const std::string text = Text(control);
  if (text.empty()) return {};
  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right, height = client.bottom;
  const std::string name = cls;
  if (name == "Static") {
    const LONG kind = style & SS_TYPEMASK;
    const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) {
      const SIZE s = Extent(control, text, DT_WORDBREAK | DT_EXPANDTABS | prefix, width);
      if (s.cy > height) return {{dialog, GetDlgCtrlID(control), text, s.cy, height}};
    } else if (kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE) {
      const SIZE s = Extent(control, text, DT_SINGLELINE | DT_EXPANDTABS | prefix, width);
      if (s.cx > width) return {{dialog, GetDlgCtrlID(control), text, s.cx, width}};
    }
    return {};
  }
  if (name != "Button") return {};
  const LONG kind = style & BS_TYPEMASK;
  const bool multiline = (style & BS_MULTILINE) != 0;
  int room = width;
  if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
      kind == BS_3STATE || kind == BS_AUTO3STATE)
    room -= kMarkAndGap;
  else if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)
    room -= kButtonMargins;
  else if (kind == BS_GROUPBOX)
    room -= kGroupMargins;
  else
    return {};
  if (multiline && kind != BS_GROUPBOX) {
    const SIZE s = Extent(control, text, DT_WORDBREAK, room);
    if (s.cy > height) return {{dialog, GetDlgCtrlID(control), text, s.cy, height}};
    return {};
  }
  const SIZE s = Extent(control, text, DT_SINGLELINE, room);
  if (s.cx > room) return {{dialog, GetDlgCtrlID(control), text, s.cx, room}};
  return {};
}

TEST(DialogTexts, EveryTextFitsItsControl) {
  InitCommonControls();
  HMODULE resources = LoadLibraryA("Halvyn");
  ASSERT_NE(resources, nullptr);
  // Pages and other child dialogs are made inside a window, as their sheets make them.
  WNDCLASSA host_class{};
  host_class.lpfnWndProc = DefWindowProcA;
  host_class.lpszClassName = "DialogTextsHost";
  RegisterClassA(&host_class);
  HWND host = CreateWindowExA(0, "DialogTextsHost", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  const DLGPROC quiet = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  std::vector<Cut> cuts;
  for (int id : kDialogs) {
    HWND dialog = CreateDialogParamA(resources, MAKEINTRESOURCEA(id), host, quiet, 0);
    ASSERT_NE(dialog, nullptr) << "dialog " << id;
    EXPECT_NE(GetWindow(dialog, GW_CHILD), nullptr) << "dialog " << id << " was made without its controls";
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      for (const Cut& cut : CutsOf(id, c)) cuts.push_back(cut);
    DestroyWindow(dialog);
  }
  DestroyWindow(host);
  for (const Cut& c : cuts)
    ADD_FAILURE() << "dialog " << c.dialog << ", control " << c.control << " \"" << c.text << "\" needs " << c.needed
                  << " pixels, has " << c.has;
}

}  // namespace
