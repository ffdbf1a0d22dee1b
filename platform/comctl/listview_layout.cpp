// List view geometry: where each item, icon and label lies in each view, hit tests, scrolling
// and the header's place.
#include <algorithm>
#include <climits>

#include "platform/comctl/listview_internal.h"

namespace vx::comctl::lv {
namespace {

// Computes list view geometry from State, the header control and the window's style, keeping no
// rectangles between calls. ItemRect is the centre: it places an item's parts for the current
// view, and hit testing, the scroll extent and EnsureVisible build on it. Scroll positions live in
// State, as a row or column index in `top` and as pixels in `scroll_x` and `origin`. The functions
// that scroll change these first and then call Layout, which copies them to the header and the
// scroll bars.
SIZE ImageSize(HIMAGELIST list) {
  int cx = 0, cy = 0;
  if (list) ImageList_GetIconSize(list, &cx, &cy);
  return {cx, cy};
}

RECT Client(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r;
}

// Icon, small-icon: the item's cell origin in client coordinates.
POINT CellOrigin(HWND h, const State& s, int i) {
  (void)h;
  const Item& it = s.items[size_t(i)];
  return {it.pos.x - s.origin.x, it.pos.y - s.origin.y};
}

// Report, list and small-icon views share one row layout: [state icon][small icon][label].
void RowParts(HWND h, const State& s, int i, int left, int top, int label_right, RECT* state_icon, RECT* icon,
              RECT* label) {
  int rh = RowHeight(h, s);
  // Each indent level is one small image wide: at left 0, with 16 pixel images, indent 2 starts at
  // 0 + 2 + 32 = 34. A missing image list measures 0 by 0, so its part takes no room and indents
  // have no effect.
  int x = left + 2 + s.items[size_t(i)].indent * ImageSize(s.small).cx;
  SIZE st = ImageSize(s.state_images);
  *state_icon = {x, top, x + st.cx, top + rh};
  x += st.cx;
  SIZE sm = ImageSize(s.small);
  *icon = {x, top, x + sm.cx, top + rh};
  // The label takes what is left up to `label_right`. In a column narrower than the icons it
  // becomes empty rather than getting a negative width.
  x += sm.cx;
  *label = {x, top, std::max(x, label_right), top + rh};
}

}  // namespace

int RowHeight(HWND h, const State& s) {
  int rh = LineHeight(h) + 4;
  // The tallest part decides: a line height of 13 gives 17, and 16 pixel images also give 17. The
  // + 1 keeps the result at 1 or more even without images, which matters because other functions
  // divide by it.
  rh = std::max<int>(rh, ImageSize(s.small).cy + 1);
  rh = std::max<int>(rh, ImageSize(s.state_images).cy + 1);
  return rh;
}

int HeaderHeight(HWND h, const State& s) {
  // Zero whenever no header is visible, so callers can add the result in every view. Otherwise the
  // height is read from the header window itself, which Layout sizes.
  if (View(h) != LVS_REPORT || (Style(h) & LVS_NOCOLUMNHEADER) || !s.header) return 0;
  RECT r;
  GetWindowRect(s.header, &r);
  return r.bottom - r.top;
}

SIZE IconSpacing(HWND h, const State& s) {
  SIZE icon = ImageSize(s.normal);
  // Small icons get the minimum cell of 75, while a 48 pixel wide icon gets 48 + 43 = 91. The
  // height leaves room for two lines of text.
  return {std::max<int>(75, icon.cx + 43), std::max<int>(75, icon.cy + 2 * LineHeight(h) + 12)};
}

int ListColumnWidth(HWND h, const State& s) {
  (void)h;
  return s.list_column_width;
}

int RowsPerColumn(HWND h, const State& s) {
  // Only whole rows count, so 100 pixels with 17 pixel rows give 5. The minimum of 1 lets callers
  // divide by the result in a very low window.
  return std::max(1, int(Client(h).bottom) / RowHeight(h, s));
}

int CountPerPage(HWND h, const State& s) {
  RECT c = Client(h);
  switch (View(h)) {
    case LVS_REPORT:
      // May be 0 when not even one whole row fits below the header; callers that need a page to
      // move by raise it to 1.
      return std::max(0, int(c.bottom - HeaderHeight(h, s)) / RowHeight(h, s));
    case LVS_LIST:
      return RowsPerColumn(h, s) * std::max(1, int(c.right) / ListColumnWidth(h, s));
    default:
      return Count(s);  // the icon views give every item
  }
}

int ColumnCount(const State& s) { return int(s.columns.size()); }

int ColumnWidth(const State& s, int col) {
  RECT r = {0, 0, 0, 0};
  // The header control holds the widths. Without one the rectangle stays zero, and so does the
  // width.
  if (s.header) SendMessageA(s.header, HDM_GETITEMRECT, WPARAM(col), reinterpret_cast<LPARAM>(&r));
  return r.right - r.left;
}

std::vector<int> ColumnOrder(const State& s) {
  std::vector<int> order(s.columns.size());
  if (s.header && !order.empty())
    SendMessageA(s.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
  return order;
}

int ColumnLeft(const State& s, int col) {
  RECT r = {0, 0, 0, 0};
  // `col` is the column's index, not its place on screen: the header answers with the position
  // after any reordering, so column 0 need not start at 0.
  if (s.header) SendMessageA(s.header, HDM_GETITEMRECT, WPARAM(col), reinterpret_cast<LPARAM>(&r));
  return r.left;
}

int TotalWidth(const State& s) {
  int w = 0;
  for (int c = 0; c < ColumnCount(s); ++c) w += ColumnWidth(s, c);
  return w;
}

RECT StateIconRect(HWND h, const State& s, int i) {
  RECT st, icon, label;
  RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
  if (View(h) == LVS_ICON) {
    SIZE sz = ImageSize(s.state_images);
    RECT ic = ItemRect(h, s, i, LVIR_ICON);
    // In icon view the state image stands left of the icon with their bottoms level, outside the
    // bounds ItemRect gives.
    return {ic.left - sz.cx, ic.bottom - sz.cy, ic.left, ic.bottom};
  }
  // Report bounds span all columns, so their left edge is not where column 0 starts once columns
  // are reordered.
  int left = View(h) == LVS_REPORT ? ColumnLeft(s, 0) - s.scroll_x : b.left;
  RowParts(h, s, i, left, b.top, b.right, &st, &icon, &label);
  return st;
}

RECT ItemRect(HWND h, const State& s, int i, int code) {
  if (!Valid(s, i)) return {0, 0, 0, 0};
  RECT st, icon, label;
  int rh = RowHeight(h, s);
  switch (View(h)) {
    case LVS_REPORT: {
      // Rows scrolled off above get a top less than the header's height: with a header of 20, rows
      // of 17 and `top` 3, item 5 lies at 54 and item 2 at 3.
      int top = HeaderHeight(h, s) + (i - s.top) * rh;
      int x0 = ColumnLeft(s, 0) - s.scroll_x;
      int c0_right = x0 + (ColumnCount(s) ? ColumnWidth(s, 0) : 0);
      RowParts(h, s, i, x0, top, c0_right, &st, &icon, &label);
      RECT bounds = {-s.scroll_x, top, TotalWidth(s) - s.scroll_x, top + rh};
      if (code == LVIR_ICON) return icon;
      if (code == LVIR_LABEL) return label;
      if (code == LVIR_SELECTBOUNDS)
        return (s.ex_style & LVS_EX_FULLROWSELECT) ? bounds : RECT{icon.left, top, label.right, top + rh};
      return bounds;
    }
    case LVS_LIST:
    case LVS_SMALLICON: {
      POINT o;
      int cw = ListColumnWidth(h, s);
      if (View(h) == LVS_LIST) {
        int rows = RowsPerColumn(h, s);
        // Items fill a column downwards before the next one starts. With 5 rows, `top` 1, cells
        // 100 wide and rows of 17, item 12 is in column 2, row 2, so it lies at (100, 34).
        o = {(i / rows - s.top) * cw, (i % rows) * rh};
      } else {
        o = CellOrigin(h, s, i);
      }
      // Passing the cell's left edge as the label's right yields an empty label. Only its left
      // edge is used, and the right edge is set below from the text, cut at the cell's end.
      RowParts(h, s, i, o.x, o.y, o.x, &st, &icon, &label);
      int text = TextWidth(h, ItemText(h, s, i, 0)) + 6;
      label.right = std::min<int>(label.left + text, o.x + cw);
      if (code == LVIR_ICON) return icon;
      if (code == LVIR_LABEL) return label;
      return {st.left, o.y, label.right, o.y + rh};
    }
    default: {  // LVS_ICON
      POINT o = CellOrigin(h, s, i);
      SIZE sp = IconSpacing(h, s);
      SIZE ic = ImageSize(s.normal);
      RECT irect = {o.x + (sp.cx - ic.cx) / 2, o.y + 2, o.x + (sp.cx + ic.cx) / 2, o.y + 2 + ic.cy};
      // A long text is limited to the cell width less 2, so neighbouring labels don't run into
      // each other.
      int text = std::min<int>(TextWidth(h, ItemText(h, s, i, 0)) + 4, sp.cx - 2);
      RECT lrect = {o.x + (sp.cx - text) / 2, irect.bottom + 2, o.x + (sp.cx + text) / 2,
                    irect.bottom + 2 + LineHeight(h) + 2};
      if (code == LVIR_ICON) return irect;
      if (code == LVIR_LABEL) return lrect;
      RECT u;
      UnionRect(&u, &irect, &lrect);
      return u;
    }
  }
}

RECT SubItemRect(HWND h, const State& s, int i, int sub, int code) {
  // For other sub-items `code` plays no part and the whole cell is returned. Sub-item 0 goes to
  // ItemRect, so its LVIR_BOUNDS is the entire row, not just the first column.
  if (sub == 0 || View(h) != LVS_REPORT) return ItemRect(h, s, i, code);
  RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
  int left = ColumnLeft(s, sub) - s.scroll_x;
  return {left, b.top, left + ColumnWidth(s, sub), b.bottom};
}

int HitTest(HWND h, const State& s, POINT pt, UINT* flags, int* sub_item) {
  RECT c = Client(h);
  *flags = 0;
  if (sub_item) *sub_item = 0;
  if (pt.y < 0) *flags |= LVHT_ABOVE;
  if (pt.y >= c.bottom) *flags |= LVHT_BELOW;
  if (pt.x < 0) *flags |= LVHT_TOLEFT;
  if (pt.x >= c.right) *flags |= LVHT_TORIGHT;
  // Outside the client area the flags may combine, such as above and to the left, and no item is
  // looked up.
  if (*flags) return -1;
  // Tests one item's parts and sets the flag for the first that contains the point. It relies on
  // `*flags` being 0 on entry, since it returns whether a flag is set.
  auto classify = [&](int i) -> bool {
    RECT st = StateIconRect(h, s, i), ic = ItemRect(h, s, i, LVIR_ICON), lb = ItemRect(h, s, i, LVIR_LABEL);
    if (s.state_images && PtInRect(&st, pt)) *flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&ic, pt)) *flags = LVHT_ONITEMICON;
    else if (PtInRect(&lb, pt)) *flags = LVHT_ONITEMLABEL;
    return *flags != 0;
  };
  int found = -1;
  switch (View(h)) {
    case LVS_REPORT: {
      int y = pt.y - HeaderHeight(h, s);
      if (y < 0) break;
      // The row follows from the height alone: 40 pixels below the header, with rows of 17 and
      // `top` 3, is row 3 + 2 = 5.
      int i = s.top + y / RowHeight(h, s);
      if (!Valid(s, i)) break;
      if (classify(i)) {
        found = i;
      } else {
        RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
        // Beyond the first column a row answers only with full-row selection (or a sub-item test);
        // an owner-drawn row is drawn, and so hit, across its whole width.
        if (PtInRect(&b, pt) &&
            ((s.ex_style & LVS_EX_FULLROWSELECT) || (Style(h) & LVS_OWNERDRAWFIXED) || sub_item)) {
          *flags = LVHT_ONITEMLABEL;
          found = i;
        }
      }
      if (found >= 0 && sub_item) {
        // Columns are searched by position because their order on screen can differ from their
        // index. If none contains the point, the sub-item stays 0.
        for (int col = 0; col < ColumnCount(s); ++col) {
          int left = ColumnLeft(s, col) - s.scroll_x;
          if (pt.x >= left && pt.x < left + ColumnWidth(s, col)) *sub_item = col;
        }
      }
      break;
    }
    case LVS_LIST: {
      int rows = RowsPerColumn(h, s);
      int col = pt.x / ListColumnWidth(h, s) + s.top, row = pt.y / RowHeight(h, s);
      int i = col * rows + row;
      // The strip below the last whole row gives `row` equal to `rows`, an index that belongs to
      // the top of the next column, so it is rejected.
      if (row < rows && Valid(s, i) && classify(i)) found = i;
      break;
    }
    default:
      // The last item drawn is on top, so the search runs backwards.
      for (int i = Count(s) - 1; i >= 0 && found < 0; --i)
        if (classify(i)) found = i;
      break;
  }
  if (found < 0) *flags = LVHT_NOWHERE;
  return found;
}

