/*
 * Turns a list-view control into a grid with owner-drawn cells, grid lines, check boxes, sorting
 * and editing in any column, by handling the control's own messages and reflected notifications.
 * While sorting is on, each row's item data is a pointer to a heap cell that holds the caller's
 * value; m_nItemDataState says which form the rows are in, and the insert, get, set, find and
 * delete handlers translate so that callers see their own values. An edit starts with
 * LVM_EDITLABEL, finds its column in OnBeginLabelEdit through m_clickPoint, and finishes in
 * OnEndLabelEdit, which stores the text and may post an edit of the next cell. Set-up runs from
 * InitGrid once a window exists, and WM_DESTROY must unwrap the rows before the fields are reset.
 */
#include "classlib/controls/WKGridList.h"

#include <algorithm>

#include "platform/mfc/thread_state.h"
#include "platform/mfc/winapp.h"

// CListCtrl's wrappers send LVM messages, so calls made inside the class pass through these
// handlers too. DefWindowProc goes past the map straight to the list view, which is how the code
// reaches the stored item data. A reflected handler that returns FALSE lets the notification go on
// to the parent; TRUE ends it here.
BEGIN_MESSAGE_MAP(CWKGridList, CListCtrl)
  ON_MESSAGE(WM_CREATE, OnCreateMsg)
  ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_KEYUP, OnKeyUpMsg)
  ON_MESSAGE(WM_CHAR, OnCharMsg)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMsg)
  ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotifyMsg)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
  ON_MESSAGE(LVM_INSERTITEMA, OnInsertItem)
  ON_MESSAGE(LVM_DELETEITEM, OnDeleteItem)
  ON_MESSAGE(LVM_DELETEALLITEMS, OnDeleteAllItems)
  ON_MESSAGE(LVM_FINDITEMA, OnFindItem)
  ON_MESSAGE(LVM_GETITEMA, OnGetItem)
  ON_MESSAGE(LVM_SETITEMA, OnSetItem)
  ON_MESSAGE(LVM_INSERTCOLUMNA, OnInsertColumn)
  ON_MESSAGE(LVM_DELETECOLUMN, OnDeleteColumn)
  ON_MESSAGE(LVM_SETCOLUMNA, OnSetColumn)
  ON_MESSAGE(LVM_EDITLABELA, OnEditLabel)
  ON_NOTIFY_REFLECT_EX(LVN_BEGINLABELEDITA, OnBeginLabelEdit)
  ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITA, OnEndLabelEdit)
  ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
  ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGING, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_INSERTITEM, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_DELETEALLITEMS, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_BEGINDRAG, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_BEGINRDRAG, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_GETDISPINFOA, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_SETDISPINFOA, OnListNotification)
  ON_NOTIFY_REFLECT_EX(LVN_KEYDOWN, OnListNotification)
  ON_NOTIFY_REFLECT_EX(NM_SETFOCUS, OnFocusChange)
  ON_NOTIFY_REFLECT_EX(NM_KILLFOCUS, OnFocusChange)
END_MESSAGE_MAP()

CWKGridList::CWKGridList() = default;

CWKGridList::~CWKGridList() {
  // The cells die with the window's WM_DESTROY; an object dropped without its window still
  // frees what it wrapped.
  if (m_hWnd && m_nItemDataState == kWrapped) Unwrap();
  m_gridPen.DeleteObject();
  m_cellFont.DeleteObject();
}

// Puts the state back to that of a grid without a window, so the object can be attached again. The
// editable flags are not touched here; InitGrid empties them.
void CWKGridList::ResetFields() {
  m_bLastItemVisible = FALSE;
  m_bInitialised = FALSE;
  m_bSortable = FALSE;
  m_bCheckBoxes = FALSE;
  m_nCheckStyle = BS_AUTOCHECKBOX;
  m_bTypeToEdit = FALSE;
  m_bDrawSelection = FALSE;
  // True only once Unwrap has freed the cells, so sorting has to be switched off before this runs.
  m_nItemDataState = kPlain;
  m_nColumnCount = 0;
  m_nImageColumn = 0;
  m_bGridShown = FALSE;
  m_bHorizontalLines = TRUE;
  m_bVerticalLines = TRUE;
  m_focusRect = RECT{0, 0, 0, 0};
  m_clickPoint = CPoint(0, 0);
  m_nEditColumn = 0;
  m_bSortAscending = FALSE;
  m_nSortColumn = -1;
  m_pfnCompare = &DefaultCompare;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CWKGridList::PreSubclassWindow() {
  // Attached to an existing window (a dialog's control): no WM_CREATE will come.
  if (AfxGetThreadState()->m_pWndInit == nullptr) InitGrid();
  CListCtrl::PreSubclassWindow();
}

LRESULT CWKGridList::OnCreateMsg(WPARAM, LPARAM) {
  // The list view has to finish its own creation before InitGrid can send it messages; -1 makes
  // the window creation fail.
  if (Default() == -1) return -1;
  InitGrid();
  return 0;
}

LRESULT CWKGridList::OnDestroyMsg(WPARAM, LPARAM) {
  // Unwrap needs the rows still in place to restore their values and free the cells. After
  // ResetFields the state would read kPlain and the cells could no longer be found.
  SetSortable(FALSE);
  ResetFields();
  return Default();
}

// The header is the list view's child with control ID 0. It may not exist yet, and it may be
// subclassed already; both cases leave m_header as it is, so InitGrid and OnParentNotifyMsg can
// both call this.
void CWKGridList::TakeOverHeader() {
  HWND header = ::GetDlgItem(m_hWnd, 0);
  if (header && !m_header.m_hWnd) m_header.SubclassWindow(header);
}

void CWKGridList::InitGrid() {
  m_bInitialised = TRUE;
  m_bDrawSelection = TRUE;
  m_editable.RemoveAll();
  SetBkColor(::GetSysColor(COLOR_WINDOW));
  SetTextBkColor(::GetSysColor(COLOR_WINDOW));
  CListCtrl::SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  SetCellFont(nullptr, TRUE);
  m_pContextMenu = nullptr;
  TakeOverHeader();
}

// Catches a header that the list view creates after InitGrid has run, for instance on a later
// switch to report view.
LRESULT CWKGridList::OnParentNotifyMsg(WPARAM wParam, LPARAM lParam) {
  LRESULT result = Default();
  if (LOWORD(wParam) == WM_CREATE && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, 0)) TakeOverHeader();
  return result;
}

// Gives the permanent m_header object when it holds the header. Otherwise the result comes from
// FromHandle and may be a temporary object, so a caller should not keep it.
CWnd* CWKGridList::GetHeaderCtrl() const {
  HWND header = ::GetDlgItem(m_hWnd, 0);
  if (!header) return nullptr;
  if (m_header.m_hWnd == header) return const_cast<CWKGridHeader*>(&m_header);
  return CWnd::FromHandle(header);
}

