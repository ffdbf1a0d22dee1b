// The list view's label editor: an Edit child over the item's label that grows as the user types.
// Enter accepts, Escape cancels, losing the focus accepts. LVN_BEGINLABELEDIT answering non-zero
// keeps the editor closed; LVN_ENDLABELEDIT answering zero keeps the old label.
#include <algorithm>

#include "platform/comctl/listview_internal.h"

namespace vx::comctl::lv {
namespace {

// Runs in-place label editing as a begin and an end step around a subclassed Edit child. BeginEdit
// creates the child, records it in State and shows it once the parent agrees. EditSubclass turns
// Enter, Escape and a lost focus into EndEdit, which reads the text, destroys the child and asks
// the parent whether to keep it. Both notifications can run parent code that changes the list, so
// the item index is checked again before the item is touched.
constexpr char kOldProc[] = "vx.lvedit.proc";

LRESULT CALLBACK EditSubclass(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(e, kOldProc));
  HWND list = GetParent(e);
  State* s = list ? Of(list) : nullptr;
  // Once State stops naming this window, its remaining messages can no longer end an edit.
  bool ours = s && s->edit == e;
  switch (msg) {
    case WM_GETDLGCODE:
      // In a dialog, Enter and Escape would otherwise go to the default and cancel buttons instead
      // of the editor.
      return DLGC_WANTALLKEYS | CallWindowProcA(old, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (ours && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        EndEdit(list, *s, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == '\r' || wp == 0x1B) return 0;  // no beep for the keys that end the edit
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(old, e, msg, wp, lp);
      if (ours && !s->ending_edit) EndEdit(list, *s, true);
      return r;
    }
    case WM_NCDESTROY:
      RemovePropA(e, kOldProc);
      SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      return CallWindowProcA(old, e, msg, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(old, e, msg, wp, lp);
}

NMLVDISPINFOA DispInfo(const State& s, int i, char* text, int size) {
  NMLVDISPINFOA di = {};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.pszText = text;
  di.item.cchTextMax = size;
  di.item.lParam = s.items[size_t(i)].param;
  di.item.state = s.items[size_t(i)].state;
  di.item.stateMask = 0xFFFFFFFF;
  return di;
}

}  // namespace

HWND BeginEdit(HWND h, State& s, int i) {
  if (!Valid(s, i)) return nullptr;
  if (s.edit) EndEdit(h, s, true);
  // Ending the previous edit notifies the parent, which may have removed items.
  if (!Valid(s, i)) return nullptr;
  SetFocus(h);
  EnsureVisible(h, s, i, false);
  std::string text = ItemText(h, s, i, 0);
  char buffer[260];
  CopyOut(text, buffer, sizeof buffer);
  // The editor exists, hidden, while the parent is asked: a parent may take it over
  // (LVM_GETEDITCONTROL) before it shows.
  RECT r = ItemRect(h, s, i, LVIR_LABEL);
  // The editor is centred on the label: with a line height of 17 and a label from 20 to 41, it is
  // 23 high and starts at (61 - 23) / 2 = 19.
  int height = LineHeight(h) + 6;
  HWND e = CreateWindowExA(0, "Edit", text.c_str(),
                           WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | (View(h) == LVS_ICON ? ES_CENTER : 0),
                           r.left, (r.top + r.bottom - height) / 2, std::max<int>(r.right - r.left, 20), height, h,
                           reinterpret_cast<HMENU>(1), nullptr, nullptr);
  if (!e) return nullptr;
  SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(h)), FALSE);
  SetPropA(e, kOldProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(e, GWLP_WNDPROC)));
  SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass));
  s.edit = e;
  s.edit_item = i;
  NMLVDISPINFOA di = DispInfo(s, i, buffer, sizeof buffer);
  bool refused = SendNotify(h, LVN_BEGINLABELEDITA, &di.hdr) != 0;
  // The IsWindow test comes before those that read State, so State is not read for a list
  // destroyed by the parent's handler.
  if (refused || !IsWindow(h) || !Valid(s, i) || s.edit != e) {
    // If the handler has already put another editor in place, State must go on naming that one.
    if (IsWindow(h) && s.edit == e) {
      s.edit = nullptr;
      s.edit_item = -1;
    }
    if (IsWindow(e)) DestroyWindow(e);
    return nullptr;
  }
  ShowWindow(e, SW_SHOWNA);
  SendMessageA(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  FitEditor(h, s);
  return e;
}

void EndEdit(HWND h, State& s, bool accept) {
  if (!s.edit || s.ending_edit) return;
  s.ending_edit = true;
  HWND e = s.edit;
  int i = s.edit_item;
  char buffer[1024] = "";
  GetWindowTextA(e, buffer, sizeof buffer);
  // Cleared before the focus moves: SetFocus sends WM_KILLFOCUS at once, and EditSubclass must not
  // take this editor for the current one.
  s.edit = nullptr;
  s.edit_item = -1;
  if (GetFocus() == e) SetFocus(h);
  DestroyWindow(e);
  if (Valid(s, i)) {
    // A null text tells the parent that the edit was cancelled.
    NMLVDISPINFOA di = DispInfo(s, i, accept ? buffer : nullptr, sizeof buffer);
    LRESULT keep = SendNotify(h, LVN_ENDLABELEDITA, &di.hdr);
    if (accept && keep && IsWindow(h) && Valid(s, i)) {
      Item& it = s.items[size_t(i)];
      // The parent owns a callback text, so the new one is handed over rather than stored here.
      if (it.text_callback) {
        NMLVDISPINFOA set = DispInfo(s, i, buffer, sizeof buffer);
        SendNotify(h, LVN_SETDISPINFOA, &set.hdr);
      } else {
        it.texts[0] = buffer;
      }
    }
    InvalidateRect(h, nullptr, TRUE);
  }
  s.ending_edit = false;
}

void FitEditor(HWND h, State& s) {
  if (!s.edit) return;
  char buffer[1024] = "";
  GetWindowTextA(s.edit, buffer, sizeof buffer);
  HDC dc = GetDC(s.edit);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  // The extra "W" leaves room for the next character, so typing doesn't scroll the text before the
  // editor grows.
  int width = Extent(dc, std::string(buffer) + "W").cx + 8;
  SelectObject(dc, old);
  ReleaseDC(s.edit, dc);
  RECT label = ItemRect(h, s, s.edit_item, LVIR_LABEL), client, now;
  GetClientRect(h, &client);
  GetWindowRect(s.edit, &now);
  POINT at = {now.left, now.top};
  ScreenToClient(h, &at);
  width = std::max<int>(width, label.right - label.left);
  // The right edge stops at the client's edge, but the width never falls below 20: a wanted 108 at
  // x 120 in a 200 wide client becomes 80.
  width = std::min<int>(width, std::max<int>(20, client.right - at.x));
  SetWindowPos(s.edit, nullptr, 0, 0, width, now.bottom - now.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vx::comctl::lv
