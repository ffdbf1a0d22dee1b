// The parts of a frame that are more than borders: the caption's buttons and the menu bar. Hit
// testing and painting share the layout so that a click lands on the button drawn there.
#include <string>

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

void PaintMenuBar(HMENU menu, HDC dc, RECT bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int pad = 6;
  int x = bar.left;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && x < bar.right; ++i) {
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // A popup's item count sits in the bits above its flags, where 8 items read as MF_SEPARATOR.
    if ((state & (MF_POPUP | MF_SEPARATOR)) == MF_SEPARATOR) continue;
    char text[256] = "";
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    RECT measure = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    RECT item = {x, bar.top, x + measure.right + 2 * pad, bar.bottom};
    bool grayed = state & (MF_GRAYED | MF_DISABLED);
    if (grayed) {
      // Embossed, as disabled text is everywhere else in the system.
      RECT shadow = item;
      OffsetRect(&shadow, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, text, -1, &shadow, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawTextA(dc, text, -1, &item, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    x = item.right;
  }
  SelectObject(dc, old_font);
}

}  // namespace vx::user
