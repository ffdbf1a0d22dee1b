// The list box: items with texts and item data, single, multiple or extended selection, sorting
// (by text, or by WM_COMPAREITEM for owner-drawn lists without texts), owner-drawn items of fixed
// or variable height, searches, and the horizontal extent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/user/ctl_common.h"

namespace vx::user::ctl {
namespace {

// For lists without strings, text stays empty and data carries the value passed to LB_ADDSTRING or
// LB_INSERTSTRING. In lists with strings, data starts at 0 until LB_SETITEMDATA. A height of 0
// means the item uses the list's item_height.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = 0;
};

// One per window, made on WM_NCCREATE and released on WM_NCDESTROY. The indexes cur and anchor are
// -1 when there is none, so each insertion or deletion has to adjust them along with items.
struct ListBox {
  std::vector<Item> items;
  int cur = -1;  // single selection: the selected item; otherwise the caret
  // The fixed end of a Shift range in an extended selection. UserSelect leaves it in place while
  // extending, so the range can swing to either side of it.
  int anchor = -1;
  int top = 0;
  int extent = 0;
  // Stays 0 until the first message after WM_NCCREATE, when ListBoxProc fills it from the font or,
  // for LBS_OWNERDRAWFIXED, from the owner's answer.
  UINT item_height = 0;
  bool focused = false;
  bool scrolls = false;  // made with a vertical scroll bar, shown while the items need it
};

bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
// WPARAM is unsigned, so a caller's -1 turns into a huge number and fails this one test; no
// separate check for negative indexes is needed.
bool Valid(const ListBox& l, WPARAM i) { return i < l.items.size(); }

// The window that hears of this list: a combo box's list reports to the combo box, which passes
// owner-draw requests on to its own parent.
HWND Owner(HWND h) { return GetParent(h); }

UINT DefaultHeight(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return UINT(tm.tmHeight);
}

// Offers the list's height as the default and falls back to it when the owner leaves 0, so
// item_height has to be set before this is called.
UINT Measure(HWND h, ListBox* l, UINT index, ULONG_PTR data) {
  if (!OwnerDraw(h)) return l->item_height;
  MEASUREITEMSTRUCT mis = {ODT_LISTBOX, UINT(GetDlgCtrlID(h)), index, 0, l->item_height, data};
  SendMessageA(Owner(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight ? mis.itemHeight : l->item_height;
}

// A negative result puts a before b. Without strings the order is the owner's to decide, from the
// two item data values.
int Compare(HWND h, const Item& a, const Item& b, UINT ia, UINT ib) {
  if (HasStrings(h)) return CompareNoCase(a.text, b.text);
  COMPAREITEMSTRUCT cis = {ODT_LISTBOX, UINT(GetDlgCtrlID(h)), h, ia, a.data, ib, b.data, 0};
  return int(SendMessageA(Owner(h), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

// Returns the index the item ended up at, or LB_ERR for a position beyond the end. A negative
// position appends, which is how an unsorted LB_ADDSTRING arrives here with -1.
LRESULT Insert(HWND h, ListBox* l, LPARAM lp, int at, bool sorted) {
  Item item;
  if (HasStrings(h)) {
    item.text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
  } else {
    item.data = ULONG_PTR(lp);
  }
  int n = int(l->items.size());
  if (sorted) {
    at = n;
    for (int i = 0; i < n; ++i) {
      // Stops at the first item that sorts after the new one, so equal items keep their order of
      // arrival: "b" added to a, b, c goes to index 2, behind the old "b". The new item has no
      // index yet and is passed as -1.
      if (Compare(h, item, l->items[size_t(i)], UINT(-1), UINT(i)) < 0) {
        at = i;
        break;
      }
    }
  } else if (at < 0 || at > n) {
    if (at > n) return LB_ERR;
    at = n;
  }
  // Measured before it joins the vector, under the index it is about to take. Later insertions may
  // shift it, but the height stays with the item.
  if (Style(h) & LBS_OWNERDRAWVARIABLE) item.height = Measure(h, l, UINT(at), item.data);
  l->items.insert(l->items.begin() + at, item);
  // The caret and anchor stay on the same items, which have moved down by one. A value of -1 is
  // below every possible position and so is left alone.
  if (l->cur >= at) ++l->cur;
  if (l->anchor >= at) ++l->anchor;
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

// The caller must pass a valid index and refresh the scroll bar and window itself. The owner is
// told first, while the item and its data still exist, so it can release what the data refers to.
void DeleteItem(HWND h, ListBox* l, size_t i) {
  if (OwnerDraw(h)) {
    DELETEITEMSTRUCT dis = {ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(i), h, l->items[i].data};
    SendMessageA(Owner(h), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  l->items.erase(l->items.begin() + long(i));
  // With multiple selection the caret passes to the item that moved into the gap, or to the new
  // last one; deleting the sole item gives min(0, -1) = -1. In a single selection list, deleting
  // the current item leaves none.
  if (l->cur == int(i)) l->cur = MultiSel(h) ? std::min<int>(int(i), int(l->items.size()) - 1) : -1;
  else if (l->cur > int(i)) --l->cur;
  if (l->anchor >= int(i)) l->anchor = std::min(l->anchor, int(l->items.size()) - 1);
}

// A search from after `start` round to it: a prefix match, or a whole match for the exact form.
LRESULT Find(HWND h, const ListBox& l, WPARAM start, LPARAM lp, bool exact) {
  int n = int(l.items.size());
  if (n == 0) return LB_ERR;
  // A negative or out-of-range start searches from the top. Otherwise the start item is tried
  // last: with 4 items and start 2 the order is 3, 0, 1, 2.
  int from = (LONG(start) < 0 || int(start) >= n) ? 0 : int(start) + 1;
  for (int k = 0; k < n; ++k) {
    const Item& it = l.items[size_t((from + k) % n)];
    bool hit;
    if (HasStrings(h)) {
      std::string want = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      hit = exact ? CompareNoCase(it.text, want) == 0 : StartsWithNoCase(it.text, want);
    } else {
      hit = it.data == ULONG_PTR(lp);
    }
    if (hit) return (from + k) % n;
  }
  return LB_ERR;
}

// An item's height: its own (a list of items of their own heights), else the list's.
UINT HeightOf(const ListBox& l, const Item& item) { return item.height ? item.height : l.item_height; }

int VisibleRows(HWND h, const ListBox& l) {
  RECT r;
  GetClientRect(h, &r);
  // Counts whole rows of the list's common height: a client 100 high with rows of 16 gives 6. The
  // lower limits avoid a division by zero and keep paging moving by at least one row in a very low
  // window.
  return std::max(1, int((r.bottom - r.top) / std::max<UINT>(l.item_height, 1)));
}

// The vertical bar tells the items, the page of rows shown and the top row. It shows only while
// there are more items than rows, unless the list asks to keep it (disabled) all the time.
void SyncScrollBar(HWND h, const ListBox& l) {
  // A list made without WS_VSCROLL must not gain a bar, and ShowScrollBar below would add that
  // style.
  if (!l.scrolls) return;
  const int rows = VisibleRows(h, l);
  // Items of their own heights need the bar once they are higher together than the list.
  bool more = int(l.items.size()) > rows;
  if (Style(h) & LBS_OWNERDRAWVARIABLE) {
    RECT r;
    GetClientRect(h, &r);
    LONG total = 0;
    for (const Item& item : l.items) total += LONG(HeightOf(l, item));
    more = total > r.bottom - r.top;
  }
  ShowScrollBar(h, SB_VERT, more || (Style(h) & LBS_DISABLENOSCROLL));
  // With this range and page the highest bar position is the item count less the rows: 20 items
  // and 6 rows give 19 - 5 = 14, the same limit LB_SETTOPINDEX and WM_VSCROLL put on top.
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, int(l.items.size()) - 1), UINT(rows),
                   l.top, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Scrolls by the least that brings the item into view. With 6 rows and top 0, item 9 makes top 4,
// so rows 4 to 9 show. An index of -1 changes nothing.
void EnsureVisible(HWND h, ListBox* l, int i) {
  if (i < 0) return;
  int rows = VisibleRows(h, *l);
  if (i < l->top) l->top = i;
  else if (i >= l->top + rows) l->top = i - rows + 1;
  SyncScrollBar(h, *l);
}

// Adds up the heights from the top row down to the item, since items may differ in height. The
// index must be valid, as the item is read without a check.
RECT ItemRect(HWND h, const ListBox& l, int i) {
  RECT r;
  GetClientRect(h, &r);
  int y = 0;
  for (int k = l.top; k < i && k < int(l.items.size()); ++k)
    y += int(HeightOf(l, l.items[size_t(k)]));
  return RECT{r.left, r.top + y, r.right, r.top + y + int(HeightOf(l, l.items[size_t(i)]))};
}

// Takes the ends in either order, includes both and clips them to the list, so callers can pass 0
// and count - 1 even for an empty list. Items outside the range keep their state.
void SelectRange(ListBox* l, int a, int b, bool on) {
  if (a > b) std::swap(a, b);
  for (int i = std::max(a, 0); i <= b && i < int(l->items.size()); ++i) l->items[size_t(i)].selected = on;
}

// A user's choice of item `i` (click or key), by the selection kind; notifies when it changed.
void UserSelect(HWND h, ListBox* l, int i, bool toggle, bool extend) {
  if (i < 0 || i >= int(l->items.size()) || (Style(h) & LBS_NOSEL)) return;
  // The state before the change, compared at the end so that choosing the same item again sends no
  // LBN_SELCHANGE.
  std::vector<bool> before;
  for (auto& it : l->items) before.push_back(it.selected);
  int old_cur = l->cur;
  if (Style(h) & LBS_MULTIPLESEL) {
    if (toggle) l->items[size_t(i)].selected = !l->items[size_t(i)].selected;
  } else if (Style(h) & LBS_EXTENDEDSEL) {
    // The anchor does not move here. With anchor 3, Shift on item 6 selects 3 to 6, and Shift on
    // item 1 afterwards leaves 1 to 3. Holding Ctrl as well adds the range to what is already
    // selected.
    if (extend && l->anchor >= 0) {
      if (!toggle) SelectRange(l, 0, int(l->items.size()) - 1, false);
      SelectRange(l, l->anchor, i, true);
    } else if (toggle) {
      l->items[size_t(i)].selected = !l->items[size_t(i)].selected;
      l->anchor = i;
    } else {
      SelectRange(l, 0, int(l->items.size()) - 1, false);
      l->items[size_t(i)].selected = true;
      l->anchor = i;
    }
  } else {
    for (auto& it : l->items) it.selected = false;
    l->items[size_t(i)].selected = true;
  }
  l->cur = i;
  EnsureVisible(h, l, i);
  InvalidateRect(h, nullptr, TRUE);
  bool changed = l->cur != old_cur;
  for (size_t k = 0; k < l->items.size(); ++k) changed |= before[k] != l->items[k].selected;
  // Comes last, after caret, selection and scroll position are settled, so an owner that queries
  // the list in response gets the new state.
  if (changed && (Style(h) & LBS_NOTIFY)) Notify(h, LBN_SELCHANGE);
}

// Walks down from the top row and ignores the x coordinate. Gives -1 above the first row shown or
// below the last item.
int ItemAt(HWND h, const ListBox& l, POINT p) {
  for (int i = l.top; i < int(l.items.size()); ++i) {
    RECT r = ItemRect(h, l, i);
    if (p.y < r.bottom) return p.y >= r.top ? i : -1;
  }
  return -1;
}

void PaintList(HWND h, ListBox* l) {
  Paint(h, [&](HDC dc, RECT client) {
    HBRUSH bg = ParentColours(h, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &client, bg);
    for (int i = l->top; i < int(l->items.size()); ++i) {
      RECT r = ItemRect(h, *l, i);
      // Tests the top edge, so a last row that is only partly in view is still drawn.
      if (r.top >= client.bottom) break;
      const Item& it = l->items[size_t(i)];
      bool sel = it.selected;
      if (OwnerDraw(h)) {
        UINT state = (sel ? ODS_SELECTED : 0) | (l->focused && i == l->cur ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        SendDrawItem(Owner(h), h, ODT_LISTBOX, GetDlgCtrlID(h), UINT(i), ODA_DRAWENTIRE, state, dc, r, it.data);
        // The owner draws the whole item, including the selection and focus look it was told about
        // in state, so the default text and focus rectangle are skipped.
        continue;
      }
      COLORREF fg = SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      // An unselected item sets the background colour already in the DC, so both cases can be
      // restored the same way below.
      COLORREF bk = SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc));
      // The opaque rectangle is the full row, so the highlight spans the list's width however
      // short the text is.
      ExtTextOutA(dc, r.left + 2, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, it.text.c_str(), UINT(it.text.size()), nullptr);
      SetTextColor(dc, fg);
      SetBkColor(dc, bk);
      if (l->focused && i == l->cur) DrawFocusRect(dc, &r);
    }
  });
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleFont(h, msg, wp, lp, &result)) {
    // Rows drawn by the list follow the new font; owner-drawn lists keep the height they were
    // given.
    if (msg == WM_SETFONT)
      if (auto* l = Get<ListBox>(h); l && !OwnerDraw(h)) l->item_height = DefaultHeight(h);
    return result;
  }
  // The style has to be remembered now, because ShowScrollBar sets and clears WS_VSCROLL as the
  // bar comes and goes.
  if (msg == WM_NCCREATE) Make<ListBox>(h)->scrolls = (Style(h) & WS_VSCROLL) != 0;
  ListBox* l = Get<ListBox>(h);
  if (!l) return DefWindowProcA(h, msg, wp, lp);
  if (l->item_height == 0 && msg != WM_NCCREATE && msg != WM_NCDESTROY) {
    // The font height goes in first: Measure offers it to the owner as the default, and a nonzero
    // value keeps messages that arrive during that call from measuring again.
    l->item_height = DefaultHeight(h);
    if (Style(h) & LBS_OWNERDRAWFIXED) l->item_height = Measure(h, l, 0, 0);
  }
  bool sorted = (Style(h) & LBS_SORT) != 0;
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // Sorting applies to LB_ADDSTRING alone; LB_INSERTSTRING puts the item where the caller
      // asks, even in a list with LBS_SORT.
      LRESULT r = msg == LB_ADDSTRING ? Insert(h, l, lp, -1, sorted) : Insert(h, l, lp, int(LONG(wp)), false);
      SyncScrollBar(h, *l);
      return r;
    }
    case LB_DELETESTRING:
      if (!Valid(*l, wp)) return LB_ERR;
      DeleteItem(h, l, wp);
      SyncScrollBar(h, *l);
      InvalidateRect(h, nullptr, TRUE);
      return LRESULT(l->items.size());
    // Deletes from the end, so each index reported in WM_DELETEITEM is the item's real one and
    // nothing has to be shifted in the vector.
    case LB_RESETCONTENT:
      while (!l->items.empty()) DeleteItem(h, l, l->items.size() - 1);
      l->cur = l->anchor = -1;
      l->top = 0;
      SyncScrollBar(h, *l);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return LRESULT(l->items.size());
    case LB_GETTEXT:
      if (!Valid(*l, wp)) return LB_ERR;
      if (!HasStrings(h)) {
        // A list without strings hands out the item data in place of a text, and LB_GETTEXTLEN
        // reports its size to match.
        if (lp) memcpy(reinterpret_cast<void*>(lp), &l->items[wp].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
      }
      // The caller's buffer holds the whole text (LB_GETTEXTLEN + 1).
      return CopyOut(l->items[wp].text, reinterpret_cast<char*>(lp), l->items[wp].text.size() + 1);
    case LB_GETTEXTLEN:
      if (!Valid(*l, wp)) return LB_ERR;
      return HasStrings(h) ? LRESULT(l->items[wp].text.size()) : LRESULT(sizeof(ULONG_PTR));
    case LB_GETITEMDATA:
      return Valid(*l, wp) ? LRESULT(l->items[wp].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(*l, wp)) return LB_ERR;
      l->items[wp].data = ULONG_PTR(lp);
      return 0;
    case LB_SETCURSEL:
      if (MultiSel(h)) return LB_ERR;
      // Cleared before the index is checked, so passing -1 is the way to remove the selection,
      // although the answer is then LB_ERR.
      for (auto& it : l->items) it.selected = false;
      if (!Valid(*l, wp)) {
        l->cur = -1;
        InvalidateRect(h, nullptr, TRUE);
        return LB_ERR;
      }
      l->cur = int(wp);
      l->items[wp].selected = true;
      EnsureVisible(h, l, l->cur);
      InvalidateRect(h, nullptr, TRUE);
      return l->cur;
    case LB_GETCURSEL:
      if (MultiSel(h)) return l->cur;
      // LB_SETCARETINDEX moves cur without selecting, so cur alone does not prove that the item is
      // selected.
      return l->cur >= 0 && l->items[size_t(l->cur)].selected ? l->cur : LB_ERR;
    case LB_SETSEL:
      if (!MultiSel(h)) return LB_ERR;
      // Cast to 32 bits so that -1 is recognised whether or not the caller sign-extended it. It
      // addresses all items and leaves caret and anchor where they are.
      if (LONG(lp) == -1) {
        SelectRange(l, 0, int(l->items.size()) - 1, wp != 0);
      } else {
        if (!Valid(*l, WPARAM(lp))) return LB_ERR;
        l->items[size_t(lp)].selected = wp != 0;
        l->cur = l->anchor = int(lp);
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETSEL:
      return Valid(*l, wp) ? LRESULT(l->items[wp].selected) : LB_ERR;
    case LB_GETSELCOUNT:
      if (!MultiSel(h)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
      if (!MultiSel(h)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      if (!out) return LB_ERR;
      LRESULT n = 0;
      // wp is the number of ints the caller's buffer holds; the loop stops once that many indexes
      // are written.
      for (size_t i = 0; i < l->items.size() && size_t(n) < wp; ++i)
        if (l->items[i].selected) out[n++] = int(i);
      return n;
    }
    case LB_SELITEMRANGE:
      if (!MultiSel(h)) return LB_ERR;
      SelectRange(l, LOWORD(lp), HIWORD(lp), wp != 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_SELITEMRANGEEX:
      if (!MultiSel(h)) return LB_ERR;
      // The order of the ends decides the action: 2 and 5 select items 2 to 5, while 5 and 2
      // deselect the same items.
      SelectRange(l, int(LONG(wp)), int(LONG(lp)), LONG(wp) <= LONG(lp));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_FINDSTRING:
      return Find(h, *l, wp, lp, false);
    case LB_FINDSTRINGEXACT:
      return Find(h, *l, wp, lp, true);
    case LB_SELECTSTRING: {
      LRESULT i = Find(h, *l, wp, lp, false);
      // A list with multiple selection only reports the match; its selection and caret stay as
      // they are.
      if (i == LB_ERR || MultiSel(h)) return i == LB_ERR ? LB_ERR : i;
      return SendMessageA(h, LB_SETCURSEL, WPARAM(i), 0);
    }
    case LB_GETTOPINDEX:
      return l->top;
    case LB_SETTOPINDEX:
      if (!Valid(*l, wp)) return LB_ERR;
      // No further than the last full page, as the scroll bar goes: items that fit stay in sight.
      l->top = std::min(int(wp), std::max(0, int(l->items.size()) - VisibleRows(h, *l)));
      SyncScrollBar(h, *l);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_SETCARETINDEX:
      if (!Valid(*l, wp)) return LB_ERR;
      l->cur = int(wp);
      EnsureVisible(h, l, l->cur);
      return 0;
    case LB_GETCARETINDEX:
      return l->cur;
    case LB_SETANCHORINDEX:
      if (!Valid(*l, wp)) return LB_ERR;
      l->anchor = int(wp);
      return 0;
    case LB_GETANCHORINDEX:
      return l->anchor;
    case LB_SETHORIZONTALEXTENT: {
      l->extent = int(wp);
      RECT r;
      GetClientRect(h, &r);
      // The page is the client width, so an extent of 300 in a client 200 wide gives a highest
      // position of 299 - 199 = 100.
      SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, std::max(0, l->extent - 1), UINT(r.right - r.left), 0, 0};
      if (Style(h) & WS_HSCROLL) SetScrollInfo(h, SB_HORZ, &si, TRUE);
      return 0;
    }
    case LB_GETHORIZONTALEXTENT:
      return l->extent;
    case LB_SETITEMHEIGHT:
      if (HIWORD(lp) != 0 || LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      // With variable heights wp names the one item to change; otherwise wp is ignored and the
      // height applies to the whole list.
      if (Style(h) & LBS_OWNERDRAWVARIABLE) {
        if (!Valid(*l, wp)) return LB_ERR;
        l->items[wp].height = LOWORD(lp);
      } else {
        l->item_height = LOWORD(lp);
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT:
      if ((Style(h) & LBS_OWNERDRAWVARIABLE) && Valid(*l, wp) && l->items[wp].height) return l->items[wp].height;
      return l->item_height;
    case LB_GETITEMRECT:
      if (!Valid(*l, wp) || !lp) return LB_ERR;
      *reinterpret_cast<RECT*>(lp) = ItemRect(h, *l, int(wp));
      return 0;
    case LB_ITEMFROMPOINT: {
      int i = ItemAt(h, *l, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // The high word 1 marks a point on no item; the low word is then the last item, or 0 in an
      // empty list.
      return i < 0 ? MAKELONG(std::max(0, int(l->items.size()) - 1), 1) : MAKELONG(i, 0);
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      int i = ItemAt(h, *l, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      bool multiple = (Style(h) & LBS_MULTIPLESEL) != 0;
      // In an LBS_MULTIPLESEL list a plain click toggles. In an extended one it takes Ctrl to
      // toggle, and Shift extends from the anchor.
      UserSelect(h, l, i, multiple || (wp & MK_CONTROL), (wp & MK_SHIFT) != 0);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (Style(h) & LBS_NOTIFY) Notify(h, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      int n = int(l->items.size());
      if (n == 0) return 0;
      int rows = VisibleRows(h, *l);
      // May be -1, which the limits below absorb: Up and Down both go to item 0, and Page Down
      // with 6 rows goes to item 5 if there are that many.
      int i = l->cur;
      switch (wp) {
        case VK_UP: i = std::max(0, i - 1); break;
        case VK_DOWN: i = std::min(n - 1, i + 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_PRIOR: i = std::max(0, i - rows); break;
        case VK_NEXT: i = std::min(n - 1, i + rows); break;
        case VK_SPACE:
          if (Style(h) & LBS_MULTIPLESEL) UserSelect(h, l, std::max(i, 0), true, false);
          return 0;
        default: return 0;
      }
      // Here the movement keys carry only the caret, and the space bar toggles the item under it.
      // In other lists the selection moves along.
      if (Style(h) & LBS_MULTIPLESEL) {
        l->cur = i;
        EnsureVisible(h, l, i);
        InvalidateRect(h, nullptr, TRUE);
      } else {
        UserSelect(h, l, i, false, GetKeyState(VK_SHIFT) < 0);
      }
      return 0;
    }
    case WM_CHAR: {
      // A typed character selects the next item starting with it.
      if (!HasStrings(h) || wp < 32) return 0;
      char prefix[2] = {char(wp), 0};
      // Starts after the caret, so typing the same letter again steps through the matching items
      // and wraps round. With no caret, -1 searches from the top.
      LRESULT i = Find(h, *l, WPARAM(l->cur), reinterpret_cast<LPARAM>(prefix), false);
      if (i != LB_ERR) UserSelect(h, l, int(i), false, false);
      return 0;
    }
    case WM_SETFOCUS:
      l->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      if (Style(h) & LBS_NOTIFY) Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      if (Style(h) & LBS_NOTIFY) Notify(h, LBN_KILLFOCUS);
      return 0;
    // The frame's scroll bar only sends requests, so top is moved here and the position written
    // back. Downward moves stop at the last full page: 20 items, 6 rows and top 12 page down to
    // 14, not 18.
    case WM_VSCROLL: {
      int n = int(l->items.size()), rows = VisibleRows(h, *l);
      switch (LOWORD(wp)) {
        case SB_LINEUP: l->top = std::max(0, l->top - 1); break;
        case SB_LINEDOWN: l->top = std::min(std::max(0, n - rows), l->top + 1); break;
        case SB_PAGEUP: l->top = std::max(0, l->top - rows); break;
        case SB_PAGEDOWN: l->top = std::min(std::max(0, n - rows), l->top + rows); break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: l->top = std::clamp(int(HIWORD(wp)), 0, std::max(0, n - rows)); break;
        default: break;
      }
      SetScrollPos(h, SB_VERT, l->top, TRUE);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETDLGCODE:
      // Keeps a dialog from using arrow keys and typed characters for its own navigation, so they
      // reach WM_KEYDOWN and WM_CHAR above.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      PaintList(h, l);
      return 0;
    case WM_ERASEBKGND:
      // PaintList fills the entire client area itself, so erasing first would only add flicker.
      return TRUE;
    case WM_CREATE:
    case WM_SIZE:
      SyncScrollBar(h, *l);  // a new list has no item to scroll; a higher one may show them all
      break;
    // The items go before the state is released, so the owner still gets WM_DELETEITEM for each
    // owner-drawn one. After the release l must not be used; the default handling below does not
    // need it.
    case WM_NCDESTROY:
      while (!l->items.empty()) DeleteItem(h, l, l->items.size() - 1);
      Release<ListBox>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::user::ctl
