// The window of a tracked popup menu: class "#32768", sized from its items (owner-drawn items
// are measured and drawn by the menu's owner through WM_MEASUREITEM and WM_DRAWITEM), placed
// inside the monitor it opens on, painted on WM_PAINT and WM_PRINTCLIENT.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/internal.h"
#include "platform/user/popup_menu.h"

namespace vx::user {
namespace {

// Builds a window around a menu and keeps, for each open window, a record of where its items lie
// and which one is highlighted. Opening measures and stacks the items, picks a position, creates
// the window and stores the record before the first paint. From then on the window procedure works
// from that record, while texts and states are read from the menu again at each paint. The records
// sit in one map guarded by Lock(), and an entry goes away with WM_NCDESTROY.
constexpr int kFrame = 3;  // the popup's frame, inside its window rectangle

struct Popup {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  std::vector<RECT> items;  // client rectangles, in item order
  int hot = -1;
};

// Allocated once and not destroyed, so it outlasts static destructors at exit. A map also keeps a
// record's address stable while other popups are added or erased, which Find relies on.
std::map<HWND, Popup>& Popups() {
  static auto* p = new std::map<HWND, Popup>;
  return *p;
}

// Takes Lock() even when the caller already holds it, so that lock has to be re-entrant. Null
// means the window has no record, as before OpenPopupMenuWindow stores one or after WM_NCDESTROY.
Popup* Find(HWND hwnd) {
  Guard g(Lock());
  auto it = Popups().find(hwnd);
  return it == Popups().end() ? nullptr : &it->second;
}

// Looks the item up by position, not by ID. The result's dwTypeData points into the caller's
// buffer, so that buffer must outlive it; clearing its first byte leaves an empty label when the
// call writes no text.
MENUITEMINFOA Query(HMENU menu, int pos, char* text, UINT cap) {
  MENUITEMINFOA mi = {};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
  mi.dwTypeData = text;
  mi.cch = cap;
  if (text) text[0] = 0;
  GetMenuItemInfoA(menu, static_cast<UINT>(pos), TRUE, &mi);
  return mi;
}

// The menu's default item (the one a double click on its icon would choose) stands in bold, in
// the font the DC holds, while this lives.
class DefaultItemFont {
 public:
  DefaultItemFont(HDC dc, const MENUITEMINFOA& mi) : dc_(dc) {
    if (!(mi.fState & MFS_DEFAULT)) return;
    LOGFONTA lf = {};
    if (!GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf)) return;
    lf.lfWeight = FW_BOLD;
    bold_ = CreateFontIndirectA(&lf);
    if (bold_) old_ = SelectObject(dc, bold_);
  }
  ~DefaultItemFont() {
    if (!bold_) return;
    SelectObject(dc_, old_);
    DeleteObject(bold_);
  }
  DefaultItemFont(const DefaultItemFont&) = delete;
  DefaultItemFont& operator=(const DefaultItemFont&) = delete;

 private:
  HDC dc_;
  HFONT bold_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

SIZE MeasureItem(HMENU menu, HWND owner, int pos, HDC dc) {
  char text[256];
  MENUITEMINFOA mi = Query(menu, pos, text, sizeof(text));
  if (mi.fType & MFT_OWNERDRAW) {
    MEASUREITEMSTRUCT ms = {};
    ms.CtlType = ODT_MENU;
    // An item with a submenu is identified to the owner by the low 32 bits of its menu handle;
    // PaintItems must use the same rule so the owner recognises the item.
    ms.itemID = mi.hSubMenu ? static_cast<UINT>(reinterpret_cast<uintptr_t>(mi.hSubMenu)) : mi.wID;
    ms.itemData = mi.dwItemData;
    SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&ms));
    return {static_cast<LONG>(ms.itemWidth), static_cast<LONG>(ms.itemHeight)};
  }
  if (mi.fType & MFT_SEPARATOR) return {0, 8};
  SIZE s = {0, 0};
  std::string label(text);
  std::replace(label.begin(), label.end(), '\t', ' ');
  // Measured in bold when it will be painted in bold, since wider glyphs could otherwise be cut
  // off.
  DefaultItemFont bold(dc, mi);
  GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &s);
  // The 40 covers the 20 and 14 pixels by which PaintPlainItem insets the text, with 6 to spare. A
  // 60 by 13 label gives a 100 by 17 item.
  return {s.cx + 40, std::max<LONG>(17, s.cy + 4)};
}

