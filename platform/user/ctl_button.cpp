// The button control: push buttons (plain and default), check boxes (two and three states),
// radio buttons, group boxes, owner-drawn buttons, and buttons showing a bitmap or an icon.
#include <algorithm>
#include <cstring>

#include "platform/user/ctl_common.h"
#include "platform/user/icons.h"

namespace vx::user::ctl {
namespace {

// Runs the button window class. ButtonProc creates a Button for the window at WM_NCCREATE, frees
// it at WM_NCDESTROY, and works on it for the messages between. Mouse and key input goes through
// SetPushed for the pressed look and, on a valid release, through Click, which changes the check
// by sending BM_SETCHECK to the window itself and then notifies the parent. State changes end in
// Redraw, which only invalidates; PaintButton later draws the button from the stored state. The
// kind is read from the window style each time, so BM_SETSTYLE can change it while the stored
// state stays.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool space_down = false;
  HANDLE image = nullptr;
  WPARAM image_type = IMAGE_BITMAP;
};

UINT Kind(HWND h) { return UINT(Style(h)) & BS_TYPEMASK; }
bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsPush(UINT k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_PUSHBOX; }

// The other automatic radio buttons of `h`'s group (WS_GROUP to WS_GROUP) lose their check.
void UncheckGroup(HWND h) {
  HWND first = h;
  // If `h` itself has WS_GROUP the walk stops at once; if no earlier sibling has it, the group
  // starts at the first sibling.
  while (!(Style(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
    // The first window is exempt because its own WS_GROUP opens this group; the next one found
    // opens the following group.
    if (c != first && (Style(c) & WS_GROUP)) break;
    if (c != h && Kind(c) == BS_AUTORADIOBUTTON) SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A click on an automatic button changes its state before the parent hears of it.
void Click(HWND h, Button* b) {
  switch (Kind(h)) {
    case BS_AUTOCHECKBOX:
      SendMessageA(h, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate, and (2 + 1) % 3 is unchecked again.
      SendMessageA(h, BM_SETCHECK, (b->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      UncheckGroup(h);
      SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default:
      break;
  }
  // This comes last here, and the callers return right after Click, so `b` is not read once the
  // parent's handler has run.
  Notify(h, BN_CLICKED);
}

void DrawCaption(HWND h, HDC dc, RECT r, UINT align_default) {
  char text[256];
  GetWindowTextA(h, text, sizeof text);
  LONG s = Style(h);
  UINT fmt = align_default;
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so the masked value must be compared
  // whole. With neither bit set, the caller's default alignment stands.
  if ((s & BS_CENTER) == BS_LEFT) fmt = DT_LEFT;
  else if ((s & BS_CENTER) == BS_RIGHT) fmt = DT_RIGHT;
  else if ((s & BS_CENTER) == BS_CENTER) fmt = DT_CENTER;
  // DT_VCENTER works only with DT_SINGLELINE, so a multiline caption starts at the top of its
  // rectangle.
  fmt |= (s & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, text, -1, &r, fmt);
}

void PaintButton(HWND h, Button* b) {
  Paint(h, [&](HDC dc, RECT r) {
    UINT kind = Kind(h);
    if (kind == BS_OWNERDRAW) {
      UINT state = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      SendDrawItem(GetParent(h), h, ODT_BUTTON, GetDlgCtrlID(h), 0, ODA_DRAWENTIRE, state, dc, r, 0);
      return;
    }
    HBRUSH bg = ParentColours(h, dc, WM_CTLCOLORBTN);
    // A group box draws its frame and caption only: the controls inside it are its siblings, and
    // filling its whole rectangle would paint over them.
    if (kind != BS_GROUPBOX) FillRect(dc, &r, bg);
    if (kind == BS_GROUPBOX) {
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      RECT box = r;
      // The frame's top edge runs through the middle of the caption: with text 16 high it lies 8
      // below the top, while the label covers 0 to 16.
      box.top += tm.tmHeight / 2;
      DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
      char text[256];
      GetWindowTextA(h, text, sizeof text);
      SIZE sz;
      GetTextExtentPoint32A(dc, text, int(strlen(text)), &sz);
      // For text 50 wide and r.left 0 the label spans 6 to 60; the text then starts at 8 and ends
      // at 58, leaving a 2-pixel gap in the frame on each side.
      RECT label = {r.left + 6, r.top, r.left + 10 + sz.cx, r.top + tm.tmHeight};
      // An empty caption clears nothing, so the frame line stays unbroken.
      if (text[0]) FillRect(dc, &label, bg);
      label.left += 2;
      DrawCaption(h, dc, label, DT_LEFT);
      return;
    }
    if (IsPush(kind) || (Style(h) & BS_PUSHLIKE)) {
      RECT face = r;
      if (kind == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&face, -1, -1);
      }
      // A checked push-like check box or radio button stays drawn as pressed after the mouse is
      // released.
      UINT state = DFCS_BUTTONPUSH | (b->pushed || b->check == BST_CHECKED ? DFCS_PUSHED : 0);
      DrawFrameControl(dc, &face, DFC_BUTTON, state);
      if (b->image && b->image_type == IMAGE_ICON) {
        ICONINFO info;
        BITMAP bm = {};
        // GetIconInfo hands over copies of both bitmaps, which must be deleted here or each paint
        // would leak them. The size is read before that.
        if (GetIconInfo(static_cast<HICON>(b->image), &info)) {
          GetObjectA(info.hbmColor, sizeof bm, &bm);
          DeleteObject(info.hbmColor);
          DeleteObject(info.hbmMask);
        }
        DrawIconEx(dc, (r.right - bm.bmWidth) / 2, (r.bottom - bm.bmHeight) / 2, static_cast<HICON>(b->image), 0, 0, 0,
                   nullptr, DI_NORMAL);
      } else if (b->image && b->image_type == IMAGE_BITMAP) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, b->image);
        BITMAP bm = {};
        GetObjectA(b->image, sizeof bm, &bm);
        BitBlt(dc, (r.right - bm.bmWidth) / 2, (r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The bitmap is selected out before the DC goes, since it can be in only one memory DC at
        // a time and has to be free for the next paint.
        SelectObject(mem, old);
        DeleteDC(mem);
      } else {
        DrawCaption(h, dc, face, DT_CENTER);
      }
      if (b->focused) {
        InflateRect(&face, -4, -4);
        DrawFocusRect(dc, &face);
      }
      return;
    }
    // Check boxes and radio buttons: a 13-pixel box, then the text.
    int box = 13;
    bool left_text = (Style(h) & BS_LEFTTEXT) != 0;
    // In a client area 100 by 20 the box is 3 to 16 down, and 0 to 13 across, or 87 to 100 with
    // BS_LEFTTEXT.
    RECT mark = {left_text ? r.right - box : r.left, (r.top + r.bottom - box) / 2, 0, 0};
    mark.right = mark.left + box;
    mark.bottom = mark.top + box;
    UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : (kind == BS_3STATE || kind == BS_AUTO3STATE) && b->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE | DFCS_CHECKED : DFCS_BUTTONCHECK;
    if (b->check == BST_CHECKED) state |= DFCS_CHECKED;
    if (b->pushed) state |= DFCS_PUSHED;
    if (!IsWindowEnabled(h)) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &mark, DFC_BUTTON, state);
    RECT text = r;
    if (left_text) text.right -= box + 4;
    else text.left += box + 4;
    DrawCaption(h, dc, text, DT_LEFT);
    if (b->focused) DrawFocusRect(dc, &text);
  });
}

// Draws the button again after a change. A check box or radio button whose parent gives it no
// background (a hollow brush: the window behind shows through) cannot clear what it drew before
// (its focus frame is inverted, so drawn twice it is gone; its text darkens), so the windows behind
// it draw that place again first, from the top-level window down.
void Redraw(HWND h) {
  const UINT kind = Kind(h);
  bool see_through = false;
  if ((IsCheck(kind) || IsRadio(kind)) && !(Style(h) & BS_PUSHLIKE)) {
    HDC dc = GetDC(h);
    LOGBRUSH brush{};
    // If the brush cannot be read, GetObjectA gives 0 and the button counts as opaque.
    see_through = GetObjectA(ParentColours(h, dc, WM_CTLCOLORBTN), sizeof brush, &brush) && brush.lbStyle == BS_NULL;
    ReleaseDC(h, dc);
  }
  HWND top = GetAncestor(h, GA_ROOT);
  if (!see_through || !top || top == h) {
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  RECT place;
  GetWindowRect(h, &place);
  // The two corners go from screen coordinates to the client coordinates of `top`, which
  // RedrawWindow expects.
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&place), 2);
  RedrawWindow(top, &place, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void SetPushed(HWND h, Button* b, bool pushed) {
  // Callers may pass the state already held: no second redraw or BN_HILITE follows.
  if (b->pushed == pushed) return;
  b->pushed = pushed;
  Redraw(h);
  if (Style(h) & BS_NOTIFY) Notify(h, pushed ? BN_HILITE : BN_UNHILITE);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (HandleFont(h, msg, wParam, lParam, &result)) return result;
  if (msg == WM_NCCREATE) Make<Button>(h);
  Button* b = Get<Button>(h);
  if (!b) return DefWindowProcA(h, msg, wParam, lParam);
  switch (msg) {
    case BM_GETCHECK:
      return IsCheck(Kind(h)) || IsRadio(Kind(h)) || (Style(h) & BS_PUSHLIKE) ? b->check : 0;
    case BM_SETCHECK: {
      UINT kind = Kind(h);
      UINT most = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
      // Values too high are cut to the kind's highest: 2 sent to a two-state box becomes 1.
      UINT v = std::min<UINT>(UINT(wParam), most);
      if (v != b->check) {
        b->check = v;
        Redraw(h);
      }
      // A checked radio button is the group's tab stop.
      if (IsRadio(kind) && v == BST_CHECKED) SetWindowLongA(h, GWL_STYLE, Style(h) | WS_TABSTOP);
      return 0;
    }
    case BM_GETSTATE:
      return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(h, b, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      // The low 16 bits hold the BS_ styles; the WS_ bits above them are kept.
      SetWindowLongA(h, GWL_STYLE, (Style(h) & ~0xFFFF) | LONG(LOWORD(wParam)));
      if (lParam) Redraw(h);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(h)) Click(h, b);
      return 0;
    case BM_SETIMAGE: {
      // The previous handle goes back to the sender. The button never deletes an image, so
      // ownership stays outside.
      HANDLE old = b->image;
      b->image = reinterpret_cast<HANDLE>(lParam);
      b->image_type = wParam;
      Redraw(h);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return wParam == b->image_type ? reinterpret_cast<LRESULT>(b->image) : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // These kinds report a double click in place of a second press; for the others it counts as
      // an ordinary press, so fast clicking loses none.
      if (msg == WM_LBUTTONDBLCLK && (IsRadio(Kind(h)) || Kind(h) == BS_OWNERDRAW || (Style(h) & BS_NOTIFY))) {
        Notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      if (Kind(h) != BS_GROUPBOX) SetFocus(h);
      SetPushed(h, b, true);
      // With the capture, the release arrives here even when the pointer has left the button.
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP: {
      // Saved first because SetPushed clears it. A click needs both a press still in force and a
      // release inside the client area, so dragging off cancels it.
      bool was_pushed = b->pushed;
      SetPushed(h, b, false);
      if (GetCapture() == h) ReleaseCapture();
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT r;
      GetClientRect(h, &r);
      if (was_pushed && PtInRect(&r, p)) Click(h, b);
      return 0;
    }
    case WM_KEYDOWN:
      // space_down filters out key repeat while the space bar is held.
      if (wParam == VK_SPACE && !b->space_down) {
        b->space_down = true;
        SetPushed(h, b, true);
      }
      return 0;
    case WM_KEYUP:
      // A release whose press went to another window, or came before the focus was lost, does not
      // click.
      if (wParam == VK_SPACE && b->space_down) {
        b->space_down = false;
        SetPushed(h, b, false);
        Click(h, b);
      }
      return 0;
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(h);
      if (Style(h) & BS_NOTIFY) Notify(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      b->space_down = false;
      SetPushed(h, b, false);
      // SetPushed redraws only if the button was pressed, so the focus frame needs its own redraw.
      Redraw(h);
      if (Style(h) & BS_NOTIFY) Notify(h, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(h);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the new text first; the redraw then picks it up.
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      Redraw(h);
      return r;
    }
    case WM_PAINT:
      PaintButton(h, b);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // painting covers everything
    case WM_NCHITTEST:
      // Lets the mouse reach the sibling controls that the group box surrounds.
      if (Kind(h) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      switch (Kind(h)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCDESTROY:
      // `b` dangles from here on, so the code after it may use only the window handle and message.
      Release<Button>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace vx::user::ctl
