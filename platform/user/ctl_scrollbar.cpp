// Scroll bars: the scroll bar control (SB_CTL) and the scroll bars of a window's frame
// (SB_HORZ, SB_VERT), with the same range, page and position rules. A control reports to its
// parent with WM_HSCROLL or WM_VSCROLL and leaves moving the position to the parent, as callers
// expect.
#include <algorithm>
#include <string>

#include "platform/user/ctl_common.h"
#include "platform/user/internal.h"

namespace vx::user::ctl {
namespace {

struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int track = 0;
  bool tracking = false;
};

// The highest position: max - (page - 1) when a page is set.
int MaxPos(const ScrollState& s) { return std::max(s.min, s.max - std::max<int>(int(s.page) - 1, 0)); }

// Applies a SCROLLINFO; gives the new position.
int Apply(ScrollState* s, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    s->min = si.nMin;
    s->max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) s->page = si.nPage;
  s->page = std::min<UINT>(s->page, UINT(s->max - s->min + 1));  // a new range may be smaller
  if (si.fMask & SIF_POS) s->pos = si.nPos;
  s->pos = std::clamp(s->pos, s->min, MaxPos(*s));
  return s->pos;
}

void Fill(const ScrollState& s, SCROLLINFO* si) {
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.min;
    si->nMax = s.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.page;
  if (si->fMask & SIF_POS) si->nPos = s.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.track : s.pos;
}

// A window's frame scroll bars keep their state in the window's properties, so it goes with the
// window.
const char* PropName(int bar, int field) {
  static const char* const kNames[2][5] = {
      {"vx.sbh.min", "vx.sbh.max", "vx.sbh.page", "vx.sbh.pos", "vx.sbh.set"},
      {"vx.sbv.min", "vx.sbv.max", "vx.sbv.page", "vx.sbv.pos", "vx.sbv.set"}};
  return kNames[bar == SB_VERT][field];
}
ScrollState LoadBar(HWND h, int bar) {
  ScrollState s;
  if (!GetPropA(h, PropName(bar, 4))) return s;
  auto get = [&](int f) { return int(intptr_t(GetPropA(h, PropName(bar, f)))); };
  s.min = get(0);
  s.max = get(1);
  s.page = UINT(get(2));
  s.pos = get(3);
  return s;
}
void StoreBar(HWND h, int bar, const ScrollState& s) {
  auto set = [&](int f, intptr_t v) { SetPropA(h, PropName(bar, f), reinterpret_cast<HANDLE>(v)); };
  set(0, s.min);
  set(1, s.max);
  set(2, s.page);
  set(3, s.pos);
  set(4, 1);
}

bool Vertical(HWND h) { return (Style(h) & SBS_VERT) != 0; }

// Arrow size, thumb rectangle and the two page areas of a bar drawn in `r`.
struct Parts {
  RECT up, down, thumb, track;
};
Parts Measure(const RECT& r, bool vertical, const ScrollState& s) {
  Parts p;
  int len = vertical ? r.bottom - r.top : r.right - r.left;
  int thick = vertical ? r.right - r.left : r.bottom - r.top;
  int arrow = std::min(thick, len / 2);
  int track_len = std::max(0, len - 2 * arrow);
  int range = s.max - s.min + 1;
  int thumb = s.page ? std::max(8, int(int64_t(track_len) * s.page / std::max(range, 1))) : std::min(thick, track_len);
  thumb = std::min(thumb, track_len);
  int span = MaxPos(s) - s.min;
  int at = span > 0 ? int(int64_t(track_len - thumb) * (s.pos - s.min) / span) : 0;
  if (vertical) {
    p.up = {r.left, r.top, r.right, r.top + arrow};
    p.down = {r.left, r.bottom - arrow, r.right, r.bottom};
    p.track = {r.left, r.top + arrow, r.right, r.bottom - arrow};
    p.thumb = {r.left, p.track.top + at, r.right, p.track.top + at + thumb};
  } else {
    p.up = {r.left, r.top, r.left + arrow, r.bottom};
    p.down = {r.right - arrow, r.top, r.right, r.bottom};
    p.track = {r.left + arrow, r.top, r.right - arrow, r.bottom};
    p.thumb = {p.track.left + at, r.top, p.track.left + at + thumb, r.bottom};
  }
  return p;
}

