// The header control. Items keep their index; the order array says where each is shown. A drag
// on a divider sizes the item left of it; a drag of an item (HDS_DRAGDROP) moves it in the order.
#include <algorithm>
#include <vector>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

// Shows a row of column headings in one window and tells the parent what the user does to them.
// HeaderProc creates a Header at WM_NCCREATE and hands it to the helpers until WM_NCDESTROY.
// `order` has to stay a permutation of the indices of `items`: insertion, deletion and moves keep
// it so, while painting, hit tests and item rectangles walk it from left to right. A mouse gesture
// runs from OnButtonDown through OnMouseMove to OnButtonUp, with its state in `mode`, `active`,
// `down` and `start_width`. The parent can refuse several of these steps by answering a
// notification with non-zero.
struct HeaderItem {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
  int image = 0;
};

// Press means the button is down on an item and may still turn into Drag; Track means a divider is
// being pulled. Track and Drag last until the button goes up or the capture is lost.
enum class Mode { None, Press, Track, Drag };

struct Header {
  std::vector<HeaderItem> items;
  std::vector<int> order;  // order position -> item index
  HIMAGELIST images = nullptr;
  Mode mode = Mode::None;
  int active = -1;      // the item pressed, tracked or dragged
  POINT down = {0, 0};  // where the button went down
  // Tracking computes each width from this and `down` rather than adding up moves, so rounding at
  // zero width does not build up an offset.
  int start_width = 0;
  int hot_divider = -1;
};

// Counted on both sides of an item's right edge, ends included: an edge at 100 answers for x from
// 96 to 104.
constexpr int kDividerZone = 4;

int Count(const Header& s) { return int(s.items.size()); }

// Adds up the widths shown before the item. With widths 30, 40, 50 and order {2, 0, 1}, item 0
// spans 50 to 80. An index that is not in the order gives an empty rectangle.
RECT ItemRect(HWND h, const Header& s, int index) {
  RECT client;
  GetClientRect(h, &client);
  int x = 0;
  for (int i : s.order) {
    if (i == index) return {x, 0, x + s.items[size_t(i)].width, client.bottom};
    x += s.items[size_t(i)].width;
  }
  return {0, 0, 0, 0};
}

int OrderOf(const Header& s, int index) {
  auto it = std::find(s.order.begin(), s.order.end(), index);
  return it == s.order.end() ? -1 : int(it - s.order.begin());
}

// Item under `x` and whether it is on the divider at its right (the item sized by it).
int HitTest(HWND h, const Header& s, POINT pt, UINT* flags) {
  RECT client;
  GetClientRect(h, &client);
  *flags = 0;
  // Outside the client area the flags can combine, such as above and to the left, and no item is
  // reported.
  if (pt.y < 0) *flags |= HHT_ABOVE;
  if (pt.y >= client.bottom) *flags |= HHT_BELOW;
  if (pt.x < 0) *flags |= HHT_TOLEFT;
  if (pt.x >= client.right) *flags |= HHT_TORIGHT;
  if (*flags) return -1;
  // Dividers first, the rightmost match winning, so a zero-width item can be opened again.
  int x = 0, hit = -1;
  // With widths 100, 0 and 80 the edges lie at 100, 100 and 180, so x = 98 gives the zero-width
  // second item and not the first.
  for (int i : s.order) {
    x += s.items[size_t(i)].width;
    if (pt.x >= x - kDividerZone && pt.x <= x + kDividerZone) hit = i;
  }
  if (hit >= 0) {
    *flags = HHT_ONDIVIDER;
    return hit;
  }
  x = 0;
  for (int i : s.order) {
    int w = s.items[size_t(i)].width;
    if (pt.x >= x && pt.x < x + w) {
      *flags = HHT_ONHEADER;
      return i;
    }
    x += w;
  }
  *flags = HHT_NOWHERE;
  return -1;
}

// Returns the parent's answer. Where the callers ask permission, non-zero means no. `hdi` goes by
// pointer, so the caller can read back what the parent wrote there.
LRESULT Notify(HWND h, UINT code, int item, HDITEMA* hdi = nullptr, int button = 0) {
  NMHEADERA nm = {};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = hdi;
  return SendNotify(h, code, &nm.hdr);
}

void FillItem(const Header& s, int index, HDITEMA* out) {
  const HeaderItem& it = s.items[size_t(index)];
  if (out->mask & HDI_WIDTH) out->cxy = it.width;
  if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = it.param;
  if (out->mask & HDI_IMAGE) out->iImage = it.image;
  if (out->mask & HDI_ORDER) out->iOrder = OrderOf(s, index);
  if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0)
    CopyOut(it.text, out->pszText, size_t(out->cchTextMax));
}

