/*
 * Implements an owner-drawn list whose rows each carry a heap-allocated Holder, with the row's
 * font and the caller's item data, in their lParam. WindowProc translates in both directions, so
 * callers see only their own value. HolderOf, SwapRows and FreeAllHolders need the Holder pointer
 * itself and use DefWindowProc to get past that translation. A header click runs through
 * OnHeaderClick and SortByColumn to QuickSort, which exchanges rows in place.
 */
#include "client/core/controls/ListCtrlEx.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/comctl/header.h"
#include "platform/comctl/listview.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The state bits SwapRows carries over; 0xFF0F leaves out bits 4 to 7.
constexpr UINT kWholeStateMask = 0xFF0F;

}  // namespace

// Matters for a list whose window still exists. After WM_DESTROY the holders are already gone.
CListCtrlEx::~CListCtrlEx() { FreeAllHolders(); }

// Returns null without a window, for a row that does not exist, and for a row FreeAllHolders has
// cleared, so callers must test the result.
CListCtrlEx::Holder* CListCtrlEx::HolderOf(int row) const {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Straight to the control: our own LVM_GETITEM handling answers the caller's value.
  if (!GetSafeHwnd() || !const_cast<CListCtrlEx*>(this)->CListCtrl::DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
    return nullptr;
  return reinterpret_cast<Holder*>(item.lParam);
}

void CListCtrlEx::FreeAllHolders() {
  if (!GetSafeHwnd()) return;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    Holder* holder = HolderOf(i);
    // The row's lParam is set to 0 before the holder is deleted, so a later pass finds null
    // instead of a dangling pointer.
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    CListCtrl::DefWindowProc(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    delete holder;
  }
}

void CListCtrlEx::PreSubclassWindow() {
  const COLORREF back = COLORREF(SendMessage(LVM_GETTEXTBKCOLOR));
  if ((back == CLR_NONE || back == CLR_DEFAULT) && GetSysColor(COLOR_BTNFACE) == GetSysColor(COLOR_WINDOW)) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF text;
    // The three channels add up to at most 765, so 383 divides dark faces from light ones. Each
    // branch picks a colour different from the face: a white face gets 0xC0C0C0, other light faces
    // get white.
    if (GetRValue(face) + GetGValue(face) + GetBValue(face) < 383)
      text = face == 0x535353 ? 0 : 0x535353;
    else
      text = face == 0xFFFFFF ? 0xC0C0C0 : 0xFFFFFF;
    SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(text));
  }
  // With this style the control asks for each row to be drawn, which MFC routes to DrawItem.
  if (!(GetStyle() & LVS_OWNERDRAWFIXED)) ModifyStyle(0, LVS_OWNERDRAWFIXED);
  CListCtrl::PreSubclassWindow();
}

void CListCtrlEx::SelectItem(int index, BOOL select) { SetItemState(index, select ? LVIS_SELECTED : 0, LVIS_SELECTED); }

void CListCtrlEx::SetSelectedItem(int index) {
  const int current = GetNextSelectedItem(-1);
  if (current >= 0) SetItemState(current, 0, LVIS_SELECTED | LVIS_FOCUSED);
  const int count = GetItemCount();
  if (count == 0) return;
  // Indexes out of range are clamped: with 5 rows, -1 selects row 0 and 9 selects row 4.
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(index, FALSE);
}

BOOL CListCtrlEx::AddColumn(LPCSTR text, int index, int width, int subitem, UINT mask, int format) {
  LVCOLUMNA column{};
  column.mask = mask;
  column.fmt = format;
  column.pszText = const_cast<LPSTR>(text);
  // The width of the heading plus 15 pixels, used when mask has LVCF_WIDTH. A width argument of 1
  // or more replaces it below; the default of -1 keeps it.
  column.cx = int(SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text))) + 15;
  if (mask & LVCF_SUBITEM) column.iSubItem = subitem != -1 ? subitem : index;
  InsertColumn(index, &column);
  if (width >= 1) SetColumnWidth(index, width);
  return TRUE;
}

BOOL CListCtrlEx::AddItem(int row, int subitem, LPCSTR text, int image) {
  LVITEMA item{};
  item.mask = image != -1 ? 35 : LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = subitem;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  // Subitem 0 creates the row, and the insert gives it its Holder. Other subitems only fill in a
  // row that must already exist, so add subitem 0 first.
  if (subitem == 0) return InsertItem(&item) != -1;
  return SetItem(&item);
}

