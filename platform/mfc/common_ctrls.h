// The common controls' classes: each a CWnd whose members send the control's messages, and the
// image list, which owns its handle.
#pragma once

#include <string>

#include "platform/comctl/comctl.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/wnd.h"

class CArchive;

// Holds at most one list and destroys it along with itself. The handle is meant to change through
// Attach and Detach; assigning m_hImageList directly would bypass the lookup that
// FromHandlePermanent relies on.
class CImageList : public CObject {
 public:
  CImageList() = default;
  // A control is given only the handle, so the object has to outlive the control's use of the
  // list.
  ~CImageList() override { DeleteImageList(); }
  // A copy would hold the same handle, and both objects would destroy it.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;
  // Lends the handle for a call; ownership stays here, so the receiver must not destroy it. Null
  // when the object is empty.
  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // The object that owns `list`, or null.
  static CImageList* FromHandlePermanent(HIMAGELIST list);

  // `cx` and `cy` are the size of one image, `initial` the number to make room for, and `grow` how
  // many to add room for when the list is full. On success the list held before is destroyed.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // The images of bitmap resource `bitmap_id` (of the resource module), each `cx` wide; pixels of
  // `mask` become transparent.
  BOOL Create(UINT bitmap_id, int cx, int grow, COLORREF mask);
  // FALSE only for a null `list`.
  BOOL Attach(HIMAGELIST list);
  // The caller has to destroy the returned list, or attach it elsewhere. Null when there was none.
  HIMAGELIST Detach();
  // Leaves the object empty and ready for another Create or Attach; FALSE when there was nothing
  // to delete.
  BOOL DeleteImageList();

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Raising the count adds images without defined content, to be filled with Replace; lowering it
  // drops images from the end.
  BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
  // The mask is a bitmap of its own here and may be null. The result is the index of the first new
  // image, or -1.
  int Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, image ? HBITMAP(*image) : nullptr, mask ? HBITMAP(*mask) : nullptr);
  }
  // `image` is dereferenced, so it must not be null. A strip several images wide adds them all,
  // and the result is the index of the first.
  int Add(CBitmap* image, COLORREF mask) { return ImageList_AddMasked(m_hImageList, *image, mask); }
  int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
  // Only the mask may be null here; `image` is dereferenced.
  BOOL Replace(int index, CBitmap* image, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, index, *image, mask ? HBITMAP(*mask) : nullptr);
  }
  // Returns the image's index, or -1 on failure, so the result must not be tested as a BOOL: 0 is
  // a success.
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  // Later images move down by one: after removing image 1 of four, the old 2 and 3 are 1 and 2.
  // Indexes stored in controls are not adjusted.
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  // `at` is the upper left corner of the image in `dc`, which must not be null; `style` takes ILD_
  // flags.
  BOOL Draw(CDC* dc, int index, POINT at, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
  }
  // Returns the previous colour. CLR_NONE makes images draw through their mask with no background.
  COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  // The bitmaps reported in `info` still belong to the list and must not be deleted by the caller.
  BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, index, info); }
  // A new icon of image `index`; the caller destroys it.
  HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }

  // Drag images (see ImageList_BeginDrag): the list's image follows the cursor over `lock`.
  BOOL BeginDrag(int index, CPoint hotspot) { return ImageList_BeginDrag(m_hImageList, index, hotspot.x, hotspot.y); }
  // Drag state belongs to the library and not to one list, hence the static methods. The order is
  // BeginDrag, DragEnter, DragMove for each mouse move, DragLeave, EndDrag. `at` is measured from
  // the window's upper left corner, borders included, or from the screen's when `lock` is null.
  static BOOL DragEnter(CWnd* lock, CPoint at) { return ImageList_DragEnter(lock ? lock->m_hWnd : nullptr, at.x, at.y); }
  // Uses the same origin as the DragEnter before it.
  static BOOL DragMove(CPoint at) { return ImageList_DragMove(at.x, at.y); }
  // Hide the drag image before repainting beneath it and show it again afterwards; otherwise the
  // image is left smeared over the new drawing.
  static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
  // Pass the window given to DragEnter, since this undoes the lock that call made.
  static BOOL DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->m_hWnd : nullptr); }
  // Discards the drag image only; the list it was taken from keeps its images.
  static void EndDrag() { ImageList_EndDrag(); }

  // The list in an archive: a byte count, then the list's bytes. Read replaces this list only
  // when the bytes make a whole list; FALSE (and the list unchanged) otherwise.
  BOOL Read(CArchive* ar);
  BOOL Write(CArchive* ar);
};