void DrawBar(HDC dc, const RECT& r, bool vertical, const ScrollState& s, bool enabled, HBRUSH track) {
  Parts p = Measure(r, vertical, s);
  UINT inactive = enabled ? 0 : DFCS_INACTIVE;
  FillRect(dc, &p.track, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
  DrawFrameControl(dc, &p.up, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &p.down, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  if (enabled && s.max > s.min) DrawFrameControl(dc, &p.thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void Report(HWND h, WORD code, int pos = 0) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(h));
}

// The request a click at `pt` makes: an arrow (line), the track (page) or the thumb (-1).
int HitCode(HWND h, const ScrollState& s, POINT pt) {
  RECT r;
  GetClientRect(h, &r);
  Parts p = Measure(r, Vertical(h), s);
  if (PtInRect(&p.up, pt)) return SB_LINEUP;
  if (PtInRect(&p.down, pt)) return SB_LINEDOWN;
  if (PtInRect(&p.thumb, pt)) return -1;
  bool before = Vertical(h) ? pt.y < p.thumb.top : pt.x < p.thumb.left;
  return before ? SB_PAGEUP : SB_PAGEDOWN;
}

// The position the thumb's middle at `pt` stands for, on a bar drawn in `r`.
int PosOnTrack(const RECT& r, bool vertical, const ScrollState& s, POINT pt) {
  Parts p = Measure(r, vertical, s);
  int thumb = vertical ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
  int room = (vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left) - thumb;
  int off = (vertical ? pt.y - p.track.top : pt.x - p.track.left) - thumb / 2;
  if (room <= 0) return s.min;
  return std::clamp(s.min + int(int64_t(off) * (MaxPos(s) - s.min) / room), s.min, MaxPos(s));
}

int PosAt(HWND h, const ScrollState& s, POINT pt) {
  RECT r;
  GetClientRect(h, &r);
  return PosOnTrack(r, Vertical(h), s, pt);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleFont(h, msg, wp, lp, &result)) return result;
  if (msg == WM_NCCREATE) Make<ScrollState>(h);
  ScrollState* s = Get<ScrollState>(h);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case SBM_SETSCROLLINFO: {
      int r = Apply(s, *reinterpret_cast<const SCROLLINFO*>(lp));
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case SBM_GETSCROLLINFO:
      Fill(*s, reinterpret_cast<SCROLLINFO*>(lp));
      return TRUE;
    case SBM_SETPOS: {
      int old = s->pos;
      SCROLLINFO si = {sizeof si, SIF_POS, 0, 0, 0, int(wp), 0};
      Apply(s, si);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      SCROLLINFO si = {sizeof si, SIF_RANGE, int(wp), int(lp), 0, 0, 0};
      Apply(s, si);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = s->min;
      if (lp) *reinterpret_cast<int*>(lp) = s->max;
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      int code = HitCode(h, *s, pt);
      if (code < 0) {
        s->tracking = true;
        s->track = s->pos;
        SetCapture(h);
        return 0;
      }
      Report(h, WORD(code));
      Report(h, SB_ENDSCROLL);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking) {
        s->track = PosAt(h, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        Report(h, SB_THUMBTRACK, s->track);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        Report(h, SB_THUMBPOSITION, s->track);
        Report(h, SB_ENDSCROLL);
      }
      return 0;
    case WM_KEYDOWN: {
      int code;
      switch (wp) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      Report(h, WORD(code));
      Report(h, SB_ENDSCROLL);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint(h, [&](HDC dc, RECT r) {
        HBRUSH track = ParentColours(h, dc, WM_CTLCOLORSCROLLBAR);
        DrawBar(dc, r, Vertical(h), *s, IsWindowEnabled(h), track);
      });
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY:
      Release<ScrollState>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// A window's own scroll bar in its frame: arrows, track and thumb as the control draws them.
// A bar that was never given a range, or has nothing to scroll, shows its arrows greyed.
void DrawFrameScrollBar(HWND h, HDC dc, int bar, const RECT& r) {
  const ScrollState s = LoadBar(h, bar);
  const bool set = GetPropA(h, PropName(bar, 4)) != nullptr;
  const bool scrolls = set && MaxPos(s) > s.min && IsWindowEnabled(h);
  DrawBar(dc, r, bar == SB_VERT, s, scrolls, nullptr);
}

namespace {

// Where a window's frame scroll bar lies, in screen coordinates.
RECT FrameBarOnScreen(HWND h, int bar) {
  RECT c;
  GetClientRect(h, &c);
  POINT o = {0, 0};
  ClientToScreen(h, &o);
  OffsetRect(&c, o.x, o.y);
  if (bar == SB_VERT) return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void ReportFrame(HWND h, int bar, WORD code, int pos = 0) {
  SendMessageA(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), 0);
}

}  // namespace

// A press on a window's frame scroll bar: an arrow scrolls a line, the track a page, the thumb
// follows the mouse (SB_THUMBTRACK) until the button goes up (SB_THUMBPOSITION). The window
// moves its own position, as it does for a scroll bar control.
void TrackFrameScrollBar(HWND h, int bar, POINT screen) {
  ScrollState s = LoadBar(h, bar);
  if (!GetPropA(h, PropName(bar, 4)) || MaxPos(s) <= s.min || !IsWindowEnabled(h)) return;
  const RECT r = FrameBarOnScreen(h, bar);
  const bool vertical = bar == SB_VERT;
  Parts p = Measure(r, vertical, s);
  if (!PtInRect(&p.thumb, screen)) {
    WORD code;
    if (PtInRect(&p.up, screen)) code = SB_LINEUP;
    else if (PtInRect(&p.down, screen)) code = SB_LINEDOWN;
    else code = (vertical ? screen.y < p.thumb.top : screen.x < p.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
    ReportFrame(h, bar, code);
    ReportFrame(h, bar, SB_ENDSCROLL);
    return;
  }
  // The thumb: it follows the pointer until the button goes up; Escape leaves it where it was.
  int pos = s.pos;
  bool kept = FollowDrag(h, [&](POINT at) {
    pos = PosOnTrack(r, vertical, s, at);
    ReportFrame(h, bar, SB_THUMBTRACK, pos);
  });
  ReportFrame(h, bar, SB_THUMBPOSITION, kept ? pos : s.pos);
  ReportFrame(h, bar, SB_ENDSCROLL);
}

}  // namespace vx::user::ctl

using namespace vx::user::ctl;

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || !IsWindow(h)) return 0;
  if (bar == SB_CTL) return int(SendMessageA(h, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  ScrollState s = LoadBar(h, bar);
  int pos = Apply(&s, *info);
  StoreBar(h, bar, s);
  if (redraw) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO info) {
  if (!info || !IsWindow(h)) return FALSE;
  if (bar == SB_CTL) return BOOL(SendMessageA(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  Fill(LoadBar(h, bar), info);
  return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  SCROLLINFO old = {sizeof old, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(h, bar, &old);
  SCROLLINFO si = {sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(h, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND h, int bar) {
  SCROLLINFO si = {sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO si = {sizeof si, SIF_RANGE, min, max, 0, 0, 0};
  SetScrollInfo(h, bar, &si, redraw);
  return IsWindow(h);
}

BOOL GetScrollRange(HWND h, int bar, LPINT min, LPINT max) {
  SCROLLINFO si = {sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(h, bar, &si)) return FALSE;
  if (min) *min = si.nMin;
  if (max) *max = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  if (!IsWindow(h)) return FALSE;
  if (bar == SB_CTL) return ShowWindow(h, show ? SW_SHOW : SW_HIDE), TRUE;
  LONG bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  LONG style = GetWindowLongA(h, GWL_STYLE);
  LONG want = show ? (style | bits) : (style & ~bits);
  if (want != style) {
    SetWindowLongA(h, GWL_STYLE, want);
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}
