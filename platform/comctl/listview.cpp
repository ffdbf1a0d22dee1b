// The list view's messages: items, columns, states and their notifications, searching and
// sorting, mouse and keys. Geometry, painting and the label editor live in files of their own.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/comctl/listview_internal.h"
#include "platform/comctl/listview_tips.h"

namespace vx::comctl::lv {
namespace {

// Turns window messages into changes to one list's State. ListViewProc has that State made at
// WM_NCCREATE and passes each later message to a helper, which edits the items or columns,
// notifies the parent, then lays out and invalidates. Selection, focus and check marks set by
// mouse, keys or LVM_SETITEMSTATE go through SetState, so the parent can refuse them. A mouse
// press leaves its item, point and edit intent in the State for the move and release that follow.
// This timer delays a label edit so that a double click can still cancel it.
constexpr UINT_PTR kEditTimer = 0x4C56;

// The structure starts zeroed and its item data is looked up at the moment of sending, so a caller
// must notify while the item is still in the list. An index that is not valid, such as the -1 of
// DeleteAll, sends 0 as the data. The result is the parent's answer, which callers read as a
// refusal or as TRUE.
LRESULT NotifyItem(HWND h, UINT code, int i, UINT new_state = 0, UINT old_state = 0, UINT changed = 0,
                   POINT at = {0, 0}, int sub = 0) {
  const State* s = Of(h);
  NMITEMACTIVATE nm = {};
  nm.iItem = i;
  nm.iSubItem = sub;
  nm.uNewState = new_state;
  nm.uOldState = old_state;
  nm.uChanged = changed;
  nm.ptAction = at;
  nm.lParam = (s && Valid(*s, i)) ? s->items[size_t(i)].param : 0;
  return SendNotify(h, code, &nm.hdr);
}

void InvalidateItem(HWND h, const State& s, int i) {
  RECT r = ItemRect(h, s, i, LVIR_BOUNDS);
  // In report view the strip is widened to the whole client width, so the row is repainted from
  // edge to edge whatever its bounds cover.
  if (View(h) == LVS_REPORT) {
    RECT c;
    GetClientRect(h, &c);
    r.left = 0;
    r.right = c.right;
  }
  InvalidateRect(h, &r, TRUE);
}

// Declared early because SetState and ClearOthers call each other. The recursion stops after one
// level: ClearOthers passes a state of 0, so the inner call never gains focus or selection and
// does no clearing of its own.
bool SetState(HWND h, State& s, int i, UINT state, UINT mask);

// Where an item is: its place on the icon views' grid, else its bounds' top-left corner.
POINT Position(HWND h, const State& s, int i) {
  // Icon positions are stored in content coordinates and the scroll origin is taken off to get
  // client ones: a stored x of 200 with an origin of 50 gives 150. LVM_SETITEMPOSITION adds the
  // origin back. The index is not checked here, so callers pass a valid one.
  if (View(h) == LVS_ICON || View(h) == LVS_SMALLICON)
    return {s.items[size_t(i)].pos.x - s.origin.x, s.items[size_t(i)].pos.y - s.origin.y};
  RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
  return {b.left, b.top};
}

// Clears `bits` on every item but `except`; false when the parent refused one.
bool ClearOthers(HWND h, State& s, int except, UINT bits) {
  // The results are gathered with &=, which does not stop early: after one refusal the remaining
  // items are still cleared. An `except` of -1 matches no index and so clears the bits everywhere.
  bool ok = true;
  for (int k = 0; k < Count(s); ++k)
    if (k != except && (s.items[size_t(k)].state & bits)) ok &= SetState(h, s, k, 0, bits);
  return ok;
}

// Every state change goes through here: LVN_ITEMCHANGING first (non-zero refuses), then the
// change, then LVN_ITEMCHANGED. One focused item; one selected item with LVS_SINGLESEL.
bool SetState(HWND h, State& s, int i, UINT state, UINT mask) {
  if (!Valid(s, i)) return false;
  UINT old = s.items[size_t(i)].state;
  // Bits outside the mask keep their old value. With old = selected (2), state = mask = focused
  // (1), the result is 3, so an item can gain focus without losing its selection.
  UINT now = (old & ~mask) | (state & mask);
  // Asking for what is already so succeeds without any notification or repaint. Loops that set a
  // whole range rely on this to stay quiet for rows that do not change.
  if (now == old) return true;
  if (NotifyItem(h, LVN_ITEMCHANGING, i, now, old, LVIF_STATE)) return false;
  // Runs after the parent has agreed and before this item takes the bit, so the parent hears of
  // the old holder losing focus before it hears of the new one gaining it.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) ClearOthers(h, s, i, LVIS_FOCUSED);
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
    ClearOthers(h, s, i, LVIS_SELECTED);
  old = s.items[size_t(i)].state;  // the clearing above may have touched nothing of ours, but be exact
  s.items[size_t(i)].state = (old & ~mask) | (state & mask);
  NotifyItem(h, LVN_ITEMCHANGED, i, s.items[size_t(i)].state, old, LVIF_STATE);
  InvalidateItem(h, s, i);
  return true;
}

// Focus is found by scanning the state bits rather than kept as an index, so inserting, deleting
// and sorting have nothing to adjust for it. Gives -1 when no item is focused.
int FocusedItem(const State& s) {
  for (int i = 0; i < Count(s); ++i)
    if (s.items[size_t(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

// Builds the item completely before touching the list, then picks its place, moves the stored
// indexes and notifies the parent. Returns the index really used, which can differ from the one
// asked for, or -1 for a sub-item, since those are set through SetItem.
int Insert(HWND h, State& s, const LVITEMA& in) {
  if (in.iSubItem != 0) return -1;
  Item it;
  if (in.mask & LVIF_TEXT) {
    if (in.pszText == LPSTR_TEXTCALLBACKA) it.text_callback = true;
    else it.texts = {Text(in.pszText)};
  }
  // Keeps at least one text slot in every new item, even one whose text comes from a callback. The
  // sorted insertion below reads texts[0] without checking the size.
  if (it.texts.empty()) it.texts.resize(1);
  if (in.mask & LVIF_IMAGE) it.image = in.iImage;
  if (in.mask & LVIF_PARAM) it.param = in.lParam;
  if (in.mask & LVIF_INDENT) it.indent = in.iIndent;
  // Out-of-range places are accepted: 1000 in a list of three items appends at 3, and a negative
  // one inserts at the front.
  int at = std::clamp(in.iItem, 0, Count(s));
  // With a sorting style the caller's index is ignored. The scan stops at the first item that must
  // come after the new one, so equal texts keep their order of arrival: inserting "b" into a, b, c
  // in ascending order stops at c and gives index 2.
  if (Style(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool down = Style(h) & LVS_SORTDESCENDING;
    at = 0;
    while (at < Count(s)) {
      int c = vx::user::ctl::CompareNoCase(s.items[size_t(at)].texts[0], it.texts[0]);
      if (down ? c < 0 : c > 0) break;
      ++at;
    }
  }
  s.items.insert(s.items.begin() + at, it);
  // Stored indexes at or after the new item move up by one to stay on their rows: a mark of 2
  // becomes 3 after an insertion at 1. A mark of -1 is below any possible place and stays as it
  // is.
  if (s.focus_mark >= at) ++s.focus_mark;
  if (s.edit_item >= at) ++s.edit_item;
  if (View(h) == LVS_ICON || View(h) == LVS_SMALLICON) PlaceInserted(h, s, at);
  if ((in.mask & LVIF_STATE) && (in.state & in.stateMask))
    s.items[size_t(at)].state = in.state & in.stateMask;
  NotifyItem(h, LVN_INSERTITEM, at);
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

bool Delete(HWND h, State& s, int i) {
  if (!Valid(s, i)) return false;
  // The editor is closed before its item goes, and without this edit_item would point at the
  // following row after the erase.
  if (s.edit_item == i) EndEdit(h, s, false);
  // Sent before the erase, so the notification still carries the item's data and the parent can
  // free what hangs on it.
  NotifyItem(h, LVN_DELETEITEM, i);
  if (!Valid(s, i)) return false;  // the parent changed the list meanwhile
  s.items.erase(s.items.begin() + i);
  // The mark is dropped with its own item and slides down when an earlier one goes: mark 5 becomes
  // 4 after deleting item 2.
  if (s.focus_mark == i) s.focus_mark = -1;
  else if (s.focus_mark > i) --s.focus_mark;
  if (s.edit_item > i) --s.edit_item;
  // Keeps the first visible row within the list. With top at 9 and ten items, deleting one leaves
  // nine and top becomes 8; an emptied list gives 0 because of the inner max.
  s.top = std::clamp(s.top, 0, std::max(0, Count(s) - 1));
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

bool DeleteAll(HWND h, State& s) {
  if (s.edit) EndEdit(h, s, false);
  // A parent answering TRUE to LVN_DELETEALLITEMS asks for no LVN_DELETEITEM per item.
  if (!NotifyItem(h, LVN_DELETEALLITEMS, -1))
    for (int i = 0; i < Count(s); ++i) NotifyItem(h, LVN_DELETEITEM, i);
  // Cleared only after the notifications, which read each item's data out of this vector.
  s.items.clear();
  s.top = 0;
  s.focus_mark = -1;
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// Writes only the fields named in the caller's mask. The caller has already checked iItem; a
// sub-item gets its text and nothing else, because image, data, state and indent are kept per row.
void FillItem(HWND h, State& s, LVITEMA* out) {
  const Item& it = s.items[size_t(out->iItem)];
  if (out->mask & LVIF_TEXT) {
    if (out->pszText && out->cchTextMax > 0)
      CopyOut(ItemText(h, s, out->iItem, out->iSubItem), out->pszText, size_t(out->cchTextMax));
  }
  if (out->iSubItem != 0) return;
  if (out->mask & LVIF_IMAGE) out->iImage = ItemImage(h, s, out->iItem);
  if (out->mask & LVIF_PARAM) out->lParam = it.param;
  // Only the bits named in stateMask are reported, so a caller that leaves it at 0 reads a state
  // of 0.
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
}

void SetSubText(State& s, int i, int sub, const char* text) {
  Item& it = s.items[size_t(i)];
  // Only the item's own text can be switched to a callback. The stored string is left alone;
  // ItemText looks at the flag first and asks the parent instead.
  if (sub == 0 && text == LPSTR_TEXTCALLBACKA) {
    it.text_callback = true;
    return;
  }
  // Sub-item texts are stored only as far as they were set. Setting sub-item 3 on an item with one
  // text grows it to four, with 1 and 2 empty.
  if (int(it.texts.size()) <= sub) it.texts.resize(size_t(sub) + 1);
  it.texts[size_t(sub)] = Text(text);
  if (sub == 0) it.text_callback = false;
}

bool SetItem(HWND h, State& s, const LVITEMA& in) {
  // The limit of 255 bounds how far SetSubText can grow an item's texts from a caller's number.
  if (!Valid(s, in.iItem) || in.iSubItem < 0 || in.iSubItem > 255) return false;
  Item& it = s.items[size_t(in.iItem)];
  if (in.iSubItem == 0) {
    // State is left out of this set because SetState sends its own pair of notifications. A call
    // that changes text and state therefore gives the parent two pairs, and each can be refused
    // separately.
    UINT changed = in.mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    if (changed) {
      // Asked before any field is written, so a refusal leaves the text, image and data as they
      // were and skips the state too.
      if (NotifyItem(h, LVN_ITEMCHANGING, in.iItem, it.state, it.state, changed)) return false;
      if (in.mask & LVIF_TEXT) SetSubText(s, in.iItem, 0, in.pszText);
      if (in.mask & LVIF_IMAGE) it.image = in.iImage;
      if (in.mask & LVIF_PARAM) it.param = in.lParam;
      NotifyItem(h, LVN_ITEMCHANGED, in.iItem, it.state, it.state, changed);
    }
    if (in.mask & LVIF_INDENT) it.indent = in.iIndent;
    // By now the other fields are stored; a refused state makes the call return false but does not
    // undo them.
    if ((in.mask & LVIF_STATE) && !SetState(h, s, in.iItem, in.state, in.stateMask)) return false;
  } else if (in.mask & LVIF_TEXT) {
    // Sub-item texts are stored directly, without asking or telling the parent.
    SetSubText(s, in.iItem, in.iSubItem, in.pszText);
  }
  InvalidateItem(h, s, in.iItem);
  return true;
}

int NextItem(HWND h, State& s, int start, UINT flags) {
  // An item matches when it has all of the wanted states. With no state flag `want` is 0 and every
  // item matches, which is how the arrow keys in OnKey use this.
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) { return (s.items[size_t(i)].state & want) == want; };
  UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  if (dir && Valid(s, start)) {
    // By geometry: the nearest item whose centre lies in that direction.
    RECT from = ItemRect(h, s, start, LVIR_BOUNDS);
    int best = -1;
    long best_d = LONG_MAX;
    for (int i = 0; i < Count(s); ++i) {
      if (i == start || !matches(i)) continue;
      RECT r = ItemRect(h, s, i, LVIR_BOUNDS);
      // Distance between the two centres: for bounds of 0 to 40 and 100 to 140, dx is (240 - 40) /
      // 2 = 100.
      int dx = (r.left + r.right - from.left - from.right) / 2, dy = (r.top + r.bottom - from.top - from.bottom) / 2;
      // Each direction is a quarter of the plane around the starting item, diagonals included. An
      // item at dx 30, dy 50 counts as below, while one at dx 60, dy 50 counts as to the right.
      bool ok = (dir == LVNI_ABOVE && dy < 0 && std::abs(dx) <= std::abs(dy)) ||
                (dir == LVNI_BELOW && dy > 0 && std::abs(dx) <= std::abs(dy)) ||
                (dir == LVNI_TOLEFT && dx < 0 && std::abs(dy) <= std::abs(dx)) ||
                (dir == LVNI_TORIGHT && dx > 0 && std::abs(dy) <= std::abs(dx));
      // The squared distance is enough for comparing and avoids a root. The strict test below
      // keeps the lower index when two items are equally near.
      long d = long(dx) * dx + long(dy) * dy;
      if (ok && d < best_d) best = i, best_d = d;
    }
    return best;
  }
  // The search starts after `start`, so -1 covers the list from item 0 and passing back each
  // result walks all matches until -1 is returned.
  for (int i = std::max(0, start + 1); i < Count(s); ++i)
    if (matches(i)) return i;
  return -1;
}

// LVFI_PARAM / LVFI_STRING / LVFI_PARTIAL search after `start`, around with LVFI_WRAP;
// LVFI_NEARESTXY gives the item nearest to pt in the direction vkDirection.
int Find(HWND h, State& s, int start, const LVFINDINFOA& f) {
  // A search by place looks at every item and ignores `start` and the other flags. The direction
  // tests are strict, so an item level with the point does not count as above or below it; any
  // other key value means the nearest in any direction.
  if (f.flags & LVFI_NEARESTXY) {
    int best = -1;
    long best_d = LONG_MAX;
    for (int i = 0; i < Count(s); ++i) {
      POINT p = Position(h, s, i);
      int dx = p.x - f.pt.x, dy = p.y - f.pt.y;
      bool ok = true;
      switch (f.vkDirection) {
        case VK_UP: ok = dy < 0; break;
        case VK_DOWN: ok = dy > 0; break;
        case VK_LEFT: ok = dx < 0; break;
        case VK_RIGHT: ok = dx > 0; break;
        default: break;
      }
      long d = long(dx) * dx + long(dy) * dy;
      if (ok && d < best_d) best = i, best_d = d;
    }
    return best;
  }
  auto matches = [&](int i) {
    // Item data takes precedence: when this flag is set the string flags are not looked at.
    if (f.flags & LVFI_PARAM) return s.items[size_t(i)].param == f.lParam;
    if (f.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      // The text is fetched through ItemText, so searching a list with callback texts sends the
      // parent one request for each such item tried.
      std::string text = ItemText(h, s, i, 0), want = Text(f.psz);
      return (f.flags & LVFI_PARTIAL) ? vx::user::ctl::StartsWithNoCase(text, want)
                                      : vx::user::ctl::CompareNoCase(text, want) == 0;
    }
    return false;
  };
  int n = Count(s);
  // With five items and a start of 2, first is 3: items 3 and 4 are tried, then with wrapping 0, 1
  // and 2, so the starting item comes last. A start at or past the end makes the first loop empty.
  int first = std::clamp(start + 1, 0, n);
  for (int i = first; i < n; ++i)
    if (matches(i)) return i;
  if (f.flags & LVFI_WRAP)
    for (int i = 0; i < std::min(first, n); ++i)
      if (matches(i)) return i;
  return -1;
}

int InsertColumn(HWND h, State& s, int at, const LVCOLUMNA& in) {
  at = std::clamp(at, 0, ColumnCount(s));
  Column c;
  c.fmt = (in.mask & LVCF_FMT) ? in.fmt : LVCFMT_LEFT;
  if (at == 0) c.fmt = (c.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;  // the first column stays left
  // Without an explicit sub-item the column shows the one that matches its place at insertion. The
  // number is stored, so later insertions do not change what it shows.
  c.sub_item = (in.mask & LVCF_SUBITEM) ? in.iSubItem : at;
  c.image = (in.mask & LVCF_IMAGE) ? in.iImage : 0;
  HDITEMA hdi = {HDI_FORMAT | HDI_WIDTH | HDI_TEXT};
  int jf = c.fmt & LVCFMT_JUSTIFYMASK;
  hdi.fmt = HDF_STRING | (jf == LVCFMT_RIGHT ? HDF_RIGHT : jf == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
  hdi.cxy = (in.mask & LVCF_WIDTH) ? in.cx : 60;
  hdi.pszText = (in.mask & LVCF_TEXT) ? in.pszText : const_cast<char*>("");
  if (in.mask & LVCF_ORDER) {
    hdi.mask |= HDI_ORDER;
    hdi.iOrder = in.iOrder;
  }
  // The header item goes in at the same index as the Column below. GetColumn, SetColumn and
  // LVM_DELETECOLUMN use one index for both, so the two must be changed together.
  SendMessageA(s.header, HDM_INSERTITEMA, WPARAM(at), reinterpret_cast<LPARAM>(&hdi));
  s.columns.insert(s.columns.begin() + at, c);
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

bool GetColumn(State& s, int col, LVCOLUMNA* out) {
  if (col < 0 || col >= ColumnCount(s) || !out) return false;
  const Column& c = s.columns[size_t(col)];
  if (out->mask & LVCF_FMT) out->fmt = c.fmt;
  if (out->mask & LVCF_WIDTH) out->cx = ColumnWidth(s, col);
  if (out->mask & LVCF_SUBITEM) out->iSubItem = c.sub_item;
  if (out->mask & LVCF_IMAGE) out->iImage = c.image;
  // The title and the display order are read from the header, where InsertColumn put them; the
  // list's own Column is not asked for either.
  HDITEMA hdi = {HDI_TEXT | HDI_ORDER};
  hdi.pszText = out->pszText;
  // A capacity of 0 is passed when the text was not asked for, since the caller's pszText and
  // cchTextMax may then be unset.
  hdi.cchTextMax = (out->mask & LVCF_TEXT) ? out->cchTextMax : 0;
  SendMessageA(s.header, HDM_GETITEMA, WPARAM(col), reinterpret_cast<LPARAM>(&hdi));
  if (out->mask & LVCF_ORDER) out->iOrder = hdi.iOrder;
  return true;
}

bool SetColumn(HWND h, State& s, int col, const LVCOLUMNA& in) {
  if (col < 0 || col >= ColumnCount(s)) return false;
  Column& c = s.columns[size_t(col)];
  HDITEMA hdi = {};
  if (in.mask & LVCF_FMT) {
    // Clearing the justification bits is the same as LVCFMT_LEFT, which is zero, so the first
    // column stays left-aligned here as it does on insertion.
    c.fmt = col == 0 ? (in.fmt & ~LVCFMT_JUSTIFYMASK) : in.fmt;
    int jf = c.fmt & LVCFMT_JUSTIFYMASK;
    hdi.mask |= HDI_FORMAT;
    hdi.fmt = HDF_STRING | (jf == LVCFMT_RIGHT ? HDF_RIGHT : jf == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
  }
  if (in.mask & LVCF_WIDTH) hdi.mask |= HDI_WIDTH, hdi.cxy = in.cx;
  if ((in.mask & LVCF_TEXT) && in.pszText) hdi.mask |= HDI_TEXT, hdi.pszText = in.pszText;
  if (in.mask & LVCF_ORDER) hdi.mask |= HDI_ORDER, hdi.iOrder = in.iOrder;
  if (in.mask & LVCF_SUBITEM) c.sub_item = in.iSubItem;
  if (in.mask & LVCF_IMAGE) c.image = in.iImage;
  // Skipped when only the sub-item or image changed, as those are kept in the list's Column and
  // the header has nothing to update.
  if (hdi.mask) SendMessageA(s.header, HDM_SETITEMA, WPARAM(col), reinterpret_cast<LPARAM>(&hdi));
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

bool SetColumnWidth(HWND h, State& s, int col, int cx) {
  // List view has one width shared by all its columns, so `col` is ignored. The automatic widths
  // are negative codes and are refused here along with 0.
  if (View(h) == LVS_LIST) {
    if (cx <= 0) return false;
    s.list_column_width = cx;
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return true;
  }
  if (col < 0 || col >= ColumnCount(s)) return false;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int widest = 0;
    for (int i = 0; i < Count(s); ++i)
      widest = std::max(widest, TextWidth(h, ItemText(h, s, i, s.columns[size_t(col)].sub_item)));
    // The first column also needs room for what stands before its label, measured as the gap
    // between the left edges of the item's bounds and its label.
    if (col == 0) widest += ItemRect(h, s, 0, LVIR_LABEL).left - ItemRect(h, s, 0, LVIR_BOUNDS).left;
    widest += 12;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      char text[260] = "";
      HDITEMA hdi = {HDI_TEXT};
      hdi.pszText = text;
      hdi.cchTextMax = sizeof text;
      SendMessageA(s.header, HDM_GETITEMA, WPARAM(col), reinterpret_cast<LPARAM>(&hdi));
      // The wider of contents and title wins, each with 12 pixels of padding: texts of 80 and a
      // title of 100 give max(92, 112) = 112.
      widest = std::max(widest, TextWidth(h, text) + 12);
      if (col == ColumnCount(s) - 1) {  // the last column fills what is left
        RECT c;
        GetClientRect(h, &c);
        // If the client is 400 wide and the last column starts at 250, it gets at least 150; wider
        // contents still win.
        widest = std::max<int>(widest, c.right - ColumnLeft(s, col));
      }
    }
    cx = widest;
  }
  HDITEMA hdi = {HDI_WIDTH};
  hdi.cxy = std::max(0, cx);
  SendMessageA(s.header, HDM_SETITEMA, WPARAM(col), reinterpret_cast<LPARAM>(&hdi));
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

void Sort(HWND h, State& s, PFNLVCOMPARE compare, LPARAM sort_param) {
  if (!compare) return;
  // The editor is tied to its row by index, and that index would name another item once the order
  // changes.
  if (s.edit) EndEdit(h, s, false);
  // The items stay where they are while the callback runs, so it may look rows up in the control
  // (their texts, by their data); the new order is applied afterwards.
  std::vector<size_t> order(s.items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The callback gets the items' data values, not their indexes. Items it calls equal keep their
  // present order because the sort is stable, so sorting by one key and then another keeps the
  // first as a tie-breaker.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return compare(s.items[a].param, s.items[b].param, sort_param) < 0;
  });
  std::vector<Item> sorted;
  sorted.reserve(order.size());
  // Items are moved out only after the last comparison: an order of 2, 0, 1 puts old item 2 first.
  for (size_t i : order) sorted.push_back(std::move(s.items[i]));
  s.items = std::move(sorted);
  // Each item carries its icon position with it, so without arranging again the icons would stay
  // in place on screen and the new order would not show.
  if (View(h) == LVS_ICON || View(h) == LVS_SMALLICON) Arrange(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

// Selection by a click or a key on item `i`: alone, added (Ctrl), or a range from the mark (Shift).
void SelectByInput(HWND h, State& s, int i, bool ctrl, bool shift) {
  bool single = Style(h) & LVS_SINGLESEL;
  // The mark is left alone here, so repeated Shift clicks pivot on the same item: with the mark at
  // 3, clicking 6 selects 3 to 6 and then clicking 1 selects 1 to 3. In a single-selection list
  // Ctrl and Shift both fall through to the plain case.
  if (shift && !single && Valid(s, s.focus_mark)) {
    int a = std::min(s.focus_mark, i), b = std::max(s.focus_mark, i);
    for (int k = 0; k < Count(s); ++k) SetState(h, s, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
  } else if (ctrl && !single) {
    // The XOR flips the selected bit and the mask keeps the item's other bits out of the change.
    SetState(h, s, i, s.items[size_t(i)].state ^ LVIS_SELECTED, LVIS_SELECTED);
    s.focus_mark = i;
  } else {
    ClearOthers(h, s, i, LVIS_SELECTED);
    SetState(h, s, i, LVIS_SELECTED, LVIS_SELECTED);
    s.focus_mark = i;
  }
  // The item takes the focus in every case, even when Ctrl has just deselected it.
  SetState(h, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
  EnsureVisible(h, s, i, false);
}

void OnButtonDown(HWND h, State& s, POINT pt, bool right) {
  // Read before SetFocus, whose WM_SETFOCUS handler sets has_focus; read afterwards it would be
  // true for every click.
  bool had_focus = s.has_focus;
  if (s.edit) EndEdit(h, s, true);
  SetFocus(h);
  UINT flags;
  int i = HitTest(h, s, pt, &flags, nullptr);
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (i < 0) {
    if (!ctrl && !shift) ClearOthers(h, s, -1, LVIS_SELECTED);
    s.pressed = -1;
    return;
  }
  // The check mark is the state image number held from bit 12 up: 0x2000 >> 12 is 2, checked. A 2
  // becomes 1, and 1 or no image becomes 2.
  if ((flags & LVHT_ONITEMSTATEICON) && (s.ex_style & LVS_EX_CHECKBOXES) && !right) {
    UINT image = (s.items[size_t(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    SetState(h, s, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
  }
  UINT st = s.items[size_t(i)].state;
  // Worked out before SelectByInput makes the item selected and focused. The first click on a
  // label therefore only selects it, and a later click on the current item can start editing.
  bool was_current = had_focus && (st & LVIS_SELECTED) && (st & LVIS_FOCUSED);
  if (right) {
    // A right click on an item already selected moves only the focus, so a menu can act on the
    // whole selection; on an unselected one it selects that item alone.
    if (!(st & LVIS_SELECTED)) SelectByInput(h, s, i, false, false);
    else SetState(h, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    SelectByInput(h, s, i, ctrl, shift);
  }
  s.pressed = i;
  s.down = pt;
  s.drag_started = false;
  s.edit_on_up = !right && was_current && (flags & LVHT_ONITEMLABEL) && (Style(h) & LVS_EDITLABELS) && !ctrl && !shift;
  // With the capture held, the moves and the release still arrive when the pointer leaves the
  // window.
  SetCapture(h);
}

void OnMouseMove(HWND h, State& s, POINT pt, bool right) {
  if (s.pressed < 0 || s.drag_started || GetCapture() != h) return;
  // The pointer must pass the system's drag distance on at least one axis. If that is 4, a move of
  // 4 is still a click and one of 5 is a drag.
  if (std::abs(pt.x - s.down.x) <= GetSystemMetrics(SM_CXDRAG) && std::abs(pt.y - s.down.y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  s.drag_started = true;
  s.edit_on_up = false;
  // Copied first because releasing the capture sends WM_CAPTURECHANGED, whose handler sets
  // s.pressed to -1.
  int item = s.pressed;
  ReleaseCapture();
  NMLISTVIEW nm = {};
  nm.iItem = item;
  // The parent gets the point where the button went down, not the present one, so it can place the
  // drag image relative to the item that was grabbed.
  nm.ptAction = s.down;
  nm.lParam = s.items[size_t(item)].param;
  SendNotify(h, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm.hdr);
}

void OnButtonUp(HWND h, State& s, POINT pt, bool right) {
  // Both are copied before the press is reset, for the use below. A release that ends a drag then
  // returns without reporting a click.
  int item = s.pressed;
  bool dragged = s.drag_started;
  s.pressed = -1;
  if (GetCapture() == h) ReleaseCapture();
  if (dragged) return;
  UINT flags;
  int hit = HitTest(h, s, pt, &flags, nullptr);
  // The item pressed is reported even when the pointer was released over another one; only a press
  // on no item falls back to what is under the pointer now.
  NotifyItem(h, right ? NM_RCLICK : NM_CLICK, item >= 0 ? item : hit, 0, 0, 0, pt);
  if (!right && s.edit_on_up && item >= 0) {
    s.edit_on_up = false;
    s.pending_edit = item;
    // Editing waits for the double-click time. WM_LBUTTONDBLCLK stops the timer, so a double click
    // does not open the editor.
    SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
  }
}

void OnKey(HWND h, State& s, UINT vk) {
  NMLVKEYDOWN kd = {};
  kd.wVKey = WORD(vk);
  SendNotify(h, LVN_KEYDOWN, &kd.hdr);
  // The parent has just handled the key and may have destroyed the window, so that is tested
  // before the list's state is read.
  if (!IsWindow(h) || Count(s) == 0) {
    if (vk == VK_RETURN) SendNotify(h, NM_RETURN);
    return;
  }
  int cur = FocusedItem(s);
  int next = cur;
  int page = std::max(1, CountPerPage(h, s));
  int rows = View(h) == LVS_LIST ? RowsPerColumn(h, s) : 1;
  switch (vk) {
    // Steps may run off either end, as the clamp after the switch brings them back. Without a
    // focused item, Up and Down both go to the first one.
    case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: next = cur < 0 ? 0 : cur + 1; break;
    // List view fills its columns downwards, so a sideways step is a whole column of rows: with 8
    // rows, Left from item 10 goes to item 2.
    case VK_LEFT: next = View(h) == LVS_LIST ? cur - rows : cur - 1; break;
    case VK_RIGHT: next = View(h) == LVS_LIST ? cur + rows : cur + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = Count(s) - 1; break;
    // Paging keeps one row in common: with a page of 10, Page Down from item 5 goes to 14. Page Up
    // from there gives -4, which is clamped to 0.
    case VK_PRIOR: next = cur - page + 1; break;
    case VK_NEXT: next = cur + page - 1; break;
    case VK_F2:
      if ((Style(h) & LVS_EDITLABELS) && cur >= 0) BeginEdit(h, s, cur);
      return;
    case VK_RETURN:
      SendNotify(h, NM_RETURN);
      return;
    case VK_SPACE:
      if (cur >= 0 && (s.ex_style & LVS_EX_CHECKBOXES)) {
        UINT image = (s.items[size_t(cur)].state & LVIS_STATEIMAGEMASK) >> 12;
        SetState(h, s, cur, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (cur >= 0) {
        SelectByInput(h, s, cur, GetKeyState(VK_CONTROL) < 0, false);
      }
      return;
    default:
      return;
  }
  // On the icon grid a neighbour by index need not be a neighbour on screen, so the arrow keys
  // take the nearest item by geometry. When there is none that way, nothing changes.
  if (View(h) == LVS_ICON || View(h) == LVS_SMALLICON) {
    UINT dir = vk == VK_UP ? LVNI_ABOVE : vk == VK_DOWN ? LVNI_BELOW : vk == VK_LEFT ? LVNI_TOLEFT
             : vk == VK_RIGHT ? LVNI_TORIGHT : 0;
    if (dir && cur >= 0) {
      next = NextItem(h, s, cur, dir);
      if (next < 0) return;
    }
  }
  next = std::clamp(next, 0, Count(s) - 1);
  // Ctrl with a movement key moves only the focus and leaves the selection alone; Space can then
  // select the item reached.
  if (GetKeyState(VK_CONTROL) < 0 && !(Style(h) & LVS_SINGLESEL)) {
    SetState(h, s, next, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(h, s, next, false);
  } else {
    SelectByInput(h, s, next, false, GetKeyState(VK_SHIFT) < 0);
  }
}

void OnScroll(HWND h, State& s, int bar, int code) {
  SCROLLINFO si = {sizeof si, SIF_ALL};
  GetScrollInfo(h, bar, &si);
  bool report = View(h) == LVS_REPORT;
  const bool icons = View(h) == LVS_ICON || View(h) == LVS_SMALLICON;
  // ScrollBy takes distances while the bar counts in its own units. Report view counts rows
  // vertically, turned into pixels by the row height, and list view counts columns horizontally.
  // Icon views, and report view sideways, move 8 pixels for each line step.
  int unit = bar == SB_VERT ? (report ? RowHeight(h, s) : 1) : (report || icons ? 8 : ListColumnWidth(h, s));
  if (icons && bar == SB_VERT) unit = 8;
  int page = std::max(1, int(si.nPage));
  int delta = 0;
  switch (code) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    case SB_THUMBTRACK:
    // The thumb gives an absolute position, so the present one is taken off to get a distance.
    case SB_THUMBPOSITION: delta = si.nTrackPos - si.nPos; break;
    case SB_TOP: delta = -si.nPos; break;
    case SB_BOTTOM: delta = si.nMax - si.nPos; break;
    default: return;
  }
  // On bars that count in pixels, page, thumb and end moves are already pixel distances. A page of
  // 300 must scroll 300, not 300 * 8 = 2400; only the line steps keep the factor.
  if (((report && bar == SB_HORZ) || icons) && (code == SB_PAGEUP || code == SB_PAGEDOWN || code == SB_THUMBTRACK ||
                                   code == SB_THUMBPOSITION || code == SB_TOP || code == SB_BOTTOM))
    unit = 1;
  if (bar == SB_VERT) ScrollBy(h, s, 0, delta * unit);
  else ScrollBy(h, s, delta * unit, 0);
}

LRESULT OnHeaderNotify(HWND h, State& s, WPARAM wp, NMHDR* hdr) {
  // The parent sees each header notification first, and its answer is both returned to the header
  // and used below: non-zero stops the automatic width on a divider double click.
  LRESULT r = SendMessageA(GetParent(h), WM_NOTIFY, wp, reinterpret_cast<LPARAM>(hdr));
  auto* nm = reinterpret_cast<NMHEADERA*>(hdr);
  switch (hdr->code) {
    case HDN_ITEMCHANGEDA:
    case HDN_ENDDRAG:
      Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      break;
    case HDN_ITEMCLICKA: {
      NMLISTVIEW lv = {};
      lv.iItem = -1;
      lv.iSubItem = nm->iItem;
      SendNotify(h, LVN_COLUMNCLICK, &lv.hdr);
      break;
    }
    case HDN_DIVIDERDBLCLICKA:
      if (!r) SetColumnWidth(h, s, nm->iItem, LVSCW_AUTOSIZE);
      break;
    case HDN_BEGINDRAG:
      // Columns move only when the list allows it.
      if (!(s.ex_style & LVS_EX_HEADERDRAGDROP)) return TRUE;
      break;
    default:
      break;
  }
  return r;
}

void CreateHeader(HWND h, State& s) {
  // The header is created able to drag columns whatever the list's extended style is. That style
  // can change at any time, so OnHeaderNotify checks it when a drag begins.
  DWORD style = WS_CHILD | HDS_HORZ | ((Style(h) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) | HDS_DRAGDROP | HDS_FULLDRAG;
  s.header = CreateWindowExA(0, WC_HEADERA, "", style, 0, 0, 0, 0, h, reinterpret_cast<HMENU>(0),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(h, GWLP_HINSTANCE)), nullptr);
}

// Returns a reference so that LVM_SETIMAGELIST can assign through it. Anything but the normal and
// small kinds gives the state list, so callers check the range first.
HIMAGELIST& ListOf(State& s, int which) {
  return which == LVSIL_NORMAL ? s.normal : which == LVSIL_SMALL ? s.small : s.state_images;
}

}  // namespace

// Gives a copy of a cell's text. A callback item asks the parent on each call, so the result can
// differ between calls; a sub-item that was never set, or an index out of range, gives an empty
// string.
std::string ItemText(HWND h, const State& s, int i, int sub) {
  if (!Valid(s, i) || sub < 0) return std::string();
  const Item& it = s.items[size_t(i)];
  if (sub == 0 && it.text_callback) {
    char buffer[260] = "";
    NMLVDISPINFOA di = {};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.pszText = buffer;
    di.item.cchTextMax = sizeof buffer;
    di.item.lParam = it.param;
    SendNotify(h, LVN_GETDISPINFOA, &di.hdr);
    // The parent may fill the buffer or point pszText at a string of its own. A null pointer or
    // the callback marker is no readable text and must not reach the length scan below.
    if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
    // The scan is bounded in both cases: 259 characters for the local buffer, which then needs no
    // terminator, and 4096 for a string of the parent's.
    return std::string(di.item.pszText, strnlen(di.item.pszText, di.item.pszText == buffer ? sizeof buffer - 1 : 4096));
  }
  return size_t(sub) < it.texts.size() ? it.texts[size_t(sub)] : std::string();
}

int ItemImage(HWND h, const State& s, int i) {
  const Item& it = s.items[size_t(i)];
  // A fixed image is returned directly. For a callback the structure starts zeroed, so a parent
  // that does not answer yields image 0. The index must be valid.
  if (it.image != I_IMAGECALLBACK) return it.image;
  NMLVDISPINFOA di = {};
  di.item.mask = LVIF_IMAGE;
  di.item.iItem = i;
  di.item.lParam = it.param;
  SendNotify(h, LVN_GETDISPINFOA, &di.hdr);
  return di.item.iImage;
}

}  // namespace vx::comctl::lv

namespace vx::comctl {

using namespace lv;

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The State exists from this message until WM_NCDESTROY. Outside that span the lookup below
  // finds none and the default procedure handles the message.
  if (msg == WM_NCCREATE) Make<State>(h);
  State* sp = Of(h);
  if (!sp) return DefWindowProcA(h, msg, wp, lp);
  State& s = *sp;
  // Decoded for every message but meaningful only where lp holds packed coordinates. The macros
  // keep the sign, which captured moves left of or above the window need.
  POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONUP ||
      msg == WM_RBUTTONUP || msg == WM_MOUSELEAVE || msg == WM_DESTROY)
    TipCutCell(h, s, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      CreateHeader(h, s);
      Layout(h, s);
      return 0;
    case WM_SETFONT:
      SetPropA(h, "vx.font", reinterpret_cast<HANDLE>(wp));
      if (s.header) SendMessageA(s.header, WM_SETFONT, wp, lp);
      Layout(h, s);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropA(h, "vx.font"));
    // The default is resolved on each read rather than when set, so it follows a change of the
    // system colours.
    case LVM_GETBKCOLOR: return s.bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.bk;
    case LVM_SETBKCOLOR: s.bk = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return s.text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s.text;
    case LVM_SETTEXTCOLOR: s.text = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return s.text_bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.text_bk;
    case LVM_SETTEXTBKCOLOR: s.text_bk = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST:
      return wp <= LVSIL_STATE ? reinterpret_cast<LRESULT>(ListOf(s, int(wp))) : 0;
    case LVM_SETIMAGELIST: {
      if (wp > LVSIL_STATE) return 0;
      // The previous list is handed back and not destroyed; from then on it is the caller's.
      HIMAGELIST old = ListOf(s, int(wp));
      ListOf(s, int(wp)) = reinterpret_cast<HIMAGELIST>(lp);
      Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count(s);
    // Only makes room and leaves the item count alone. The request is capped at 1,048,576 items,
    // so a huge number cannot force a huge allocation.
    case LVM_SETITEMCOUNT: s.items.reserve(std::min<size_t>(wp, 1u << 20)); return TRUE;
    case LVM_GETITEMA: {
      auto* it = reinterpret_cast<LVITEMA*>(lp);
      if (!it || !Valid(s, it->iItem)) return FALSE;
      FillItem(h, s, it);
      return TRUE;
    }
    case LVM_SETITEMA: return lp && SetItem(h, s, *reinterpret_cast<LVITEMA*>(lp));
    case LVM_INSERTITEMA: return lp ? Insert(h, s, *reinterpret_cast<LVITEMA*>(lp)) : -1;
    case LVM_DELETEITEM: return Delete(h, s, int(wp));
    case LVM_DELETEALLITEMS: return DeleteAll(h, s);
    case LVM_GETCALLBACKMASK: return s.callback_mask;
    case LVM_SETCALLBACKMASK: s.callback_mask = UINT(wp); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(h, s, int(wp), UINT(LOWORD(lp)));
    case LVM_FINDITEMA: return lp ? Find(h, s, int(wp), *reinterpret_cast<LVFINDINFOA*>(lp)) : -1;
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      // On entry r->left holds the code of the part wanted; it is read as an argument before the
      // result overwrites the rectangle.
      if (!r || !Valid(s, int(wp))) return FALSE;
      *r = ItemRect(h, s, int(wp), r->left);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      // On entry r->top holds the sub-item and r->left the part. Sub-item 0 is allowed even when
      // the list has no columns.
      if (!r || !Valid(s, int(wp)) || r->top < 0 || (r->top > 0 && r->top >= ColumnCount(s))) return FALSE;
      *r = SubItemRect(h, s, int(wp), r->top, r->left);
      return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
      if (!Valid(s, int(wp))) return FALSE;
      // The older message packs two 16-bit coordinates into lp, while the 32-bit one passes a
      // pointer to a POINT.
      POINT p = msg == LVM_SETITEMPOSITION ? pt : *reinterpret_cast<POINT*>(lp);
      s.items[wp].pos = {p.x + s.origin.x, p.y + s.origin.y};
      // An auto-arranged view keeps its items in their slots whatever place is asked for.
      if ((Style(h) & LVS_AUTOARRANGE) && (View(h) == LVS_ICON || View(h) == LVS_SMALLICON)) Arrange(h, s);
      Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lp);
      if (!p || !Valid(s, int(wp))) return FALSE;
      *p = Position(h, s, int(wp));
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: return lp ? TextWidth(h, reinterpret_cast<LPCSTR>(lp)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      int sub = 0;
      info->iItem = HitTest(h, s, info->pt, &info->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
      if (msg == LVM_SUBITEMHITTEST) info->iSubItem = sub;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(s, int(wp))) return FALSE;
      EnsureVisible(h, s, int(wp), lp != 0);
      return TRUE;
    case LVM_SCROLL: ScrollBy(h, s, int(wp), int(lp)); return TRUE;
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, int(wp)); i <= std::min(int(lp), Count(s) - 1); ++i) InvalidateItem(h, s, i);
      return TRUE;
    case LVM_UPDATE:
      if (Style(h) & LVS_AUTOARRANGE) Arrange(h, s);
      if (Valid(s, int(wp))) InvalidateItem(h, s, int(wp));
      return TRUE;
    case LVM_ARRANGE: Arrange(h, s); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_EDITLABELA:
      if (int(wp) < 0) {
        if (s.edit) EndEdit(h, s, false);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginEdit(h, s, int(wp)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s.edit);
    case LVM_GETCOLUMNA: return GetColumn(s, int(wp), reinterpret_cast<LVCOLUMNA*>(lp));
    case LVM_SETCOLUMNA: return lp && SetColumn(h, s, int(wp), *reinterpret_cast<LVCOLUMNA*>(lp));
    case LVM_INSERTCOLUMNA: return lp ? InsertColumn(h, s, int(wp), *reinterpret_cast<LVCOLUMNA*>(lp)) : -1;
    case LVM_DELETECOLUMN:
      if (int(wp) < 0 || int(wp) >= ColumnCount(s)) return FALSE;
      SendMessageA(s.header, HDM_DELETEITEM, wp, 0);
      s.columns.erase(s.columns.begin() + int(wp));
      Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return View(h) == LVS_LIST ? s.list_column_width : (int(wp) >= 0 && int(wp) < ColumnCount(s) ? ColumnWidth(s, int(wp)) : 0);
    // The width is the signed low word: 0xFFFE becomes -2, LVSCW_AUTOSIZE_USEHEADER, and 0xFFFF
    // becomes -1, LVSCW_AUTOSIZE.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(h, s, int(wp), int(LOWORD(lp)) == 0xFFFF ? -1 : int(short(LOWORD(lp))));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s.header);
    case LVM_CREATEDRAGIMAGE:
      return Valid(s, int(wp)) ? reinterpret_cast<LRESULT>(CreateDragImage(h, s, int(wp), reinterpret_cast<POINT*>(lp))) : 0;
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      *r = {0, 0, 0, 0};
      for (int i = 0; i < Count(s); ++i) {
        RECT b = ItemRect(h, s, i, LVIR_BOUNDS);
        UnionRect(r, r, &b);
      }
      return TRUE;
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lp);
      if (!p || View(h) == LVS_REPORT || View(h) == LVS_LIST) return FALSE;
      *p = s.origin;
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      // In list view `top` counts columns, so a top of 2 with 8 rows makes item 16 the first
      // visible one.
      return View(h) == LVS_REPORT ? s.top : View(h) == LVS_LIST ? s.top * RowsPerColumn(h, s) : 0;
    case LVM_GETCOUNTPERPAGE: return CountPerPage(h, s);
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<LVITEMA*>(lp);
      if (!it) return FALSE;
      // An index of -1 applies the change to all items. One refusal makes the answer false, but
      // the others are still changed.
      if (int(wp) == -1) {
        bool ok = true;
        for (int i = 0; i < Count(s); ++i) ok &= SetState(h, s, i, it->state, it->stateMask);
        return ok;
      }
      return SetState(h, s, int(wp), it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: return Valid(s, int(wp)) ? s.items[wp].state & UINT(lp) : 0;
    case LVM_GETITEMTEXTA: {
      auto* it = reinterpret_cast<LVITEMA*>(lp);
      if (!it || !Valid(s, int(wp)) || !it->pszText || it->cchTextMax <= 0) return 0;
      return CopyOut(ItemText(h, s, int(wp), it->iSubItem), it->pszText, size_t(it->cchTextMax));
    }
    case LVM_SETITEMTEXTA: {
      auto* it = reinterpret_cast<LVITEMA*>(lp);
      if (!it || !Valid(s, int(wp))) return FALSE;
      // The index comes from wp and the mask is forced to text, since a caller of this message
      // need not fill either. Working on a copy leaves the caller's structure untouched.
      LVITEMA copy = *it;
      copy.mask = LVIF_TEXT;
      copy.iItem = int(wp);
      return SetItem(h, s, copy);
    }
    case LVM_SORTITEMS: Sort(h, s, reinterpret_cast<PFNLVCOMPARE>(lp), LPARAM(wp)); return TRUE;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.items.begin(), s.items.end(), [](const Item& it) { return it.state & LVIS_SELECTED; });
    case LVM_GETITEMSPACING: {
      SIZE sp = wp ? SIZE{ListColumnWidth(h, s), RowHeight(h, s)} : IconSpacing(h, s);
      return MAKELONG(sp.cx, sp.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s.ex_style;
      // A mask of 0 means that all bits are replaced; otherwise only the masked bits are taken
      // from lp and the rest stay.
      DWORD mask = wp ? DWORD(wp) : 0xFFFFFFFF;
      s.ex_style = (s.ex_style & ~mask) | (DWORD(lp) & mask);
      Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s.ex_style;
    case LVM_SETCOLUMNORDERARRAY: {
      BOOL ok = BOOL(SendMessageA(s.header, HDM_SETORDERARRAY, wp, lp));
      InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case LVM_GETCOLUMNORDERARRAY: return SendMessageA(s.header, HDM_GETORDERARRAY, wp, lp);
    case LVM_SETHOTITEM: {
      int old = s.hot;
      s.hot = int(wp);
      return old;
    }
    case LVM_GETHOTITEM: return s.hot;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && hdr->hwndFrom == s.header) return OnHeaderNotify(h, s, wp, hdr);
      return 0;
    }
    case WM_COMMAND:
      // The test for a non-null editor matters because a menu command has lp 0, which would equal
      // s.edit when no editor is open.
      if (reinterpret_cast<HWND>(lp) == s.edit && s.edit && HIWORD(wp) == EN_CHANGE) FitEditor(h, s);
      return 0;
    case WM_TIMER:
      if (wp == kEditTimer) {
        // Timers repeat until killed, and the edit is to start only once. The item may have been
        // deleted during the wait, hence the check that follows.
        KillTimer(h, kEditTimer);
        if (Valid(s, s.pending_edit)) BeginEdit(h, s, s.pending_edit);
        s.pending_edit = -1;
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      OnButtonDown(h, s, pt, msg == WM_RBUTTONDOWN);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(h, s, pt, (wp & MK_RBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      OnButtonUp(h, s, pt, msg == WM_RBUTTONUP);
      if (msg == WM_RBUTTONUP) break;  // the default procedure turns it into WM_CONTEXTMENU
      return 0;
    case WM_LBUTTONDBLCLK: {
      KillTimer(h, kEditTimer);
      s.pending_edit = -1;
      UINT flags;
      int i = HitTest(h, s, pt, &flags, nullptr);
      NotifyItem(h, NM_DBLCLK, i, 0, 0, 0, pt);
      return 0;
    }
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_CAPTURECHANGED:
      // lp names the window gaining the capture. When it is another one, or none, the press is
      // forgotten and later moves cannot start a drag.
      if (reinterpret_cast<HWND>(lp) != h) s.pressed = -1;
      return 0;
    case WM_KEYDOWN:
      OnKey(h, s, UINT(wp));
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys for moving between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s.has_focus = true;
      SendNotify(h, NM_SETFOCUS);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_KILLFOCUS:
      s.has_focus = false;
      SendNotify(h, NM_KILLFOCUS);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(h, s, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp));
      return 0;
    case WM_MOUSEWHEEL: {
      // One wheel notch is 120. Turning it away from the user is positive and must scroll towards
      // the start, hence the minus below: +120 scrolls up three rows, or one column back in list
      // view.
      int notches = short(HIWORD(wp)) / 120;
      if (View(h) == LVS_LIST) ScrollBy(h, s, -notches * ListColumnWidth(h, s), 0);
      else ScrollBy(h, s, 0, -notches * 3 * RowHeight(h, s));
      return 0;
    }
    case WM_SIZE:
      if ((Style(h) & LVS_AUTOARRANGE) && (View(h) == LVS_ICON || View(h) == LVS_SMALLICON)) Arrange(h, s);
      Layout(h, s);
      return 0;
    case WM_STYLECHANGED:
      if (wp == WPARAM(GWL_STYLE)) {
        auto* ss = reinterpret_cast<STYLESTRUCT*>(lp);
        UINT before = ss->styleOld & LVS_TYPEMASK, after = ss->styleNew & LVS_TYPEMASK;
        if (before != after) {
          if (s.edit) EndEdit(h, s, false);
          // The scroll position is reset because its unit depends on the view: `top` counts rows
          // in report view and columns in list view.
          s.top = 0;
          s.scroll_x = 0;
          if (after == LVS_ICON || after == LVS_SMALLICON) Arrange(h, s);
        }
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_DESTROY:
      // An edit still open (the focus was elsewhere) ends before the editor goes with the children.
      if (s.edit) EndEdit(h, s, false);
      break;
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint fills the background
    case WM_NCDESTROY:
      if (!(Style(h) & LVS_SHAREIMAGELISTS)) {
        // A list view owns its image lists unless told they are shared; the state list is its own.
        if (s.normal) ImageList_Destroy(s.normal);
        if (s.small) ImageList_Destroy(s.small);
      }
      if (s.state_images) ImageList_Destroy(s.state_images);
      // Comes after the last use of `s`, which must not be touched once the State is released.
      Release<State>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
