// Tool bar layout and painting: button sizes from the bitmap size and the texts (below the image,
// or beside it with TBSTYLE_LIST), separators, drop-down arrows, wrapping; custom draw.
#include <algorithm>

#include "platform/comctl/toolbar_internal.h"

namespace vx::comctl::tb {
namespace {

// Works out where each button goes, fits the bar to its parent and paints it. Layout is the
// centre: it stores a rectangle in each button, and hit testing and drawing read those rectangles
// instead of computing their own. Height, AutoSize and Paint therefore call Layout first, while
// HitTest answers from whatever the last Layout stored. Painting lets the notify target step in
// through custom draw, first for the bar and then, if it asks, for each button.
constexpr int kSeparatorWidth = 8;
constexpr int kArrowWidth = 14;

bool ShowsText(const State& s) { return s.text_rows > 0; }

// Layout and drawing both ask here, so the width reserved for an arrow and the arrow drawn agree.
bool HasDropArrow(const State& s, const Button& b) {
  return (b.style & TBSTYLE_DROPDOWN) && (s.ex_style & TBSTYLE_EX_DRAWDDARROWS);
}

// One long text widens every button that uses the common size. Hidden buttons don't count, so
// hiding the widest one can narrow the rest.
int WidestText(HWND h, const State& s) {
  int w = 0;
  for (const Button& b : s.buttons)
    if (!IsSeparator(b) && !(b.state & TBSTATE_HIDDEN)) w = std::max(w, TextWidth(h, ButtonText(s, b)));
  return w;
}

}  // namespace

// A button's own text wins over its string index. An index outside the bar's strings gives an
// empty text.
std::string ButtonText(const State& s, const Button& b) {
  if (!b.text.empty()) return b.text;
  if (b.string >= 0 && size_t(b.string) < s.strings.size()) return s.strings[size_t(b.string)];
  return std::string();
}

// The common size. A 16 by 15 bitmap without text gives 23 by 22. With a widest text of 40 and a
// line height of 13, one text row below the image gives 53 by 37, and TBSTYLE_LIST gives 69 by 22.
SIZE ButtonSize(HWND h, const State& s) {
  SIZE sz = {s.bitmap.cx + 7, s.bitmap.cy + 7};
  int text = ShowsText(s) ? WidestText(h, s) : 0;
  if (text > 0) {
    int line = LineHeight(h);
    if (Style(h) & TBSTYLE_LIST) {
      sz.cx = s.bitmap.cx + text + 7 + 6;
      sz.cy = std::max<int>(s.bitmap.cy, line) + 7;
    } else {
      sz.cx = std::max<int>(s.bitmap.cx, text) + 7 + 6;
      sz.cy = s.bitmap.cy + line * s.text_rows + 7 + 2;
    }
  }
  // The size set by TB_SETBUTTONSIZE is a lower bound. The maximum width is applied last, so it
  // wins over both that size and the minimum.
  sz.cx = std::max<int>(sz.cx, s.button.cx);
  sz.cy = std::max<int>(sz.cy, s.button.cy);
  if (s.min_width) sz.cx = std::max(sz.cx, s.min_width);
  if (s.max_width) sz.cx = std::min(sz.cx, s.max_width);
  return sz;
}

// Places buttons from left to right and starts a new row when one doesn't fit or a button asks for
// it. Also sets s.rows.
void Layout(HWND h, State& s) {
  SIZE bs = ButtonSize(h, s);
  RECT client;
  GetClientRect(h, &client);
  // Two pixels at the top are kept for the divider line.
  int top = (Style(h) & CCS_NODIVIDER) ? 0 : 2;
  int x = s.indent, y = top;
  bool wrapable = Style(h) & TBSTYLE_WRAPABLE;
  s.rows = 1;
  for (Button& b : s.buttons) {
    if (b.state & TBSTATE_HIDDEN) {
      // A hidden button gets an empty rectangle at the current position and takes no room.
      b.rect = {x, y, x, y};
      continue;
    }
    int w;
    if (IsSeparator(b)) {
      // A separator has no picture; its image field is its width.
      w = b.image > 0 ? b.image : kSeparatorWidth;
    } else if (b.cx) {
      w = b.cx;
    } else if ((b.style & TBSTYLE_AUTOSIZE) && ShowsText(s)) {
      std::string t = ButtonText(s, b);
      // Autosizing changes the width only with TBSTYLE_LIST; with the text below the image the
      // common width is used.
      w = (Style(h) & TBSTYLE_LIST) ? s.bitmap.cx + 7 + (t.empty() ? 0 : TextWidth(h, t) + 6) : bs.cx;
    } else {
      w = bs.cx;
    }
    if (HasDropArrow(s, b)) w += kArrowWidth;
    // The test against the indent keeps a button wider than the bar on its own row instead of
    // leaving an empty one before it. In a bar 100 wide with buttons of 23, four end at 92 and the
    // fifth would end at 115, so it starts row two. Separators don't start a row.
    if (wrapable && x > s.indent && x + w > client.right && !IsSeparator(b)) {
      x = s.indent;
      y += bs.cy;
      ++s.rows;
    }
    b.rect = {x, y, x + w, y + bs.cy};
    x += w;
    // An explicit wrap takes effect after this button. On a separator it also adds a gap of 8, so
    // with a row height of 22 the next row starts 30 lower.
    if (b.state & TBSTATE_WRAP) {
      x = s.indent;
      y += bs.cy + (IsSeparator(b) ? kSeparatorWidth : 0);
      ++s.rows;
    }
  }
}

// Takes the lowest button edge and adds 2: one row of 22 under a divider gives 26. An empty bar is
// measured as if it had one row, so it doesn't collapse.
int Height(HWND h, State& s) {
  Layout(h, s);
  int bottom = (Style(h) & CCS_NODIVIDER) ? 0 : 2;
  for (const Button& b : s.buttons) bottom = std::max<int>(bottom, b.rect.bottom);
  if (s.buttons.empty()) bottom += ButtonSize(h, s).cy;
  return bottom + 2;
}

void AutoSize(HWND h, State& s) {
  // Done before the early returns, so the rectangles are current even for a bar that doesn't size
  // itself.
  Layout(h, s);
  if (Style(h) & CCS_NORESIZE) return;
  HWND parent = GetParent(h);
  if (!parent) return;
  RECT pc;
  GetClientRect(parent, &pc);
  int height = Height(h, s);
  RECT now;
  GetWindowRect(h, &now);
  POINT at = {now.left, now.top};
  ScreenToClient(parent, &at);
  if (Style(h) & CCS_NOPARENTALIGN) {
    // Keeps the bar's position and width and changes just its height.
    SetWindowPos(h, nullptr, 0, 0, now.right - now.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // CCS_BOTTOM is made of two bits, one of them CCS_TOP, so the whole value must be compared. A
    // plain bit test would send a top bar to the bottom.
    int y = (Style(h) & CCS_BOTTOM) == CCS_BOTTOM ? pc.bottom - height : 0;
    SetWindowPos(h, nullptr, 0, y, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The width may have changed, and with it the points where rows wrap.
  Layout(h, s);
}

// A button gives its index and a separator -i - 1; a miss gives -1 minus the count. With three
// buttons, a separator at index 1 gives -2 and a miss gives -4, so a negative result is never a
// button.
int HitTest(HWND h, const State& s, POINT pt) {
  (void)h;
  for (int i = 0; i < Count(s); ++i) {
    const Button& b = s.buttons[size_t(i)];
    if (!(b.state & TBSTATE_HIDDEN) && PtInRect(&b.rect, pt)) return IsSeparator(b) ? -i - 1 : i;
  }
  return -1 - Count(s);
}

namespace {

void DrawArrow(HDC dc, int cx, int cy, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo leaves out its end point, so the lines are 5, 3 and 1 pixels long and form a triangle
  // pointing down.
  for (int k = 0; k < 3; ++k) {
    MoveToEx(dc, cx - 2 + k, cy + k, nullptr);
    LineTo(dc, cx + 3 - k, cy + k);
  }
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawButton(HWND h, State& s, HDC dc, int i, LRESULT prepaint) {
  Button& b = s.buttons[size_t(i)];
  bool flat = Style(h) & TBSTYLE_FLAT;
  bool enabled = (b.state & TBSTATE_ENABLED) && IsWindowEnabled(h);
  // A checked button is drawn like one held down.
  bool pressed = (b.state & TBSTATE_PRESSED) || (b.state & TBSTATE_CHECKED);
  bool hot = flat && i == s.hot && enabled;
  NMTBCUSTOMDRAW cd = {};
  cd.nmcd.dwItemSpec = DWORD_PTR(b.command);
  cd.nmcd.uItemState = (pressed ? CDIS_SELECTED : 0) | (hot ? CDIS_HOT : 0) | (enabled ? 0 : CDIS_DISABLED) |
                       ((b.state & TBSTATE_CHECKED) ? CDIS_CHECKED : 0) |
                       ((b.state & TBSTATE_INDETERMINATE) ? CDIS_INDETERMINATE : 0);
  cd.nmcd.lItemlParam = LPARAM(b.data);
  cd.clrText = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
  cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  cd.clrMark = GetSysColor(COLOR_HIGHLIGHT);
  cd.rcText = b.rect;
  LRESULT answer = CDRF_DODEFAULT;
  // Items are announced only if the target asked for it when the bar began painting. It may change
  // the colours in cd, and clrText is read back for the text below.
  if (prepaint & CDRF_NOTIFYITEMDRAW) {
    answer = CustomDraw(h, &cd.nmcd, CDDS_ITEMPREPAINT, dc, b.rect, NotifyTarget(h, s));
    if (answer & CDRF_SKIPDEFAULT) return;
  }
  RECT r = b.rect;
  RECT arrow = r;
  // The button is split in two: r keeps the face with image and text, and the last 14 pixels go to
  // the arrow. The arrow's part is not drawn pressed.
  if (HasDropArrow(s, b)) {
    r.right -= kArrowWidth;
    arrow.left = r.right;
  }
  if (!(answer & TBCDRF_NOEDGES)) {
    if (!flat) {
      DrawButtonFace(dc, r, pressed);
      if (HasDropArrow(s, b)) DrawButtonFace(dc, arrow, false);
    } else if (pressed || hot) {
      DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      if (HasDropArrow(s, b)) DrawEdge(dc, &arrow, BDR_RAISEDINNER, BF_RECT);
    }
  }
  int shift = pressed && !(answer & TBCDRF_NOOFFSET) ? 1 : 0;
  bool list = Style(h) & TBSTYLE_LIST;
  std::string text = s.text_rows > 0 ? ButtonText(s, b) : std::string();
  // A disabled button prefers the disabled list and a hot one the hot list; without them the
  // normal list serves.
  HIMAGELIST images = !enabled && s.disabled_images ? s.disabled_images : hot && s.hot_images ? s.hot_images : s.images;
  int ix = list ? r.left + 4 : (r.left + r.right - s.bitmap.cx) / 2;
  // The image is centred vertically unless a text goes below it; then it sits 3 pixels from the
  // top.
  int iy = list || text.empty() ? (r.top + r.bottom - s.bitmap.cy) / 2 : r.top + 3;
  if (images && b.image >= 0) {
    UINT style = ILD_TRANSPARENT;
    // Without a disabled list, a disabled image is drawn washed out in the face colour.
    if (!enabled && images == s.images)
      ImageList_DrawEx(images, b.image, dc, ix + shift, iy + shift, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                       ILD_TRANSPARENT | ILD_BLEND50);
    else
      ImageList_Draw(images, b.image, dc, ix + shift, iy + shift, style);
  }
  if (!text.empty()) {
    RECT tr = list ? RECT{ix + s.bitmap.cx + 3, r.top, r.right - 2, r.bottom}
                   : RECT{r.left + 2, iy + s.bitmap.cy + 1, r.right - 2, r.bottom - 2};
    OffsetRect(&tr, shift, shift);
    SetBkMode(dc, TRANSPARENT);
    // A highlight copy one pixel down and to the right gives the etched look. It has to be drawn
    // first, so that the real text covers it.
    if (!enabled && !(answer & TBCDRF_NOETCHEDEFFECT)) {
      RECT etch = tr;
      OffsetRect(&etch, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, text.c_str(), -1, &etch, (list ? DT_LEFT | DT_VCENTER : DT_CENTER) | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SetTextColor(dc, cd.clrText);
    DrawTextA(dc, text.c_str(), -1, &tr, (list ? DT_LEFT | DT_VCENTER : DT_CENTER) | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  if (b.style & TBSTYLE_DROPDOWN && HasDropArrow(s, b))
    DrawArrow(dc, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2 - 1,
              GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, &cd.nmcd, CDDS_ITEMPOSTPAINT, dc, b.rect, NotifyTarget(h, s));
}

void DrawSeparator(HWND h, const Button& b, HDC dc) {
  if (!(Style(h) & TBSTYLE_FLAT) || b.image > kSeparatorWidth) return;  // a wide one holds a control
  // A two-pixel strip in the middle: a separator from 50 to 58 is etched from 53 to 55.
  RECT line = {(b.rect.left + b.rect.right) / 2 - 1, b.rect.top + 2, (b.rect.left + b.rect.right) / 2 + 1, b.rect.bottom - 2};
  DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
}

void DrawInsertMark(const State& s, HDC dc) {
  // The default index of -1 means no mark, and a mark left on a button that is gone is skipped
  // too.
  if (!Valid(s, s.mark.iButton)) return;
  const RECT& r = s.buttons[size_t(s.mark.iButton)].rect;
  // The mark is two pixels wide and straddles the button's edge, one pixel on either side.
  int x = (s.mark.dwFlags & TBIMHT_AFTER) ? r.right - 1 : r.left - 1;
  RECT bar = {x, r.top, x + 2, r.bottom};
  HBRUSH brush = CreateSolidBrush(s.mark_colour == CLR_DEFAULT ? RGB(0, 0, 0) : s.mark_colour);
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
}

}  // namespace

void Paint(HWND h, State& s) {
  Layout(h, s);
  vx::user::ctl::Paint(h, [&](HDC dc, RECT client) {
    if (!(Style(h) & TBSTYLE_TRANSPARENT)) FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (!(Style(h) & CCS_NODIVIDER)) {
      RECT top = {client.left, 0, client.right, 2};
      DrawEdge(dc, &top, EDGE_ETCHED, BF_TOP);
    }
    NMTBCUSTOMDRAW cd = {};
    // Background and divider are already drawn here, so a target that skips the default drawing
    // still gets both.
    LRESULT prepaint = CustomDraw(h, &cd.nmcd, CDDS_PREPAINT, dc, client, NotifyTarget(h, s));
    if (prepaint & CDRF_SKIPDEFAULT) return;
    for (int i = 0; i < Count(s); ++i) {
      const Button& b = s.buttons[size_t(i)];
      if (b.state & TBSTATE_HIDDEN) continue;
      if (IsSeparator(b)) DrawSeparator(h, b, dc);
      else DrawButton(h, s, dc, i, prepaint);
    }
    // Drawn after the buttons, which would otherwise cover it.
    DrawInsertMark(s, dc);
    if (prepaint & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, &cd.nmcd, CDDS_POSTPAINT, dc, client, NotifyTarget(h, s));
  });
}

}  // namespace vx::comctl::tb
