// The button control: push buttons, check boxes (two and three states), radio buttons and group
// boxes. The check state and the pushed state live in window properties.
#include <cstdint>

#include "platform/user/controls.h"
#include "platform/user/dialogs.h"

namespace {

constexpr const char* kCheckProp = "vx.button.check";
constexpr const char* kStateProp = "vx.button.state";

UINT Kind(HWND h) { return UINT(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK; }
UINT PropValue(HWND h, const char* name) { return UINT(reinterpret_cast<uintptr_t>(GetPropA(h, name))); }
void SetPropValue(HWND h, const char* name, UINT v) {
  SetPropA(h, name, reinterpret_cast<HANDLE>(uintptr_t(v)));
}

void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// A click on an automatic button changes its state before the parent hears of it.
void Click(HWND h) {
  switch (Kind(h)) {
    case BS_AUTOCHECKBOX:
      SetPropValue(h, kCheckProp, PropValue(h, kCheckProp) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      SetPropValue(h, kCheckProp, (PropValue(h, kCheckProp) + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON: {
      // Uncheck the other automatic radio buttons of the group.
      HWND parent = GetParent(h);
      for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == h) continue;
        char cls[16];
        if (GetClassNameA(c, cls, sizeof cls) && std::string(cls) == "Button" &&
            Kind(c) == BS_AUTORADIOBUTTON)
          SetPropValue(c, kCheckProp, BST_UNCHECKED);
      }
      SetPropValue(h, kCheckProp, BST_CHECKED);
      break;
    }
    default:
      break;
  }
  Notify(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK:
      return PropValue(h, kCheckProp);
    case BM_SETCHECK: {
      UINT kind = Kind(h);
      UINT most = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
      SetPropValue(h, kCheckProp, std::min<UINT>(UINT(wParam), most));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_GETSTATE:
      return PropValue(h, kCheckProp) | PropValue(h, kStateProp);
    case BM_SETSTATE:
      SetPropValue(h, kStateProp, wParam ? BST_PUSHED : 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongA(h, GWL_STYLE);
      SetWindowLongA(h, GWL_STYLE, (style & ~0xFFFF) | LONG(LOWORD(wParam)));
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(h)) Click(h);
      return 0;
    case WM_LBUTTONDOWN:
      SetPropValue(h, kStateProp, BST_PUSHED);
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP: {
      bool was_pushed = PropValue(h, kStateProp) != 0;
      SetPropValue(h, kStateProp, 0);
      if (GetCapture() == h) ReleaseCapture();
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT r;
      GetClientRect(h, &r);
      if (was_pushed && PtInRect(&r, p)) Click(h);
      return 0;
    }
    case WM_GETDLGCODE:
      switch (Kind(h)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCDESTROY:
      RemovePropA(h, kCheckProp);
      RemovePropA(h, kStateProp);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

ATOM RegisterOne(const char* name, WNDPROC proc, int background) {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(background + 1));
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

namespace vx::user {

void RegisterStandardControls() {
  static const bool done = [] {
    RegisterOne("Button", ButtonProc, COLOR_BTNFACE);
    RegisterOne("Static", StaticProc, COLOR_BTNFACE);
    // Edit, list box, combo box and scroll bar hold their text as plain windows for now.
    for (const char* name : {"Edit", "ListBox", "ComboBox", "ScrollBar"})
      RegisterOne(name, DefWindowProcA, COLOR_WINDOW);
    return true;
  }();
  (void)done;
}

}  // namespace vx::user