// `to_order` is the final position, counted after the item has been taken out. Moving item 0 to 2
// in {0, 1, 2, 3} leaves {1, 2, 3}, then {1, 2, 0, 3}.
void MoveInOrder(Header& s, int index, int to_order) {
  int from = OrderOf(s, index);
  if (from < 0) return;
  to_order = std::clamp(to_order, 0, Count(s) - 1);
  s.order.erase(s.order.begin() + from);
  s.order.insert(s.order.begin() + to_order, index);
}

// Applies the fields of `in` to item `index` after HDN_ITEMCHANGING (which may refuse).
bool SetItem(HWND h, Header& s, int index, const HDITEMA& in, bool notify) {
  if (index < 0 || index >= Count(s)) return false;
  // The parent sees a copy. The fields applied below come from `in`, so a width the parent writes
  // into the copy is not taken over.
  HDITEMA copy = in;
  if (notify && Notify(h, HDN_ITEMCHANGINGA, index, &copy)) return false;
  HeaderItem& it = s.items[size_t(index)];
  if (in.mask & HDI_WIDTH) it.width = std::max(0, in.cxy);
  if (in.mask & HDI_FORMAT) it.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) it.param = in.lParam;
  if (in.mask & HDI_IMAGE) it.image = in.iImage;
  if ((in.mask & HDI_TEXT) && in.pszText) it.text = in.pszText;
  if (in.mask & HDI_ORDER) MoveInOrder(s, index, in.iOrder);
  if (notify) Notify(h, HDN_ITEMCHANGEDA, index, &copy);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

int Insert(HWND h, Header& s, int at, const HDITEMA& in) {
  at = std::clamp(at, 0, Count(s));
  HeaderItem it;
  if (in.mask & HDI_WIDTH) it.width = std::max(0, in.cxy);
  if (in.mask & HDI_FORMAT) it.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) it.param = in.lParam;
  if (in.mask & HDI_IMAGE) it.image = in.iImage;
  if ((in.mask & HDI_TEXT) && in.pszText) it.text = in.pszText;
  s.items.insert(s.items.begin() + at, it);
  // Existing entries must be renumbered before the new index goes in, or two positions would name
  // the same item. Inserting at 1 turns {0, 1, 2} into {0, 2, 3}, then {0, 1, 2, 3}.
  for (int& i : s.order)
    if (i >= at) ++i;
  // Without HDI_ORDER the position shown defaults to the item index, even when the user has
  // rearranged the items.
  int order_at = (in.mask & HDI_ORDER) ? std::clamp(in.iOrder, 0, Count(s) - 1) : at;
  s.order.insert(s.order.begin() + std::min(order_at, int(s.order.size())), at);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

bool Delete(HWND h, Header& s, int index) {
  if (index < 0 || index >= Count(s)) return false;
  s.items.erase(s.items.begin() + index);
  // The entry is removed while the old numbering still holds; then higher indices close the gap.
  // Deleting item 0 from {2, 0, 1} leaves {2, 1}, which becomes {1, 0}.
  s.order.erase(std::find(s.order.begin(), s.order.end(), index));
  for (int& i : s.order)
    if (i > index) --i;
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

void PaintHeader(HWND h, Header& s) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT client) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int index : s.order) {
      const HeaderItem& it = s.items[size_t(index)];
      RECT r = ItemRect(h, s, index);
      // Items sized down to nothing are skipped, for owner-drawn ones too, so the parent gets no
      // draw request with an empty rectangle.
      if (r.right <= r.left) continue;
      if (it.fmt & HDF_OWNERDRAW) {
        vx::user::ctl::SendDrawItem(GetParent(h), h, ODT_HEADER, GetDlgCtrlID(h), UINT(index), ODA_DRAWENTIRE,
                                    (s.mode == Mode::Press && s.active == index) ? ODS_SELECTED : 0, dc, r,
                                    ULONG_PTR(it.param));
        continue;
      }
      bool pressed = s.mode == Mode::Press && s.active == index;
      DrawButtonFace(dc, r, pressed);
      RECT text = {r.left + 6, r.top + 2, r.right - 6, r.bottom - 2};
      // The content moves one pixel right and down along with the pressed face.
      if (pressed) OffsetRect(&text, 1, 1);
      if ((it.fmt & HDF_IMAGE) && s.images) {
        int cx, cy;
        ImageList_GetIconSize(s.images, &cx, &cy);
        ImageList_Draw(s.images, it.image, dc, text.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
        text.left += cx + 4;
      }
      UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                   : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
      DrawTextA(dc, it.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  });
}

