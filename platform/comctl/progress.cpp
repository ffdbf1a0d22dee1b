// The progress bar. Its range may be empty or reversed; the filled part is then nothing, never a
// division by zero.
#include <algorithm>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
};

// An empty or reversed range pins the position to `low`; std::clamp must not be called with its
// bounds reversed.
int Clamp(const Progress& p, int v) {
  return p.high > p.low ? std::clamp(v, p.low, p.high) : p.low;
}

// The filled length out of `length` pixels.
int Filled(const Progress& p, int length) {
  if (p.high <= p.low || length <= 0) return 0;
  // The product is taken in 64 bits, since position times length can overflow an int. At 25 in 0
  // to 100, a length of 200 gives 50.
  return int(int64_t(p.pos - p.low) * length / (int64_t(p.high) - p.low));
}

void PaintProgress(HWND h, Progress& p) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT r) {
    HBRUSH bk = p.bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(p.bk);
    FillRect(dc, &r, bk);
    // A system colour brush belongs to the system; just the one created here is deleted.
    if (p.bk != CLR_DEFAULT) DeleteObject(bk);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    RECT in = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    bool vertical = Style(h) & PBS_VERTICAL;
    int length = vertical ? in.bottom - in.top : in.right - in.left;
    int filled = Filled(p, length);
    HBRUSH bar = CreateSolidBrush(p.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p.bar);
    if (Style(h) & PBS_SMOOTH) {
      RECT f = vertical ? RECT{in.left, in.bottom - filled, in.right, in.bottom} : RECT{in.left, in.top, in.left + filled, in.bottom};
      FillRect(dc, &f, bar);
    } else {
      // Blocks two thirds as wide as the bar is high, two pixels apart.
      int thick = vertical ? in.right - in.left : in.bottom - in.top;
      // A thickness of 15 gives blocks of 10, starting every 12 pixels. The minimum of 2 keeps a
      // very thin bar visible.
      int block = std::max(2, thick * 2 / 3);
      // A block is drawn whole once the fill reaches its start: 30 filled pixels give blocks at 0,
      // 12 and 24, the last ending at 34 unless `length` cuts it.
      for (int at = 0; at < filled; at += block + 2) {
        int end = std::min(at + block, length);
        RECT f = vertical ? RECT{in.left, in.bottom - end, in.right, in.bottom - at} : RECT{in.left + at, in.top, in.left + end, in.bottom};
        FillRect(dc, &f, bar);
      }
    }
    DeleteObject(bar);
  });
}

}  // namespace

// The state lives from WM_NCCREATE to WM_NCDESTROY; messages outside that span find none and get
// default handling.
LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) Make<Progress>(h);
  Progress* p = Get<Progress>(h);
  if (!p) return DefWindowProcA(h, msg, wp, lp);
  // Position changes by message go through here: it clamps, repaints only on a real change and
  // returns the previous position, which is the message's result.
  auto set_pos = [&](int v) {
    int old = p->pos;
    p->pos = Clamp(*p, v);
    if (p->pos != old) InvalidateRect(h, nullptr, TRUE);
    return old;
  };
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(p->low, p->high);
      // The older message packs both limits into `lp` as unsigned 16-bit halves; the 32-bit one
      // passes each as a full int.
      if (msg == PBM_SETRANGE) p->low = LOWORD(lp), p->high = HIWORD(lp);
      else p->low = int(wp), p->high = int(lp);
      // The old position may lie outside the new range.
      p->pos = Clamp(*p, p->pos);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = {p->low, p->high};
      return wp ? p->low : p->high;
    }
    case PBM_SETPOS: return set_pos(int(wp));
    case PBM_DELTAPOS: return set_pos(p->pos + int(wp));
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = int(wp);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end it starts again from the beginning.
      int next = p->pos + p->step;
      // In 0 to 100, a step of 10 from 95 makes 105 and wraps to 5; landing exactly on 100 stays
      // there.
      if (p->high > p->low && next > p->high) next = p->low + (next - p->high) % std::max(1, p->high - p->low);
      // A negative step that passes the low end goes to the high end.
      if (p->high > p->low && next < p->low) next = p->high;
      return set_pos(next);
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = p->bar;
      p->bar = COLORREF(lp);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = p->bk;
      p->bk = COLORREF(lp);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case WM_PAINT:
      PaintProgress(h, *p);
      return 0;
    case WM_ERASEBKGND:
      // Painting fills the whole background itself, so erasing first would only add flicker.
      return TRUE;
    case WM_NCDESTROY:
      // `p` is no longer valid after this; the default handling below does not use it.
      Release<Progress>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
