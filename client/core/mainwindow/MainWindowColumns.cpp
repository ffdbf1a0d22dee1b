#include "client/core/mainwindow/MainWindowColumns.h"

#include <vector>

#include "client/records/FaxListCtrl.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr char kSection[] = "WorkspaceState\\MainDialog";

struct ColumnValues {
  const char* visible;
  const char* order;
  const char* sizes;
  DWORD defaultMask;
};

ColumnValues ValuesOf(bool sentList) {
  return sentList ? ColumnValues{"SentFaxesVisibleCols", "SentFaxesColOrder", "SentFaxesColSizes", 127}
                  : ColumnValues{"RecvdFaxesVisibleCols", "RecvdFaxesColOrder", "RecvdFaxesColSizes", 31};
}

// The stored value as 32-bit entries; empty when it is absent or its entry count is not `count`.
std::vector<int> StoredEntries(const char* value, int count) {
  LPBYTE data = nullptr;
  UINT length = 0;
  std::vector<int> entries;
  if (AfxGetApp()->GetProfileBinary(kSection, value, &data, &length) && data) {
    if (length / 4 == UINT(count) && length > 3) {
      entries.resize(count);
      for (int i = 0; i < count; ++i)
        entries[i] = int(data[i * 4] | data[i * 4 + 1] << 8 | data[i * 4 + 2] << 16 | DWORD(data[i * 4 + 3]) << 24);
    }
  }
  delete[] data;
  return entries;
}

void Store(const char* value, const std::vector<int>& entries) {
  std::vector<BYTE> bytes;
  for (int e : entries)
    for (int b = 0; b < 4; ++b) bytes.push_back(BYTE(DWORD(e) >> (8 * b)));
  AfxGetApp()->WriteProfileBinary(kSection, value, bytes.data(), UINT(bytes.size()));
}

int HeaderCount(CFaxListCtrl& list) {
  CWnd* header = list.GetHeaderCtrl();
  return header ? int(header->SendMessage(HDM_GETITEMCOUNT)) : 0;
}

}  // namespace

void RestoreFaxListColumns(CFaxListCtrl& list, bool sentList) {
  const ColumnValues v = ValuesOf(sentList);
  list.SetSentList(sentList);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  list.SetSortable(TRUE);
  list.SetVisibleColumns(AfxGetApp()->GetProfileInt(kSection, v.visible, int(v.defaultMask)));
  // The header's columns exist once the grid is set up for the visible ones.
  list.InitGrid();
  const int count = HeaderCount(list);
  if (count <= 0) return;
  std::vector<int> order = StoredEntries(v.order, count);
  // An order must be a permutation of the columns, or the header would point at columns it lacks.
  std::vector<bool> seen(count);
  for (int c : order) {
    if (c < 0 || c >= count || seen[c]) {
      order.clear();
      break;
    }
    seen[c] = true;
  }
  if (!order.empty()) list.GetHeaderCtrl()->SendMessage(HDM_SETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
  const std::vector<int> sizes = StoredEntries(v.sizes, count);
  for (int i = 0; i < int(sizes.size()); ++i) list.SetColumnWidth(i, sizes[i] & 0xFFFF);
}

void SaveFaxListColumns(CFaxListCtrl& list, bool sentList) {
  const ColumnValues v = ValuesOf(sentList);
  const int count = HeaderCount(list);
  if (count > 0) {
    CWnd* header = list.GetHeaderCtrl();
    std::vector<int> order(count);
    header->SendMessage(HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
    std::vector<int> sizes(count);
    for (int i = 0; i < count; ++i) {
      RECT r{};
      header->SendMessage(HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      sizes[i] = r.right - r.left;
    }
    Store(v.order, order);
    Store(v.sizes, sizes);
  }
  AfxGetApp()->WriteProfileInt(kSection, v.visible, int(list.GetVisibleColumns()));
}
