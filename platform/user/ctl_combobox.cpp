// The combo box: a field (an edit, child 1001, for the simple and drop-down kinds; drawn by the
// combo box itself for the drop-down list) and a list box (child 1000) that is always shown for
// the simple kind and dropped below the field for the others. CB_ messages go to the list; the
// children's notifications come back as CBN_ notifications, and owner-draw requests of the list
// go to the combo box's parent in the combo box's name.
//
// On an X display the dropped list is a window of its own on the screen (an owned popup, shown
// above the dialog and never over its pixels), as high as the control asks for whatever clips the
// combo box; while it is open it holds the pointer: a click on an item chooses it, a click
// anywhere else closes it without choosing. Headless, the list is the combo box's child.
#include <algorithm>
#include <string>

#include "platform/user/ctl_common.h"
#include "platform/user/internal.h"
#include "platform/user/open_popups.h"
#include "platform/user/popup_menu.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user::ctl {
namespace {

struct Combo {
  HWND list = nullptr;
  HWND edit = nullptr;
  bool dropped = false;
  bool focused = false;
  bool quiet = false;  // the combo box itself is setting the edit's text
  bool popup_list = false;  // the list is a window of its own on the screen
  int field_height = 0;
};

WNDPROC g_list_proc = nullptr;  // the list box's own procedure, under the dropped list's
WNDPROC g_edit_proc = nullptr;  // the edit's own procedure, under the field's

UINT Kind(HWND h) { return UINT(Style(h)) & 3; }

// The field's sunken edge, drawn by the combo box round its edit as round its own text.
constexpr int kFieldEdge = 2;
// What a field is higher than the selection inside it (its edges and a pixel of space each side).
constexpr int kFieldExtra = 6;

int FieldHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return int(tm.tmHeight) + kFieldExtra;
}

void Layout(HWND h, Combo* c) {
  RECT r;
  GetClientRect(h, &r);
  int button = Kind(h) == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
  if (c->edit)
    MoveWindow(c->edit, kFieldEdge, kFieldEdge, std::max(0, int(r.right) - button - 2 * kFieldEdge),
               std::max(0, c->field_height - 2 * kFieldEdge), FALSE);
  if (!c->popup_list) MoveWindow(c->list, 0, c->field_height, r.right, std::max<int>(0, r.bottom - c->field_height), FALSE);
}