void PaintPlainItem(HDC dc, const MENUITEMINFOA& mi, const char* text, RECT r, bool hot) {
  if (mi.fType & MFT_SEPARATOR) {
    RECT line = {r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2 + 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool grayed = mi.fState & (MFS_GRAYED | MFS_DISABLED);
  FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  // Leaves a column for the check mark on the left and one for the arrow on the right: in a 100
  // wide item the text gets 20 to 86, the mark 2 to 18, the arrow 86 to 98.
  RECT t = {r.left + 20, r.top, r.right - 14, r.bottom};
  std::string s(text);
  size_t tab = s.find('\t');
  {
    // Scoped so that the check mark and arrow below are drawn in the DC's usual font.
    DefaultItemFont bold(dc, mi);
    DrawTextA(dc, s.substr(0, tab).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (tab != std::string::npos) DrawTextA(dc, s.c_str() + tab + 1, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  if (mi.fState & MFS_CHECKED) {
    RECT c = {r.left + 2, r.top, r.left + 18, r.bottom};
    DrawTextA(dc, "v", 1, &c, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (mi.hSubMenu) {
    RECT a = {r.right - 14, r.top, r.right - 2, r.bottom};
    DrawTextA(dc, ">", 1, &a, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

void PaintItems(HWND hwnd, HDC dc) {
  Popup* p = Find(hwnd);
  if (!p) return;
  for (size_t i = 0; i < p->items.size(); ++i) {
    char text[256];
    MENUITEMINFOA mi = Query(p->menu, static_cast<int>(i), text, sizeof(text));
    bool hot = static_cast<int>(i) == p->hot;
    if (mi.fType & MFT_OWNERDRAW) {
      DRAWITEMSTRUCT ds = {};
      ds.CtlType = ODT_MENU;
      ds.itemID = mi.hSubMenu ? static_cast<UINT>(reinterpret_cast<uintptr_t>(mi.hSubMenu)) : mi.wID;
      ds.itemAction = ODA_DRAWENTIRE;
      ds.itemState = (hot ? ODS_SELECTED : 0) | ((mi.fState & MFS_GRAYED) ? ODS_GRAYED | ODS_DISABLED : 0) |
                     ((mi.fState & MFS_CHECKED) ? ODS_CHECKED : 0);
      ds.hwndItem = reinterpret_cast<HWND>(p->menu);
      ds.hDC = dc;
      ds.rcItem = p->items[i];
      ds.itemData = mi.dwItemData;
      SendMessageW(p->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&ds));
      // The submenu arrow is the menu's own, drawn over what the owner drew.
      if (mi.hSubMenu) {
        RECT a = {ds.rcItem.right - 14, ds.rcItem.top, ds.rcItem.right - 2, ds.rcItem.bottom};
        DrawFrameControl(dc, &a, DFC_MENU, DFCS_MENUARROW);
      }
    } else {
      PaintPlainItem(dc, mi, text, p->items[i], hot);
    }
  }
}

}  // namespace

POINT PlacePopup(SIZE size, POINT at, UINT flags, const RECT* exclude, const RECT& monitor) {
  const int cx = size.cx, cy = size.cy;
  POINT p = at;
  if (exclude && (flags & TPM_VERTICAL)) {
    // Below the item, else above it.
    p.y = exclude->bottom;
    if (p.y + cy > monitor.bottom && exclude->top - cy >= monitor.top) p.y = exclude->top - cy;
  } else if (exclude) {
    // Right of the item, else left of it.
    p.x = exclude->right;
    if (p.x + cx > monitor.right && exclude->left - cx >= monitor.left) p.x = exclude->left - cx;
  }
  // When the popup opens sideways from an excluded rectangle, x is already fixed, so the alignment
  // flags are not applied to it.
  if (!exclude || (flags & TPM_VERTICAL)) {
    if (flags & TPM_RIGHTALIGN) p.x -= cx;
    else if (flags & TPM_CENTERALIGN) p.x -= cx / 2;
    // On a monitor from 0 to 1000, a 200 wide popup at 900 would end at 1100, so it flips to 700.
    if (p.x + cx > monitor.right && at.x - cx >= monitor.left) p.x = at.x - cx;
    else if (p.x < monitor.left && at.x + cx <= monitor.right) p.x = at.x;
  }
  if (!exclude) {
    if (flags & TPM_BOTTOMALIGN) p.y -= cy;
    else if (flags & TPM_VCENTERALIGN) p.y -= cy / 2;
    if (p.y + cy > monitor.bottom && at.y - cy >= monitor.top) p.y = at.y - cy;
    else if (p.y < monitor.top && at.y + cy <= monitor.bottom) p.y = at.y;
  }
  // The outer max wins when the popup is larger than the monitor, so its left and top edges stay
  // visible: 1200 wide on 0 to 1000 gives at most -200, then 0.
  p.x = std::max<int>(monitor.left, std::min<int>(p.x, monitor.right - cx));
  p.y = std::max<int>(monitor.top, std::min<int>(p.y, monitor.bottom - cy));
  return p;
}

HWND OpenPopupMenuWindow(HMENU menu, HWND owner, UINT flags, int x, int y, const RECT* exclude) {
  int count = GetMenuItemCount(menu);
  HDC dc = GetDC(nullptr);
  std::vector<RECT> items;
  int width = 0, top = 0;
  for (int i = 0; i < count; ++i) {
    SIZE s = MeasureItem(menu, owner, i, dc);
    // Heights of 17, 8 and 17 give tops of 0, 17 and 25 and a total of 42; the right edge waits
    // until the widest item is known.
    items.push_back({0, top, 0, top + s.cy});
    top += s.cy;
    width = std::max<int>(width, s.cx);
  }
  ReleaseDC(nullptr, dc);
  for (RECT& r : items) r.right = width;
  int cx = width + 2 * kFrame, cy = top + 2 * kFrame;
  MONITORINFO mon = {};
  mon.cbSize = sizeof(mon);
  GetMonitorInfoA(MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST), &mon);
  const POINT at = PlacePopup({cx, cy}, {x, y}, flags, exclude, mon.rcMonitor);
  // A menu never takes the activation (nor, on a display, the keyboard) from the window it opened over.
  HWND hwnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupMenuClass, "", WS_POPUP | WS_DLGFRAME, at.x,
                              at.y, cx, cy, owner, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  {
    // Stored before the window is shown, because UpdateWindow paints at once and PaintItems draws
    // nothing without a record. The lock is dropped first, since painting can send messages to the
    // owner.
    Guard g(Lock());
    Popup& p = Popups()[hwnd];
    p.menu = menu;
    p.owner = owner;
    p.items = std::move(items);
  }
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  return hwnd;
}

// Separators and grayed items count as hits too. PtInRect leaves out the right and bottom edges,
// so a point on the border of two items belongs to the lower one.
int PopupMenuItemAt(HWND popup, POINT screen) {
  ScreenToClient(popup, &screen);
  Guard g(Lock());
  Popup* p = Find(popup);
  if (!p) return -1;
  for (size_t i = 0; i < p->items.size(); ++i)
    if (PtInRect(&p->items[i], screen)) return static_cast<int>(i);
  return -1;
}

RECT PopupMenuItemRect(HWND popup, int item) {
  RECT r = {0, 0, 0, 0};
  {
    Guard g(Lock());
    Popup* p = Find(popup);
    if (!p || item < 0 || static_cast<size_t>(item) >= p->items.size()) return r;
    r = p->items[static_cast<size_t>(item)];
  }
  MapWindowPoints(popup, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int PopupMenuHot(HWND popup) {
  Guard g(Lock());
  Popup* p = Find(popup);
  return p ? p->hot : -1;
}

void SetPopupMenuHot(HWND popup, int item) {
  {
    Guard g(Lock());
    Popup* p = Find(popup);
    // Moving within one item ends here, without a repaint.
    if (!p || p->hot == item) return;
    p->hot = item;
  }
  InvalidateRect(popup, nullptr, TRUE);
  UpdateWindow(popup);
}

LRESULT CALLBACK PopupMenuWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintItems(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: PaintItems(hwnd, reinterpret_cast<HDC>(wp)); return 0;
    case WM_MOUSEMOVE: {
      // The item under the mouse becomes the hot one.
      POINT pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // PopupMenuItemAt expects screen coordinates. A point outside the items yields -1, which
      // clears the highlight.
      ClientToScreen(hwnd, &pt);
      SetPopupMenuHot(hwnd, PopupMenuItemAt(hwnd, pt));
      return 0;
    }
    case WM_NCDESTROY: {
      Guard g(Lock());
      Popups().erase(hwnd);
      break;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

}  // namespace vx::user
