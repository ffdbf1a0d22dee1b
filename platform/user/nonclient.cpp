// The parts of a frame that are more than borders: the caption's buttons and the menu bar. Hit
// testing and painting share the layout so that a click lands on the button drawn there.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"

namespace vx::user {

CaptionLayout LayOutCaption(const Window& w) {
  CaptionLayout l;
  if ((w.style & WS_CAPTION) != WS_CAPTION) return l;
  RECT in = NonClientInsets(w.style, w.ex_style, false);
  int width = w.rect.right - w.rect.left;
  int height = GetSystemMetrics((w.ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  l.caption = RECT{in.left, in.top - height, width - in.right, in.top};
  // The buttons are square slots at the right, close apart from the other two; a window without
  // a system menu has none.
  if (!(w.style & WS_SYSMENU)) return l;
  int button = height - 2, right = l.caption.right;
  l.close = RECT{right - button, l.caption.top, right, l.caption.bottom};
  if (w.style & WS_MAXIMIZEBOX) l.maximize = RECT{right - 2 * button - 2, l.caption.top, right - button - 2, l.caption.bottom};
  if (w.style & WS_MINIMIZEBOX)
    l.minimize = RECT{right - 3 * button - 2, l.caption.top, right - 2 * button - 2, l.caption.bottom};
  l.system_menu = RECT{l.caption.left, l.caption.top, l.caption.left + button, l.caption.bottom};
  return l;
}

void PaintCaptionButtons(const Window& w, HDC dc, const CaptionLayout& l) {
  auto draw = [&](RECT slot, UINT kind) {
    if (IsRectEmpty(&slot)) return;
    RECT face = {slot.left, slot.top + 2, slot.right - 2, slot.bottom - 3};
    DrawFrameControl(dc, &face, DFC_CAPTION, kind);
  };
  draw(l.close, DFCS_CAPTIONCLOSE);
  draw(l.maximize, (w.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
  draw(l.minimize, (w.style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN);
}

bool FollowDrag(HWND h, const std::function<void(POINT)>& moved) {
  SetCapture(h);
  bool done = false, kept = true;
  while (!done && GetCapture() == h) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The button's release was the last message, or it is still to come.
      if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;
      WaitMessage();
      continue;
    }
    switch (msg.message) {
      case WM_QUIT:
        PostQuitMessage(int(msg.wParam));  // for the loop that owns the thread
        done = true;
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        moved(msg.pt);  // where the pointer was when the event was made, on the screen
        break;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP:
        moved(msg.pt);
        done = true;
        break;
      case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE) {
          done = true;
          kept = false;
          break;
        }
        [[fallthrough]];
      default:
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
  }
  if (GetCapture() == h) ReleaseCapture();
  return kept;
}

void TrackMove(HWND hwnd, POINT from) {
  // The window's place in its parent's client coordinates (the screen for a top-level window).
  RECT start;
  GetWindowRect(hwnd, &start);
  HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&start), 2);
  auto move_to = [&](POINT at) {
    SetWindowPos(hwnd, nullptr, start.left + at.x - from.x, start.top + at.y - from.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  if (!FollowDrag(hwnd, move_to)) move_to(from);  // Escape puts it back
}

RECT MenuBarRect(const Window& w) {
  // Across the frame's inside (its edges are as wide on both sides), above the client area.
  const int inside = w.client.left;
  return RECT{inside, w.client.top - GetSystemMetrics(SM_CYMENU), w.rect.right - w.rect.left - inside, w.client.top};
}

namespace {

// Items of a bar are measured with the bar's font; `dc` has it selected.
std::vector<RECT> LayOutMenuBarWith(HMENU menu, HDC dc, RECT bar) {
  const int pad = 6;
  int x = bar.left;
  int count = GetMenuItemCount(menu);
  std::vector<RECT> items(static_cast<size_t>(std::max(count, 0)), RECT{0, 0, 0, 0});
  for (int i = 0; i < count && x < bar.right; ++i) {
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // A popup's item count sits in the bits above its flags, where 8 items read as MF_SEPARATOR.
    if ((state & (MF_POPUP | MF_SEPARATOR)) == MF_SEPARATOR) continue;
    char text[256] = "";
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    RECT measure = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    items[size_t(i)] = RECT{x, bar.top, x + measure.right + 2 * pad, bar.bottom};
    x = items[size_t(i)].right;
  }
  return items;
}

}  // namespace

std::vector<RECT> LayOutMenuBar(HMENU menu, RECT bar) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::vector<RECT> items = LayOutMenuBarWith(menu, dc, bar);
  SelectObject(dc, old_font);
  DeleteDC(dc);
  return items;
}

void PaintMenuBar(HMENU menu, HDC dc, RECT bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const std::vector<RECT> items = LayOutMenuBarWith(menu, dc, bar);
  const int highlight = MenuBarHighlight(menu);
  for (int i = 0; i < int(items.size()); ++i) {
    RECT item = items[size_t(i)];
    if (IsRectEmpty(&item)) continue;
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    char text[256] = "";
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    bool grayed = state & (MF_GRAYED | MF_DISABLED);
    if (i == highlight) {
      FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawTextA(dc, text, -1, &item, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      continue;
    }
    if (grayed) {
      // Embossed, as disabled text is everywhere else in the system.
      RECT shadow = item;
      OffsetRect(&shadow, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, text, -1, &shadow, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawTextA(dc, text, -1, &item, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  SelectObject(dc, old_font);
}

}  // namespace vx::user
