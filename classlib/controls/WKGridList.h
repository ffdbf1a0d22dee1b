// CWKGridList: the class library's grid, a report-view list control whose rows it draws itself
// (the creator gives LVS_REPORT and LVS_OWNERDRAWFIXED). It adds full-row highlighting, dotted
// grid lines, check boxes kept in the rows' state images, in-place editing of any cell with
// keyboard navigation from cell to cell, typing to start an edit, sorting by a clicked column
// with an arrow in the header, a context-menu notification to the parent and a hook that runs
// when the last row scrolls into view.
//
// While the grid is sortable the list view's item data are cells holding the callers' values;
// every way in and out (GetItemData, SetItemData, InsertItem, FindItem and the notifications the
// parent sees) shows the callers' values only.
#pragma once

#include "classlib/controls/WKGridEdit.h"
#include "classlib/controls/WKGridHeader.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/menu.h"

// The bitmap resource of the check boxes: unchecked, checked, indeterminate, 13 pixels each.
#define IDB_WKGRID_CHECKBOXES 26400
// Sent to the parent (WM_NOTIFY) before the grid's context menu opens; see WKGRIDCONTEXTMENU.
#define WKGN_CONTEXTMENU 0x8089

// The record the context-menu notification carries: a non-zero answer ends the handling.
struct WKGRIDCONTEXTMENUINFO {
  CMenu* menu;   // the grid's menu, or NULL
  POINT point;   // screen coordinates as received; (-1, -1) when opened from the keyboard
};
struct WKGRIDCONTEXTMENU {
  NMHDR hdr;
  WKGRIDCONTEXTMENUINFO* info;
};

class CWKGridList : public CListCtrl {
 public:
  // The record a compare callback receives as its third argument.
  struct SortParameter {
    CWKGridList* grid;
    int column;
    BOOL ascending;
  };
  enum ItemDataState { kPlain = 1, kWrapping = 2, kWrapped = 3, kUnwrapping = 4 };

