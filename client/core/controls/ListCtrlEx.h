// The report list of the client's recipient, phone book and block list dialogs: it draws its rows
// itself (each row may have its own font, so rows can be bold), sorts by a column when its header
// is clicked, keeps the callers' item data behind a holder of its own, and behaves in dialogs
// (Tab leaves the list, Esc cancels).
#pragma once

#include "platform/mfc/common_ctrls.h"

class CListCtrlEx : public CListCtrl {
 public:
  CListCtrlEx() = default;
  ~CListCtrlEx() override;

  BOOL IsValidItem(int index) const { return index >= 0 && index < GetItemCount(); }
  int GetNextSelectedItem(int start) const { return GetNextItem(start, LVNI_SELECTED); }
  void SelectItem(int index, BOOL select = TRUE);
  void SetSelectedItem(int index);
  BOOL AddColumn(LPCSTR text, int index, int width = -1, int subitem = -1,
                 UINT mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, int format = LVCFMT_LEFT);
  BOOL AddItem(int row, int subitem, LPCSTR text, int image = -1);
  void SetItemFont(int row, CFont* font);
  void SetItemBold(int row, BOOL bold);
  BOOL IsItemBold(int row) const;
  BOOL SortByColumn(int column, BOOL ascending, int first = 0, int last = -1);
  void EnableSort(BOOL enable) { SortEnabled = enable; }
  int GetSortColumn() const { return SortColumn; }
  BOOL IsSortAscending() const { return SortAscending; }

  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PreSubclassWindow() override;

 private:
  struct Holder {
    CFont font;
    LPARAM data = 0;
  };
  Holder* HolderOf(int row) const;
  void FreeAllHolders();
  void SwapRows(int a, int b);
  void QuickSort(int column, bool ascending, int first, int last);
  void OnHeaderClick(int column, int button);

  int SortColumn = -1;
  BOOL SortAscending = TRUE;
  BOOL SortEnabled = TRUE;
  CString Unused;
  int UnusedA = 0, UnusedB = 0;
};