// The order position a dragged item lands on when dropped at `x`.
int DropOrder(const Header& s, int x) {
  int left = 0;
  for (size_t k = 0; k < s.order.size(); ++k) {
    int w = s.items[size_t(s.order[k])].width;
    // The middle of an item decides between the place before it and the place after it. With three
    // items 50 wide, x = 60 gives 1 and x = 80 gives 2. Past the last middle the result is the
    // item count, which the caller has to bring into range.
    if (x < left + w / 2) return int(k);
    left += w;
  }
  return int(s.order.size());
}

void OnButtonDown(HWND h, Header& s, POINT pt, bool dbl) {
  UINT flags;
  int hit = HitTest(h, s, pt, &flags);
  if (hit < 0) return;
  if (flags & HHT_ONDIVIDER) {
    if (dbl) {
      Notify(h, HDN_DIVIDERDBLCLICKA, hit);
      return;
    }
    // The width is read back from `hdi` after the notification, so a width the parent puts there
    // becomes the starting width.
    HDITEMA hdi = {HDI_WIDTH};
    hdi.cxy = s.items[size_t(hit)].width;
    if (Notify(h, HDN_BEGINTRACKA, hit, &hdi)) return;  // the parent refused
    s.mode = Mode::Track;
    s.active = hit;
    s.start_width = hdi.cxy;
  } else {
    if (dbl) {
      Notify(h, HDN_ITEMDBLCLICKA, hit);
      return;
    }
    s.mode = Mode::Press;
    s.active = hit;
    InvalidateRect(h, nullptr, TRUE);
  }
  s.down = pt;
  // Capture keeps moves and the release coming here when the pointer leaves the window; the
  // coordinates can then be negative.
  SetCapture(h);
}

void OnMouseMove(HWND h, Header& s, POINT pt) {
  if (s.mode == Mode::Track) {
    HDITEMA hdi = {HDI_WIDTH};
    // A width of 100 grabbed at x = 198 and pulled to 228 gives 130. Pulling far left stops at 0.
    hdi.cxy = std::max(0, s.start_width + pt.x - s.down.x);
    // A refusal skips only this move. The mode stays Track, so the next move asks again.
    if (Notify(h, HDN_TRACKA, s.active, &hdi)) return;
    // Without HDS_FULLDRAG the item keeps its width until the button goes up.
    if (Style(h) & HDS_FULLDRAG) SetItem(h, s, s.active, hdi, true);
  } else if (s.mode == Mode::Press && (Style(h) & HDS_DRAGDROP) &&
             std::abs(pt.x - s.down.x) > GetSystemMetrics(SM_CXDRAG)) {
    if (Notify(h, HDN_BEGINDRAG, s.active)) return;  // the parent keeps the order
    s.mode = Mode::Drag;
    InvalidateRect(h, nullptr, TRUE);
  }
}

void OnButtonUp(HWND h, Header& s, POINT pt) {
  // The state is saved and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this
  // window. With the mode already None, that handler has nothing to cancel.
  Mode mode = s.mode;
  int item = s.active;
  s.mode = Mode::None;
  s.active = -1;
  if (GetCapture() == h) ReleaseCapture();
  if (item < 0) return;
  if (mode == Mode::Track) {
    HDITEMA hdi = {HDI_WIDTH};
    hdi.cxy = std::max(0, s.start_width + pt.x - s.down.x);
    if (!Notify(h, HDN_ENDTRACKA, item, &hdi)) SetItem(h, s, item, hdi, true);
  } else if (mode == Mode::Drag) {
    int to = DropOrder(s, pt.x);
    int from = OrderOf(s, item);
    // DropOrder still counts the dragged item. With three items 50 wide, dropping item 0 at x = 80
    // gives 2; taking its own slot out makes it 1, just after item 1.
    if (to > from) --to;  // the item's own slot closes up
    HDITEMA hdi = {HDI_ORDER};
    hdi.iOrder = std::clamp(to, 0, Count(s) - 1);
    if (!Notify(h, HDN_ENDDRAG, item, &hdi)) {
      // Moved directly and not through SetItem: HDN_ENDDRAG has already asked the parent, so no
      // HDN_ITEMCHANGINGA follows.
      MoveInOrder(s, item, hdi.iOrder);
      HDITEMA changed = {HDI_ORDER};
      changed.iOrder = hdi.iOrder;
      Notify(h, HDN_ITEMCHANGEDA, item, &changed);
    }
  } else if (mode == Mode::Press) {
    UINT flags;
    // The button must come up over the item it went down on, otherwise the press ends without a
    // click.
    if (HitTest(h, s, pt, &flags) == item) Notify(h, HDN_ITEMCLICKA, item);
  }
  InvalidateRect(h, nullptr, TRUE);
}

}  // namespace