// The holder gets its own font built from the LOGFONT, so the caller may destroy the one passed
// in, as SetItemBold does. A null font removes the row's font and the row is drawn in the list's.
void CListCtrlEx::SetItemFont(int row, CFont* font) {
  Holder* holder = HolderOf(row);
  if (!holder) return;
  holder->font.DeleteObject();
  LOGFONTA lf{};
  if (font && font->m_hObject && GetObjectA(font->m_hObject, sizeof lf, &lf)) holder->font.CreateFontIndirect(&lf);
  RedrawItems(row, row);
}

void CListCtrlEx::SetItemBold(int row, BOOL bold) {
  LOGFONTA lf{};
  HGDIOBJ own = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  // WM_GETFONT returns null for a control that uses the system font.
  if (!own || !GetObjectA(own, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  CFont font;
  font.CreateFontIndirect(&lf);
  SetItemFont(row, &font);
}

// Looks only at the row's own font: a row without one is not bold, whatever font the list has.
BOOL CListCtrlEx::IsItemBold(int row) const {
  Holder* holder = HolderOf(row);
  LOGFONTA lf{};
  return holder && holder->font.m_hObject && GetObjectA(holder->font.m_hObject, sizeof lf, &lf) &&
         lf.lfWeight == FW_BOLD;
}

// Two rows trade everything they show and keep: texts, image, state, item data and font.
void CListCtrlEx::SwapRows(int a, int b) {
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 1;
  for (int c = 0; c < columns; ++c) {
    const CString ta = GetItemText(a, c), tb = GetItemText(b, c);
    SetItemText(a, c, tb);
    SetItemText(b, c, ta);
  }
  LVITEMA ia{}, ib{};
  ia.mask = ib.mask = LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
  ia.stateMask = ib.stateMask = kWholeStateMask;
  ia.iItem = a;
  ib.iItem = b;
  // Read past WindowProc, so lParam is the Holder pointer and the font moves along with the item
  // data.
  CListCtrl::DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&ia));
  CListCtrl::DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&ib));
  // Exchanging the row numbers is enough: what was read from row a is now written to row b, and
  // the reverse.
  std::swap(ia.iItem, ib.iItem);
  ia.stateMask = ib.stateMask = kWholeStateMask;
  CListCtrl::DefWindowProc(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&ia));
  CListCtrl::DefWindowProc(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&ib));
}

// Sorts in place around the middle row's text. Rows C, A, B ascending: the pivot is A, rows 0 and
// 1 trade to give A, C, B, and the call for rows 1 to 2 then gives A, B, C. Rows with equal texts
// may change their order.
void CListCtrlEx::QuickSort(int column, bool ascending, int first, int last) {
  if (first >= last) return;
  // A copy of the text, because the pivot's row may itself be moved while partitioning.
  const CString pivot = GetItemText((first + last) / 2, column);
  int i = first, j = last;
  // Texts in the order of the user's language ("Dörte" before "Emil"), not of their bytes.
  auto compare = [&](const CString& t) {
    // CompareString gives 1, 2 or 3 for less, equal or greater; less CSTR_EQUAL, which is 2, that
    // becomes -1, 0 or 1.
    return ::CompareStringA(LOCALE_USER_DEFAULT, 0, t.GetString(), -1, pivot.GetString(), -1) - CSTR_EQUAL;
  };
  auto before = [&](const CString& t) {
    const int c = compare(t);
    return ascending ? c < 0 : c > 0;
  };
  auto after = [&](const CString& t) {
    const int c = compare(t);
    return ascending ? c > 0 : c < 0;
  };
  while (i <= j) {
    while (i < last && before(GetItemText(i, column))) ++i;
    while (j > first && after(GetItemText(j, column))) --j;
    if (i <= j) {
      // Equal texts are not worth the messages of a swap, but both indexes must still move, or two
      // rows equal to the pivot would keep the loop going forever.
      if (GetItemText(i, column) != GetItemText(j, column)) SwapRows(i, j);
      ++i;
      --j;
    }
  }
  QuickSort(column, ascending, first, j);
  QuickSort(column, ascending, i, last);
}

BOOL CListCtrlEx::SortByColumn(int column, BOOL ascending, int first, int last) {
  CHeaderCtrl* header = GetHeaderCtrl();
  if (!header || column < 0 || column >= header->GetItemCount()) return FALSE;
  // An empty list makes last -1, and QuickSort returns at once because first is not below it.
  if (last == -1) last = GetItemCount() - 1;
  QuickSort(column, ascending != FALSE, first, last);
  return TRUE;
}

