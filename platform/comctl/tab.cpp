// The tab control. Tabs sit in one row above the display area (below it with TCS_BOTTOM); when
// they do not fit, an "msctls_updown32" child at the row's end scrolls them. A click selects a tab
// after TCN_SELCHANGING (which may refuse) and reports TCN_SELCHANGE.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

constexpr int kScrollerId = 1;

// An image of -1 means the tab has no picture: TabWidth and PaintTabs both skip it.
struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// State of one control, made at WM_NCCREATE and released at WM_NCDESTROY. While there are tabs,
// cur is a valid index; with none it is -1. A fixed size of 0 means the size is measured. The
// image list belongs to the caller and is not destroyed here.
struct Tabs {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  int first = 0;  // the first tab shown while scrolled
  HIMAGELIST images = nullptr;
  int fixed_width = 0, fixed_height = 0;
  SIZE padding = {6, 3};
  HWND scroller = nullptr;
  // Set while Layout runs, so that a message sent by its own window calls cannot start it again.
  bool laying_out = false;
};

int Count(const Tabs& t) { return int(t.items.size()); }

// A 13 pixel line with the default padding gives 13 + 2 * 3 + 2 = 21; a taller image raises the
// row, a fixed height replaces the sum.
int RowHeight(HWND h, const Tabs& t) {
  int cy = 0;
  if (t.images) ImageList_GetIconSize(t.images, nullptr, &cy);
  return t.fixed_height ? t.fixed_height : std::max(LineHeight(h), cy) + 2 * t.padding.cy + 2;
}

// Text 30 wide gives 30 + 2 * 6 = 42, and with a 12 pixel image 57, the 3 being the gap PaintTabs
// leaves before the text.
int TabWidth(HWND h, const Tabs& t, int i) {
  if (t.fixed_width) return t.fixed_width;
  int w = TextWidth(h, t.items[size_t(i)].text);
  int cx = 0;
  if (t.images && t.items[size_t(i)].image >= 0) ImageList_GetIconSize(t.images, &cx, nullptr), w += cx + 3;
  return w + 2 * t.padding.cx;
}

// The strip the tabs occupy, and whether the control is in its bottom form.
RECT Row(HWND h, const Tabs& t) {
  RECT c;
  GetClientRect(h, &c);
  int rh = RowHeight(h, t);
  return (Style(h) & TCS_BOTTOM) ? RECT{0, c.bottom - rh, c.right, c.bottom} : RECT{0, 0, c.right, rh};
}

// Works for a tab scrolled out to the left too: with first = 2 and widths 40 and 50, tab 0 starts
// at 2 - 40 - 50 = -88. The 2 pixels kept free on the outer side are room for the selected tab to
// grow into.
RECT ItemRect(HWND h, const Tabs& t, int i) {
  RECT row = Row(h, t);
  int x = 2;
  for (int k = t.first; k < i; ++k) x += TabWidth(h, t, k);
  if (i < t.first) {
    x = 2;
    for (int k = i; k < t.first; ++k) x -= TabWidth(h, t, k);
  }
  bool bottom = Style(h) & TCS_BOTTOM;
  return {x, row.top + (bottom ? 0 : 2), x + TabWidth(h, t, i), row.bottom - (bottom ? 2 : 0)};
}

// Counts from tab 0 whatever first is, so that scrolling cannot change whether the tabs overflow.
int TotalWidth(HWND h, const Tabs& t) {
  int w = 2;
  for (int i = 0; i < Count(t); ++i) w += TabWidth(h, t, i);
  return w;
}