namespace {
// The items of an icon view in view coordinates (origin 0), with the top left corner included.
RECT ViewExtent(HWND h, const State& s) {
  RECT extent = {0, 0, 0, 0};
  for (int i = 0; i < Count(s); ++i) {
    RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
    // ItemRect has subtracted the origin; adding it back keeps the extent the same however far the
    // view is scrolled.
    OffsetRect(&b, s.origin.x, s.origin.y);
    extent = {std::min(extent.left, b.left), std::min(extent.top, b.top), std::max(extent.right, b.right),
              std::max(extent.bottom, b.bottom)};
  }
  return extent;
}

// The client area as it is with neither scroll bar shown.
SIZE AreaWithoutBars(HWND h) {
  RECT c = Client(h);
  const LONG style = GetWindowLongA(h, GWL_STYLE);
  // Adding back the bars now shown makes Layout's decision independent of what its previous run
  // decided.
  return {c.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0),
          c.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0)};
}

// Keeps an icon view's origin within the items' extent (nothing scrolled past the last item).
void ClampOrigin(HWND h, State& s) {
  RECT extent = ViewExtent(h, s), c = Client(h);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. An extent of 0 to 300 in a 200 wide client allows 0 to 100, and an extent of 0 to
  // 150 allows only 0.
  s.origin.x = std::clamp<LONG>(s.origin.x, extent.left, std::max<LONG>(extent.left, extent.right - c.right));
  s.origin.y = std::clamp<LONG>(s.origin.y, extent.top, std::max<LONG>(extent.top, extent.bottom - c.bottom));
}
}  // namespace

