/*
 * Copies an X window's pixels through Xlib into a 32-bit bitmap for the gdi PNG writer, on a
 * display connection held only for the call.
 */
#include "tools/uidrive/XWindowPng.h"

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::uidrive {

bool SaveXWindowPng(unsigned long xid, const std::string& path) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  // If the attributes can't be read, image stays null and the result is false, with the display
  // still closed.
  if (XGetWindowAttributes(display, xid, &attributes))
    image = XGetImage(display, xid, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  bool saved = false;
  if (image) {
    const int w = attributes.width, h = attributes.height;
    BITMAPINFO info{};
    // Negative height puts the top row first, as XGetPixel counts; with 32-bit rows unpadded,
    // pixel (3, 2) of a 200-wide window is pixels[403].
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(bits);
    // The mask clears the top byte, whatever the X image holds there.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    saved = vx::gdi::SaveBitmapPng(bitmap, path.c_str());
    DeleteObject(bitmap);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return saved;
}

}  // namespace vx::uidrive