// ---------------------------------------------------------------------------------------------
// Appearance

BOOL CWKGridList::FitColumnsToClient() {
  if (m_nColumnCount <= 0) return FALSE;
  RECT client;
  GetClientRect(&client);
  // Integer division leaves a few pixels over, and the last column takes them: 500 pixels over 3
  // columns gives 166, 166 and 168.
  int width = (client.right - client.left) / m_nColumnCount;
  int rest = (client.right - client.left) - width * m_nColumnCount;
  for (int c = 0; c < m_nColumnCount; ++c) SetColumnWidth(c, c == m_nColumnCount - 1 ? width + rest : width);
  return TRUE;
}

// Hiding the grid keeps pen and colour, so GetGridState still reports the last colour used.
BOOL CWKGridList::ShowGrid(BOOL show, COLORREF colour, BOOL redraw) {
  m_bGridShown = show;
  if (show) {
    m_gridPen.DeleteObject();
    m_gridColour = colour;
    LOGBRUSH brush = {BS_SOLID, colour, 0};
    // PS_ALTERNATE sets every other pixel, which gives a dotted line. If the pen cannot be made, a
    // solid one of the same colour takes its place.
    HPEN pen = ::ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
    if (pen) {
      m_gridPen.Attach(pen);
    } else {
      m_gridPen.CreatePen(PS_SOLID, 1, colour);
    }
  }
  if (redraw) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CWKGridList::GetGridState(BOOL* shown, COLORREF* colour) const {
  if (shown) *shown = m_bGridShown;
  if (colour) *colour = m_gridPen.m_hObject ? m_gridColour : 0;
  return TRUE;
}

BOOL CWKGridList::SetGridDirections(BOOL horizontal, BOOL vertical) {
  bool changed = horizontal != m_bHorizontalLines || vertical != m_bVerticalLines;
  m_bHorizontalLines = horizontal;
  m_bVerticalLines = vertical;
  // With the lines hidden the new directions are just stored; ShowGrid brings them into view
  // later.
  if (changed && m_bGridShown) Invalidate();
  return TRUE;
}

// The grid builds a font of its own from the caller's LOGFONT, so the caller's object is not
// needed afterwards. A null or empty font leaves the control on its default font. FALSE means the
// copy could not be created, and the control then stays on the default font as well.
BOOL CWKGridList::SetCellFont(CFont* font, BOOL redraw) {
  m_cellFont.DeleteObject();
  SendMessage(WM_SETFONT, 0, redraw);
  BOOL ok = TRUE;
  if (font && font->m_hObject) {
    LOGFONTA lf = {};
    ::GetObjectA(font->m_hObject, sizeof lf, &lf);
    if (m_cellFont.CreateFontIndirect(&lf)) {
      SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_cellFont.m_hObject), redraw);
    } else {
      m_cellFont.Attach(::GetStockObject(SYSTEM_FONT));
      ok = FALSE;
    }
  }
  if (redraw) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return ok;
}

BOOL CWKGridList::SetAlwaysShowSelection(BOOL on) {
  BOOL now = (GetStyle() & LVS_SHOWSELALWAYS) != 0;
  if (now == (on != FALSE)) return TRUE;
  ModifyStyle(on ? 0 : LVS_SHOWSELALWAYS, on ? LVS_SHOWSELALWAYS : 0);
  Invalidate();
  return TRUE;
}

BOOL CWKGridList::SetMultiSelect(BOOL multi) {
  if (!multi && !(GetStyle() & LVS_SINGLESEL)) {
    // Going to single selection keeps the first selected row and clears the rest: with rows 2, 5
    // and 7 selected, 5 and 7 lose their selection. The search continues from the row just
    // cleared, so clearing it does not upset the loop.
    int first = GetNextItem(-1, LVNI_SELECTED);
    for (int i = first >= 0 ? GetNextItem(first, LVNI_SELECTED) : -1; i >= 0; i = GetNextItem(i, LVNI_SELECTED))
      SetItemState(i, 0, LVIS_SELECTED);
  }
  return ModifyStyle(multi ? LVS_SINGLESEL : 0, multi ? 0 : LVS_SINGLESEL);
}

// ---------------------------------------------------------------------------------------------
// Columns

int CWKGridList::SetColumnEditable(BOOL editable, int column) {
  // Column -1 stands for all columns and returns their number; a single column returns its own
  // index, and one out of range returns -1.
  if (column < -1 || column >= m_nColumnCount) return -1;
  // Without this style the list view starts no label edit at all. The flags in m_editable then
  // decide per column, when OnBeginLabelEdit refuses the others.
  if (!(GetStyle() & LVS_EDITLABELS)) ModifyStyle(0, LVS_EDITLABELS);
  if (column == -1) {
    for (int c = 0; c < m_nColumnCount; ++c) m_editable.SetAt(c, WORD(editable ? 1 : 0));
    return m_nColumnCount;
  }
  m_editable.SetAt(column, WORD(editable ? 1 : 0));
  return column;
}

BOOL CWKGridList::IsColumnEditable(int column) const {
  if (column < 0 || column >= m_nColumnCount || column >= m_editable.GetSize()) return FALSE;
  return m_editable.GetAt(column) != 0;
}

// m_editable runs parallel to the columns. Inserting at the index the list view returned moves the
// later flags along with their columns, and the new column starts as not editable.
LRESULT CWKGridList::OnInsertColumn(WPARAM, LPARAM) {
  LRESULT index = Default();
  if (index >= 0) {
    ++m_nColumnCount;
    m_editable.InsertAt(int(index), WORD(0));
    Invalidate();
  }
  return index;
}

// The flags to the right move down with their columns: flags 1, 0, 1 become 0, 1 when column 0
// goes. Nothing changes when the list view refuses the deletion.
LRESULT CWKGridList::OnDeleteColumn(WPARAM wParam, LPARAM) {
  LRESULT ok = Default();
  if (ok) {
    --m_nColumnCount;
    if (int(wParam) < m_editable.GetSize()) m_editable.RemoveAt(int(wParam));
    Invalidate();
  }
  return ok;
}

void CWKGridList::SortMarkAgain() { m_header.SetSortMark(m_nSortColumn, m_bSortAscending ? 1 : -1); }