// Places the list of its own below the field (above it where the screen has no room), as wide as
// the combo box and as high as the combo box reaches below its field; an empty list drops one
// item high, rather than a tall empty box.
void ShowPopupList(HWND h, Combo* c) {
  RECT r;
  GetWindowRect(h, &r);
  const RECT field = {r.left, r.top, r.right, r.top + c->field_height};
  // As high as the control reaches below its field, but no higher than its items need: a list of
  // few items is not a tall box with nothing in its lower part. At least one row shows (an item
  // is at most 255 high, whatever an owner measured).
  const int edges = 2 * GetSystemMetrics(SM_CYBORDER), room = r.bottom - field.bottom;
  const LRESULT count = SendMessageA(c->list, LB_GETCOUNT, 0, 0);
  const bool variable = (GetWindowLongA(c->list, GWL_STYLE) & LBS_OWNERDRAWVARIABLE) != 0;
  const auto row = [&](LRESULT i) {
    return std::clamp(int(SendMessageA(c->list, LB_GETITEMHEIGHT, variable ? WPARAM(i) : 0, 0)), 1, 255);
  };
  int needed = edges;
  for (LRESULT i = 0; i < std::max<LRESULT>(count, 1) && needed < room; ++i) needed += row(i);
  const SIZE size = {r.right - r.left, std::max(edges + row(0), std::min(needed, room))};
  MONITORINFO mon = {};
  mon.cbSize = sizeof mon;
  GetMonitorInfoA(MonitorFromPoint({r.left, field.bottom}, MONITOR_DEFAULTTONEAREST), &mon);
  const POINT at = PlacePopup(size, {r.left, field.bottom}, TPM_LEFTALIGN | TPM_VERTICAL, &field, mon.rcMonitor);
  SetWindowPos(c->list, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Scrolled while it was small, the list shows from its first item again, the selection in view.
  const LRESULT selected = SendMessageA(c->list, LB_GETCURSEL, 0, 0);
  SendMessageA(c->list, LB_SETTOPINDEX, 0, 0);
  if (selected != LB_ERR) SendMessageA(c->list, LB_SETCURSEL, WPARAM(selected), 0);
  UpdateWindow(c->list);
  SetCapture(c->list);
  X11GrabPointer(VxHandleToUlong(GetAncestor(h, GA_ROOT)), true);
}

void HidePopupList(HWND h, Combo* c) {
  if (GetCapture() == c->list) ReleaseCapture();
  X11GrabPointer(VxHandleToUlong(GetAncestor(h, GA_ROOT)), false);
  ShowWindow(c->list, SW_HIDE);
}

std::string ItemText(const Combo& c, LRESULT i) {
  LRESULT len = SendMessageA(c.list, LB_GETTEXTLEN, WPARAM(i), 0);
  if (len == LB_ERR) return {};
  std::string text(size_t(len) + 1, '\0');
  SendMessageA(c.list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(len));
  return text;
}

// Shows the selected item in the field.
void ShowSelection(HWND h, Combo* c) {
  LRESULT i = SendMessageA(c->list, LB_GETCURSEL, 0, 0);
  if (c->edit) {
    c->quiet = true;
    SetWindowTextA(c->edit, i == LB_ERR ? "" : ItemText(*c, i).c_str());
    SendMessageA(c->edit, EM_SETSEL, 0, -1);
    c->quiet = false;
  }
  InvalidateRect(h, nullptr, TRUE);
}

void Drop(HWND h, Combo* c, bool down, bool ok = true) {
  if (Kind(h) == CBS_SIMPLE || c->dropped == down) return;
  if (down) Notify(h, CBN_DROPDOWN);
  c->dropped = down;
  if (down) NotePopupOpen(c->list, h, PopupKind::Opened);
  else NotePopupClosed(c->list);
  if (c->popup_list) {
    if (down) ShowPopupList(h, c);
    else HidePopupList(h, c);
  } else {
    // The dropped list lies over the controls below the field, whichever of them paints later.
    if (down)
      SetPropA(c->list, kDrawnAboveSiblings, reinterpret_cast<HANDLE>(1));
    else
      RemovePropA(c->list, kDrawnAboveSiblings);
    ShowWindow(c->list, down ? SW_SHOWNA : SW_HIDE);
  }
  if (!down) {
    Notify(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(h, CBN_CLOSEUP);
  }
  InvalidateRect(h, nullptr, TRUE);
}

void SelectByUser(HWND h, Combo* c, LRESULT i) {
  LRESULT n = SendMessageA(c->list, LB_GETCOUNT, 0, 0);
  if (n <= 0) return;
  i = std::clamp<LRESULT>(i, 0, n - 1);
  if (i == SendMessageA(c->list, LB_GETCURSEL, 0, 0)) return;
  SendMessageA(c->list, LB_SETCURSEL, WPARAM(i), 0);
  ShowSelection(h, c);
  Notify(h, CBN_SELCHANGE);
}

// The dropped list of its own holds the pointer: a press and release on an item chooses it (once,
// on the release), the list's scroll bar works as ever, and a press anywhere else closes the list
// without choosing. It never takes the focus or activation from the dialog.
LRESULT CALLBACK DroppedListProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(list);
  Combo* c = Get<Combo>(h);
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (!c || !c->dropped || msg < WM_MOUSEMOVE || msg > WM_MBUTTONDBLCLK || msg == WM_MOUSEWHEEL)
    return CallWindowProcA(g_list_proc, list, msg, wp, lp);
  POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT client, frame;
  GetClientRect(list, &client);
  GetWindowRect(list, &frame);
  POINT screen = p;
  ClientToScreen(list, &screen);
  const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                     msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
  if (PtInRect(&client, p)) {
    if (msg == WM_LBUTTONUP) {
      LRESULT at = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
      if (HIWORD(at) == 0) {
        SelectByUser(h, c, LOWORD(at));
        Drop(h, c, false, true);
      }
    }
    return 0;
  }
  if (PtInRect(&frame, screen)) {
    const LPARAM at = MAKELPARAM(screen.x, screen.y);
    const LRESULT hit = CallWindowProcA(g_list_proc, list, WM_NCHITTEST, 0, at);
    const LRESULT r = CallWindowProcA(g_list_proc, list, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, WPARAM(hit), at);
    if (c->dropped && GetCapture() != list) SetCapture(list);
    return r;
  }
  if (press) Drop(h, c, false, false);
  return 0;
}

// A key for the list, pressed on the combo box or in its field: F4 and Alt+Down or Alt+Up open and
// close it, Enter and Escape close it open (choosing or not), Up and Down move the choice, and in
// a list without a field Home and End too. False when the key is none of these.
bool ListKey(HWND h, Combo* c, WPARAM vk, bool home_and_end) {
  if (vk == VK_F4 || ((vk == VK_DOWN || vk == VK_UP) && GetKeyState(VK_MENU) < 0)) {
    Drop(h, c, !c->dropped);
  } else if (vk == VK_RETURN && c->dropped) {
    Drop(h, c, false);
  } else if (vk == VK_ESCAPE && c->dropped) {
    Drop(h, c, false, false);
  } else if (vk == VK_UP || vk == VK_DOWN || (home_and_end && (vk == VK_HOME || vk == VK_END))) {
    LRESULT i = SendMessageA(c->list, LB_GETCURSEL, 0, 0);
    LRESULT n = SendMessageA(c->list, LB_GETCOUNT, 0, 0);
    LRESULT to = vk == VK_UP ? (i == LB_ERR ? 0 : i - 1) : vk == VK_DOWN ? i + 1 : vk == VK_HOME ? 0 : n - 1;
    SelectByUser(h, c, to);
  } else {
    return false;
  }
  return true;
}

// The field of a drop-down combo box: the list's keys pressed in it work the list (Home and End stay
// the field's), and while the list is open Enter and Escape close the list, not the dialog.
LRESULT CALLBACK FieldProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(edit);
  Combo* c = h ? Get<Combo>(h) : nullptr;
  if (c) {
    if (msg == WM_GETDLGCODE)
      return CallWindowProcA(g_edit_proc, edit, msg, wp, lp) | (c->dropped ? PopupOpenDialogCode(lp) : 0);
    if (msg == WM_KEYDOWN && ListKey(h, c, wp, false)) return 0;
    if (msg == WM_SYSKEYDOWN && (wp == VK_DOWN || wp == VK_UP)) {
      Drop(h, c, !c->dropped);
      return 0;
    }
    // Enter and Escape closed the list as keys; their characters are no text.
    if (msg == WM_CHAR && (wp == '\r' || wp == 27)) return 0;
  }
  return CallWindowProcA(g_edit_proc, edit, msg, wp, lp);
}

