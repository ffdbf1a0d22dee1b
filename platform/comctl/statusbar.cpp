// The status bar: parts with texts (tabs centre or right-align a text), borders, an owner-drawn
// part, a simple mode with one text, a minimum height and the size grip. It keeps itself at the
// bottom of its parent.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comctl/control_common.h"
#include "platform/user/icons.h"

namespace vx::comctl {
namespace {

// Implements the status bar's window procedure over one Status record per window, made at
// WM_NCCREATE and released at WM_NCDESTROY. Messages that change a text, icon, colour or mode
// store it and invalidate the window; PaintStatus later draws the whole bar from the record.
// PartRect supplies the geometry for both painting and SB_GETRECT, so the two agree. Font, minimum
// height and size changes go through Place, which works out the height anew and moves the bar
// along its parent's edge.
constexpr int kBorderV = 2, kBetween = 2;

struct Part {
  // Client x of the part's right edge; -1 lets it run to the end of the bar. The left edge isn't
  // stored but follows from the part before.
  int right = -1;
  std::string text;
  UINT flags = 0;
  HICON icon = nullptr;
};

struct Status {
  // Never empty: it starts with one part and SB_SETPARTS refuses zero, which is what lets
  // WM_CREATE and WM_SETTEXT use parts[0] unchecked.
  std::vector<Part> parts = {Part{}};
  bool simple = false;
  Part simple_part;
  int min_height = 0;
  COLORREF bk = CLR_DEFAULT;
  // Set while Place runs, because SetWindowPos sends WM_SIZE before it returns and that handler
  // calls Place again.
  bool placing = false;
};

int GripSize(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  return (Style(h) & SBARS_SIZEGRIP) ? std::min<int>(c.bottom, 14) : 0;
}

int BarHeight(HWND h, const Status& s) {
  return std::max(s.min_height, LineHeight(h) + 2 * kBorderV + 5);
}

// With right edges 100, 200 and -1, a client width of 300 and a grip of 14, the parts span 0 to
// 100, 102 to 200 and 202 to 286. At width 150 the last would start at 202 but end at 136, so the
// smaller value serves as its left edge and the rectangle is empty instead of inverted.
RECT PartRect(HWND h, const Status& s, int i) {
  RECT c;
  GetClientRect(h, &c);
  if (s.simple) return {0, kBorderV, c.right - GripSize(h), c.bottom};
  int left = i == 0 ? 0 : s.parts[size_t(i - 1)].right + kBetween;
  int right = s.parts[size_t(i)].right;
  if (right < 0 || right > c.right) right = c.right;
  if (i == int(s.parts.size()) - 1 && s.parts[size_t(i)].right < 0) right -= GripSize(h);
  return {std::min(left, right), kBorderV, right, c.bottom};
}

// Keeps the bar along the bottom of the parent at its height.
void Place(HWND h, Status& s) {
  if (s.placing || (Style(h) & (CCS_NORESIZE | CCS_NOPARENTALIGN)) || !GetParent(h)) return;
  s.placing = true;
  RECT pc;
  GetClientRect(GetParent(h), &pc);
  int height = BarHeight(h, s);
  // CCS_BOTTOM includes the CCS_TOP bit, so the whole mask has to be compared; testing CCS_TOP
  // alone would also match a bottom bar.
  bool top = (Style(h) & CCS_BOTTOM) == CCS_TOP;
  SetWindowPos(h, nullptr, 0, top ? 0 : pc.bottom - height, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
  s.placing = false;
}

void DrawPartText(HDC dc, RECT r, const std::string& text) {
  // A tab starts the centred text, a second tab the right-aligned one.
  std::string pieces[3];
  int k = 0;
  for (char ch : text) {
    // After two tabs k stays at 2, which keeps the index inside the array; further tabs remain as
    // characters of the right-aligned piece.
    if (ch == '\t' && k < 2) ++k;
    else pieces[k] += ch;
  }
  r.left += 3;
  r.right -= 3;
  const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!pieces[i].empty())
      DrawTextA(dc, pieces[i].c_str(), -1, &r, align[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DrawGrip(HDC dc, const RECT& c) {
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, dark);
  // k takes 3, 7 and 11, giving three dark diagonals with a light one beside each; the furthest
  // offset is 12, within the 14 pixels GripSize allows.
  for (int k = 3; k <= 12; k += 4) {
    for (int line = 0; line < 2; ++line) {
      SelectObject(dc, line ? light : dark);
      int d = k + line;
      MoveToEx(dc, c.right - d, c.bottom - 1, nullptr);
      LineTo(dc, c.right, c.bottom - d - 1);
    }
  }
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void PaintStatus(HWND h, Status& s) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT c) {
    HBRUSH bk = s.bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(s.bk);
    FillRect(dc, &c, bk);
    if (s.bk != CLR_DEFAULT) DeleteObject(bk);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int n = s.simple ? 1 : int(s.parts.size());
    for (int i = 0; i < n; ++i) {
      const Part& p = s.simple ? s.simple_part : s.parts[size_t(i)];
      RECT r = PartRect(h, s, i);
      if (!(p.flags & SBT_NOBORDERS)) DrawEdge(dc, &r, (p.flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
      if (p.flags & SBT_OWNERDRAW) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        vx::user::ctl::SendDrawItem(GetParent(h), h, 0, GetDlgCtrlID(h), UINT(i), ODA_DRAWENTIRE, 0, dc, inner,
                                    ULONG_PTR(reinterpret_cast<uintptr_t>(p.text.c_str())));
        continue;
      }
      RECT text = r;
      if (p.icon) {
        DrawIconEx(dc, r.left + 2, (r.top + r.bottom - 16) / 2, p.icon, 16, 16, 0, nullptr, DI_NORMAL);
        text.left += 18;
      }
      DrawPartText(dc, text, p.text);
    }
    if (Style(h) & SBARS_SIZEGRIP) DrawGrip(dc, c);
  });
}

Part* PartOf(Status& s, int i) {
  // Answers in either mode, so the simple text can be set before the bar switches to it.
  if (i == SB_SIMPLEID) return &s.simple_part;
  return i >= 0 && i < int(s.parts.size()) ? &s.parts[size_t(i)] : nullptr;
}

}  // namespace

LRESULT CALLBACK StatusBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (msg == WM_SETFONT || msg == WM_GETFONT) {
    HandleFont(h, msg, wp, lp, &result);
    if (msg == WM_SETFONT && Get<Status>(h)) Place(h, *Get<Status>(h));
    return result;
  }
  if (msg == WM_NCCREATE) Make<Status>(h);
  Status* s = Get<Status>(h);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      // A window name may be a small integer in place of a pointer, which must not be read as a
      // string.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->parts[0].text = cs->lpszName;
      Place(h, *s);
      return 0;
    }
    case SB_SETTEXTA: {
      // The low byte picks the part and the next byte carries the drawing flags: 0x0201 is part 1
      // with SBT_POPOUT.
      Part* p = PartOf(*s, LOBYTE(wp));
      if (!p) return FALSE;
      p->flags = UINT(wp) & 0xFF00;
      p->text = (p->flags & SBT_OWNERDRAW) ? std::string() : Text(reinterpret_cast<LPCSTR>(lp));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
      Part* p = PartOf(*s, int(wp));
      if (!p) return 0;
      if (msg == SB_GETTEXTA && lp) {
        char* out = reinterpret_cast<char*>(lp);
        memcpy(out, p->text.c_str(), p->text.size() + 1);
      }
      return MAKELONG(p->text.size(), p->flags);
    }
    case SB_SETPARTS: {
      auto* rights = reinterpret_cast<const int*>(lp);
      if (!rights || wp == 0 || wp > 256) return FALSE;
      // Parts that remain keep their text, flags and icon; new ones start blank.
      s->parts.resize(wp);
      for (size_t i = 0; i < wp; ++i) s->parts[i].right = rights[i];
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lp);
      if (out)
        for (size_t i = 0; i < std::min<size_t>(wp, s->parts.size()); ++i) out[i] = s->parts[i].right;
      return LRESULT(s->parts.size());
    }
    case SB_GETBORDERS: {
      auto* out = reinterpret_cast<int*>(lp);
      if (!out) return FALSE;
      out[0] = 0;
      out[1] = kBorderV;
      out[2] = kBetween;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      s->min_height = int(wp);
      Place(*&h, *s);
      return 0;
    case SB_SIMPLE:
      s->simple = wp != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case SB_ISSIMPLE:
      return s->simple;
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || (!s->simple && int(wp) >= int(s->parts.size()))) return FALSE;
      *r = PartRect(h, *s, s->simple ? 0 : int(wp));
      return TRUE;
    }
    case SB_SETICON: {
      Part* p = PartOf(*s, int(wp));
      if (!p) return FALSE;
      p->icon = reinterpret_cast<HICON>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_SETBKCOLOR: {
      COLORREF old = s->bk;
      s->bk = COLORREF(lp);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case WM_SETTEXT:
      s->parts[0].text = Text(reinterpret_cast<LPCSTR>(lp));
      InvalidateRect(h, nullptr, TRUE);
      return DefWindowProcA(h, msg, wp, lp);
    case WM_SIZE:
      Place(h, *s);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_NCHITTEST: {
      // Screen coordinates can be negative on a monitor left of or above the primary one, so the
      // signed macros are needed.
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(h, &p);
      RECT c;
      GetClientRect(h, &c);
      if ((Style(h) & SBARS_SIZEGRIP) && p.x >= c.right - GripSize(h) && p.y >= c.bottom - GripSize(h))
        return HTBOTTOMRIGHT;
      return HTCLIENT;
    }
    case WM_PAINT:
      PaintStatus(h, *s);
      return 0;
    // PaintStatus fills the whole background itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return TRUE;
    case WM_NCDESTROY:
      // s must not be used after this; the break leads straight to the default handling.
      Release<Status>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