// Items are addressed by index, which stays put when the user drags a column; the position on
// screen is separate and is read through the order methods.
class CHeaderCtrl : public CWnd {
 public:
  // Items with HDF_OWNERDRAW are drawn here before the parent is asked.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // The ANSI window class goes with the ANSI messages used below, so item texts are char strings.
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_HEADERA, "", style, r, parent, id); }
  int GetItemCount() const { return int(SendMessage(HDM_GETITEMCOUNT)); }
  // Returns the index the item really got, or -1. A `pos` past the end appends.
  int InsertItem(int pos, HDITEM* item) { return int(SendMessage(HDM_INSERTITEMA, WPARAM(pos), reinterpret_cast<LPARAM>(item))); }
  BOOL DeleteItem(int pos) { return BOOL(SendMessage(HDM_DELETEITEM, WPARAM(pos))); }
  // The caller sets `mask` first, and for text also a buffer and its size, since the control fills
  // only what the mask asks for.
  BOOL GetItem(int pos, HDITEM* item) const { return BOOL(SendMessage(HDM_GETITEMA, WPARAM(pos), reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int pos, HDITEM* item) { return BOOL(SendMessage(HDM_SETITEMA, WPARAM(pos), reinterpret_cast<LPARAM>(item))); }
  BOOL GetItemRect(int pos, LPRECT r) const { return BOOL(SendMessage(HDM_GETITEMRECT, WPARAM(pos), reinterpret_cast<LPARAM>(r))); }
  // Entry i receives the index of the item shown at position i. With three items and the last one
  // dragged to the front, the result is 2, 0, 1.
  BOOL GetOrderArray(LPINT order, int count = -1) const;
  // `order` has to name each item exactly once.
  BOOL SetOrderArray(int count, LPINT order) { return BOOL(SendMessage(HDM_SETORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order))); }
  // Gives one entry of that array: in the 2, 0, 1 case, position 0 gives 2.
  int OrderToIndex(int order) const { return int(SendMessage(HDM_ORDERTOINDEX, WPARAM(order))); }
  // `info` carries the point in and the item and flags out; the result is -1 when no item was hit.
  int HitTest(LPHDHITTESTINFO info) { return int(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // Works out a placement without moving the header: `layout` supplies the rectangle to share, and
  // the call fills in the header's window position and trims the rectangle to what is left.
  BOOL Layout(HDLAYOUT* layout) { return BOOL(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout))); }
  // Deals in raw handles, so the previous list comes back even when no CImageList owns it. Nothing
  // is destroyed here.
  HIMAGELIST SetImageList(HIMAGELIST list) { return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list))); }

 protected:
  BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) override;
};

// Rows are named by index and cells by row and sub-item, with sub-item 0 being the row's own
// label. Indexes shift when rows are inserted, deleted or sorted, so a lasting link to a row
// belongs in its item data.
class CListCtrl : public CWnd {
 public:
  // Owner-drawn (LVS_OWNERDRAWFIXED) report items are drawn here before the parent is asked.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_LISTVIEWA, "", style, r, parent, id); }