void Layout(HWND h, State& s) {
  // Showing or hiding a scroll bar resizes the client area and sends messages at once, so a nested
  // call is ignored until this one is done.
  if (s.in_layout) return;
  s.in_layout = true;
  bool report = View(h) == LVS_REPORT;
  if (s.header) {
    bool show = report && !(Style(h) & LVS_NOCOLUMNHEADER);
    RECT c = Client(h);
    WINDOWPOS wp = {};
    HDLAYOUT hl = {&c, &wp};
    SendMessageA(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
    // The header is moved left by the scroll and widened by the same amount, so its right end
    // still reaches the client's edge: 300 wide and scrolled by 50, it starts at -50 and is at
    // least 350 wide.
    SetWindowPos(s.header, nullptr, -s.scroll_x, 0, std::max<int>(wp.cx + s.scroll_x, TotalWidth(s)), wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  if (!(Style(h) & LVS_NOSCROLL)) {
    RECT c = Client(h);
    SCROLLINFO v = {sizeof v, SIF_ALL | SIF_DISABLENOSCROLL};
    SCROLLINFO hz = {sizeof hz, SIF_ALL | SIF_DISABLENOSCROLL};
    bool need_v = false, need_h = false;
    if (report) {
      int page = CountPerPage(h, s);
      need_v = Count(s) > page;
      v.nMax = std::max(0, Count(s) - 1);
      // A bar's last position is nMax - nPage + 1. With 20 rows and a page of 5 that is 19 - 5 + 1
      // = 15, the same limit ScrollBy uses for `top`.
      v.nPage = UINT(std::max(1, page));
      v.nPos = s.top;
      need_h = TotalWidth(s) > c.right;
      hz.nMax = std::max(0, TotalWidth(s) - 1);
      hz.nPage = UINT(std::max<int>(1, c.right));
      hz.nPos = s.scroll_x;
    } else if (View(h) == LVS_LIST) {
      // The division rounds up so that a partly filled column counts: 12 items in 5 rows need (12
      // + 4) / 5 = 3 columns.
      int rows = RowsPerColumn(h, s), cols = (Count(s) + rows - 1) / rows;
      int shown = std::max(1, int(c.right) / ListColumnWidth(h, s));
      need_h = cols > shown;
      hz.nMax = std::max(0, cols - 1);
      hz.nPage = UINT(shown);
      hz.nPos = s.top;
    } else {
      // Icon views scroll over the items' extent in pixels, so no item is out of reach.
      RECT extent = ViewExtent(h, s);
      SIZE area = AreaWithoutBars(h);
      // With an area of 200 by 100, bars of 17 and an extent of 190 by 120, the first pass asks
      // only for the vertical bar. That leaves 183 in width, so the second pass asks for the
      // horizontal one too.
      for (int pass = 0; pass < 2; ++pass) {  // one bar taking room may call for the other
        need_h = extent.right - extent.left > area.cx - (need_v ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        need_v = extent.bottom - extent.top > area.cy - (need_h ? GetSystemMetrics(SM_CYHSCROLL) : 0);
      }
      const int width = area.cx - (need_v ? GetSystemMetrics(SM_CXVSCROLL) : 0);
      const int height = area.cy - (need_h ? GetSystemMetrics(SM_CYHSCROLL) : 0);
      hz.nMin = extent.left;
      hz.nMax = std::max<int>(extent.left, extent.right - 1);
      hz.nPage = UINT(std::max(1, width));
      hz.nPos = s.origin.x;
      v.nMin = extent.top;
      v.nMax = std::max<int>(extent.top, extent.bottom - 1);
      v.nPage = UINT(std::max(1, height));
      v.nPos = s.origin.y;
    }
    ShowScrollBar(h, SB_VERT, need_v);
    ShowScrollBar(h, SB_HORZ, need_h);
    // A bar that isn't needed is hidden and keeps its old range, so the scroll position has to be
    // read from State, not from the bar.
    if (need_v) SetScrollInfo(h, SB_VERT, &v, TRUE);
    if (need_h) SetScrollInfo(h, SB_HORZ, &hz, TRUE);
  }
  s.in_layout = false;
}

namespace {
// Slot `i` of the row-by-row arrangement of an icon view.
POINT Slot(HWND h, const State& s, int i) {
  RECT c = Client(h);
  SIZE cell = View(h) == LVS_ICON ? IconSpacing(h, s) : SIZE{ListColumnWidth(h, s), RowHeight(h, s)};
  // At least one item goes in each row, even if the cell is wider than the client. With 240 pixels
  // and cells of 75 by 75 there are 3 per row, and item 7 goes to (75, 150).
  int per_row = std::max(1, int(c.right) / int(cell.cx));
  return {(i % per_row) * cell.cx, (i / per_row) * cell.cy};
}
}  // namespace

void Arrange(HWND h, State& s) {
  for (int i = 0; i < Count(s); ++i) s.items[size_t(i)].pos = Slot(h, s, i);
  // The new grid may be smaller than the old extent, which could leave the origin past the last
  // item. The scroll bars are not updated here; that takes a call to Layout.
  ClampOrigin(h, s);
}

void PlaceInserted(HWND h, State& s, int i) {
  // The item must already be in `items`. With auto-arrange the items after it have to move up a
  // slot, so the whole grid is laid out again.
  if (Style(h) & LVS_AUTOARRANGE) {
    Arrange(h, s);
    return;
  }
  // The slot after the item before it, so an insertion moves none of the items already placed.
  s.items[size_t(i)].pos = Slot(h, s, i);
}

void EnsureVisible(HWND h, State& s, int i, bool partial_ok) {
  if (!Valid(s, i)) return;
  RECT c = Client(h);
  switch (View(h)) {
    case LVS_REPORT: {
      int page = std::max(1, CountPerPage(h, s));
      // Scrolls no further than needed: with a page of 5 and `top` 3, item 10 moves `top` to 6,
      // which shows rows 6 to 10. With `partial_ok`, item 8, the row just below the page, is left
      // where it is.
      if (i < s.top) s.top = i;
      else if (i >= s.top + page && !(partial_ok && i == s.top + page)) s.top = i - page + 1;
      break;
    }
    case LVS_LIST: {
      int rows = RowsPerColumn(h, s), shown = std::max(1, int(c.right) / ListColumnWidth(h, s));
      int col = i / rows;
      if (col < s.top) s.top = col;
      else if (col >= s.top + shown) s.top = col - shown + 1;
      break;
    }
    default: {
      RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
      // The bounds are in client coordinates, so the overhang is exactly the distance to scroll: a
      // bottom of 230 in a 200 high client adds 30. An item cut off at the top is aligned there
      // first, even if its bottom then lies outside.
      if (b.top < 0) s.origin.y += b.top;
      else if (b.bottom > c.bottom) s.origin.y += b.bottom - c.bottom;
      if (b.left < 0) s.origin.x += b.left;
      else if (b.right > c.right) s.origin.x += b.right - c.right;
      break;
    }
  }
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

void ScrollBy(HWND h, State& s, int dx, int dy) {
  switch (View(h)) {
    case LVS_REPORT: {
      int rh = RowHeight(h, s);
      int max_top = std::max(0, Count(s) - std::max(1, CountPerPage(h, s)));
      // `dy` is in pixels but rows scroll whole, so it is rounded away from zero and even a small
      // movement has an effect: with rows of 17, 20 becomes 2 rows and -1 becomes -1 row.
      s.top = std::clamp(s.top + (dy >= 0 ? (dy + rh - 1) / rh : -((-dy + rh - 1) / rh)), 0, max_top);
      RECT c = Client(h);
      s.scroll_x = std::clamp(s.scroll_x + dx, 0, std::max(0, TotalWidth(s) - int(c.right)));
      break;
    }
    case LVS_LIST: {
      int rows = RowsPerColumn(h, s), cols = (Count(s) + rows - 1) / rows;
      int cw = ListColumnWidth(h, s);
      // This view scrolls only sideways, by whole columns rounded in the same way; `dy` is
      // ignored.
      s.top = std::clamp(s.top + (dx >= 0 ? (dx + cw - 1) / cw : -((-dx + cw - 1) / cw)), 0, std::max(0, cols - 1));
      break;
    }
    default:
      s.origin.x += dx;
      s.origin.y += dy;
      ClampOrigin(h, s);
      break;
  }
  // Runs after the position has been clamped, so the header and the scroll bars get the final
  // value.
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

}  // namespace vx::comctl::lv
