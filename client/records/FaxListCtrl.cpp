/*
 * Shows fax records as rows of a grid. The list owns a copy of each record in a map by job id, and
 * a row carries that id as its item data, through which drawing and sorting find the record.
 * InsertRecord updates the map, rewrites the row and sorts; between BeginFill and EndFill the sort
 * waits until the end. A change of the visible columns realigns the header and then rebuilds the
 * rows. The map has no lock, so the methods that manage it insist on the thread that created the
 * list.
 */
#include "client/records/FaxListCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/records/MenuAlignment.h"
#include "platform/comctl/header.h"
#include "platform/comctl/listview.h"

namespace {

LONG JobIdOf(LPCVOID record) { return RecordGet(record, fsr::kID); }

// What decides a row's colours, worked out from the record at each draw.
struct RowState {
  bool deleted = false;
  bool viewed = true;
  bool failed = false;
  bool pending = false;
};

RowState StateOf(LPCVOID record) {
  RowState s;
  UserDefinedDataBase base;
  base.Parse(RecordText(record, FaxText::kOptionText), 3);
  const int log = RecordGet(record, fsr::kLog);
  s.deleted = base.IsDeleted();
  // A fax outside the received log counts as viewed, so the unread colour is kept for received
  // ones.
  s.viewed = log != kLogReceived || base.IsViewed();
  s.failed = GetFaxStatusImageIndex(record) == 3;
  s.pending = log == kLogPending;
  return s;
}

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

CFaxListCtrl::CFaxListCtrl() : VendrixDialogTest(0), ownerThread(GetCurrentThreadId()) {
  SetSortCompareFunction(&CFaxListCtrl::CompareRecords);
}

CFaxListCtrl::~CFaxListCtrl() {
  for (auto& [id, record] : records) FreeFaxRecordCopy(record);
  records.clear();
}

// Ends the program instead of returning an error, because carrying on could corrupt the unlocked
// map in ways that show up much later.
void CFaxListCtrl::CheckOwnerThread() const {
  if (GetCurrentThreadId() == ownerThread) return;
  std::fprintf(stderr, "CFaxListCtrl: touched from a thread other than the one that owns it\n");
  std::abort();
}

// The record still belongs to the list: the pointer dies when the same job is inserted again, when
// it is removed, or with the list.
LPCVOID CFaxListCtrl::FindRecord(LONG jobId) const {
  CheckOwnerThread();
  auto it = records.find(DWORD(jobId));
  return it == records.end() ? nullptr : it->second;
}

size_t CFaxListCtrl::GetRecordCount() const {
  CheckOwnerThread();
  return records.size();
}

int CFaxListCtrl::FindRowByJobId(LONG jobId) const {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  // The id passes through DWORD, as it does when a row is written, so an id with the top bit set
  // is not sign-extended and still matches its row.
  find.lParam = LPARAM(DWORD(jobId));
  return const_cast<CFaxListCtrl*>(this)->FindItem(&find, -1);
}

void CFaxListCtrl::InsertRecord(LPCVOID record) {
  CheckOwnerThread();
  if (!record) return;
  // Copied before anything changes, so a failed copy leaves the job's present record and row as
  // they were.
  LPVOID copy = CopyFaxRecord(record);
  if (!copy) return;
  const DWORD id = DWORD(JobIdOf(record));
  auto it = records.find(id);
  const bool known = it != records.end();
  if (known) {
    FreeFaxRecordCopy(it->second);
    it->second = copy;
  } else {
    records.emplace(id, copy);
  }
  // A job new to the list has no row yet: no search through the rows, so a fill stays linear.
  RebuildRows(LONG(id), known);
  // Outside a fill each insertion sorts at once. Within one, sorting per record would cost as many
  // sorts as there are records, so EndFill does it once.
  if (fillDepth == 0) {
    SortRows();
  } else {
    ShowFillProgress();
  }
}

void CFaxListCtrl::SortRows() {
  if (GetSortColumn() == -1) return;
  SortColumn(GetSortColumn());
  ++sortCount;
}

// Makes a key for every record before the grid sorts, because the grid calls CompareRecords during
// the sort and that looks the keys up here. They are cleared afterwards since they point at
// records that a later insertion or removal frees.
BOOL CFaxListCtrl::SortColumn(int column) {
  CheckOwnerThread();
  const DWORD bit = FaxColumnBitAt(visibleColumns, column);
  sortKeys.reserve(records.size());
  for (const auto& [id, record] : records) sortKeys.emplace(id, MakeFaxSortKey(record, bit));
  const BOOL sorted = CWKGridList::SortColumn(column);
  sortKeys.clear();
  return sorted;
}

void CFaxListCtrl::BeginFill() {
  CheckOwnerThread();
  // Fills may nest: just the outermost one reads the preferences and starts the paint clock.
  if (fillDepth++ > 0) return;
  lastFillPaint = GetTickCount();
  fillPreferences = FaxListPreferences::Read();
}

void CFaxListCtrl::EndFill() {
  CheckOwnerThread();
  // An inner EndFill only counts down, and one without a matching BeginFill does nothing.
  if (fillDepth == 0 || --fillDepth > 0) return;
  fillPreferences.reset();
  SortRows();
}

void CFaxListCtrl::ShowFillProgress() {
  constexpr DWORD kFillPaintMs = 250;
  const DWORD now = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps: from 4294967280 to 50 it gives
  // 66 ms.
  if (now - lastFillPaint < kFillPaintMs || !m_hWnd) return;
  lastFillPaint = now;
  // Paints the invalid area now, without waiting for the message loop to deliver a paint.
  UpdateWindow();
}

void CFaxListCtrl::RemoveRecord(LPCVOID record) {
  CheckOwnerThread();
  if (!record) return;
  // The id is taken before anything is freed and the argument is not read again, so the list's own
  // copy may be passed in.
  const LONG id = JobIdOf(record);
  const int row = FindRowByJobId(id);
  if (row >= 0) DeleteItem(row);
  auto it = records.find(DWORD(id));
  if (it == records.end()) return;
  FreeFaxRecordCopy(it->second);
  records.erase(it);
}

void CFaxListCtrl::RemoveAllRecords() {
  CheckOwnerThread();
  for (auto& [id, record] : records) FreeFaxRecordCopy(record);
  records.clear();
  DeleteAllItems();
}

// Looks the first selected row's job up in the fax log and does not return the list's own copy,
// which may be older.
LPVOID CFaxListCtrl::GetSelectedRecord() {
  const int row = GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return nullptr;
  LPVOID record = nullptr;
  CallFaxLogFind(&record, LONG(GetItemData(row)));
  return record;
}

void CFaxListCtrl::SelectItemClamped(int index) {
  const int selected = GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
  const int count = GetItemCount();
  if (count <= 0) return;
  // In a list of five rows, 9 selects row 4 and -1 selects row 0.
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  SelectItem(index, TRUE);
  SetItemFocus(index, TRUE);
  SetItemState(index, LVIS_FOCUSED, LVIS_FOCUSED);
  EnsureCellVisible(index, 0, FALSE);
}

void CFaxListCtrl::DeselectAll() {
  // The search continues after the row just cleared, so each selected row is visited once.
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFaxListCtrl::SetVisibleColumns(DWORD mask) {
  // On a received list a mask of 127 becomes 31. The comparison below comes after this, so asking
  // again for columns the list cannot show rebuilds nothing.
  if (!isSentList) mask &= ~kColumnsSentOnly;
  if (mask == visibleColumns) return;
  const DWORD old = visibleColumns;
  visibleColumns = mask;
  AlignColumns(old);
}

void CFaxListCtrl::SetColumnVisible(DWORD bit, BOOL show) {
  if (((visibleColumns & bit) != 0) == (show != FALSE)) return;
  if (!isSentList && (bit & kColumnsSentOnly)) return;
  const DWORD old = visibleColumns;
  visibleColumns = show ? (visibleColumns | bit) : (visibleColumns & ~bit);
  AlignColumns(old);
}

// The old mask must describe the columns the header has now, since positions are counted from it.
// From 7 to 13 the first pass deletes position 1 (bit 2), and the second keeps bits 1 and 4 at
// positions 0 and 1 and inserts bit 8 at 2.
void CFaxListCtrl::AlignColumns(DWORD oldMask) {
  if (!m_hWnd) return;  // InitGrid builds the columns once the window exists
  CWnd* header = GetHeaderCtrl();
  const int count = header ? int(header->SendMessage(HDM_GETITEMCOUNT)) : 0;
  int position = count - 1;
  // Runs from the right, so that a deletion does not shift the columns still to be visited.
  for (DWORD bit = kColumnCover; bit >= 1; bit >>= 1) {
    if (!(oldMask & bit)) continue;
    if (!(visibleColumns & bit)) DeleteColumn(position);
    --position;
  }
  position = 0;
  for (DWORD bit = 1; bit <= kColumnCover; bit <<= 1) {
    if (!(visibleColumns & bit)) continue;
    CString caption;
    caption.LoadString(FaxColumnCaptionId(bit, isSentList != 0));
    if (!(oldMask & bit)) {
      InsertColumn(position, caption, LVCFMT_LEFT, kFaxListColumnWidth, position);
      SetColumnWidth(position, kFaxListColumnWidth);
    } else if (bit == kColumnParty) {
      // This caption differs between sent and received lists, so a column that stays is given its
      // title again.
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT;
      column.pszText = const_cast<LPSTR>(LPCSTR(caption));
      SetColumn(position, &column);
    }
    ++position;
  }
  // Cell texts belong to positions, which may now stand for other columns, so all rows are written
  // anew.
  RebuildRows(0);
}

void CFaxListCtrl::InitGrid() {
  CWKGridList::InitGrid();
  // The grid forgets its compare function when its window is destroyed; a list made again
  // would otherwise sort its cells' texts ("10/02" before "9/30") instead of its records.
  SetSortCompareFunction(&CFaxListCtrl::CompareRecords);
  // Built from nothing: columns an owner set before are made again in their places.
  while (CWnd* header = GetHeaderCtrl()) {
    // Stopping at a failed deletion keeps the loop from running forever.
    if (header->SendMessage(HDM_GETITEMCOUNT) <= 0 || !DeleteColumn(0)) break;
  }
  AlignColumns(0);
}

// A job id of 0 rebuilds the rows of all records. Passing false for mayHaveRow skips the search
// for an old row and must be used only when the job has none, or it would appear twice.
void CFaxListCtrl::RebuildRows(LONG onlyJob, bool mayHaveRow) {
  if (records.empty()) return;
  // During a fill the preferences read by BeginFill serve every record, which saves reading the
  // profile for each one.
  const FaxListPreferences preferences = fillPreferences ? *fillPreferences : FaxListPreferences::Read();
  CWnd* header = GetHeaderCtrl();
  const int columns = header ? int(header->SendMessage(HDM_GETITEMCOUNT)) : 0;
  auto rebuild = [&](DWORD id, LPVOID record) {
    // A row is written whole before anyone hears of it: a change of an item's own text or data
    // tells the owner, whose buttons then ask the server, and while this thread waits on it it
    // serves other programs (a screen reader, a test driver) that must never find the row half
    // written. So the texts come first, the row is inserted with its first one, the columns
    // after it change silently, and its job id comes last.
    std::vector<CString> texts;
    for (int c = 0; c < columns; ++c) texts.push_back(FaxColumnText(record, FaxColumnBitAt(visibleColumns, c), preferences));
    const bool shown = preferences.displayDeleted || !IsFaxRecordDeleted(record);
    int index = mayHaveRow ? FindRowByJobId(LONG(id)) : -1;
    if (index >= 0) DeleteItem(index);
    // A deleted fax hidden by the preference loses its row but stays in the map, so the map can
    // hold more records than the list has rows.
    if (!shown) return;
    // A rewritten row returns to the index it had; a new one goes to the end until the next sort.
    if (index < 0) index = GetItemCount();
    index = InsertItem(index, texts.empty() ? CString() : texts[0]);
    if (index < 0) return;
    for (int c = 1; c < columns; ++c) SetItemText(index, c, texts[size_t(c)]);
    SetItemData(index, DWORD_PTR(id));
  };
  if (onlyJob) {
    auto it = records.find(DWORD(onlyJob));
    if (it != records.end()) rebuild(it->first, it->second);
    return;
  }
  for (const auto& [id, record] : records) rebuild(id, record);
}

// Static because the grid takes a plain function, so the list comes in through the sort parameter.
// Rows whose id has no key count as equal, and descending order just turns the sign round.
int CALLBACK CFaxListCtrl::CompareRecords(LPARAM a, LPARAM b, LPARAM sortParameter) {
  const auto* sort = reinterpret_cast<const SortParameter*>(sortParameter);
  auto* self = static_cast<CFaxListCtrl*>(sort->grid);
  const DWORD bit = FaxColumnBitAt(self->visibleColumns, sort->column);
  const DWORD ida = DWORD(self->SortItemData(a)), idb = DWORD(self->SortItemData(b));
  const auto ka = self->sortKeys.find(ida), kb = self->sortKeys.find(idb);
  if (ka == self->sortKeys.end() || kb == self->sortKeys.end()) return 0;
  const int order = CompareFaxSortKeys(ka->second, kb->second, bit);
  return sort->ascending ? order : -order;
}

void CFaxListCtrl::SortByColumnCaption(UINT stringId) {
  CString wanted;
  wanted.LoadString(stringId);
  CWnd* header = GetHeaderCtrl();
  if (!header) return;
  const int count = int(header->SendMessage(HDM_GETITEMCOUNT));
  for (int c = 0; c < count; ++c) {
    char text[256] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 255;
    header->SendMessage(HDM_GETITEMA, WPARAM(c), LPARAM(&item));
    // Compares over the shorter of the two texts, so a header caption cut off at the buffer's end
    // still matches.
    const size_t n = std::min(std::strlen(text), size_t(wanted.GetLength()));
    if (std::strncmp(text, wanted, n) != 0) continue;
    m_bSortAscending = TRUE;
    SortColumn(c);
    return;
  }
}

void CFaxListCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
  const int row = int(draw->itemID);
  // An empty list can ask for its focus to be drawn with item -1, which has no row behind it.
  if (row < 0) return;
  LPCVOID record = FindRecord(LONG(GetItemData(row)));
  if (!record) {
    CWKGridList::DrawItem(draw);
    return;
  }
  const RowState state = StateOf(record);
  CDC* dc = CDC::FromHandle(draw->hDC);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  ::FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = ::GetTextColor(draw->hDC);
  const COLORREF oldBack = ::GetBkColor(draw->hDC);
  CWnd* header = GetHeaderCtrl();
  const int columns = header ? int(header->SendMessage(HDM_GETITEMCOUNT)) : 0;
  std::vector<int> order(size_t(std::max(columns, 0)));
  if (columns > 0) header->SendMessage(HDM_GETORDERARRAY, WPARAM(columns), LPARAM(order.data()));
  // Here k is the place on screen and c the column's own index. The mask and the cell texts go by
  // c, so dragged columns keep their contents and colours.
  for (int k = 0; k < columns; ++k) {
    const int c = order[size_t(k)];
    const DWORD bit = FaxColumnBitAt(visibleColumns, c);
    RECT cell{};
    header->SendMessage(HDM_GETITEMRECT, WPARAM(c), LPARAM(&cell));
    ::MapWindowPoints(header->m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&cell), 2);
    // The header supplies the left and right edges, already mapped to this window; the top and
    // bottom come from the row.
    cell.top = draw->rcItem.top;
    cell.bottom = draw->rcItem.bottom;
    cell.left += 6;
    cell.right -= 4;
    COLORREF text = oldText;  // the colour the row began with, not the last column's
    bool bold = false;
    // The first match wins: selection, then deleted, failed, pending and unread. A fax both
    // deleted and failed is therefore grey and not bold, and the other cells of a failed row keep
    // the colour the row began with.
    if (selected) {
      text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (state.deleted) {
      text = ::GetSysColor(COLOR_GRAYTEXT);
    } else if (state.failed) {
      if (bit == kColumnStatus) text = kRed, bold = true;
    } else if (isSentList && state.pending && (bit == kColumnStatus || bit == kColumnDate)) {
      text = kBlue;
    } else if (!isSentList && !state.viewed) {
      text = kBlue;
    } else {
      text = ::GetSysColor(COLOR_WINDOWTEXT);
    }
    dc->SetTextColor(text);
    ::SetBkColor(draw->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    HFONT boldFont = nullptr, oldFont = nullptr;
    if (bold) {
      // The bold font is made from the one in use, so it keeps its face and size. It must be
      // selected out again before it is deleted.
      LOGFONTA font{};
      ::GetObjectA(::GetCurrentObject(draw->hDC, OBJ_FONT), sizeof font, &font);
      font.lfWeight = FW_BOLD;
      boldFont = ::CreateFontIndirectA(&font);
      oldFont = static_cast<HFONT>(::SelectObject(draw->hDC, boldFont));
    }
    const CString content = GetItemText(row, c);
    // Documents are shortened in the middle, which keeps the last file name readable; other
    // columns are shortened at the end.
    const UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER |
                        (bit == kColumnDocuments ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS);
    ::DrawTextA(draw->hDC, content, -1, &cell, format);
    if (boldFont) {
      ::SelectObject(draw->hDC, oldFont);
      ::DeleteObject(boldFont);
    }
  }
  dc->SetTextColor(oldText);
  ::SetBkColor(draw->hDC, oldBack);
  dc->SetBkMode(oldMode);
  // Drawn last, as the cells' text would otherwise be painted over it.
  if (draw->itemState & ODS_FOCUS) ::DrawFocusRect(draw->hDC, &draw->rcItem);
}

// Opens the context menu at the middle of the window, whatever the argument is.
void CFaxListCtrl::SetTestMode(bool) {
  RECT window;
  GetWindowRect(&window);
  OnContextMenu(this, CPoint((window.left + window.right) / 2, (window.top + window.bottom) / 2));
}

void CFaxListCtrl::ShowColumnMenu(CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(isSentList ? kSentColumnMenu : kReceivedColumnMenu)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const UINT first = isSentList ? kSentColumnCommandFirst : kReceivedColumnCommandFirst;
  // The commands run in bit order from the first, so item i stands for bit 1 << i. Received lists
  // stop at five because the two sent-only columns are the highest bits.
  const int items = isSentList ? 7 : 5;
  for (int i = 0; i < items; ++i)
    popup->CheckMenuItem(first + UINT(i), MF_BYCOMMAND | ((visibleColumns & (1u << i)) ? MF_CHECKED : MF_UNCHECKED));
  popup->TrackPopupMenu(ContextMenuFlags(TPM_RIGHTALIGN, TPM_LEFTALIGN), point.x, point.y, this);
}

void CFaxListCtrl::ToggleColumnCommand(UINT command) {
  const UINT first = isSentList ? kSentColumnCommandFirst : kReceivedColumnCommandFirst;
  const UINT items = isSentList ? 7 : 5;
  if (command < first || command >= first + items) return;
  // The fourth command, first + 3, gives bit 8, the pages column. The range check above keeps the
  // shift within the list's own columns.
  const DWORD bit = 1u << (command - first);
  SetColumnVisible(bit, !(visibleColumns & bit));
}

LRESULT CFaxListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Asking for all keys also takes Tab away from the dialog, so the key handler below has to
      // move the focus itself.
      return CWKGridList::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_TAB) {
        // With a last argument of 0, the first one tells the direction: 1 goes to the previous
        // control, 0 to the next.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) < 0) ? 1 : 0, 0);
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      CWnd* header = GetHeaderCtrl();
      // The casts to short keep the sign, as screens left of or above the main one have negative
      // coordinates: 0xFFF6 is -10.
      const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
      // A right click on the header arrives with the header's own handle and opens the column
      // menu; others get the list's context menu.
      if (header && HWND(wParam) == header->m_hWnd) {
        ShowColumnMenu(point);
      } else {
        OnContextMenu(CWnd::FromHandle(HWND(wParam)), point);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A click that hits no row is swallowed, so the grid does not see it and cannot drop the
      // selection for it.
      if (HitTest(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam)))) < 0) return 0;
      break;
    case WM_COMMAND:
      // Both zero marks a menu choice, here from the column menu, which names this window as its
      // owner. Notifications from child controls go on to the grid.
      if (HIWORD(wParam) == 0 && lParam == 0) {
        ToggleColumnCommand(LOWORD(wParam));
        return 0;
      }
      break;
    default:
      break;
  }
  return CWKGridList::WindowProc(message, wParam, lParam);
}