  int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }
  // iSubItem has to be 0, because only whole rows can be inserted; the other cells are filled with
  // SetItemText afterwards.
  int InsertItem(const LVITEM* item) { return int(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  // Use the returned index for later calls: a sorting list may place the row elsewhere than at
  // `index`. It is -1 on failure.
  int InsertItem(int index, LPCSTR text, int image = -1);
  // Rows below move up by one, so a loop that deletes several should run from the highest index
  // down.
  BOOL DeleteItem(int index) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
  // `mask`, iItem and iSubItem are inputs that choose the cell and the fields to fill.
  BOOL GetItem(LVITEM* item) const { return BOOL(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEM* item) { return BOOL(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItemText(int index, int sub_item, LPCSTR text);
  CString GetItemText(int index, int sub_item) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  // Only bits in `mask` change. State LVIS_SELECTED with mask LVIS_SELECTED | LVIS_FOCUSED selects
  // the row and takes the focus away from it.
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const { return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask))); }
  // The search starts after `index`, so -1 includes row 0. Passing each result back in with
  // LVNI_SELECTED walks the selected rows until -1 ends the loop.
  int GetNextItem(int index, int flags) const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(index), LPARAM(flags))); }
  UINT GetSelectedCount() const { return UINT(SendMessage(LVM_GETSELECTEDCOUNT)); }
  // The row `start` itself is skipped, and -1 searches from the top. Returns -1 when nothing
  // matches.
  int FindItem(LVFINDINFO* find, int start = -1) const {
    return int(SendMessage(LVM_FINDITEMA, WPARAM(start), reinterpret_cast<LPARAM>(find)));
  }
  BOOL EnsureVisible(int index, BOOL partial_ok) { return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(index), partial_ok)); }
  BOOL GetItemRect(int index, LPRECT r, UINT code) const;
  // Both coordinates are packed into 16-bit halves, so they must lie between -32768 and 32767;
  // 40000 would arrive as -25536.
  BOOL SetItemPosition(int index, POINT pt) { return BOOL(SendMessage(LVM_SETITEMPOSITION, WPARAM(index), MAKELPARAM(pt.x, pt.y))); }
  BOOL GetItemPosition(int index, LPPOINT pt) const {
    return BOOL(SendMessage(LVM_GETITEMPOSITION, WPARAM(index), reinterpret_cast<LPARAM>(pt)));
  }
  int HitTest(LVHITTESTINFO* info) const { return int(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  // `compare` gets the item data of two rows, not their indexes, with `data` as its third
  // argument. Rows need distinct data set beforehand, or the callback cannot tell them apart.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(data), reinterpret_cast<LPARAM>(compare)));
  }
  BOOL Arrange(UINT code) { return BOOL(SendMessage(LVM_ARRANGE, WPARAM(code))); }
  // Only marks the rows as needing paint; they are drawn at the next WM_PAINT.
  BOOL RedrawItems(int first, int last) { return BOOL(SendMessage(LVM_REDRAWITEMS, WPARAM(first), LPARAM(last))); }
  BOOL Update(int index) { return BOOL(SendMessage(LVM_UPDATE, WPARAM(index))); }
  int GetTopIndex() const { return int(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return int(SendMessage(LVM_GETCOUNTPERPAGE)); }
  CEdit* EditLabel(int index) { return reinterpret_cast<CEdit*>(FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, WPARAM(index))))); }

  int InsertColumn(int col, const LVCOLUMN* column) {
    return int(SendMessage(LVM_INSERTCOLUMNA, WPARAM(col), reinterpret_cast<LPARAM>(column)));
  }
  int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int sub_item = -1);
  BOOL DeleteColumn(int col) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(col))); }
  BOOL GetColumn(int col, LVCOLUMN* column) const {
    return BOOL(SendMessage(LVM_GETCOLUMNA, WPARAM(col), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int col, const LVCOLUMN* column) {
    return BOOL(SendMessage(LVM_SETCOLUMNA, WPARAM(col), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int col) const { return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(col))); }
  // The width is sent in the low word alone, so LVSCW_AUTOSIZE (-1) goes out as 0x0000FFFF.
  BOOL SetColumnWidth(int col, int cx) { return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(col), MAKELPARAM(cx, 0))); }
  // There is no "all columns" default as in CHeaderCtrl::GetOrderArray: `count` must be the number
  // of columns and `order` must have that much room.
  BOOL GetColumnOrderArray(LPINT order, int count) const {
    return BOOL(SendMessage(LVM_GETCOLUMNORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
  }
  BOOL SetColumnOrderArray(int count, LPINT order) {
    return BOOL(SendMessage(LVM_SETCOLUMNORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
  }
  // The report view's header: the object bound to it, else one for this call's use (valid until
  // the next call on this thread).
  CHeaderCtrl* GetHeaderCtrl() const;

  // The list the control had before, when an object owns it.
  CImageList* SetImageList(CImageList* list, int which);
  // The plain handle, whoever owns it; CImageList::FromHandlePermanent finds the owning object if
  // there is one.
  HIMAGELIST GetImageList(int which) const { return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, WPARAM(which))); }
  // Returns success, not the old colour as CImageList::SetBkColor does.
  BOOL SetBkColor(COLORREF c) { return BOOL(SendMessage(LVM_SETBKCOLOR, 0, LPARAM(c))); }
  COLORREF GetBkColor() const { return COLORREF(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetTextColor(COLORREF c) { return BOOL(SendMessage(LVM_SETTEXTCOLOR, 0, LPARAM(c))); }
  BOOL SetTextBkColor(COLORREF c) { return BOOL(SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(c))); }
  // With 0 as WPARAM the message replaces the whole set of styles. To add one, combine it with
  // GetExtendedStyle(). Returns the previous set.
  DWORD SetExtendedStyle(DWORD style) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style))); }
  DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // FALSE stops painting during a bulk change. It has to be matched by TRUE, and the list
  // invalidated, for the changes to show.
  void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }

 protected:
  BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) override;
};