// Shows the scroller when the tabs overflow the row, at the row's right end.
void Layout(HWND h, Tabs& t) {
  if (t.laying_out) return;
  t.laying_out = true;
  RECT c;
  GetClientRect(h, &c);
  bool overflow = !(Style(h) & TCS_MULTILINE) && TotalWidth(h, t) > c.right;
  if (overflow) {
    RECT row = Row(h, t);
    int h2 = std::min<int>(row.bottom - row.top, 17);
    int w = 2 * h2;
    if (!t.scroller) {
      // Made hidden at the first overflow and then kept; SetWindowPos below shows it once it has
      // its place.
      t.scroller = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | UDS_HORZ, 0, 0, w, h2, h,
                                   reinterpret_cast<HMENU>(kScrollerId), nullptr, nullptr);
    }
    // The scroller's position is a tab index, the same number as first, so a changed count or
    // first has to be passed on here.
    SendMessageA(t.scroller, UDM_SETRANGE32, 0, std::max(0, Count(t) - 1));
    SendMessageA(t.scroller, UDM_SETPOS32, 0, t.first);
    int y = (Style(h) & TCS_BOTTOM) ? row.bottom - h2 : row.top + (row.bottom - row.top - h2) / 2;
    SetWindowPos(t.scroller, HWND_TOP, c.right - w, y, w, h2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    // Back to tab 0, or tabs scrolled out earlier would stay hidden with no arrows to fetch them.
    t.first = 0;
    if (t.scroller) ShowWindow(t.scroller, SW_HIDE);
  }
  t.laying_out = false;
}

// Layout goes before the repaint because it may reset first, which moves the tabs.
void Refresh(HWND h, Tabs& t) {
  Layout(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

// The scroller lies over the tabs, so a point on it hits none. The search starts at first, since
// earlier tabs are out of view.
int HitTest(HWND h, const Tabs& t, POINT p, UINT* flags) {
  *flags = TCHT_NOWHERE;
  if (t.scroller && IsWindowVisible(t.scroller)) {
    RECT sr;
    GetWindowRect(t.scroller, &sr);
    POINT s = p;
    ClientToScreen(h, &s);
    if (PtInRect(&sr, s)) return -1;
  }
  for (int i = t.first; i < Count(t); ++i) {
    RECT r = ItemRect(h, t, i);
    if (PtInRect(&r, p)) {
      *flags = TCHT_ONITEMLABEL;
      return i;
    }
  }
  return -1;
}

// Returns true also when tab i is already current, but then sends nothing. With notify,
// TCN_SELCHANGING goes out while cur still holds the old tab, and a nonzero answer refuses the
// change; TCN_SELCHANGE follows once cur is the new one.
bool Select(HWND h, Tabs& t, int i, bool notify) {
  if (i < 0 || i >= Count(t) || i == t.cur) return i == t.cur;
  if (notify && SendNotify(h, TCN_SELCHANGING)) return false;
  t.cur = i;
  t.focus = i;
  InvalidateRect(h, nullptr, TRUE);
  if (notify) SendNotify(h, TCN_SELCHANGE);
  return true;
}

// The larger branch undoes the other one in reverse order. With a 21 pixel row on top, {0, 0, 200,
// 120} becomes {4, 23, 196, 116} and back again. The row counts 2 less because the panel's edge
// overlaps it.
void Adjust(HWND h, const Tabs& t, bool larger, RECT* r) {
  int rh = RowHeight(h, t);
  bool bottom = Style(h) & TCS_BOTTOM;
  if (larger) {
    InflateRect(r, 4, 4);
    if (bottom) r->bottom += rh - 2;
    else r->top -= rh - 2;
  } else {
    if (bottom) r->bottom -= rh - 2;
    else r->top += rh - 2;
    InflateRect(r, -4, -4);
  }
}

void PaintTabs(HWND h, Tabs& t) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT c) {
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    bool bottom = Style(h) & TCS_BOTTOM;
    RECT row = Row(h, t);
    RECT panel = c;
    if (bottom) panel.bottom = row.top + 2;
    else panel.top = row.bottom - 2;
    // Drawn before the tabs, so that they cover the panel's edge where they meet it.
    DrawEdge(dc, &panel, EDGE_RAISED, BF_RECT);
    SetBkMode(dc, TRANSPARENT);
    int clip_right = t.scroller && IsWindowVisible(t.scroller) ? c.right - 2 * 17 : c.right;
    HRGN clip = CreateRectRgn(0, 0, clip_right, c.bottom);
    ExtSelectClipRgn(dc, clip, RGN_AND);
    for (int i = t.first; i < Count(t); ++i) {
      RECT r = ItemRect(h, t, i);
      // Later tabs lie further right, so none of them can be in view.
      if (r.left >= clip_right) break;
      bool sel = i == t.cur;
      // The selected tab grows by 2 on each side: {2, 2, 44, 21} becomes {0, 0, 46, 23}.
      if (sel) InflateRect(&r, 2, 0), (bottom ? r.bottom += 2 : r.top -= 2), (bottom ? r.top -= 2 : r.bottom += 2);
      if (Style(h) & TCS_OWNERDRAWFIXED) {
        vx::user::ctl::SendDrawItem(GetParent(h), h, ODT_TAB, GetDlgCtrlID(h), UINT(i), ODA_DRAWENTIRE,
                                    sel ? ODS_SELECTED : 0, dc, r, ULONG_PTR(t.items[size_t(i)].param));
        continue;
      }
      RECT face = r;
      FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
      // The side facing the panel gets no edge, so the tab looks joined to it.
      DrawEdge(dc, &face, EDGE_RAISED, bottom ? (BF_LEFT | BF_RIGHT | BF_BOTTOM) : (BF_LEFT | BF_RIGHT | BF_TOP));
      RECT text = {r.left + t.padding.cx, r.top, r.right - t.padding.cx, r.bottom};
      if (t.images && t.items[size_t(i)].image >= 0) {
        int cx, cy;
        ImageList_GetIconSize(t.images, &cx, &cy);
        ImageList_Draw(t.images, t.items[size_t(i)].image, dc, text.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
        text.left += cx + 3;
      }
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, t.items[size_t(i)].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (sel && GetFocus() == h) {
        RECT f = text;
        InflateRect(&f, 2, -2);
        DrawFocusRect(dc, &f);
      }
    }
    SelectClipRgn(dc, nullptr);
    // The DC works with its own copy of the region, so this one still has to be deleted.
    DeleteObject(clip);
  });
}

