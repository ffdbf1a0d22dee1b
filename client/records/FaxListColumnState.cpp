/*
 * Moves a fax list's column layout between a profile section and the live header control.
 * Restoring follows a fixed order, list kind, mask, grid, then order and widths, because each step
 * relies on the one before it. Saving reads the order and widths back from the header and the mask
 * from the list. Sent and received lists use different value names, so both can share one section.
 */
#include "client/records/FaxListColumnState.h"

#include <algorithm>

#include "client/records/FaxListCtrl.h"
#include "platform/mfc/winapp.h"

namespace {

struct ColumnValues {
  const char* visible;
  const char* order;
  const char* sizes;
  // Used when the section has no mask yet: 127 shows all seven columns, 31 leaves out the
  // sent-only bits 32 and 64.
  DWORD defaultMask;
};

ColumnValues ValuesOf(bool sentList) {
  return sentList ? ColumnValues{"SentFaxesVisibleCols", "SentFaxesColOrder", "SentFaxesColSizes", 127}
                  : ColumnValues{"RecvdFaxesVisibleCols", "RecvdFaxesColOrder", "RecvdFaxesColSizes", 31};
}

std::vector<int> StoredEntries(const char* section, const char* value, int count) {
  LPBYTE data = nullptr;
  UINT length = 0;
  std::vector<int> entries;
  if (AfxGetApp()->GetProfileBinary(section, value, &data, &length) && data)
    entries = DecodeColumnEntries(data, length, count);
  // GetProfileBinary hands over a new[] buffer that the caller must free. The pointer is still
  // null when there was no value, and deleting null does nothing.
  delete[] data;
  return entries;
}

void Store(const char* section, const char* value, const std::vector<int>& entries) {
  const std::vector<BYTE> bytes = EncodeColumnEntries(entries);
  AfxGetApp()->WriteProfileBinary(section, value, bytes.data(), UINT(bytes.size()));
}

int HeaderCount(CFaxListCtrl& list) {
  CWnd* header = list.GetHeaderCtrl();
  return header ? int(header->SendMessage(HDM_GETITEMCOUNT)) : 0;
}

}  // namespace

void RestoreFaxListColumnState(CFaxListCtrl& list, const char* section, bool sentList,
                               const std::vector<int>& defaultWidths) {
  const ColumnValues v = ValuesOf(sentList);
  // Must precede SetVisibleColumns, which strips the documents and cover bits from the mask while
  // the list counts as a received one.
  list.SetSentList(sentList);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  list.SetSortable(TRUE);
  list.SetVisibleColumns(AfxGetApp()->GetProfileInt(section, v.visible, int(v.defaultMask)));
  // The header's columns exist once the grid is set up for the visible ones.
  list.InitGrid();
  const int count = HeaderCount(list);
  if (count <= 0) return;
  std::vector<int> order = StoredEntries(section, v.order, count);
  if (IsColumnOrder(order, count))
    list.GetHeaderCtrl()->SendMessage(HDM_SETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
  std::vector<int> sizes = StoredEntries(section, v.sizes, count);
  // The defaults are cut to the header's column count. When there are fewer defaults than columns,
  // the remaining columns keep the width the grid gave them.
  if (sizes.empty()) sizes.assign(defaultWidths.begin(), defaultWidths.begin() + std::min<size_t>(defaultWidths.size(), size_t(count)));
  for (int i = 0; i < int(sizes.size()); ++i) list.SetColumnWidth(i, sizes[size_t(i)] & 0xFFFF);
}

void SaveFaxListColumnState(CFaxListCtrl& list, const char* section, bool sentList) {
  const ColumnValues v = ValuesOf(sentList);
  const int count = HeaderCount(list);
  // Without header columns the stored order and widths stay as they were, and the mask alone is
  // written.
  if (count > 0) {
    CWnd* header = list.GetHeaderCtrl();
    std::vector<int> order(static_cast<size_t>(count));
    header->SendMessage(HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      RECT r{};
      header->SendMessage(HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      sizes[size_t(i)] = r.right - r.left;
    }
    Store(section, v.order, order);
    Store(section, v.sizes, sizes);
  }
  AfxGetApp()->WriteProfileInt(section, v.visible, int(list.GetVisibleColumns()));
}