LRESULT CWKGridList::OnSetColumn(WPARAM wParam, LPARAM) {
  LRESULT ok = Default();
  // Setting a column can rewrite its header item, including the owner-draw format the arrow
  // depends on, so the mark is put back on the sorted column.
  if (ok && int(wParam) == m_nSortColumn && m_header.m_hWnd) SortMarkAgain();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Check boxes

BOOL CWKGridList::CreateCheckImages() {
  // The image list object must be empty before Create. The bitmap is cut into images 13 pixels
  // wide, with magenta as the transparent colour.
  m_checkImages.DeleteImageList();
  if (!m_checkImages.Create(IDB_WKGRID_CHECKBOXES, 13, 0, RGB(255, 0, 255))) return FALSE;
  m_checkImages.SetBkColor(::GetSysColor(COLOR_WINDOW));
  SetImageList(&m_checkImages, LVSIL_STATE);
  return TRUE;
}

BOOL CWKGridList::SetCheckBoxes(BOOL on) {
  if (on) {
    // A state image list that is already set is kept, so an owner can supply its own box images.
    if (!GetImageList(LVSIL_STATE)) CreateCheckImages();
    // Must come before SetCheck, which refuses while check boxes are off. Item -1 addresses all
    // rows, so each one starts out unchecked.
    m_bCheckBoxes = TRUE;
    SetCheck(-1, 0);
  } else {
    // State image 0 means no image, which takes the boxes off all rows.
    SetItemState(-1, INDEXTOSTATEIMAGEMASK(0), LVIS_STATEIMAGEMASK);
    m_bCheckBoxes = FALSE;
  }
  return TRUE;
}

BOOL CWKGridList::SetCheck(int item, int check) {
  // Check values -1 to 2 map to state images 0 to 3, since image 0 stands for no box: check 1 is
  // stored as image 2, the bits 0x2000. The value -1 therefore removes a row's box, and 2, the
  // third state, is refused for the two-state styles.
  if (!m_bCheckBoxes || check < -1 || check > 2) return FALSE;
  if (check == 2 && (m_nCheckStyle == BS_CHECKBOX || m_nCheckStyle == BS_AUTOCHECKBOX)) return FALSE;
  if (item < -1 || item >= GetItemCount()) return FALSE;
  SetItemState(item, INDEXTOSTATEIMAGEMASK(UINT(check + 1)), LVIS_STATEIMAGEMASK);
  return TRUE;
}

// Reverses the mapping of SetCheck: 0x2000 >> 12 is 2, less 1 gives check 1. A row without a box
// gives -1, while a bad index or a grid without check boxes gives 0.
int CWKGridList::GetCheck(int item) const {
  if (!m_bCheckBoxes || item < 0 || item >= GetItemCount()) return 0;
  return int((GetItemState(item, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) - 1;
}

BOOL CWKGridList::ToggleCheck(int item) {
  // The non-automatic styles leave the state to the owner: the click counts as handled, but
  // nothing changes.
  if (m_nCheckStyle == BS_CHECKBOX || m_nCheckStyle == BS_3STATE) return TRUE;
  if (item < 0 || item >= GetItemCount()) return FALSE;
  const int states = m_nCheckStyle == BS_AUTOCHECKBOX ? 2 : 3;
  // Two states run 0, 1, 0; three run 0, 1, 2, 0. A row without a box has -1 and so gets an
  // unchecked one.
  const int next = (GetCheck(item) + 1) % states;
  SetCheck(item, next);
  // A block of selected rows is checked or cleared together.
  if (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) {
    // The other selected rows take the new value of this row and are not toggled one by one, so a
    // mixed block ends up uniform.
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
      if (i != item && GetCheck(i) != next) SetCheck(i, next);
  }
  return TRUE;
}

// Width of the first state image, or 0 without a state image list, which callers read as no check
// box area.
int CWKGridList::CheckStripWidth() const {
  HIMAGELIST state = GetImageList(LVSIL_STATE);
  if (!state) return 0;
  IMAGEINFO info = {};
  if (!ImageList_GetImageInfo(state, 0, &info)) return 0;
  return info.rcImage.right - info.rcImage.left;
}

BOOL CWKGridList::CheckBoxHit(CPoint point, int* item) const {
  if (!m_bCheckBoxes || GetItemCount() == 0) return FALSE;
  const int strip = CheckStripWidth();
  if (strip <= 0) return FALSE;
  // Row 0 stands in for all rows because they share the same left edge. That edge moves with
  // horizontal scrolling, so the strip is measured from it and not from the client area's left
  // side.
  RECT bounds;
  if (!GetItemRect(0, &bounds, LVIR_BOUNDS)) return FALSE;
  if (point.x < bounds.left || point.x >= bounds.left + strip) return FALSE;
  int hit = HitTest(point);
  if (hit < 0) return FALSE;
  *item = hit;
  return TRUE;
}

LRESULT CWKGridList::OnLButtonDownMsg(WPARAM wParam, LPARAM lParam) {
  // Mouse coordinates are signed 16-bit values; without the cast to short, -5 would arrive as
  // 65531.
  OnLButtonDown(UINT(wParam), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
  return 0;
}

void CWKGridList::OnLButtonDown(UINT, CPoint point) {
  // Kept for OnBeginLabelEdit, which works out the clicked column from this point. It has to be
  // stored before Default, because a click can lead to a label edit.
  m_clickPoint = point;
  int item = -1;
  if (CheckBoxHit(point, &item)) {
    ToggleCheck(item);  // the selection stays as it was
    // The click does not reach the list view, which would otherwise have taken the focus itself.
    if (::GetFocus() != m_hWnd) SetFocus();
    return;
  }
  Default();
}

LRESULT CWKGridList::OnLButtonDblClkMsg(WPARAM wParam, LPARAM lParam) {
  OnLButtonDblClk(UINT(wParam), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
  return 0;
}

void CWKGridList::OnLButtonDblClk(UINT, CPoint point) {
  // The second of two quick clicks arrives as a double-click instead of a button-down, so toggling
  // here keeps fast clicks on a box from being lost. A double-click elsewhere on a row that
  // HitTest reports toggles as well.
  int item = m_bCheckBoxes ? HitTest(point) : -1;
  if (item >= 0) {
    ToggleCheck(item);
    return;
  }
  Default();
}

// ---------------------------------------------------------------------------------------------
// Item data wrapping

LPARAM CWKGridList::RawParam(int item) const {
  // Reads the item data as the list view stores it, past OnGetItem: the cell pointer in a wrapped
  // grid, the caller's value in a plain one. The zeroed struct makes the result 0 when the row
  // cannot be read.
  LVITEMA lv = {};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  const_cast<CWKGridList*>(this)->DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
  return lv.lParam;
}

BOOL CWKGridList::SetRawParam(int item, LPARAM value) {
  // Writes the stored item data past OnSetItem, which would put the value into the row's cell
  // instead of replacing the pointer.
  LVITEMA lv = {};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  lv.lParam = value;
  return BOOL(DefWindowProc(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
}

// Returns null in the other states, also during a conversion, when some rows already hold pointers
// and others still hold plain values.
LPARAM* CWKGridList::CellOf(int item) const {
  if (m_nItemDataState != kWrapped) return nullptr;
  return reinterpret_cast<LPARAM*>(RawParam(item));
}

// Moves each row's value into a heap cell of its own: a row with data 42 ends up pointing at a
// cell that contains 42. Two rows with equal data still get different pointers, and DefaultCompare
// needs that to find the row behind a value.
void CWKGridList::Wrap() {
  if (m_nItemDataState == kWrapped) return;
  // The transitional state makes OnListNotification swallow the change notifications that
  // SetRawParam sets off, so the parent sees nothing of half-converted rows.
  SetItemDataState(kWrapping);
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) SetRawParam(i, reinterpret_cast<LPARAM>(new LPARAM(RawParam(i))));
  SetItemDataState(kWrapped);
}

void CWKGridList::Unwrap() {
  if (m_nItemDataState != kWrapped) return;
  SetItemDataState(kUnwrapping);
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    auto* cell = reinterpret_cast<LPARAM*>(RawParam(i));
    // The value goes back into the row before the cell is freed, so the row does not hold a
    // dangling pointer in between.
    SetRawParam(i, cell ? *cell : 0);
    delete cell;
  }
  SetItemDataState(kPlain);
}

// Repeated calls do no harm, since Wrap and Unwrap return at once when the rows already have the
// wanted form. Switching off removes the arrow but leaves the rows in their present order.
BOOL CWKGridList::SetSortable(BOOL on) {
  if (on) {
    Wrap();
  } else {
    Unwrap();
    m_nSortColumn = -1;
    if (m_header.m_hWnd) m_header.SetSortMark(0, 0);
  }
  m_bSortable = on;
  return TRUE;
}

LRESULT CWKGridList::OnInsertItem(WPARAM wParam, LPARAM lParam) {
  auto* given = reinterpret_cast<const LVITEMA*>(lParam);
  if (!given) return Default();
  // Works on a copy, because the state image and the item data are changed below and the struct
  // belongs to the caller.
  LVITEMA item = *given;
  if (m_bCheckBoxes) {
    // A new row shows an unchecked box unless the caller chose a state image.
    if (!(item.mask & LVIF_STATE)) {
      item.mask |= LVIF_STATE;
      // Without LVIF_STATE in the mask the caller need not have filled these two fields, so they
      // are cleared before the flag makes them count.
      item.state = 0;
      item.stateMask = 0;
    }
    if (!(item.stateMask & LVIS_STATEIMAGEMASK) || !(item.state & LVIS_STATEIMAGEMASK)) {
      // Image 1 is the unchecked box; the other state bits the caller set stay as they are.
      item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
      item.stateMask |= LVIS_STATEIMAGEMASK;
    }
  }
  if (m_nItemDataState != kWrapped) return DefWindowProc(LVM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
  // A row gets a cell even when the caller gave no item data, so that LVM_SETITEM can later store
  // a value in it.
  auto* cell = new LPARAM((item.mask & LVIF_PARAM) ? item.lParam : 0);
  item.mask |= LVIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(cell);
  // Default would resend the caller's unchanged struct; DefWindowProc passes on the copy with the
  // cell pointer.
  LRESULT index = DefWindowProc(LVM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
  // No row took ownership of the cell when the insertion failed.
  if (index < 0) delete cell;
  return index;
}

// Moving the focus to the grid makes the list view end the label edit, so the edit closes while
// its row index is still right.
void CWKGridList::EndEditForChange() {
  if (m_editor.m_hWnd && ::GetFocus() == m_editor.m_hWnd) SetFocus();
}

LRESULT CWKGridList::OnDeleteItem(WPARAM wParam, LPARAM) {
  EndEditForChange();
  const int top = GetTopIndex(), count = GetItemCount();
  // Deleting while the end of a scrolled list shows: the rows above come down one first, so the
  // view stays full.
  if (top > 0 && top + GetCountPerPage() >= count) {
    RECT row;
    // With 25 rows, 15 to a page and row 10 on top, 10 + 15 reaches the count, so the view moves
    // back by one row height.
    if (GetItemRect(top, &row, LVIR_BOUNDS)) SendMessage(LVM_SCROLL, 0, -(row.bottom - row.top));
  }
  // The pointer must be read before Default, since the row is gone afterwards. The cell itself has
  // to outlive that call, because OnListNotification reads it for LVN_DELETEITEM, and it is freed
  // only when the deletion succeeded.
  LPARAM* cell = (int(wParam) >= 0 && int(wParam) < count) ? CellOf(int(wParam)) : nullptr;
  LRESULT ok = Default();
  if (ok) delete cell;
  return ok;
}

LRESULT CWKGridList::OnDeleteAllItems(WPARAM, LPARAM) {
  EndEditForChange();
  if (m_nItemDataState != kWrapped) return Default();
  // Frees the cells while the rows can still be walked. The notifications sent during the deletion
  // then carry plain values, which OnListNotification passes on untouched.
  Unwrap();
  LRESULT ok = Default();
  // Marks the list as wrapped again without going through SetSortable, so rows added next get
  // cells and the sort column is kept.
  SetItemDataState(kWrapped);
  return ok;
}

LRESULT CWKGridList::OnFindItem(WPARAM wParam, LPARAM lParam) {
  auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
  // The list view would compare the wanted value with the cell pointers, so a search by item data
  // is done here; other searches go through unchanged.
  if (m_nItemDataState != kWrapped || !find || !(find->flags & LVFI_PARAM)) return Default();
  const int count = GetItemCount();
  // wParam names the row before the first one to look at; -1 therefore starts at row 0.
  for (int i = int(wParam) + 1; i < count; ++i) {
    LPARAM* cell = CellOf(i);
    if (cell && *cell == find->lParam) return i;
  }
  return -1;
}

LRESULT CWKGridList::OnGetItem(WPARAM wParam, LPARAM lParam) {
  LRESULT ok = Default();
  auto* item = reinterpret_cast<LVITEMA*>(lParam);
  // lParam is filled in only when the caller asked for it; without LVIF_PARAM it holds whatever
  // the caller left there and must not be followed as a pointer.
  if (ok && item && (item->mask & LVIF_PARAM) && m_nItemDataState == kWrapped) {
    auto* cell = reinterpret_cast<LPARAM*>(item->lParam);
    item->lParam = cell ? *cell : 0;
  }
  (void)wParam;
  return ok;
}

LRESULT CWKGridList::OnSetItem(WPARAM wParam, LPARAM lParam) {
  auto* given = reinterpret_cast<const LVITEMA*>(lParam);
  if (!given || !(given->mask & LVIF_PARAM) || m_nItemDataState != kWrapped) return Default();
  // The new value is written into the existing cell and the row keeps its pointer; replacing the
  // pointer would lose the cell.
  LPARAM* cell = (given->iItem >= 0 && given->iItem < GetItemCount()) ? CellOf(given->iItem) : nullptr;
  if (!cell) return FALSE;
  *cell = given->lParam;
  LVITEMA rest = *given;
  rest.mask &= ~LVIF_PARAM;
  // A change of item data alone ends here, so the list view sends no change notifications for it.
  if (rest.mask == 0) return TRUE;
  return DefWindowProc(LVM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&rest));
}

BOOL CWKGridList::OnListNotification(NMHDR* hdr, LRESULT* result) {
  if (m_nItemDataState == kWrapping || m_nItemDataState == kUnwrapping) {
    *result = 0;
    return TRUE;  // the conversion's own changes are not the parent's business
  }
  if (m_nItemDataState != kWrapped) return FALSE;
  // Replaces the pointer with the caller's value inside the notification itself. The same struct
  // must not pass through twice without being refilled, or the caller's value would be taken for a
  // pointer; SetCellText refills lParam between its two sends for this reason.
  auto unwrap = [](LPARAM& value) {
    if (auto* cell = reinterpret_cast<LPARAM*>(value)) value = *cell;
  };
  switch (hdr->code) {
    // The key notification uses a different, shorter struct without item data, so it must not
    // reach the default case.
    case LVN_KEYDOWN:
      break;
    case LVN_GETDISPINFOA:
    case LVN_SETDISPINFOA:
      unwrap(reinterpret_cast<NMLVDISPINFOA*>(hdr)->item.lParam);
      break;
    case LVN_DELETEALLITEMS:
      break;  // names no row
    default:
      unwrap(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam);
      break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Sorting

int CALLBACK CWKGridList::DefaultCompare(LPARAM a, LPARAM b, LPARAM sort_parameter) {
  // The list view hands over stored item data, not row numbers, so each row is looked up again by
  // its raw value, past OnFindItem. The cell pointers differ from row to row, which makes the
  // match unambiguous. Texts compare without regard to case and as text: "10" comes before "9".
  auto* sort = reinterpret_cast<const SortParameter*>(sort_parameter);
  CWKGridList* grid = sort->grid;
  auto row_of = [grid](LPARAM raw) {
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = raw;
    return int(grid->DefWindowProc(LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  };
  CString ta = grid->GetItemText(row_of(a), sort->column);
  CString tb = grid->GetItemText(row_of(b), sort->column);
  int order = ::lstrcmpiA(ta, tb);
  return sort->ascending ? order : -order;
}

BOOL CWKGridList::SortColumn(int column) {
  // The struct may live on the stack because SortItems returns only after the last comparison.
  // Sort column and arrow change after a successful sort, so a failed one leaves the old mark
  // standing. A direct call sorts in the direction m_bSortAscending has at that moment.
  SortParameter sort = {this, column, m_bSortAscending};
  if (!SortItems(m_pfnCompare, reinterpret_cast<DWORD_PTR>(&sort))) return FALSE;
  m_nSortColumn = column;
  if (m_header.m_hWnd) SortMarkAgain();
  return TRUE;
}

BOOL CWKGridList::OnColumnClick(NMHDR* hdr, LRESULT* result) {
  if (!m_bSortable) return FALSE;
  CWaitCursor wait;
  const int column = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem;
  // m_nSortColumn still holds the previous column here: clicking it again reverses the order,
  // while another column starts ascending.
  m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : TRUE;
  SortColumn(column);
  *result = 0;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Selection

BOOL CWKGridList::SelectItem(int item, BOOL select) {
  // Item -1 covers all rows, one after the other, and stops at the first that fails.
  const UINT state = select ? LVIS_SELECTED : 0;
  if (item != -1) return SetItemState(item, state, LVIS_SELECTED);
  BOOL ok = TRUE;
  const int count = GetItemCount();
  for (int i = 0; i < count && ok; ++i) ok = SetItemState(i, state, LVIS_SELECTED);
  return ok;
}

BOOL CWKGridList::SetItemFocus(int item, BOOL focus) {
  // Item -1 means the row that has the focus now; the call fails when there is none.
  if (item == -1) item = GetFocusedItem();
  if (item < 0) return FALSE;
  return SetItemState(item, focus ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

// ---------------------------------------------------------------------------------------------
// Cell geometry

RECT* CWKGridList::GetCellRect(RECT* out, int item, int column, BOOL whole) const {
  *out = RECT{0, 0, 0, 0};
  // A bad row or column leaves the empty rectangle, which OnEditLabel takes to mean that there is
  // no such cell.
  if (column < 0 || column >= m_nColumnCount) return out;
  RECT bounds, label;
  if (!GetItemRect(item, &bounds, LVIR_BOUNDS) || !GetItemRect(item, &label, LVIR_LABEL)) return out;
  // Column 0 starts at the label, behind check box and icon, unless the whole cell is asked for.
  int indent = label.left - bounds.left;
  const int strip = CheckStripWidth();
  // DrawCells draws no box for a row without a state image, so its text starts one strip further
  // left: an indent of 29 with a strip of 13 becomes 16.
  if (strip > 0 && !(GetItemState(item, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK)) indent -= strip;
  int left = bounds.left;
  for (int c = 0; c <= column; ++c) {
    LVCOLUMNA info = {};
    info.mask = LVCF_WIDTH;
    if (!GetColumn(c, &info)) return out;
    if (c == column) {
      *out = RECT{left + ((c == 0 && !whole) ? indent : 0), bounds.top, left + info.cx, bounds.bottom};
      return out;
    }
    left += info.cx;
  }
  return out;
}

BOOL CWKGridList::HitTestCell(int x, int y, int* item, int* column, RECT* cell) const {
  if (item) *item = -1;
  if (column) *column = -1;
  if (cell) *cell = RECT{0, 0, 0, 0};
  // The list view supplies the row; the column is found by comparing the point with each cell
  // rectangle. All three outputs are optional and are preset to the values for a miss.
  const int row = HitTest(CPoint(x, y));
  if (row < 0) return FALSE;
  for (int c = 0; c < m_nColumnCount; ++c) {
    RECT r;
    // Without the whole cell, a point over the check box or icon in column 0 hits nothing.
    GetCellRect(&r, row, c, FALSE);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      if (item) *item = row;
      if (column) *column = c;
      if (cell) *cell = r;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CWKGridList::EnsureCellVisible(int item, int column, BOOL partial_ok) {
  if (column < 0 || column >= m_nColumnCount) return FALSE;
  if (!EnsureVisible(item, partial_ok)) return FALSE;
  RECT cell, client, overlap;
  GetCellRect(&cell, item, column, TRUE);
  GetClientRect(&client);
  if (partial_ok && ::IntersectRect(&overlap, &cell, &client)) return TRUE;
  // With a client area 300 wide, a cell from 280 to 420 scrolls by 120. A cell from 280 to 700
  // would need 400, which puts its left edge at -120, so the next step takes 120 off and the cell
  // starts at 0. A cell that begins at -50 gives -50, a scroll back to the left.
  int dx = std::max<int>(0, cell.right - client.right);
  // Where the scroll would put the cell: its left edge wins over its right edge.
  if (cell.left - dx < client.left) dx -= client.left - (cell.left - dx);
  if (dx != 0) SendMessage(LVM_SCROLL, WPARAM(dx), 0);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CWKGridList::DrawItem(LPDRAWITEMSTRUCT draw) {
  // An item ID of -1 means the list has no row to draw.
  if (int(draw->itemID) == -1) return;
  if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  CDC* dc = CDC::FromHandle(draw->hDC);
  const bool focused = ::GetFocus() == m_hWnd;
  // A selected row is highlighted while the grid has the focus, or at any time with
  // LVS_SHOWSELALWAYS. OnFocusChange repaints the selected rows because of this dependence on the
  // focus.
  const BOOL highlighted =
      m_bDrawSelection && (draw->itemState & ODS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS));
  const COLORREF text = highlighted ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : COLORREF(SendMessage(LVM_GETTEXTCOLOR));
  COLORREF back = COLORREF(SendMessage(LVM_GETTEXTBKCOLOR));
  if (!IsWindowEnabled()) {
    back = ::GetSysColor(COLOR_INACTIVEBORDER);
  } else if (highlighted) {
    back = ::GetSysColor(COLOR_HIGHLIGHT);
  }
  // Both colours travel to DrawCells in the DC, whose opaque fills use the background colour; the
  // old ones are put back at the end.
  const COLORREF old_text = dc->SetTextColor(text);
  const COLORREF old_back = ::SetBkColor(dc->m_hDC, back);

  // Has to come first: its opaque fills would cover the focus rectangle and the lines, and it cuts
  // rcItem.right down to the end of the last column, which both of them use.
  DrawCells(dc, draw, highlighted);

  if (m_bDrawSelection && (draw->itemState & ODS_FOCUS) && focused) {
    m_focusRect = draw->rcItem;
    ::DrawFocusRect(dc->m_hDC, &draw->rcItem);
  }
  if (m_bGridShown && m_gridPen.m_hObject) DrawGridLines(dc, draw->rcItem);
  dc->SetTextColor(old_text);
  ::SetBkColor(dc->m_hDC, old_back);
}

void CWKGridList::DrawCells(CDC* dc, LPDRAWITEMSTRUCT draw, BOOL highlighted) {
  const int item = int(draw->itemID);
  RECT& row = draw->rcItem;
  const COLORREF back = ::GetBkColor(dc->m_hDC);
  int left = row.left;
  for (int c = 0; c < m_nColumnCount; ++c) {
    LVCOLUMNA info = {};
    info.mask = LVCF_FMT | LVCF_WIDTH;
    if (!GetColumn(c, &info)) break;
    RECT cell = {left, row.top, left + info.cx, row.bottom};
    left = cell.right;
    // Columns outside the clip area cost no drawing; left has already moved on, so the next column
    // still lands in the right place.
    if (!::RectVisible(dc->m_hDC, &cell)) continue;
    if (c == m_nImageColumn) {
      // The check box, then the row's small icon, each centred vertically; the text follows.
      const int height = row.bottom - row.top;
      // Paints one image on the row's background and moves cell.left past it, so that whatever
      // follows starts to its right. Without a list or a valid index it draws nothing and takes up
      // no room.
      auto draw_image = [&](HIMAGELIST list, int index, UINT style) {
        IMAGEINFO image = {};
        if (!list || index < 0 || !ImageList_GetImageInfo(list, index, &image)) return;
        const int w = image.rcImage.right - image.rcImage.left, h = image.rcImage.bottom - image.rcImage.top;
        RECT area = {cell.left, row.top, std::min<LONG>(cell.left + w, cell.right), row.bottom};
        ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
        // The list's background is set to the row's colour for this one drawing, so the image
        // blends into a highlighted row, and then restored because other rows use the same list.
        COLORREF old = ImageList_SetBkColor(list, back);
        // Centres the image: 13 pixels in a row of 20 start 3 below the top. One taller than the
        // row starts at the top.
        ImageList_Draw(list, index, dc->m_hDC, cell.left, row.top + std::max(0, (height - h) / 2), style);
        ImageList_SetBkColor(list, old);
        cell.left += w;
      };
      LVITEMA lv = {};
      lv.mask = LVIF_STATE | LVIF_IMAGE;
      lv.iItem = item;
      lv.stateMask = LVIS_STATEIMAGEMASK;
      DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
      // State images count from 1 and the image list from 0, so state 1 draws image 0 and state 0
      // draws no box.
      const int state_image = int((lv.state & LVIS_STATEIMAGEMASK) >> 12);
      if (state_image > 0) draw_image(GetImageList(LVSIL_STATE), state_image - 1, ILD_NORMAL);
      if (HIMAGELIST small = GetImageList(LVSIL_SMALL))
        draw_image(small, lv.iImage, ILD_NORMAL | (highlighted ? ILD_SELECTED : 0));
    }
    CString text = GetItemText(item, c);
    DrawCellText(dc, text, cell, info.fmt, DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  row.right = left;  // the focus rectangle and grid lines span the columns only
}

void CWKGridList::DrawCellText(CDC* dc, LPCTSTR text, const RECT& cell, int format, UINT flags) {
  ::ExtTextOutA(dc->m_hDC, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &cell, nullptr, 0, nullptr);
  RECT r = {cell.left + 2, cell.top + 1, cell.right - 2, cell.bottom};
  // The column's format decides the alignment, so alignment flags in the argument are dropped.
  // Left needs no flag, as DT_LEFT is 0.
  flags &= ~UINT(DT_CENTER | DT_RIGHT);
  if ((format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) {
    flags |= DT_RIGHT;
  } else if ((format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) {
    flags |= DT_CENTER;
  }
  // The cell has been filled already; the text needs to add just its glyphs.
  const int old_mode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text, -1, &r, flags | DT_SINGLELINE | DT_VCENTER);
  dc->SetBkMode(old_mode);
}

void CWKGridList::DrawGridLines(CDC* dc, const RECT& row) {
  HGDIOBJ old = dc->SelectObject(m_gridPen.GetSafeHandle());
  if (m_bVerticalLines) {
    // The dotted pen begins its pattern anew with each line, so each starts at an even y: row tops
    // 0, 17 and 34 become 0, 18 and 34.
    const int top = row.top + (row.top & 1);  // dots line up from row to row
    int sum = 0;
    for (int c = 0; c < m_nColumnCount; ++c) {
      sum += GetColumnWidth(c);
      if (sum > row.right - row.left) break;
      // The line takes the last pixel column of the cell: a first column 100 wide gets it at
      // offset 99.
      dc->MoveTo(row.left + sum - 1, top);
      dc->LineTo(row.left + sum - 1, row.bottom);
    }
  }
  if (m_bHorizontalLines && row.bottom != 0) {
    dc->MoveTo(0, row.bottom - 1);
    dc->LineTo(row.right, row.bottom - 1);
  }
  dc->SelectObject(old);
}

LRESULT CWKGridList::OnEraseBkgndMsg(WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  const int count = GetItemCount();
  const int top = GetTopIndex();
  RECT first, last, clip;
  // An empty list, or one whose rows cannot be measured, gets the normal erase of its whole
  // background.
  if (count > 0 && top >= 0 && GetItemRect(top, &first, LVIR_BOUNDS) && GetItemRect(count - 1, &last, LVIR_BOUNDS)) {
    ::GetClipBox(dc, &clip);
    RECT rows = {first.left, first.top, last.right, std::min(last.bottom, clip.bottom)};
    // The rows repaint over themselves; only the area around them is erased. The caller's DC
    // keeps its clip for what it draws next.
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, rows.left, rows.top, rows.right, rows.bottom);
    LRESULT result = Default();
    ::RestoreDC(dc, saved);
    ::InvalidateRect(m_hWnd, &rows, FALSE);
    return result;
  }
  return Default();
}

// ---------------------------------------------------------------------------------------------
// Keyboard and the last row

BOOL CWKGridList::IsLastItemVisible() const { return GetItemCount() <= GetTopIndex() + GetCountPerPage(); }

// Reports the moment the last row comes into view, not the state of being visible: nothing happens
// when it showed before the key. With 30 rows and 10 to a page, that moment is when row 20 becomes
// the top one.
void CWKGridList::CheckLastItemVisible(BOOL before) {
  const BOOL after = IsLastItemVisible();
  m_bLastItemVisible = after;
  if (after && !before) {
    OnLastItemVisible();
    // Set once more after the handler has run, since OnKeyUpMsg reads the flag to tell whether the
    // press has already reported.
    m_bLastItemVisible = TRUE;
  }
}

LRESULT CWKGridList::OnVScrollMsg(WPARAM, LPARAM) {
  const BOOL before = IsLastItemVisible();
  LRESULT result = Default();
  if (IsLastItemVisible() && !before) OnLastItemVisible();
  return result;
}

LRESULT CWKGridList::OnKeyDownMsg(WPARAM wParam, LPARAM) {
  if (m_bCheckBoxes && wParam == VK_SPACE) {
    int focused = GetFocusedItem();
    if (focused >= 0) ToggleCheck(focused);
  }
  if (wParam == VK_INSERT) {
    int focused = GetFocusedItem();
    if (focused >= 0) EditCell(focused);
  }
  // Taken right before Default, so the comparison covers just the scrolling that the list view
  // does for the key.
  const BOOL before = IsLastItemVisible();
  LRESULT result = Default();
  CheckLastItemVisible(before);
  return result;
}

LRESULT CWKGridList::OnKeyUpMsg(WPARAM, LPARAM) {
  const BOOL before = IsLastItemVisible();
  LRESULT result = Default();
  // The key's own press already reported it: one report per key.
  if (!(before && m_bLastItemVisible) && IsLastItemVisible()) {
    OnLastItemVisible();
    m_bLastItemVisible = TRUE;
  }
  return result;
}

LRESULT CWKGridList::OnCharMsg(WPARAM wParam, LPARAM) {
  // Escape, Enter and Backspace keep their normal meaning. Any other character is kept from the
  // list view in this mode, so its search by typed letters does not run.
  if (!m_bTypeToEdit || wParam == 27 || wParam == 13 || wParam == 8) return Default();
  const int focused = GetFocusedItem();
  if (focused < 0) return 0;
  CWnd* edit = EditCell(focused, -1);
  if (!edit) {
    // The beep means that no column can be edited at all; an edit that failed for another reason
    // stays silent.
    if (FindNextEditableCell(0, 0, nullptr, nullptr) == FALSE) ::MessageBeep(0xFFFFFFFF);
    return 0;
  }
  // The typed character replaces the old text. The caret is then set behind it with nothing
  // selected, so the next key adds to it instead of overwriting it.
  char text[2] = {char(wParam), 0};
  edit->SetWindowText(text);
  edit->SendMessage(EM_SETSEL, 1, 1);
  edit->SendMessage(EM_SCROLLCARET);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// In-place editing

namespace {
int FirstEditable(const CWKGridList& grid) {
  for (int c = 0; c < grid.GetColumnCount(); ++c)
    if (grid.IsColumnEditable(c)) return c;
  return -1;
}
}  // namespace

CWnd* CWKGridList::EditCell(int item, int column) {
  if (column == -1) column = FirstEditable(*this);
  if (column < 0) return nullptr;
  // LVM_EDITLABEL itself knows just the row; the column in lParam is read by OnEditLabel.
  HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, WPARAM(item), LPARAM(column)));
  if (!edit) return nullptr;
  if (m_editor.m_hWnd == edit) return &m_editor;
  return CWnd::FromHandle(edit);
}

BOOL CWKGridList::PostEditCell(int item, int column) {
  if (column == -1) column = FirstEditable(*this);
  if (column < 0) return FALSE;
  return PostMessage(LVM_EDITLABELA, WPARAM(item), LPARAM(column));
}

LRESULT CWKGridList::OnEditLabel(WPARAM wParam, LPARAM lParam) {
  RECT cell;
  GetCellRect(&cell, int(wParam), int(lParam), FALSE);
  // Makes the edit look like a click on the cell's top left corner, from which OnBeginLabelEdit
  // derives the column. For an empty rectangle the last click point stays in force.
  if (cell.left || cell.top || cell.right || cell.bottom) m_clickPoint = CPoint(cell.left, cell.top);
  // The list view must have the focus before it accepts LVM_EDITLABEL.
  SetFocus();
  return DefWindowProc(LVM_EDITLABELA, wParam, 0);
}

BOOL CWKGridList::OnBeginLabelEdit(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
  if (!edit || (m_editor.m_hWnd && m_editor.m_hWnd == edit)) return FALSE;
  // The list view creates a new edit control for each edit, so m_editor lets go of an earlier one
  // and is reset before it takes over this one.
  if (m_editor.m_hWnd) m_editor.UnsubclassWindow();
  m_editor.Reset();
  m_editor.SubclassWindow(edit);

  auto* info = reinterpret_cast<NMLVDISPINFOA*>(hdr);
  int row = -1, column = -1;
  RECT cell;
  if (!HitTestCell(m_clickPoint.x, m_clickPoint.y, &row, &column, &cell) || !IsColumnEditable(column)) {
    *result = 1;
    return TRUE;  // a refused edit is not announced
  }
  m_nEditColumn = column;
  // The click point may lie in another row than the one the list view is editing. The
  // notification's row is the right one, so the cell is measured again with the clicked column.
  if (info->item.iItem != row) GetCellRect(&cell, info->item.iItem, column, FALSE);
  m_editor.SetPosition(CPoint(std::max<LONG>(cell.left, 0), cell.top));
  m_editor.SetHeight(cell.bottom - cell.top);
  RECT label;
  if (GetItemRect(info->item.iItem, &label, LVIR_LABEL) && label.left < 0) m_editor.SetWidth(15);
  m_editor.SetText(GetItemText(info->item.iItem, column));
  // Leaves the edited row as the only selected one.
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
    if (i != info->item.iItem) SetItemState(i, 0, LVIS_SELECTED);
  return FALSE;
}

BOOL CWKGridList::OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(hdr);
  info->item.iSubItem = m_nEditColumn;  // the parent sees which cell was edited
  *result = 0;                          // the list view never writes the label itself
  const int row = info->item.iItem;
  // The text is null when the edit was cancelled, and then nothing is stored.
  if (info->item.pszText && row >= 0 && row < GetItemCount()) {
    // If the parent refused the text or it could not be set, the edit does not move on to another
    // cell.
    if (!SetCellText(row, m_nEditColumn, info->item.pszText)) return FALSE;
  }
  UINT key = 0;
  BOOL shift = FALSE, ctrl = FALSE;
  if (!m_editor.GetEndKey(&key, &shift, &ctrl)) return FALSE;
  int d_row = 0, d_column = 0;
  switch (key) {
    // Tab goes right and Shift+Tab left, Insert goes right as well, and the arrows keep the column
    // and change the row. Any other key just ends the edit.
    case VK_TAB: d_column = shift ? -1 : 1; break;
    case VK_INSERT: d_column = 1; break;
    case VK_UP: d_row = -1; break;
    case VK_DOWN: d_row = 1; break;
    default: return FALSE;
  }
  int next_row = row, next_column = m_nEditColumn;
  if (FindNextEditableCell(d_row, d_column, &next_row, &next_column) &&
      (next_row != row || next_column != m_nEditColumn)) {
    // Scrolling comes before the posted edit, because OnEditLabel measures the cell when the
    // message arrives.
    EnsureCellVisible(next_row, next_column, FALSE);
    if (d_row > 0 && row > 0) Update(row - 1);
    if (d_row < 0) Update(row);
    // Posted, not sent: the list view is still closing the present edit and has to return from
    // this notification before a new one starts.
    PostEditCell(next_row, next_column);
  }
  return FALSE;
}

BOOL CWKGridList::FindNextEditableCell(int d_row, int d_column, int* row, int* column) const {
  const int count = GetItemCount();
  if (m_nColumnCount <= 0) return FALSE;
  if (!row || !column) return FirstEditable(*this) >= 0;  // only asks whether any column is editable
  int r = *row;
  if (d_row != 0 && count > 0) {
    r += d_row;
    // The row wraps at both ends: with 5 rows, down from 4 gives 0 and up from 0 gives 4.
    if (r < 0) r = count - 1;
    if (r >= count) r = 0;
  }
  int c = *column;
  if (d_column != 0) {
    int found = -1;
    // The column search stays in the same row. With columns 0 and 2 of 4 editable, Tab in column 2
    // tries 3, starts over and finds 0.
    for (int i = c + d_column; i >= 0 && i < m_nColumnCount; i += d_column)
      if (IsColumnEditable(i)) {
        found = i;
        break;
      }
    if (found < 0) {
      // Around to the other end; reaching the edited column again means there is nowhere to go.
      for (int i = d_column > 0 ? 0 : m_nColumnCount - 1; i >= 0 && i < m_nColumnCount; i += d_column) {
        if (i == m_nEditColumn) break;
        if (IsColumnEditable(i)) {
          found = i;
          break;
        }
      }
    }
    if (found < 0) return FALSE;
    c = found;
  } else if (!IsColumnEditable(c)) {
    // A move up or down keeps its column, so that column has to be editable itself.
    return FALSE;
  }
  *row = r;
  *column = c;
  return TRUE;
}

BOOL CWKGridList::SetCellText(int item, int sub_item, LPCTSTR text) {
  NMLISTVIEW nm = {};
  CWnd* parent = GetParent();
  if (sub_item > 0) {
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = LVN_ITEMCHANGING;
    nm.iItem = item;
    nm.iSubItem = sub_item;
    nm.uChanged = LVIF_TEXT;
    // The list view's own item data: the grid's reflection shows the parent the caller's value,
    // as for the list view's own notifications.
    nm.lParam = RawParam(item);
    // A non-zero answer is the parent's veto, and the text stays as it was.
    if (parent && parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return FALSE;
  }
  BOOL ok = SetItemText(item, sub_item, text);
  if (ok && sub_item > 0 && parent) {
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.lParam = RawParam(item);  // the first send showed the parent the translated value
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  return ok;
}

BOOL CWKGridList::OnFocusChange(NMHDR*, LRESULT*) {
  const int focused = GetFocusedItem();
  if (focused >= 0) RedrawItems(focused, focused);
  if (!(GetStyle() & LVS_SHOWSELALWAYS)) {
    // GetCountPerPage counts the rows that fit completely, so the loop includes one more for a row
    // that is partly visible at the bottom.
    const int top = GetTopIndex(), last = top + GetCountPerPage();
    for (int i = top; i <= last && i < GetItemCount(); ++i)
      if (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) RedrawItems(i, i);
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Context menu

LRESULT CWKGridList::OnContextMenuMsg(WPARAM wParam, LPARAM lParam) {
  // Screen coordinates can be negative on a monitor to the left of or above the primary one, hence
  // the casts to short.
  OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
  return 0;
}

void CWKGridList::OnContextMenu(CWnd*, CPoint point) {
  // The parent is asked first, and a non-zero answer means it has dealt with the menu. Both
  // structs live on the stack, so it must not keep pointers to them after it returns.
  WKGRIDCONTEXTMENUINFO info = {m_pContextMenu, point};
  WKGRIDCONTEXTMENU notify = {};
  notify.hdr.hwndFrom = m_hWnd;
  notify.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  notify.hdr.code = UINT(WKGN_CONTEXTMENU);
  notify.info = &info;
  CWnd* parent = GetParent();
  if (parent && parent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify))) return;
  // The grid's own menu appears only if one is set and it has entries.
  if (m_pContextMenu && m_pContextMenu->m_hMenu && m_pContextMenu->GetMenuItemCount() > 0)
    m_pContextMenu->TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, this);
}