// Owner-draw requests from the list, passed to the combo box's parent as the combo box's.
LRESULT Forward(HWND h, UINT msg, LPARAM lp) {
  UINT id = UINT(GetDlgCtrlID(h));
  switch (msg) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      d->CtlType = ODT_COMBOBOX;
      d->CtlID = id;
      d->hwndItem = h;
      break;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      m->CtlType = ODT_COMBOBOX;
      m->CtlID = id;
      break;
    }
    case WM_COMPAREITEM: {
      auto* m = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
      m->CtlType = ODT_COMBOBOX;
      m->CtlID = id;
      m->hwndItem = h;
      break;
    }
    case WM_DELETEITEM: {
      auto* m = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
      m->CtlType = ODT_COMBOBOX;
      m->CtlID = id;
      m->hwndItem = h;
      break;
    }
    default: break;
  }
  return SendMessageA(GetParent(h), msg, id, lp);
}

void ChildCommand(HWND h, Combo* c, WPARAM wp) {
  WORD code = HIWORD(wp);
  if (LOWORD(wp) == VX_COMBO_LIST_ID) {
    if (code == LBN_SELCHANGE) {
      ShowSelection(h, c);
      Notify(h, CBN_SELCHANGE);
      if (c->dropped && GetCapture() != c->list) Drop(h, c, false);
    } else if (code == LBN_DBLCLK) {
      Notify(h, CBN_DBLCLK);
    }
    return;
  }
  if (c->quiet) return;
  switch (code) {
    case EN_CHANGE: Notify(h, CBN_EDITCHANGE); break;
    case EN_UPDATE: Notify(h, CBN_EDITUPDATE); break;
    case EN_SETFOCUS: Notify(h, CBN_SETFOCUS); break;
    case EN_KILLFOCUS: Drop(h, c, false, false); Notify(h, CBN_KILLFOCUS); break;
    default: break;
  }
}