  CWKGridList();
  ~CWKGridList() override;

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT draw) override;

  virtual void InitGrid();
  virtual BOOL SortColumn(int column);
  virtual int GetColumnCount() const { return m_nColumnCount; }
  virtual BOOL FitColumnsToClient();
  virtual BOOL ShowGrid(BOOL show, COLORREF colour, BOOL redraw = TRUE);
  virtual BOOL GetGridState(BOOL* shown, COLORREF* colour) const;
  virtual BOOL SetGridDirections(BOOL horizontal, BOOL vertical);
  virtual BOOL SetCellFont(CFont* font, BOOL redraw = TRUE);
  virtual BOOL SetAlwaysShowSelection(BOOL on);
  virtual BOOL SetMultiSelect(BOOL multi);
  // Column -1: every column (answers the column count). A column that does not exist is left
  // alone and answers -1.
  virtual int SetColumnEditable(BOOL editable, int column = -1);
  virtual BOOL SetCheckBoxes(BOOL on);
  virtual BOOL HasCheckBoxes() const { return m_bCheckBoxes; }
  virtual BOOL ToggleCheck(int item);
  // check: -1 no box, 0 unchecked, 1 checked, 2 indeterminate (refused for the two-state
  // styles); item -1 means every row. FALSE for a row that does not exist.
  virtual BOOL SetCheck(int item, int check);
  virtual BOOL SetTypeToEdit(BOOL on) { m_bTypeToEdit = on; return TRUE; }
  virtual BOOL IsLastItemVisible() const;
  virtual void OnLastItemVisible() {}
  virtual CWKGridEdit* GetGridEdit() { return &m_editor; }
  virtual BOOL CreateCheckImages();
  virtual void DrawGridLines(CDC* dc, const RECT& row);
  virtual void DrawCells(CDC* dc, LPDRAWITEMSTRUCT draw, BOOL highlighted);
  virtual void DrawCellText(CDC* dc, LPCTSTR text, const RECT& cell, int format, UINT flags);
  virtual int GetItemDataState() const { return m_nItemDataState; }
  virtual void SetItemDataState(int state) { m_nItemDataState = state; }

  BOOL IsColumnEditable(int column) const;
  int GetCheck(int item) const;
  BOOL SetSortable(BOOL on);
  BOOL IsSortable() const { return m_bSortable; }
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsSortAscending() const { return m_bSortAscending; }
  void SetSortCompareFunction(PFNLVCOMPARE compare) { m_pfnCompare = compare; }
  // The item data of a row as a compare function is handed it: while sortable the control holds
  // each row's data wrapped, and the callback gets the wrapper.
  LPARAM SortItemData(LPARAM raw) const {
    return m_nItemDataState == kWrapped && raw ? *reinterpret_cast<const LPARAM*>(raw) : raw;
  }
  static int CALLBACK DefaultCompare(LPARAM a, LPARAM b, LPARAM sort_parameter);
  void SetContextMenu(CMenu* menu) { m_pContextMenu = menu; }

  int GetCurSel() const { return GetNextItem(-1, LVNI_SELECTED); }
  int GetFocusedItem() const { return GetNextItem(-1, LVNI_FOCUSED); }
  BOOL SelectItem(int item, BOOL select);
  BOOL SetItemFocus(int item, BOOL focus);
  CWnd* GetHeaderCtrl() const;
  BOOL HitTestCell(int x, int y, int* item, int* column, RECT* cell) const;
  RECT* GetCellRect(RECT* out, int item, int column, BOOL whole) const;
  BOOL EnsureCellVisible(int item, int column, BOOL partial_ok);
  CWnd* EditCell(int item, int column = -1);
  BOOL PostEditCell(int item, int column = -1);
  BOOL SetCellText(int item, int sub_item, LPCTSTR text);
  // The next editable cell from (row, column) moved by the deltas; rows wrap.
  BOOL FindNextEditableCell(int d_row, int d_column, int* row, int* column) const;

  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnContextMenu(CWnd* window, CPoint point);

 protected:
  BOOL m_bLastItemVisible = FALSE;
  BOOL m_bInitialised = FALSE;
  BOOL m_bSortable = FALSE;
  BOOL m_bCheckBoxes = FALSE;
  UINT m_nCheckStyle = BS_AUTOCHECKBOX;
  BOOL m_bTypeToEdit = FALSE;
  BOOL m_bDrawSelection = FALSE;
  int m_nItemDataState = kPlain;
  int m_nColumnCount = 0;
  int m_nImageColumn = 0;
  CPen m_gridPen;
  COLORREF m_gridColour = 0;  // the pen's colour (an alternate-dot pen does not report it)
  BOOL m_bGridShown = FALSE;
  BOOL m_bHorizontalLines = TRUE;
  BOOL m_bVerticalLines = TRUE;
  RECT m_focusRect = {0, 0, 0, 0};
  CFont m_cellFont;
  CImageList m_checkImages;
  CWKGridEdit m_editor;
  CPoint m_clickPoint = CPoint(0, 0);
  int m_nEditColumn = 0;
  CWordArray m_editable;
  CWKGridHeader m_header;
  BOOL m_bSortAscending = FALSE;
  int m_nSortColumn = -1;
  CMenu* m_pContextMenu = nullptr;
  PFNLVCOMPARE m_pfnCompare = &DefaultCompare;

  void ResetFields();
  void Wrap();
  void Unwrap();
  LPARAM* CellOf(int item) const;   // the row's cell while wrapped, else null
  LPARAM RawParam(int item) const;  // the list view's own lParam
  BOOL SetRawParam(int item, LPARAM value);
  int CheckStripWidth() const;
  BOOL CheckBoxHit(CPoint point, int* item) const;
  void TakeOverHeader();
  void EndEditForChange();
  void CheckLastItemVisible(BOOL before);
  void SortMarkAgain();

  LRESULT OnCreateMsg(WPARAM, LPARAM);
  LRESULT OnDestroyMsg(WPARAM, LPARAM);
  LRESULT OnEraseBkgndMsg(WPARAM, LPARAM);
  LRESULT OnVScrollMsg(WPARAM, LPARAM);
  LRESULT OnKeyDownMsg(WPARAM, LPARAM);
  LRESULT OnKeyUpMsg(WPARAM, LPARAM);
  LRESULT OnCharMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDblClkMsg(WPARAM, LPARAM);
  LRESULT OnParentNotifyMsg(WPARAM, LPARAM);
  LRESULT OnContextMenuMsg(WPARAM, LPARAM);
  LRESULT OnInsertItem(WPARAM, LPARAM);
  LRESULT OnDeleteItem(WPARAM, LPARAM);
  LRESULT OnDeleteAllItems(WPARAM, LPARAM);
  LRESULT OnFindItem(WPARAM, LPARAM);
  LRESULT OnGetItem(WPARAM, LPARAM);
  LRESULT OnSetItem(WPARAM, LPARAM);
  LRESULT OnInsertColumn(WPARAM, LPARAM);
  LRESULT OnDeleteColumn(WPARAM, LPARAM);
  LRESULT OnSetColumn(WPARAM, LPARAM);
  LRESULT OnEditLabel(WPARAM, LPARAM);
  BOOL OnBeginLabelEdit(NMHDR* hdr, LRESULT* result);
  BOOL OnEndLabelEdit(NMHDR* hdr, LRESULT* result);
  BOOL OnColumnClick(NMHDR* hdr, LRESULT* result);
  BOOL OnListNotification(NMHDR* hdr, LRESULT* result);
  BOOL OnFocusChange(NMHDR* hdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};
