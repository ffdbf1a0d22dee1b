// A report view's cell whose text its column cuts shows the whole text in a tip while the pointer
// rests on it: a column too narrow for a long name or date still lets a person read it.
#include "platform/comctl/listview_tips.h"

#include "platform/comctl/tooltip.h"

namespace vx::comctl::lv {
namespace {

// What a cell leaves beside its text: the first column's label and the others' margins, as
// painting leaves them. An owner draws its cells with margins of its own, at least the label's:
// with those the list tips only a text the owner's cell cannot hold either.
constexpr int kLabelMargin = 2, kCellMargin = 6;

struct CutCell {
  UINT_PTR key = 0;  // 0: none
  RECT rect = {0, 0, 0, 0};
  std::string text;
};

// The cell under `pt` whose text is wider than the room its column gives it.
CutCell CutCellAt(HWND h, const State& s, POINT pt) {
  if (View(h) != LVS_REPORT) return {};
  UINT flags = 0;
  int col = 0;
  const int i = HitTest(h, s, pt, &flags, &col);
  if (!Valid(s, i) || col < 0 || col >= ColumnCount(s)) return {};
  CutCell cell;
  cell.rect = col == 0 ? ItemRect(h, s, i, LVIR_LABEL) : SubItemRect(h, s, i, col, LVIR_BOUNDS);
  cell.text = ItemText(h, s, i, col == 0 ? 0 : s.columns[size_t(col)].sub_item);
  if (cell.text.empty() || !PtInRect(&cell.rect, pt)) return {};
  const bool own_margins = col == 0 || (Style(h) & LVS_OWNERDRAWFIXED);
  const int room = cell.rect.right - cell.rect.left - 2 * (own_margins ? kLabelMargin : kCellMargin);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOf(h));  // the font the cells are painted in
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(dc, cell.text.c_str(), int(cell.text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  if (extent.cx <= room) return {};
  cell.key = (UINT_PTR(i) << 8 | UINT_PTR(col)) + 1;
  return cell;
}

TOOLINFOA ToolOf(HWND h, UINT_PTR key) {
  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = h;
  ti.uId = key;
  return ti;
}

}  // namespace

void TipCutCell(HWND h, State& s, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) {
    // The pointer gone from the list takes the tip with it, rather than leaving it over whatever
    // the person went on to.
    const CutCell cell =
        message == WM_MOUSELEAVE ? CutCell{} : CutCellAt(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    if (cell.key != s.tip_key) {
      if (s.tip && s.tip_key) {
        TOOLINFOA gone = ToolOf(h, s.tip_key);
        SendMessageA(s.tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&gone));
      }
      s.tip_key = cell.key;
      if (cell.key) {
        if (!s.tip)
          s.tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                                  0, h, nullptr, nullptr, nullptr);
        TOOLINFOA ti = ToolOf(h, cell.key);
        ti.rect = cell.rect;
        ti.lpszText = const_cast<char*>(cell.text.c_str());
        SendMessageA(s.tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, h, 0};
        TrackMouseEvent(&leave);
      }
    }
  }
  if (!s.tip) return;
  if (message == WM_MOUSELEAVE) return;
  if (message == WM_DESTROY) {
    DestroyWindow(s.tip);
    s.tip = nullptr;
    return;
  }
  MSG relayed = {h, message, wp, lp, 0, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}};
  SendMessageA(s.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace vx::comctl::lv