void CListCtrlEx::OnHeaderClick(int column, int button) {
  if (!SortEnabled || button != 0) return;
  // A new column starts ascending and a second click on it reverses the order. SortColumn begins
  // at -1, so the first click counts as a new column.
  SortAscending = column == SortColumn ? !SortAscending : TRUE;
  SortColumn = column;
  SortByColumn(column, SortAscending, 0, -1);
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT draw) {
  CDC dc;
  dc.Attach(draw->hDC);
  const int row = int(draw->itemID);
  const bool selected = GetItemState(row, LVIS_SELECTED) != 0;
  const COLORREF oldText = ::GetTextColor(dc), oldBack = ::GetBkColor(dc);
  if (selected) {
    dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    dc.SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
  }
  ::FillRect(dc, &draw->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  Holder* holder = HolderOf(row);
  HGDIOBJ oldFont = holder && holder->font.m_hObject ? dc.SelectObject(holder->font.m_hObject) : nullptr;
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  for (int c = 0; c < columns; ++c) {
    const CString text = GetItemText(row, c);
    if (text.IsEmpty()) continue;
    RECT cell{};
    // The header's rectangles follow resized and reordered columns, and mapping them to the list's
    // coordinates accounts for horizontal scrolling too.
    header->SendMessage(HDM_GETITEMRECT, WPARAM(c), reinterpret_cast<LPARAM>(&cell));
    ::MapWindowPoints(header->GetSafeHwnd(), GetSafeHwnd(), reinterpret_cast<POINT*>(&cell), 2);
    cell.top = draw->rcItem.top;
    cell.bottom = draw->rcItem.bottom;
    // Margins for the text: a column from 100 to 200 is drawn between 106 and 196.
    cell.left += 6;
    cell.right -= 4;
    dc.DrawText(text, text.GetLength(), &cell, DT_NOPREFIX | DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_LEFT | DT_TOP);
  }
  if (draw->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &draw->rcItem);
  if (oldFont) dc.SelectObject(oldFont);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBack);
  // The context is only borrowed; without Detach the CDC destructor would delete it.
  dc.Detach();
}

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_INSERTITEMA: {
      const auto* given = reinterpret_cast<const LVITEMA*>(lParam);
      if (!given) break;
      // The caller's structure is const, so a copy carries the Holder to the control. Without
      // LVIF_PARAM the caller's data starts as 0.
      LVITEMA item = *given;
      auto* holder = new Holder;
      holder->data = (item.mask & LVIF_PARAM) ? item.lParam : 0;
      item.mask |= LVIF_PARAM;
      item.lParam = reinterpret_cast<LPARAM>(holder);
      const LRESULT row = CListCtrl::WindowProc(message, wParam, reinterpret_cast<LPARAM>(&item));
      // No row took over the holder, so it is freed here.
      if (row == -1) delete holder;
      return row;
    }
    case LVM_SETITEMA: {
      const auto* given = reinterpret_cast<const LVITEMA*>(lParam);
      if (!given || !(given->mask & LVIF_PARAM)) break;
      if (Holder* holder = HolderOf(given->iItem)) holder->data = given->lParam;
      LVITEMA item = *given;
      // The value went into the Holder; passing it on as well would overwrite the Holder pointer
      // in the row.
      item.mask &= ~LVIF_PARAM;
      return CListCtrl::WindowProc(message, wParam, reinterpret_cast<LPARAM>(&item));
    }
    case LVM_GETITEMA: {
      const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (result && item && (item->mask & LVIF_PARAM)) {
        // The control has filled in the Holder pointer, which is replaced by the caller's value
        // before the caller sees it.
        const auto* holder = reinterpret_cast<const Holder*>(item->lParam);
        item->lParam = holder ? holder->data : 0;
      }
      return result;
    }
    case LVM_DELETEITEM: {
      // Fetched before the deletion, since afterwards this index means another row or none. It is
      // deleted only if the control did remove the row.
      Holder* holder = HolderOf(int(wParam));
      const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
      if (result) delete holder;
      return result;
    }
    case LVM_DELETEALLITEMS:
    case WM_DESTROY:
      // Runs before the base handling, while the rows that lead to the holders still exist.
      FreeAllHolders();
      break;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      if (nm && (nm->code == HDN_ITEMCLICKA || nm->code == HDN_ITEMCLICKW)) {
        // The ANSI and Unicode structures agree in the position of iItem and iButton, so one type
        // serves both codes. The click ends here even when sorting is off.
        const auto* click = reinterpret_cast<const NMHEADERA*>(lParam);
        OnHeaderClick(click->iItem, click->iButton);
        return 0;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A click on empty space keeps the selection.
      if (HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) < 0) return 0;
      break;
    case WM_GETDLGCODE:
      // Asking for all keys keeps the dialog from handling Tab and Esc itself, so WM_KEYDOWN below
      // has to do both jobs.
      return CListCtrl::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_TAB) {
        // With lParam 0, a wParam of 1 moves the focus to the previous control and 0 to the next.
        GetParent()->SendMessage(WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        GetParent()->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
      }
      break;
    default:
      break;
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}
