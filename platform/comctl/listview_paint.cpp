// Painting the list view: background, items in each view (owner-drawn rows, custom draw stages),
// selection and focus, grid lines; and drag images drawn the same way.
#include <algorithm>

#include "platform/comctl/listview_internal.h"

namespace vx::comctl::lv {
namespace {

// CLR_NONE also comes back as the system colour, so a caller for whom it means "no fill" has to
// test for it before calling.
COLORREF Resolve(COLORREF c, int sys) { return (c == CLR_DEFAULT || c == CLR_NONE) ? GetSysColor(sys) : c; }

// Report and list views work the range out from the scroll position; the other views test each
// item's bounds against the client area. An empty list gives no indexes.
std::vector<int> VisibleItems(HWND h, const State& s) {
  std::vector<int> out;
  RECT c;
  GetClientRect(h, &c);
  switch (View(h)) {
    case LVS_REPORT: {
      // The range runs past the full page to take in a row cut by the bottom edge: with top 10 and
      // 20 rows to a page it is 10 to 31, or 10 to 24 if there are 25 items.
      int last = std::min(Count(s) - 1, s.top + CountPerPage(h, s) + 1);
      for (int i = std::max(0, s.top); i <= last; ++i) out.push_back(i);
      break;
    }
    case LVS_LIST: {
      // Here `top` counts columns: at top 2 with 10 rows to a column the first item is 20.
      int first = s.top * RowsPerColumn(h, s);
      int last = std::min(Count(s) - 1, first + CountPerPage(h, s) + RowsPerColumn(h, s));
      for (int i = first; i <= last; ++i) out.push_back(i);
      break;
    }
    default:
      for (int i = 0; i < Count(s); ++i) {
        RECT b = ItemRect(h, s, i, LVIR_BOUNDS), x;
        if (IntersectRect(&x, &b, &c)) out.push_back(i);
      }
      break;
  }
  return out;
}

UINT TextFormat(int fmt) {
  int j = fmt & LVCFMT_JUSTIFYMASK;
  return DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
         (j == LVCFMT_RIGHT ? DT_RIGHT : j == LVCFMT_CENTER ? DT_CENTER : DT_LEFT);
}

// Draws back to front, so later steps lie over the fill. `prepaint` is the answer to CDDS_PREPAINT
// and decides whether the item stage is sent; the answer to that stage then governs the sub-item
// and post-paint stages. `i` must be a valid index.
void DrawItem(HWND h, State& s, HDC dc, int i, LRESULT prepaint) {
  const Item& it = s.items[size_t(i)];
  RECT bounds = ItemRect(h, s, i, LVIR_BOUNDS);
  bool show_sel = s.has_focus || (Style(h) & LVS_SHOWSELALWAYS);
  bool selected = (it.state & LVIS_SELECTED) && show_sel;
  bool focused = (it.state & LVIS_FOCUSED) && s.has_focus;

  if (View(h) == LVS_REPORT && (Style(h) & LVS_OWNERDRAWFIXED)) {
    // The owner gets the real selection state even when the list lacks the focus, unlike
    // `selected`, and the row goes through no custom draw stage.
    UINT state = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                 (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    vx::user::ctl::SendDrawItem(GetParent(h), h, ODT_LISTVIEW, GetDlgCtrlID(h), UINT(i), ODA_DRAWENTIRE, state, dc,
                                bounds, ULONG_PTR(it.param));
    return;
  }

  NMLVCUSTOMDRAW cd = {};
  cd.nmcd.dwItemSpec = DWORD_PTR(i);
  cd.nmcd.uItemState = ((it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | (focused ? CDIS_FOCUS : 0);
  cd.nmcd.lItemlParam = it.param;
  // The colours are set before the item stage is sent and read from the record afterwards, so a
  // handler can change them in place.
  cd.clrText = selected && s.has_focus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Resolve(s.text, COLOR_WINDOWTEXT);
  cd.clrTextBk = selected ? GetSysColor(s.has_focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE)
                          : (s.text_bk == CLR_NONE ? CLR_NONE : Resolve(s.text_bk, COLOR_WINDOW));
  LRESULT answer = CDRF_DODEFAULT;
  if (prepaint & CDRF_NOTIFYITEMDRAW) {
    answer = CustomDraw(h, &cd.nmcd, CDDS_ITEMPREPAINT, dc, bounds);
    if (answer & CDRF_SKIPDEFAULT) return;
  }

  RECT label = ItemRect(h, s, i, LVIR_LABEL), icon = ItemRect(h, s, i, LVIR_ICON);
  RECT sel = ItemRect(h, s, i, LVIR_SELECTBOUNDS);
  if (View(h) != LVS_REPORT) sel = label;
  // Outside the report view only a selected item gets a fill; the others let the list's background
  // show through.
  if (cd.clrTextBk != CLR_NONE && (selected || View(h) == LVS_REPORT)) {
    HBRUSH b = CreateSolidBrush(cd.clrTextBk);
    RECT fill = (selected && View(h) == LVS_REPORT && !(s.ex_style & LVS_EX_FULLROWSELECT)) ? label : sel;
    if (!selected) fill = label;
    FillRect(dc, &fill, b);
    DeleteObject(b);
  }
  // State image (bits 12-15, 1-based), then the item's own image.
  UINT state_image = (it.state & LVIS_STATEIMAGEMASK) >> 12;
  // State 0 means no image: a state of 0x2000 shifts down to 2 and draws image 1.
  if (s.state_images && state_image > 0) {
    RECT st = StateIconRect(h, s, i);
    int cx, cy;
    ImageList_GetIconSize(s.state_images, &cx, &cy);
    ImageList_Draw(s.state_images, int(state_image) - 1, dc, st.left, (st.top + st.bottom - cy) / 2, ILD_TRANSPARENT);
  }
  HIMAGELIST images = View(h) == LVS_ICON ? s.normal : s.small;
  if (images) {
    int cx, cy;
    ImageList_GetIconSize(images, &cx, &cy);
    UINT style = ILD_TRANSPARENT | ((selected && s.has_focus && View(h) == LVS_ICON) ? ILD_SELECTED : 0);
    ImageList_Draw(images, ItemImage(h, s, i), dc, icon.left, (icon.top + icon.bottom - cy) / 2, style);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, cd.clrText);
  RECT text = label;
  // The tips measure the label's room with the same 2 pixels (kLabelMargin), and other cells with
  // the 6 used below (kCellMargin); change them together, or tips no longer match what is cut.
  InflateRect(&text, -2, 0);
  UINT fmt = TextFormat(View(h) == LVS_ICON ? LVCFMT_CENTER : LVCFMT_LEFT);
  std::string label_text = ItemText(h, s, i, 0);
  DrawTextA(dc, label_text.c_str(), -1, &text, fmt);

  if (View(h) == LVS_REPORT) {
    // Column 0 was drawn above as the label, so the loop starts at 1.
    for (int col = 1; col < ColumnCount(s); ++col) {
      RECT r = SubItemRect(h, s, i, col, LVIR_BOUNDS);
      if (answer & CDRF_NOTIFYSUBITEMDRAW) {
        cd.iSubItem = col;
        if (CustomDraw(h, &cd.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, r) & CDRF_SKIPDEFAULT) continue;
      }
      SetTextColor(dc, (selected && (s.ex_style & LVS_EX_FULLROWSELECT)) ? cd.clrText : Resolve(s.text, COLOR_WINDOWTEXT));
      std::string sub = ItemText(h, s, i, s.columns[size_t(col)].sub_item);
      RECT tr = {r.left + 6, r.top, r.right - 6, r.bottom};
      DrawTextA(dc, sub.c_str(), -1, &tr, TextFormat(s.columns[size_t(col)].fmt));
    }
  }
  // `sel` is the whole selection area in the report view but just the label in the others.
  if (focused) DrawFocusRect(dc, &sel);
  if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, &cd.nmcd, CDDS_ITEMPOSTPAINT, dc, bounds);
}

void DrawGrid(HWND h, State& s, HDC dc, const RECT& client) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, pen);
  int rh = RowHeight(h, s), top = HeaderHeight(h, s);
  // Each line takes the last pixel row of its item: a header of 20 and rows of 17 give y = 36, 53
  // and so on, past the last item to the bottom. RowHeight must be positive for the loop to end.
  for (int y = top + rh - 1; y < client.bottom; y += rh) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, client.right, y);
  }
  for (int col = 0; col < ColumnCount(s); ++col) {
    // A column at 100, 80 wide, scrolled by 30, has its line at 149.
    int x = ColumnLeft(s, col) + ColumnWidth(s, col) - 1 - s.scroll_x;
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, client.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void Paint(HWND h, State& s) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT client) {
    // With CLR_NONE whatever is already in the DC stays as the background.
    if (s.bk != CLR_NONE) {
      HBRUSH b = CreateSolidBrush(Resolve(s.bk, COLOR_WINDOW));
      FillRect(dc, &client, b);
      DeleteObject(b);
    }
    NMLVCUSTOMDRAW cd = {};
    LRESULT prepaint = CustomDraw(h, &cd.nmcd, CDDS_PREPAINT, dc, client);
    // This leaves just the lambda, and skips the grid, the items and the post-paint stage.
    if (prepaint & CDRF_SKIPDEFAULT) return;
    // The grid goes first, so item fills and text are painted over it.
    if (View(h) == LVS_REPORT && (s.ex_style & LVS_EX_GRIDLINES)) DrawGrid(h, s, dc, client);
    for (int i : VisibleItems(h, s)) DrawItem(h, s, dc, i, prepaint);
    if (prepaint & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, &cd.nmcd, CDDS_POSTPAINT, dc, client);
  });
}