// WM_NCCREATE makes the state before it is looked up. Messages that come without state, before
// creation or after release, go to the default procedure.
LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleFont(h, msg, wp, lp, &result)) return result;
  if (msg == WM_NCCREATE) Make<Header>(h);
  Header* s = Get<Header>(h);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case HDM_GETITEMCOUNT:
      return Count(*s);
    case HDM_INSERTITEMA:
      return lp ? Insert(h, *s, int(wp), *reinterpret_cast<HDITEMA*>(lp)) : -1;
    case HDM_DELETEITEM:
      return Delete(h, *s, int(wp));
    case HDM_GETITEMA:
      if (!lp || int(wp) < 0 || int(wp) >= Count(*s)) return FALSE;
      FillItem(*s, int(wp), reinterpret_cast<HDITEMA*>(lp));
      return TRUE;
    case HDM_SETITEMA:
      return lp ? SetItem(h, *s, int(wp), *reinterpret_cast<HDITEMA*>(lp), true) : FALSE;
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lp);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      // Takes the header's strip off the top of the caller's rectangle. With a line height of 16
      // the strip is 23 high and `top` moves from 0 to 23; a hidden header takes nothing.
      int height = (Style(h) & HDS_HIDDEN) ? 0 : LineHeight(h) + 7;
      RECT* r = layout->prc;
      *layout->pwpos = WINDOWPOS{h, nullptr, r->left, r->top, r->right - r->left, height, SWP_NOZORDER};
      r->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
      if (!info) return -1;
      info->iItem = HitTest(h, *s, info->pt, &info->flags);
      return info->iItem;
    }
    case HDM_GETITEMRECT:
      if (!lp || int(wp) < 0 || int(wp) >= Count(*s)) return FALSE;
      *reinterpret_cast<RECT*>(lp) = ItemRect(h, *s, int(wp));
      return TRUE;
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      // Only the handle is kept. The previous one goes back to the caller, and this control does
      // not destroy either.
      s->images = reinterpret_cast<HIMAGELIST>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    case HDM_ORDERTOINDEX:
      // A position out of range comes back unchanged. In the order {2, 0, 1}, position 0 gives
      // item 2.
      return int(wp) >= 0 && int(wp) < Count(*s) ? s->order[wp] : int(wp);
    case HDM_GETORDERARRAY: {
      // The caller's array must hold exactly as many entries as there are items, since the whole
      // order is copied out.
      if (!lp || int(wp) != Count(*s)) return FALSE;
      std::copy(s->order.begin(), s->order.end(), reinterpret_cast<int*>(lp));
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      // Only a permutation of the items is taken; anything else changes nothing.
      if (!lp || int(wp) != Count(*s)) return FALSE;
      const int* in = reinterpret_cast<const int*>(lp);
      std::vector<int> order(in, in + wp), sorted = order;
      std::sort(sorted.begin(), sorted.end());
      // Sorted, a permutation reads 0, 1, 2 and so on. {2, 0, 1} passes; {0, 0, 2} fails at its
      // second entry.
      for (int k = 0; k < int(wp); ++k)
        if (sorted[size_t(k)] != k) return FALSE;
      s->order = order;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case HDM_SETHOTDIVIDER:
      s->hot_divider = int(lp);
      return s->hot_divider;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(h, *s, pt, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(h, *s, pt);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(h, *s, pt);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the gesture is dropped without its end notification. A
      // width already applied by HDS_FULLDRAG stays.
      if (s->mode != Mode::None && reinterpret_cast<HWND>(lp) != h) {
        s->mode = Mode::None;
        s->active = -1;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_SETCURSOR: {
      // This message carries no pointer position in `lp`, so `pt` is of no use and the position is
      // asked for.
      POINT c;
      GetCursorPos(&c);
      ScreenToClient(h, &c);
      UINT flags;
      HitTest(h, *s, c, &flags);
      SetCursor(LoadCursorA(nullptr, (flags & HHT_ONDIVIDER) ? IDC_SIZEWE : IDC_ARROW));
      return TRUE;
    }
    case WM_PAINT:
      PaintHeader(h, *s);
      return 0;
    case WM_ERASEBKGND:
      // PaintHeader fills the whole client area itself; erasing first would only add flicker.
      return TRUE;
    case WM_NCDESTROY:
      Release<Header>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
