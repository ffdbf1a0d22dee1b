// The animation control. A clip is a bitmap strip of ours: square frames side by side (a frame is
// as wide as the bitmap is high), from a bitmap resource or a .bmp file. Frames advance on the
// window system's clock; ACN_START and ACN_STOP tell the parent.
#include <algorithm>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 100;

// The state of one control window. It owns the strip, and frame is -1 while no clip is open.
struct Anim {
  HBITMAP strip = nullptr;
  int frames = 0;
  int size = 0;
  int frame = -1;
  int from = 0, to = 0;
  int repeat = 0;  // plays left; -1 for ever
  bool playing = false;
};

// Ends a running clip without ACN_STOP. The strip is deleted before the reset, which would
// otherwise lose its handle.
void Close(HWND h, Anim& a) {
  KillTimer(h, kFrameTimer);
  if (a.strip) DeleteObject(a.strip);
  a = Anim{};
  InvalidateRect(h, nullptr, TRUE);
}

// Tells the parent only when a clip was playing, so stopping twice sends one ACN_STOP.
void Stop(HWND h, Anim& a) {
  if (!a.playing) return;
  KillTimer(h, kFrameTimer);
  a.playing = false;
  vx::user::ctl::Notify(h, ACN_STOP);
}

bool Open(HWND h, Anim& a, HINSTANCE module, LPCSTR name) {
  // The old clip goes before the new one is tried, so a failed open leaves the control empty.
  Close(h, a);
  if (!name) return TRUE;  // no clip: closed
  HBITMAP strip = module || IS_INTRESOURCE(name) ? LoadBitmapA(module, name) : vx::gdi::LoadBmpFile(name);
  BITMAP bm = {};
  // A strip narrower than its height does not hold one whole frame.
  if (!strip || !GetObjectA(strip, sizeof bm, &bm) || bm.bmHeight <= 0 || bm.bmWidth < bm.bmHeight) {
    if (strip) DeleteObject(strip);
    return false;
  }
  a.strip = strip;
  a.size = bm.bmHeight;
  // A strip 160 wide and 32 high has 5 frames; columns left over at the right are not used.
  a.frames = bm.bmWidth / bm.bmHeight;
  a.frame = 0;
  if (!(Style(h) & ACS_CENTER))
    SetWindowPos(h, nullptr, 0, 0, a.size, a.size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

bool Play(HWND h, Anim& a, int repeat, int from, int to) {
  if (!a.strip) return false;
  // A negative or too large end means the last frame: with 5 frames, -1 becomes 4. The range is
  // checked before Stop, so a refused request leaves the current play running.
  if (to < 0 || to >= a.frames) to = a.frames - 1;
  if (from < 0 || from > to) return false;
  Stop(h, a);
  a.from = from;
  a.to = to;
  a.frame = from;
  a.repeat = repeat;
  InvalidateRect(h, nullptr, TRUE);
  if (repeat == 0) return true;  // shows the first frame only
  a.playing = true;
  vx::user::ctl::Notify(h, ACN_START);
  SetTimer(h, kFrameTimer, kFrameMs, nullptr);
  return true;
}

void Advance(HWND h, Anim& a) {
  if (!a.playing) return;
  if (a.frame < a.to) {
    // With frames 0 to 2 and repeat 2 the control shows 0 1 2 0 1 2 and stops, with frame 2 still
    // on view. A repeat of -1 is never counted down.
    ++a.frame;
  } else if (a.repeat == -1 || --a.repeat > 0) {
    a.frame = a.from;
  } else {
    Stop(h, a);
    return;
  }
  InvalidateRect(h, nullptr, TRUE);
}

void PaintAnim(HWND h, Anim& a) {
  vx::user::ctl::Paint(h, [&](HDC dc, RECT r) {
    HBRUSH bg = vx::user::ctl::ParentColours(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, bg);
    if (!a.strip || a.frame < 0) return;
    int x = (Style(h) & ACS_CENTER) ? (r.right - a.size) / 2 : 0;
    int y = (Style(h) & ACS_CENTER) ? (r.bottom - a.size) / 2 : 0;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, a.strip);
    if (Style(h) & ACS_TRANSPARENT) {
      // The strip's top-left pixel is its background colour.
      TransparentBlt(dc, x, y, a.size, a.size, mem, a.frame * a.size, 0, a.size, a.size, GetPixel(mem, 0, 0));
    } else {
      BitBlt(dc, x, y, a.size, a.size, mem, a.frame * a.size, 0, SRCCOPY);
    }
    // The strip must leave the memory DC, because a bitmap that is still selected cannot be
    // deleted later.
    SelectObject(mem, old);
    DeleteDC(mem);
  });
}

}  // namespace

LRESULT CALLBACK AnimateProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) Make<Anim>(h);
  Anim* a = Get<Anim>(h);
  if (!a) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case ACM_OPENA: {
      HINSTANCE module = reinterpret_cast<HINSTANCE>(wp);
      // A resource number without a module is looked up in the module that owns the window.
      if (!module && lp && IS_INTRESOURCE(lp)) module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(h, GWLP_HINSTANCE));
      bool ok = Open(h, *a, module, reinterpret_cast<LPCSTR>(lp));
      // Plays the whole clip for ever; a null name has just closed the clip, so there is nothing
      // to start.
      if (ok && lp && (Style(h) & ACS_AUTOPLAY)) Play(h, *a, -1, 0, -1);
      return ok;
    }
    case ACM_PLAY:
      // The cast to UINT recognises -1 whether it came as 32 or 64 bits. The casts to short keep
      // the sign, so an end of 0xFFFF arrives as -1, the last frame.
      return Play(h, *a, UINT(wp) == 0xFFFFFFFFu ? -1 : int(wp), short(LOWORD(lp)), short(HIWORD(lp)));
    case ACM_STOP:
      Stop(h, *a);
      return TRUE;
    case ACM_ISPLAYING:
      return a->playing;
    case VX_ACM_GETFRAME:
      return a->strip ? a->frame : -1;
    case WM_TIMER:
      if (wp == kFrameTimer) Advance(h, *a);
      return 0;
    case WM_PAINT:
      PaintAnim(h, *a);
      return 0;
    case WM_ERASEBKGND:
      // PaintAnim fills the whole background itself, so erasing first would just add flicker.
      return TRUE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_NCDESTROY:
      // Close needs the state to find the strip and so has to run before Release.
      Close(h, *a);
      Release<Anim>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