// A tool is named by `wnd` and `id` together. Id 0 means the window itself; other ids are areas
// inside it, so one window can carry many. Later calls must repeat the pair given to AddTool.
class CToolTipCtrl : public CWnd {
 public:
  // A tip window owned by `parent` (its top-level window gets the notifications of tools
  // without a window of their own).
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool over `rect` of `wnd` (the whole window when `rect` is null), its text a string or a
  // string id (MAKEINTRESOURCE) of the resource module, or LPSTR_TEXTCALLBACK.
  BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* wnd, UINT text_id, LPCRECT rect = nullptr, UINT_PTR id = 0);
  // Needed before an id is used again for another area, and before a window that was registered
  // goes away.
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  // Here the text comes before the window, unlike AddTool; it takes the same three kinds of text.
  void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0);
  // `rect` is in client coordinates of `wnd`. It matters for tools with an id, since a tool with
  // id 0 covers its whole window.
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  BOOL GetToolInfo(TOOLINFO* info, CWnd* wnd, UINT_PTR id = 0) const;
  void GetText(CString& out, CWnd* wnd, UINT_PTR id = 0) const;
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT)); }
  // FALSE keeps tips from showing while the tools stay registered.
  void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, active); }
  // Call this from the message loop before dispatching, for windows whose tools have an id; the
  // tip control does not see their mouse messages otherwise.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  // Sets the three delays in proportion: 500 gives 500 ms before a tip appears, 100 ms when moving
  // on to the next tool and 5000 ms on display.
  void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(ms)); }
  // Sets one delay and leaves the others alone. The time travels in a single word, and 32767 ms is
  // the longest that stays positive as a signed one.
  void SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
  int GetDelayTime(DWORD which) const { return int(SendMessage(TTM_GETDELAYTIME, which)); }
  // Returns the previous width. Once a width is set, longer texts wrap and line breaks in a text
  // take effect; -1 goes back to a single line.
  int SetMaxTipWidth(int width) { return int(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
  void Pop() { SendMessage(TTM_POP); }
  void Update() { SendMessage(TTM_UPDATE); }

 private:
  static void FillInToolInfo(TOOLINFO& ti, CWnd* wnd, UINT_PTR id);
};

// Parameters named `index` are button positions, which shift on insertion and deletion; those
// named `id` are command ids, which do not. Set up in order: SetButtonStructSize, then sizes and
// bitmaps, then buttons.
class CToolBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(TOOLBARCLASSNAMEA, "", style, r, parent, id); }
  // Pass sizeof(TBBUTTON) before adding buttons; the control uses it to tell which layout the
  // caller was built with.
  void SetButtonStructSize(int size) { SendMessage(TB_BUTTONSTRUCTSIZE, WPARAM(size)); }
  BOOL SetButtonSize(CSize size) { return BOOL(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
  // Call before AddBitmap, because the control cuts the added bitmaps into images of this size.
  BOOL SetBitmapSize(CSize size) { return BOOL(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
  CSize GetButtonSize() const {
    // Width is in the low word and height in the high one: 0x00160018 is 24 by 22.
    DWORD s = DWORD(SendMessage(TB_GETBUTTONSIZE));
    return CSize(LOWORD(s), HIWORD(s));
  }
  // `count` is the number of button images in the bitmap. The result is the index of the first new
  // one, which is what a button's iBitmap refers to, or -1.
  int AddBitmap(int count, UINT bitmap_id);
  int AddBitmap(int count, CBitmap* bitmap);
  BOOL AddButtons(int count, LPTBBUTTON buttons) {
    return BOOL(SendMessage(TB_ADDBUTTONSA, WPARAM(count), reinterpret_cast<LPARAM>(buttons)));
  }
  // The new button goes to the left of the one at `index`.
  BOOL InsertButton(int index, LPTBBUTTON button) {
    return BOOL(SendMessage(TB_INSERTBUTTONA, WPARAM(index), reinterpret_cast<LPARAM>(button)));
  }
  BOOL DeleteButton(int index) { return BOOL(SendMessage(TB_DELETEBUTTON, WPARAM(index))); }
  // The texts of string resource `string_id` (of the resource module), split at its NULs.
  int AddString(UINT string_id);
  // `strings`: texts each ended by a NUL, the last by two.
  int AddStrings(LPCSTR strings) { return int(SendMessage(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(strings))); }
  int GetButtonCount() const { return int(SendMessage(TB_BUTTONCOUNT)); }
  BOOL GetButton(int index, LPTBBUTTON button) const {
    return BOOL(SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(button)));
  }
  // Leads from a command id to a position for the methods that want an index; -1 when no button
  // has the id.
  int CommandToIndex(UINT id) const { return int(SendMessage(TB_COMMANDTOINDEX, id)); }
  BOOL GetItemRect(int index, LPRECT r) const { return BOOL(SendMessage(TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r))); }
  // Same rectangle as GetItemRect, but found by command id.
  BOOL GetRect(UINT id, LPRECT r) const { return BOOL(SendMessage(TB_GETRECT, id, reinterpret_cast<LPARAM>(r))); }
  // The flag goes in the low word, here and in the four methods below, so pass TRUE or FALSE: a
  // value such as 0x10000 would arrive as 0.
  BOOL EnableButton(UINT id, BOOL enable = TRUE) { return BOOL(SendMessage(TB_ENABLEBUTTON, id, MAKELPARAM(enable, 0))); }
  BOOL CheckButton(UINT id, BOOL check = TRUE) { return BOOL(SendMessage(TB_CHECKBUTTON, id, MAKELPARAM(check, 0))); }
  BOOL PressButton(UINT id, BOOL press = TRUE) { return BOOL(SendMessage(TB_PRESSBUTTON, id, MAKELPARAM(press, 0))); }
  BOOL HideButton(UINT id, BOOL hide = TRUE) { return BOOL(SendMessage(TB_HIDEBUTTON, id, MAKELPARAM(hide, 0))); }
  BOOL Indeterminate(UINT id, BOOL on = TRUE) { return BOOL(SendMessage(TB_INDETERMINATE, id, MAKELPARAM(on, 0))); }
  BOOL IsButtonEnabled(UINT id) const { return BOOL(SendMessage(TB_ISBUTTONENABLED, id)); }
  BOOL IsButtonChecked(UINT id) const { return BOOL(SendMessage(TB_ISBUTTONCHECKED, id)); }
  BOOL IsButtonPressed(UINT id) const { return BOOL(SendMessage(TB_ISBUTTONPRESSED, id)); }
  BOOL IsButtonHidden(UINT id) const { return BOOL(SendMessage(TB_ISBUTTONHIDDEN, id)); }
  // Returns the TBSTATE_ bits, or -1 when no button has the id; -1 has every bit set, so test for
  // it first.
  int GetState(UINT id) const { return int(SendMessage(TB_GETSTATE, id)); }
  // Replaces every state bit. To change one, start from GetState, or a missing TBSTATE_ENABLED
  // will disable the button.
  BOOL SetState(UINT id, UINT state) { return BOOL(SendMessage(TB_SETSTATE, id, MAKELPARAM(state, 0))); }
  BOOL GetButtonInfo(UINT id, TBBUTTONINFOA* info) const {
    // The message answers with the button's index or -1, so the comparison is needed: button 0
    // would otherwise look like a failure. cbSize and dwMask in `info` must be set beforehand.
    return BOOL(SendMessage(TB_GETBUTTONINFOA, id, reinterpret_cast<LPARAM>(info)) >= 0);
  }
  BOOL SetButtonInfo(UINT id, TBBUTTONINFOA* info) {
    return BOOL(SendMessage(TB_SETBUTTONINFOA, id, reinterpret_cast<LPARAM>(info)));
  }
  BOOL SetCmdID(int index, UINT id) { return BOOL(SendMessage(TB_SETCMDID, WPARAM(index), LPARAM(id))); }
  // `larger` allows more rows than asked for when the buttons do not divide evenly. `r` receives
  // the bounds of the result, for the caller to resize the bar.
  void SetRows(int rows, BOOL larger, LPRECT r) { SendMessage(TB_SETROWS, MAKEWPARAM(rows, larger), reinterpret_cast<LPARAM>(r)); }
  int GetRows() const { return int(SendMessage(TB_GETROWS)); }
  void AutoSize() { SendMessage(TB_AUTOSIZE); }
  // A negative result means a separator or empty space, so only values from 0 up are buttons.
  int HitTest(LPPOINT pt) const { return int(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(pt))); }
  BOOL GetMaxSize(LPSIZE size) const { return BOOL(SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(size))); }
  DWORD GetStyle() const { return DWORD(SendMessage(TB_GETSTYLE)); }
  void SetStyle(DWORD style) { SendMessage(TB_SETSTYLE, 0, LPARAM(style)); }
  // Replaces the whole set, so combine with the present styles to keep them. Returns the previous
  // set.
  DWORD SetExtendedStyle(DWORD style) { return DWORD(SendMessage(TB_SETEXTENDEDSTYLE, 0, LPARAM(style))); }
  CImageList* SetImageList(CImageList* list);
  HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST)); }
  void SetToolTips(CToolTipCtrl* tip) { SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip ? tip->m_hWnd : nullptr)); }
  CToolTipCtrl* GetToolTips() const {
    return static_cast<CToolTipCtrl*>(FromHandle(reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS))));
  }
  // Changes only which window receives the bar's notifications; the window hierarchy stays the
  // same.
  void SetOwner(CWnd* owner) { SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(owner ? owner->m_hWnd : nullptr)); }
  void Customize() { SendMessage(TB_CUSTOMIZE); }
};

class CStatusBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(STATUSCLASSNAMEA, "", style, r, parent, id); }
  // The pane sits in the low byte and the drawing type in the bits above it: pane 2 with
  // SBT_NOBORDERS (0x0100) is sent as 0x0102.
  BOOL SetText(LPCSTR text, int pane, int type) {
    return BOOL(SendMessage(SB_SETTEXTA, WPARAM(pane | type), reinterpret_cast<LPARAM>(text)));
  }
  CString GetText(int pane, int* type = nullptr) const;
  int GetTextLength(int pane, int* type = nullptr) const;
  // `edges`: the right end of each part (-1: to the bar's end).
  BOOL SetParts(int count, const int* edges) { return BOOL(SendMessage(SB_SETPARTS, WPARAM(count), reinterpret_cast<LPARAM>(edges))); }
  // Returns how many parts the bar has, even if `count` is smaller; `count` only limits how many
  // edges are copied.
  int GetParts(int count, int* edges) const { return int(SendMessage(SB_GETPARTS, WPARAM(count), reinterpret_cast<LPARAM>(edges))); }
  // `borders` needs room for three ints: the horizontal border, the vertical border and the gap
  // between parts.
  BOOL GetBorders(int* borders) const { return BOOL(SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders))); }
  // The new height shows after the bar next handles WM_SIZE.
  void SetMinHeight(int height) { SendMessage(SB_SETMINHEIGHT, WPARAM(height)); }
  // Simple mode shows one text across the bar; the parts keep theirs and reappear with FALSE.
  BOOL SetSimple(BOOL simple = TRUE) { return BOOL(SendMessage(SB_SIMPLE, simple)); }
  BOOL IsSimple() const { return BOOL(SendMessage(SB_ISSIMPLE)); }
  BOOL GetRect(int pane, LPRECT r) const { return BOOL(SendMessage(SB_GETRECT, WPARAM(pane), reinterpret_cast<LPARAM>(r))); }
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(PROGRESS_CLASSA, "", style, r, parent, id); }
  // The lower bound is in the low word: 0 to 100 is sent as 0x00640000. Bounds outside a short
  // need SetRange32.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
  void GetRange(int& lower, int& upper) const {
    PBRANGE r = {};
    // The structure brings back both bounds, so the message's own result, which holds just one of
    // them, is ignored.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
    lower = r.iLow;
    upper = r.iHigh;
  }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
  // Returns the previous position, as OffsetPos and StepIt do. A value outside the range is moved
  // to the nearest bound.
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
  int OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
  int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
  // Advances by the SetStep amount and starts over from the lower end after passing the upper one.
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

