// The list view's state and the pieces its files share: geometry per view, painting and the label
// editor.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/control_common.h"

namespace vx::comctl::lv {

struct Item {
  std::vector<std::string> texts;  // per sub-item; a callback text asks the parent
  bool text_callback = false;
  UINT state = 0;
  int image = 0;
  LPARAM param = 0;
  int indent = 0;
  POINT pos = {0, 0};  // icon and small-icon views
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int sub_item = 0;
  int image = 0;
};

struct State {
  HWND header = nullptr;
  std::vector<Item> items;
  std::vector<Column> columns;
  HIMAGELIST normal = nullptr, small = nullptr, state_images = nullptr;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, text_bk = CLR_DEFAULT;
  DWORD ex_style = 0;
  int top = 0;       // first row shown (report and list views scroll by rows or columns)
  int scroll_x = 0;  // report view's horizontal scroll in pixels
  POINT origin = {0, 0};  // icon views' scroll
  int focus_mark = -1;    // the item a shift-selection extends from
  bool has_focus = false;
  // The label editor.
  HWND edit = nullptr;
  int edit_item = -1;
  bool ending_edit = false;
  WNDPROC edit_proc = nullptr;
  // Mouse.
  int pressed = -1;
  POINT down = {0, 0};
  bool drag_started = false;
  bool edit_on_up = false;
  int hot = -1;
  int list_column_width = 100;  // list and small-icon views' cell width
  bool in_layout = false;
  int pending_edit = -1;  // the item a slow second click edits when its timer runs out
  UINT callback_mask = 0;
  // The tip showing a cut cell's whole text, and the cell it has a tool for (0: none).
  HWND tip = nullptr;
  UINT_PTR tip_key = 0;
};

inline State* Of(HWND h) { return Get<State>(h); }
inline UINT View(HWND h) { return UINT(Style(h)) & LVS_TYPEMASK; }
inline int Count(const State& s) { return int(s.items.size()); }
inline bool Valid(const State& s, int i) { return i >= 0 && i < Count(s); }

// Geometry (listview_layout.cpp).
int RowHeight(HWND h, const State& s);
int HeaderHeight(HWND h, const State& s);
SIZE IconSpacing(HWND h, const State& s);
int ListColumnWidth(HWND h, const State& s);
int RowsPerColumn(HWND h, const State& s);
int CountPerPage(HWND h, const State& s);
int ColumnCount(const State& s);
int ColumnWidth(const State& s, int col);
std::vector<int> ColumnOrder(const State& s);
// The column's left edge in item coordinates (before the horizontal scroll).
int ColumnLeft(const State& s, int col);
int TotalWidth(const State& s);
// LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS of item `i` in client coordinates.
RECT ItemRect(HWND h, const State& s, int i, int code);
RECT StateIconRect(HWND h, const State& s, int i);
RECT SubItemRect(HWND h, const State& s, int i, int sub, int code);
int HitTest(HWND h, const State& s, POINT pt, UINT* flags, int* sub_item);
// Lays out the header and the scroll bars for the view and size.
void Layout(HWND h, State& s);
// Puts the icon views' items on a grid, in item order.
void Arrange(HWND h, State& s);
// Gives a newly inserted icon-view item its place.
void PlaceInserted(HWND h, State& s, int i);
// Scrolls so that item `i` is shown.
void EnsureVisible(HWND h, State& s, int i, bool partial_ok);
void ScrollBy(HWND h, State& s, int dx, int dy);

// Texts and images, asking the parent for callback ones.
std::string ItemText(HWND h, const State& s, int i, int sub);
int ItemImage(HWND h, const State& s, int i);

// Painting (listview_paint.cpp).
void Paint(HWND h, State& s);
// The item drawn into a fresh image list (LVM_CREATEDRAGIMAGE); its upper-left corner in `at`.
HIMAGELIST CreateDragImage(HWND h, State& s, int i, POINT* at);

// The label editor (listview_edit.cpp).
HWND BeginEdit(HWND h, State& s, int i);
void EndEdit(HWND h, State& s, bool accept);
void FitEditor(HWND h, State& s);

}  // namespace vx::comctl::lv