// Fills just the fields named in mask. State bits outside dwStateMask come back as 0.
bool GetItem(const Tabs& t, int i, TCITEMA* out) {
  if (!out || i < 0 || i >= Count(t)) return false;
  const TabItem& it = t.items[size_t(i)];
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) CopyOut(it.text, out->pszText, size_t(out->cchTextMax));
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
  return true;
}

// Fields not named in mask keep their value. State 1 with dwStateMask 2 and dwState 2 becomes 3.
void SetItem(TabItem& it, const TCITEMA& in) {
  if ((in.mask & TCIF_TEXT) && in.pszText) it.text = in.pszText;
  if (in.mask & TCIF_IMAGE) it.image = in.iImage;
  if (in.mask & TCIF_PARAM) it.param = in.lParam;
  if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (msg == WM_SETFONT || msg == WM_GETFONT) {
    HandleFont(h, msg, wp, lp, &result);
    // A new font changes the text widths and the row height.
    if (msg == WM_SETFONT && Get<Tabs>(h)) Refresh(h, *Get<Tabs>(h));
    return result;
  }
  if (msg == WM_NCCREATE) Make<Tabs>(h);
  Tabs* t = Get<Tabs>(h);
  if (!t) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lp);
      Refresh(h, *t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT: return Count(*t);
    case TCM_GETITEMA: return GetItem(*t, int(wp), reinterpret_cast<TCITEMA*>(lp));
    case TCM_SETITEMA:
      if (!lp || int(wp) < 0 || int(wp) >= Count(*t)) return FALSE;
      SetItem(t->items[wp], *reinterpret_cast<TCITEMA*>(lp));
      Refresh(h, *t);
      return TRUE;
    case TCM_INSERTITEMA: {
      if (!lp) return -1;
      // An index past the end appends: 99 with three tabs gives 3.
      int at = std::clamp(int(wp), 0, Count(*t));
      TabItem it;
      SetItem(it, *reinterpret_cast<TCITEMA*>(lp));
      t->items.insert(t->items.begin() + at, it);
      // The first tab becomes current without a notification. A tab put at or before the current
      // one moves that up: cur 1 and at 0 give cur 2.
      if (t->cur < 0) t->cur = 0;
      else if (at <= t->cur && Count(*t) > 1) ++t->cur;
      Refresh(h, *t);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = int(wp);
      if (i < 0 || i >= Count(*t)) return FALSE;
      t->items.erase(t->items.begin() + i);
      // The tab that moves into the gap becomes current, or else the new last one: deleting
      // current tab 2 of three gives min(2, 1) = 1.
      if (t->cur == i) t->cur = Count(*t) ? std::min(i, Count(*t) - 1) : -1;
      else if (t->cur > i) --t->cur;
      // Must precede Refresh, since Layout hands first to the scroller.
      t->first = std::clamp(t->first, 0, std::max(0, Count(*t) - 1));
      Refresh(h, *t);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->cur = t->focus = -1;
      t->first = 0;
      Refresh(h, *t);
      return TRUE;
    case TCM_GETITEMRECT:
      if (!lp || int(wp) < 0 || int(wp) >= Count(*t)) return FALSE;
      *reinterpret_cast<RECT*>(lp) = ItemRect(h, *t, int(wp));
      return TRUE;
    case TCM_GETCURSEL: return t->cur;
    case TCM_SETCURSEL: {
      int old = t->cur;
      if (int(wp) < 0 || int(wp) >= Count(*t)) return -1;
      Select(h, *t, int(wp), false);
      return old;
    }
    // The first insert sets cur alone, so focus can still be -1 while a tab is current.
    case TCM_GETCURFOCUS: return t->focus >= 0 ? t->focus : t->cur;
    case TCM_SETCURFOCUS: Select(h, *t, int(wp), true); return 0;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      return info ? HitTest(h, *t, info->pt, &info->flags) : -1;
    }
    case TCM_ADJUSTRECT:
      if (lp) Adjust(h, *t, wp != 0, reinterpret_cast<RECT*>(lp));
      return 0;
    case TCM_SETITEMSIZE: {
      // Taken before the change; the height is the measured one if none was fixed.
      LRESULT old = MAKELONG(t->fixed_width, RowHeight(h, *t));
      t->fixed_width = LOWORD(lp);
      t->fixed_height = HIWORD(lp);
      Refresh(h, *t);
      return old;
    }
    case TCM_SETPADDING:
      t->padding = {LOWORD(lp), HIWORD(lp)};
      Refresh(h, *t);
      return 0;
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETITEMEXTRA: return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lp) == t->scroller && LOWORD(wp) == SB_THUMBPOSITION) {
        t->first = std::clamp(int(short(HIWORD(wp))), 0, std::max(0, Count(*t) - 1));
        // No Layout needed: the scroller already stands at this position.
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_NOTIFY: {
      // Zero also lets the step happen, as a nonzero answer to UDN_DELTAPOS would refuse it.
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // The scroller's own steps stay inside the control.
      if (hdr && hdr->hwndFrom == t->scroller) return 0;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT flags;
      int i = HitTest(h, *t, p, &flags);
      if (i >= 0) {
        // The focus moves first, so the window losing it hears of that before the parent hears of
        // the selection.
        if (!(Style(h) & TCS_FOCUSNEVER)) SetFocus(h);
        Select(h, *t, i, true);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_LEFT || wp == VK_RIGHT) {
        // At either end next equals cur, and Select then succeeds without notifying.
        int next = std::clamp(t->cur + (wp == VK_RIGHT ? 1 : -1), 0, std::max(0, Count(*t) - 1));
        if (Select(h, *t, next, true)) {
          if (next < t->first) t->first = next;
          Refresh(h, *t);
        }
      }
      return 0;
    case WM_NCHITTEST: {
      // Only the tabs are the control's own: the display area belongs to what lies in it (a
      // property sheet's page, controls placed over it), which gets the clicks there.
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(h, &p);
      UINT flags;
      RECT client;
      GetClientRect(h, &client);
      // Points outside the client area are left to DefWindowProcA.
      if (!PtInRect(&client, p)) break;
      RECT display = client;
      Adjust(h, *t, false, &display);
      if (PtInRect(&display, p) && HitTest(h, *t, p, &flags) < 0) return HTTRANSPARENT;
      return HTCLIENT;
    }
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      Layout(h, *t);
      return 0;
    case WM_PAINT:
      PaintTabs(h, *t);
      return 0;
    case WM_ERASEBKGND:
      // PaintTabs fills the whole client area, so erasing first would just flicker.
      return TRUE;
    case WM_NCDESTROY:
      Release<Tabs>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