// An up-down control usually works with a buddy window, whose text shows the position; GetPos
// therefore reports on that text as well as on the number.
class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(UPDOWN_CLASSA, "", style, r, parent, id); }
  CWnd* SetBuddy(CWnd* buddy) {
    return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
  }
  CWnd* GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
  // Base 10 or 16, for how the buddy shows the number. Returns the previous base, or 0 if `base`
  // is not valid.
  int SetBase(int base) { return int(SendMessage(UDM_SETBASE, WPARAM(base))); }
  UINT GetBase() const { return UINT(SendMessage(UDM_GETBASE)); }
  // The position; the high word is nonzero when the buddy's text is not a number in range.
  int SetPos(int pos) { return int(short(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0))))); }
  // Returns the raw reply, error word included: 5 with bad buddy text is 0x00010005, or 65541. A
  // negative position also needs short(LOWORD(...)) to regain its sign, which SetPos does itself.
  int GetPos() const { return int(SendMessage(UDM_GETPOS)); }
  // The upper bound goes in the low word, the reverse of the progress bar: 0 to 100 is sent as
  // 0x00000064. An upper bound below the lower one reverses the arrows.
  void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
  void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
  void GetRange(int& lower, int& upper) const {
    // The control writes straight into the caller's two ints, so ranges set with SetRange32 come
    // back whole.
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  }
  // Entries should be in ascending order of nSec, the seconds an arrow must be held before that
  // step applies.
  BOOL SetAccel(int count, UDACCEL* accel) { return BOOL(SendMessage(UDM_SETACCEL, WPARAM(count), reinterpret_cast<LPARAM>(accel))); }
};

