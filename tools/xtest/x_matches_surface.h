// Whether a top-level window's X window shows what its headless surface holds (with the popups it
// owns over it), waiting for the X server (and asking for one full repaint, should a copy made
// while the window was created be lost). Both pictures are left in the caller's vectors for saving or a failure message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/window_pixels.h"

#include <X11/Xlib.h>

namespace vx::xtest {

struct WindowPictures {
  int width = 0, height = 0;
  std::vector<uint32_t> surface, x;  // x is empty when X has no image of the window
};

// The visible popups that the windows of `top` own (a combo box's dropped list), the lowest in
// the stacking order first.
inline std::vector<HWND> OwnedPopups(HWND top) {
  struct Found {
    HWND top;
    std::vector<HWND> popups;  // top of the stacking order first
  } found{top, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Found*>(data);
        const HWND owner = GetWindow(window, GW_OWNER);
        if (window != f->top && owner && IsWindowVisible(window) && GetAncestor(owner, GA_ROOT) == f->top)
          f->popups.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return {found.popups.rbegin(), found.popups.rend()};
}

// Lays a popup's picture (pw x ph, at `r` on the screen) over the picture of the window at `at`.
inline void LayOver(std::vector<uint32_t>* px, int w, int h, const RECT& at, const std::vector<uint32_t>& popup,
                    int pw, int ph, const RECT& r) {
  if (popup.size() != size_t(pw) * ph) return;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const int tx = r.left - at.left + x, ty = r.top - at.top + y;
      if (tx >= 0 && ty >= 0 && tx < w && ty < h) (*px)[size_t(ty) * w + tx] = popup[size_t(y) * pw + x];
    }
}

// What a person sees of `top` on the screen: its surface, with its owned popups laid over it.
inline std::vector<uint32_t> SurfaceWithOwnedPopups(HWND top, int* w, int* h) {
  std::vector<uint32_t> px = SurfacePixels(VxHandleToUlong(top), w, h);
  RECT at{};
  GetWindowRect(top, &at);
  for (HWND popup : OwnedPopups(top)) {
    int pw = 0, ph = 0;
    const std::vector<uint32_t> picture = SurfacePixels(VxHandleToUlong(popup), &pw, &ph);
    RECT r{};
    GetWindowRect(popup, &r);
    LayOver(&px, *w, *h, at, picture, pw, ph, r);
  }
  return px;
}

// The same on the X side: the window's X pixels, with each owned popup's own X window laid over.
// An X window's image holds nothing defined where another window covers it (Xvfb gives black),
// so the popups are read from their own windows; one not yet shown on X is left out, and the
// pictures differ until it shows.
inline std::vector<uint32_t> XWithOwnedPopups(Display* dpy, HWND top, unsigned long xid, int w, int h) {
  std::vector<uint32_t> px = XWindowPixels(dpy, xid, w, h);
  if (px.empty()) return px;
  RECT at{};
  GetWindowRect(top, &at);
  for (HWND popup : OwnedPopups(top)) {
    const unsigned long popup_xid = vx::user::X11WindowOf(VxHandleToUlong(popup));
    RECT r{};
    GetWindowRect(popup, &r);
    const int pw = r.right - r.left, ph = r.bottom - r.top;
    XWindowAttributes a = {};
    // An X window's pixels can be read once it is viewable (before, the read is an X error).
    if (!popup_xid || !XGetWindowAttributes(dpy, popup_xid, &a) || a.map_state != IsViewable) continue;
    if (pw > 0 && ph > 0) LayOver(&px, w, h, at, XWindowPixels(dpy, popup_xid, pw, ph), pw, ph, r);
  }
  return px;
}

inline bool XShowsSurface(Display* dpy, HWND top, WindowPictures* pictures) {
  const uint32_t id = VxHandleToUlong(top);
  if (!PumpUntil([&] { return vx::user::X11WindowOf(id) != 0; })) return false;
  const unsigned long xid = vx::user::X11WindowOf(id);
  // An X window's pixels can be read once it is viewable.
  PumpUntil([&] {
    XWindowAttributes a = {};
    return XGetWindowAttributes(dpy, xid, &a) && a.map_state == IsViewable;
  }, 10);
  auto same = [&] {
    pictures->surface = SurfaceWithOwnedPopups(top, &pictures->width, &pictures->height);
    pictures->x = XWithOwnedPopups(dpy, top, xid, pictures->width, pictures->height);
    return pictures->x == pictures->surface;
  };
  if (PumpUntil(same, 10)) return true;
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return PumpUntil(same, 10);
}

// Expects the X window of `top` to show its surface after a full repaint, and keeps what X shows
// as the artefact `png`.
inline void ExpectXShowsSurface(Display* dpy, HWND top, const std::string& png) {
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  WindowPictures pictures;
  const bool same = XShowsSurface(dpy, top, &pictures);
  ASSERT_FALSE(pictures.surface.empty()) << png << ": no X window appeared";
  if (!pictures.x.empty()) SavePixelsPng(pictures.x, pictures.width, pictures.height, png);
  // The headless picture beside it when they differ, to see which side is wrong.
  if (!same) SavePixelsPng(pictures.surface, pictures.width, pictures.height, "surface-of-" + png);
  EXPECT_TRUE(same) << png << ": " << FirstDifference(pictures.x, pictures.surface, pictures.width);
}

}  // namespace vx::xtest