void PaintCombo(HWND h, Combo* c) {
  Paint(h, [&](HDC dc, RECT r) {
    RECT field = {0, 0, r.right, c->field_height};
    int bw = Kind(h) == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (c->edit) {
      RECT edge = {0, 0, field.right - bw, field.bottom};
      DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    if (Kind(h) == CBS_SIMPLE) return;
    RECT button = {field.right - bw, 0, field.right, field.bottom};
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
    if (Kind(h) != CBS_DROPDOWNLIST) return;
    RECT text = {0, 0, button.left, field.bottom};
    LRESULT i = SendMessageA(c->list, LB_GETCURSEL, 0, 0);
    if (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      UINT state = ODS_COMBOBOXEDIT | (c->focused ? ODS_SELECTED | ODS_FOCUS : 0);
      ULONG_PTR data = i == LB_ERR ? 0 : ULONG_PTR(SendMessageA(c->list, LB_GETITEMDATA, WPARAM(i), 0));
      SendDrawItem(GetParent(h), h, ODT_COMBOBOX, GetDlgCtrlID(h), UINT(i), ODA_DRAWENTIRE, state, dc, text, data);
      return;
    }
    HBRUSH bg = ParentColours(h, dc, WM_CTLCOLOREDIT);
    FillRect(dc, &text, bg);
    DrawEdge(dc, &text, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (c->focused) {
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    }
    std::string s = i == LB_ERR ? std::string() : ItemText(*c, i);
    ExtTextOutA(dc, text.left + 2, text.top + 1, ETO_OPAQUE | ETO_CLIPPED, &text, s.c_str(), UINT(s.size()), nullptr);
  });
}

// The CB_ messages that are the list box's own under another number.
UINT ListMessage(UINT msg) {
  switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
    case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) Make<Combo>(h);
  Combo* c = Get<Combo>(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  // Index -1 of the item heights is the selection field's.
  if ((msg == CB_GETITEMHEIGHT || msg == CB_SETITEMHEIGHT) && int(wp) == -1) {
    if (msg == CB_GETITEMHEIGHT) return c->field_height - kFieldExtra;
    if (lp <= 0 || lp > 255) return CB_ERR;
    c->field_height = int(lp) + kFieldExtra;
    Layout(h, c);
    InvalidateRect(h, nullptr, TRUE);
    return CB_OKAY;
  }
  if (UINT lb = ListMessage(msg)) {
    LRESULT r = SendMessageA(c->list, lb, wp, lp);
    if (msg == CB_DELETESTRING && Kind(h) == CBS_DROPDOWNLIST) InvalidateRect(h, nullptr, TRUE);
    return r;
  }
  switch (msg) {
    case WM_CREATE: {
      LONG s = Style(h);
      HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(h, GWLP_HINSTANCE));
      DWORD list_style = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                         ((s & CBS_SORT) ? LBS_SORT : 0) | ((s & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) |
                         ((s & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                         ((s & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0) |
                         (Kind(h) == CBS_SIMPLE ? WS_VISIBLE : 0);
      c->popup_list = Kind(h) != CBS_SIMPLE && X11DisplayActive();
      if (c->popup_list) {
        // A pop-up window is made with the top-level window as its owner and no number: an
        // owner-drawn list would be measured there as a stranger's, and take whatever that
        // window left in the request as its rows' height. It is made plain, and drawn by its
        // owner once it reports to the combo box.
        const DWORD drawn = list_style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
        c->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ListBox", "",
                                  (list_style & ~(WS_CHILD | drawn)) | WS_POPUP, 0, 0, 10, 10, h, nullptr, module,
                                  nullptr);
        if (c->list) {
          // Owned by the combo box itself, which hears its notifications under the list's number.
          SetWindowLongPtrA(c->list, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(h));
          SetWindowLongPtrA(c->list, GWLP_ID, VX_COMBO_LIST_ID);
          g_list_proc = reinterpret_cast<WNDPROC>(
              SetWindowLongPtrA(c->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DroppedListProc)));
          if (drawn) {
            MEASUREITEMSTRUCT rows = {ODT_COMBOBOX, UINT(GetDlgCtrlID(h)), 0, 0,
                                      UINT(SendMessageA(c->list, LB_GETITEMHEIGHT, 0, 0)), 0};
            SetWindowLongA(c->list, GWL_STYLE, GetWindowLongA(c->list, GWL_STYLE) | LONG(drawn));
            if (drawn & LBS_OWNERDRAWFIXED) {
              Forward(h, WM_MEASUREITEM, reinterpret_cast<LPARAM>(&rows));
              SendMessageA(c->list, LB_SETITEMHEIGHT, 0, MAKELPARAM(std::clamp<UINT>(rows.itemHeight, 1, 255), 0));
            }
          }
        }
      } else {
        c->list = CreateWindowExA(0, "ListBox", "", list_style, 0, 0, 10, 10, h,
                                  reinterpret_cast<HMENU>(VX_COMBO_LIST_ID), module, nullptr);
      }
      if (Kind(h) != CBS_DROPDOWNLIST) {
        DWORD edit_style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((s & CBS_UPPERCASE) ? ES_UPPERCASE : 0) |
                           ((s & CBS_LOWERCASE) ? ES_LOWERCASE : 0);
        c->edit = CreateWindowExA(0, "Edit", "", edit_style, 0, 0, 10, 10, h,
                                  reinterpret_cast<HMENU>(VX_COMBO_EDIT_ID), module, nullptr);
        if (c->edit && Kind(h) == CBS_DROPDOWN)
          g_edit_proc = reinterpret_cast<WNDPROC>(
              SetWindowLongPtrA(c->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
      }
      if (!c->list || (Kind(h) != CBS_DROPDOWNLIST && !c->edit)) return -1;
      c->field_height = FieldHeight(h);
      Layout(h, c);
      return 0;
    }
    case WM_SETFONT:
    case WM_GETFONT: {
      LRESULT r;
      HandleFont(h, msg, wp, lp, &r);
      if (msg == WM_SETFONT) {
        SendMessageA(c->list, WM_SETFONT, wp, lp);
        if (c->edit) SendMessageA(c->edit, WM_SETFONT, wp, lp);
        c->field_height = FieldHeight(h);
        Layout(h, c);
      }
      return r;
    }
    case WM_SIZE:
      Layout(h, c);
      return 0;
    case CB_SETCURSEL: {
      LRESULT r = SendMessageA(c->list, LB_SETCURSEL, wp, 0);
      ShowSelection(h, c);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT i = SendMessageA(c->list, LB_FINDSTRING, wp, lp);
      if (i == LB_ERR) return CB_ERR;
      SendMessageA(c->list, LB_SETCURSEL, WPARAM(i), 0);
      ShowSelection(h, c);
      return i;
    }
    case CB_RESETCONTENT:
      SendMessageA(c->list, LB_RESETCONTENT, 0, 0);
      ShowSelection(h, c);
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (!c->edit) return CB_ERR;
      SendMessageA(c->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return c->edit ? SendMessageA(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      SendMessageA(c->edit, EM_SETSEL, WPARAM(short(LOWORD(lp))), LPARAM(short(HIWORD(lp))));
      return TRUE;
    case CB_SHOWDROPDOWN:
      Drop(h, c, wp != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped;
    case WM_SETTEXT:
      if (c->edit) return SendMessageA(c->edit, WM_SETTEXT, wp, lp);
      // A drop-down list can only show one of its items.
      return SendMessageA(h, CB_SELECTSTRING, WPARAM(-1), lp) == CB_ERR ? CB_ERR : TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      LRESULT i = SendMessageA(c->list, LB_GETCURSEL, 0, 0);
      std::string text = i == LB_ERR ? std::string() : ItemText(*c, i);
      return msg == WM_GETTEXTLENGTH ? LRESULT(text.size()) : CopyOut(text, reinterpret_cast<char*>(lp), wp);
    }
    case WM_COMMAND:
      ChildCommand(h, c, wp);
      return 0;
    case WM_DRAWITEM: case WM_MEASUREITEM: case WM_COMPAREITEM: case WM_DELETEITEM:
      return Forward(h, msg, lp);
    case WM_CTLCOLORLISTBOX: case WM_CTLCOLOREDIT:
      return SendMessageA(GetParent(h), msg, wp, lp);
    case WM_LBUTTONDOWN:
      SetFocus(c->edit ? c->edit : h);
      if (GET_Y_LPARAM(lp) < c->field_height) Drop(h, c, !c->dropped);
      return 0;
    case WM_NCHITTEST: {
      // Below the field, a closed drop-down covers nothing.
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(h, &p);
      if (Kind(h) != CBS_SIMPLE && !c->dropped && p.y >= c->field_height) return HTTRANSPARENT;
      return HTCLIENT;
    }
    case WM_KEYDOWN:
      ListKey(h, c, wp, true);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open and close the list; other Alt keys (Alt+F4) are the window's.
      if (wp == VK_DOWN || wp == VK_UP) {
        Drop(h, c, !c->dropped);
        return 0;
      }
      break;
    case WM_CANCELMODE:
      Drop(h, c, false, false);
      return 0;
    case WM_CHAR: {
      if (wp < 32) return 0;
      char prefix[2] = {char(wp), 0};
      LRESULT i = SendMessageA(c->list, LB_FINDSTRING, WPARAM(SendMessageA(c->list, LB_GETCURSEL, 0, 0)),
                               reinterpret_cast<LPARAM>(prefix));
      if (i != LB_ERR) SelectByUser(h, c, i);
      return 0;
    }
    case WM_SETFOCUS:
      if (c->edit) {
        SetFocus(c->edit);
        return 0;
      }
      c->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c->edit) return 0;
      c->focused = false;
      Drop(h, c, false, false);
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      EnableWindow(c->list, BOOL(wp));
      if (c->edit) EnableWindow(c->edit, BOOL(wp));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      // While the list is down, Enter and Escape close it rather than the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? PopupOpenDialogCode(lp) : 0);
    case WM_NCCALCSIZE: {
      // WS_VSCROLL and WS_HSCROLL ask for the list's scroll bars: the field keeps its width.
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      if (lp) {
        RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
        if (Style(h) & WS_VSCROLL) rc->right += GetSystemMetrics(SM_CXVSCROLL);
        if (Style(h) & WS_HSCROLL) rc->bottom += GetSystemMetrics(SM_CYHSCROLL);
      }
      return r;
    }
    case WM_PAINT:
      PaintCombo(h, c);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_DESTROY:
      NotePopupClosed(c->list);
      if (c->popup_list && c->list) {
        Drop(h, c, false, false);
        DestroyWindow(c->list);
      }
      break;
    case WM_NCDESTROY:
      Release<Combo>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::user::ctl