// Draws the tabs only. The pages are the caller's windows, to be placed with AdjustRect and shown
// or hidden as the selection changes.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_TABCONTROLA, "", style, r, parent, id); }
  int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
  // Returns the new tab's index, or -1. The tabs after it move up by one.
  LONG InsertItem(int index, TCITEM* item) { return LONG(SendMessage(TCM_INSERTITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item))); }
  LONG InsertItem(int index, LPCSTR text, int image = -1);
  BOOL GetItem(int index, TCITEM* item) const { return BOOL(SendMessage(TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int index, TCITEM* item) { return BOOL(SendMessage(TCM_SETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item))); }
  BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
  BOOL GetItemRect(int index, LPRECT r) const { return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r))); }
  // -1 when no tab is selected.
  int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
  // Sends no TCN_SELCHANGE, so the caller has to switch the page itself. Returns the previously
  // selected index, or -1.
  int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
  // Can differ from GetCurSel with TCS_BUTTONS, where the keyboard moves the focus without
  // selecting.
  int GetCurFocus() const { return int(SendMessage(TCM_GETCURFOCUS)); }
  int HitTest(TCHITTESTINFO* info) const { return int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // larger: the window rectangle for display rectangle `r`; else the display area of window `r`.
  void AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
  int GetRowCount() const { return int(SendMessage(TCM_GETROWCOUNT)); }
  CImageList* SetImageList(CImageList* list);
  HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)); }
};

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(DATETIMEPICK_CLASSA, "", style, r, parent, id); }
  // A picture (see vx::comctl::FormatDateTime); null goes back to the style's own.
  BOOL SetFormat(LPCSTR picture) { return BOOL(SendMessage(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture))); }
  // GDT_VALID with the time, GDT_NONE when the box is unchecked (DTS_SHOWNONE).
  DWORD GetTime(LPSYSTEMTIME time) const { return DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time))); }
  // Null unchecks the box, which takes the DTS_SHOWNONE style to succeed.
  BOOL SetTime(const SYSTEMTIME* time) {
    return BOOL(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
  }
  // Either bound may be null (no bound that side).
  BOOL SetRange(const SYSTEMTIME* lower, const SYSTEMTIME* upper);
  // Returns GDTR_MIN and GDTR_MAX for the bounds that are set. Either pointer may be null if that
  // bound is not wanted.
  DWORD GetRange(SYSTEMTIME* lower, SYSTEMTIME* upper) const;
  // `which` is one of the MCSC_ parts of the drop-down calendar; the result is the previous
  // colour.
  COLORREF SetMonthCalColor(int which, COLORREF c) { return COLORREF(SendMessage(DTM_SETMCCOLOR, WPARAM(which), LPARAM(c))); }
  // The calendar exists only while it is dropped down, so fetch the handle afresh each time; null
  // otherwise.
  HWND GetMonthCalCtrl() const { return reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL)); }
};

class CAnimateCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(ANIMATE_CLASSA, "", style, r, parent, id); }
  // The clip resource `id` of the resource module.
  BOOL Open(UINT id);
  // A clip file, or a named resource of the resource module.
  BOOL Open(LPCSTR name);
  // Opening a null name is how the control is told to release its clip.
  BOOL Close() { return BOOL(SendMessage(ACM_OPENA, 0, 0)); }
  // Frames from..to (to -1: the last), `repeat` times (-1: without end).
  BOOL Play(UINT from, UINT to, UINT repeat) { return BOOL(SendMessage(ACM_PLAY, WPARAM(repeat), MAKELPARAM(from, to))); }
  BOOL Stop() { return BOOL(SendMessage(ACM_STOP)); }
  // Plays a range of one frame once, which leaves that frame showing: Seek(7) sends 0x00070007.
  // The frame must fit in 16 bits, and 0xFFFF would read as "the last".
  BOOL Seek(UINT frame) { return Play(frame, frame, 1); }
  BOOL IsPlaying() const { return BOOL(SendMessage(ACM_ISPLAYING)); }
};