// Draws item `i` through DrawItem into a bitmap filled with the key colour, then masks that colour
// out. The caller owns the returned list; `at`, if given, receives the item's top left corner in
// client coordinates.
HIMAGELIST CreateDragImage(HWND h, State& s, int i, POINT* at) {
  RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
  int w = std::max<int>(1, b.right - b.left), ht = std::max<int>(1, b.bottom - b.top);
  COLORREF key = RGB(0xFF, 0x00, 0xFE);  // a colour items never use, made transparent
  HDC screen = GetDC(h);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, ht);
  HGDIOBJ old = SelectObject(mem, bmp);
  HGDIOBJ old_font = SelectObject(mem, FontOf(h));
  RECT all = {0, 0, w, ht};
  HBRUSH kb = CreateSolidBrush(key);
  FillRect(mem, &all, kb);
  DeleteObject(kb);
  // DrawItem works in client coordinates; the shifted origin brings an item at (40, 60) to (0, 0)
  // of the bitmap.
  SetViewportOrgEx(mem, -b.left, -b.top, nullptr);
  bool had_focus = s.has_focus;
  s.has_focus = false;  // the image shows the item without its highlight
  COLORREF saved_bk = s.text_bk;
  // No text background, so an unselected label is not filled and the key colour stays around its
  // text. Both changed fields are put back right after the drawing.
  s.text_bk = CLR_NONE;
  DrawItem(h, s, mem, i, CDRF_DODEFAULT);
  s.text_bk = saved_bk;
  s.has_focus = had_focus;
  SetViewportOrgEx(mem, 0, 0, nullptr);
  SelectObject(mem, old_font);
  // The bitmap has to be out of the DC before the image list reads it and before it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(h, screen);
  HIMAGELIST list = ImageList_Create(w, ht, ILC_COLOR24 | ILC_MASK, 1, 1);
  ImageList_AddMasked(list, bmp, key);
  DeleteObject(bmp);
  if (at) *at = {b.left, b.top};
  return list;
}

}  // namespace vx::comctl::lv
