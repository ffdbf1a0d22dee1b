// The X11 display driver (see x11_display.h), on Xlib.
#include "platform/user/x11/x11_display.h"
#include "platform/user/x11/x11_clipboard.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/desktop_session.h"
#include "platform/user/icons.h"
#include "platform/user/internal.h"

// Last: Xlib's macros (None, Bool, Status...) must not meet our own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace vx::user {
namespace {

// What an X window last showed of its top-level window.
struct Shown {
  ::Window xid = 0;
  RECT rect{0, 0, 0, 0};
  std::string title;
  bool bare = false;  // override-redirect: no window manager frame or placement
  uint32_t owner = 0;  // the top-level window it belongs to (a dialog's owner), kept above it
  bool mapped = false;  // the server has mapped it: it may take the keyboard focus
};

// A tray icon: its X window (made by the driver's thread) and what to tell of the mouse.
struct TrayEntry {
  ::Window xid = 0;
  std::string tip;
  bool tip_changed = true;
  std::vector<uint32_t> pixels;  // the icon at the tray's size, 0x00RRGGBB; empty: the glyph
  bool pixels_changed = false;
  std::function<void(UINT)> on_mouse;
  unsigned last_button = 0;
  Time last_press = 0;
};

struct X11State {
  Display* dpy = nullptr;
  std::atomic<bool> lost{false};  // the X server went away: the windows live on headless
  Atom wm_delete = 0, net_wm_name = 0, utf8 = 0;
  Atom motif_hints = 0, net_active = 0, net_wm_type = 0, net_wm_type_dialog = 0, net_wm_check = 0;
  // What the driver last did to the stacking and the keyboard focus (driver thread only).
  std::vector<::Window> stacked;
  uint32_t focused = 0;
  Atom tray_opcode = 0, xembed_info = 0;
  std::mutex mu;  // guards `shown`, `tray`, `tray_gone` and `cursors`
  // Held from copying a surface's pixels until they are sent: the driver's thread (exposures,
  // windows just made) and the painting threads both send, and a copy taken before a paint must
  // not reach the server after the paint's own copy, or the window shows the old pixels for good.
  std::mutex put_mu;
  // The pixels on their way to the server, guarded by `put_mu`: one buffer kept for every put,
  // where a fresh one for each was allocated, zeroed and faulted in for every paint.
  std::vector<uint32_t> put_pixels;
  std::map<uint32_t, Shown> shown;
  std::map<uint64_t, TrayEntry> tray;
  std::vector<::Window> tray_gone;
  std::map<unsigned, Cursor> cursors;  // X font cursors by shape, made once
  // Windows whose pixels changed while they had no X window yet (or could not be read): sent
  // whole once they have one, so no paint is lost to the moment of creation.
  std::set<uint32_t> unsent;
};

X11State& X() {
  static X11State* s = new X11State;
  return *s;
}

// The X window of a shown top-level window; the caller holds `mu`.
::Window OwnerXid(uint32_t top) {
  auto it = X().shown.find(top);
  return it == X().shown.end() ? 0 : it->second.xid;
}

// Copies `area` of a window's surface to its X window. Xlib is thread-safe (XInitThreads).
void PutSurface(uint32_t top, ::Window xid, RECT area) {
  X11State& x = X();
  std::lock_guard<std::mutex> in_order(x.put_mu);
  std::vector<uint32_t>& pixels = x.put_pixels;
  if (!xid || x.lost || !vx::gdi::CopyWindowSurfaceRgb32(top, &area, &pixels)) return;
  int w = area.right - area.left, h = area.bottom - area.top;
  Visual* visual = DefaultVisual(x.dpy, DefaultScreen(x.dpy));
  XImage* img = XCreateImage(x.dpy, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), w, h,
                             32, w * 4);
  if (!img) return;
  GC gc = DefaultGC(x.dpy, DefaultScreen(x.dpy));
  XPutImage(x.dpy, xid, gc, img, 0, 0, area.left, area.top, w, h);
  img->data = nullptr;  // the vector owns the pixels
  XDestroyImage(img);
  XFlush(x.dpy);
}

void OnSurfaceFlushed(uint32_t top, const RECT& area) {
  ::Window xid = X11WindowOf(top);
  if (xid) {
    PutSurface(top, xid, area);
    return;
  }
  std::lock_guard<std::mutex> lock(X().mu);
  X().unsent.insert(top);
}

// The top-level windows to show: visible ones, with their screen rectangle, title and kind.
std::map<uint32_t, Shown> WantedWindows() {
  std::map<uint32_t, Shown> want;
  for (auto& w : AllWindows()) {
    Guard g(Lock());
    if (w->parent || w->state.load() != WindowState::Alive || !ReallyVisible(*w)) continue;
    if (w->rect.right <= w->rect.left || w->rect.bottom <= w->rect.top) continue;
    // Pop-ups without a caption (menus, drop-down lists, tips) sit exactly where they are put,
    // without a window manager's frame.
    bool bare = (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION;
    want[w->handle] = Shown{0, w->rect, w->text, bare, w->owner};
  }
  return want;
}

void SetTitle(::Window xid, const std::string& title) {
  X11State& x = X();
  XStoreName(x.dpy, xid, title.c_str());
  XChangeProperty(x.dpy, xid, x.net_wm_name, x.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

// A client message of 32-bit values about `about`, sent to `to` with the event mask `mask`.
void SendClientMessage(::Window to, long mask, ::Window about, Atom type, std::initializer_list<long> values) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = about;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  int i = 0;
  for (long v : values) ev.xclient.data.l[i++] = v;
  XSendEvent(X().dpy, to, False, mask, &ev);
}

// Asks a window manager to add no frame or title bar of its own to an X window.
void WithoutDecorations(::Window xid) {
  long motif[5] = {2 /* the decorations are given */, 0, 0 /* none */, 0, 0};
  XChangeProperty(X().dpy, xid, X().motif_hints, X().motif_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
}

::Window CreateXWindow(const Shown& s) {
  X11State& x = X();
  int screen = DefaultScreen(x.dpy);
  int w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
  ::Window xid = XCreateSimpleWindow(x.dpy, RootWindow(x.dpy, screen), s.rect.left, s.rect.top, w, h, 0,
                                     BlackPixel(x.dpy, screen), WhitePixel(x.dpy, screen));
  if (s.bare) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    XChangeWindowAttributes(x.dpy, xid, CWOverrideRedirect, &attrs);
  }
  XSelectInput(x.dpy, xid,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
  XSetWMProtocols(x.dpy, xid, &x.wm_delete, 1);
  // The window's own position, not one the window manager picks.
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = s.rect.left;
  hints.y = s.rect.top;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(x.dpy, xid, &hints);
  // The window draws its own caption and frame, so it shows one title bar.
  if (!s.bare) WithoutDecorations(xid);
  if (s.owner) {
    // A dialog stays above the window it belongs to.
    if (::Window owner = OwnerXid(s.owner)) XSetTransientForHint(x.dpy, xid, owner);
    long type = static_cast<long>(x.net_wm_type_dialog);
    XChangeProperty(x.dpy, xid, x.net_wm_type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  }
  SetTitle(xid, s.title);
  // A popup (a menu, a drop-down list, a tip) shows above the window it opened from.
  if (s.bare) XMapRaised(x.dpy, xid);
  else XMapWindow(x.dpy, xid);
  return xid;
}

// Whether a window manager runs on the screen (it names its check window on the root); looked at
// again once a second, as one may start or end meanwhile.
bool WindowManagerRuns() {
  X11State& x = X();
  static std::atomic<uint64_t> checked_at{0};
  static std::atomic<bool> runs_now{false};
  const uint64_t now = vx::kernel::NowMonotonicMs();
  if (checked_at && now - checked_at < 1000) return runs_now;
  checked_at = now;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool runs = XGetWindowProperty(x.dpy, DefaultRootWindow(x.dpy), x.net_wm_check, 0, 1, False, XA_WINDOW, &type,
                                 &format, &count, &after, &data) == Success &&
              data && count == 1;
  if (data) XFree(data);
  runs_now = runs;
  return runs;
}

// Without a window manager the driver stacks the X windows itself, in the window system's order
// (an owned window stays above its owner there); with one, the manager stacks them by the
// transient hints.
void RestackWindows(bool manager) {
  X11State& x = X();
  if (manager) return;
  std::vector<::Window> order;
  {
    Guard g(Lock());
    std::lock_guard<std::mutex> lock(x.mu);
    for (DWORD h : TopLevelOrder()) {
      auto it = x.shown.find(h);
      if (it != x.shown.end() && !it->second.bare) order.push_back(it->second.xid);
    }
  }
  if (order == x.stacked || order.empty()) return;
  XRestackWindows(x.dpy, order.data(), static_cast<int>(order.size()));
  x.stacked = order;
}

// The keyboard goes to the active window: the window manager is asked, or without one the
// driver gives the X focus itself, once the window is mapped.
void FollowActiveWindow(bool manager) {
  X11State& x = X();
  uint32_t active = VxHandleToUlong(GetAncestor(GetActiveWindow(), GA_ROOT));
  if (!active || active == x.focused) return;
  ::Window xid = 0;
  {
    std::lock_guard<std::mutex> lock(x.mu);
    auto it = x.shown.find(active);
    if (it == x.shown.end() || !it->second.mapped || it->second.bare) return;
    xid = it->second.xid;
  }
  x.focused = active;
  if (!manager) {
    XSetInputFocus(x.dpy, xid, RevertToPointerRoot, CurrentTime);
    return;
  }
  SendClientMessage(DefaultRootWindow(x.dpy), SubstructureRedirectMask | SubstructureNotifyMask, xid, x.net_active,
                    {1 /* from an application */, CurrentTime});
}

// Brings the X windows in line with the window table.
void SyncWindows() {
  X11State& x = X();
  std::map<uint32_t, Shown> want = WantedWindows();
  std::vector<::Window> gone;
  {
    std::lock_guard<std::mutex> lock(x.mu);
    for (auto it = x.shown.begin(); it != x.shown.end();) {
      if (want.count(it->first)) {
        ++it;
        continue;
      }
      gone.push_back(it->second.xid);
      it = x.shown.erase(it);
    }
    for (auto& [handle, s] : want) {
      auto it = x.shown.find(handle);
      if (it == x.shown.end()) {
        Shown made = s;
        made.xid = CreateXWindow(s);
        x.shown[handle] = made;  // its pixels go out on its first exposure
        continue;
      }
      Shown& old = it->second;
      if (std::memcmp(&old.rect, &s.rect, sizeof(RECT)) != 0) {
        XMoveResizeWindow(x.dpy, old.xid, s.rect.left, s.rect.top, s.rect.right - s.rect.left,
                          s.rect.bottom - s.rect.top);
        old.rect = s.rect;
        // A paint sent while the X window still had its old size was cut to it: send it all again.
        x.unsent.insert(handle);
      }
      if (old.title != s.title) {
        SetTitle(old.xid, s.title);
        old.title = s.title;
      }
    }
  }
  for (::Window xid : gone) XDestroyWindow(x.dpy, xid);
  // Pixels painted before their X window existed go out whole now.
  std::vector<std::pair<uint32_t, Shown>> late;
  {
    std::lock_guard<std::mutex> lock(x.mu);
    for (auto it = x.unsent.begin(); it != x.unsent.end();) {
      auto shown = x.shown.find(*it);
      if (shown == x.shown.end()) {
        it = want.count(*it) ? std::next(it) : x.unsent.erase(it);
        continue;
      }
      late.emplace_back(*it, shown->second);
      it = x.unsent.erase(it);
    }
  }
  for (auto& [handle, s] : late)
    PutSurface(handle, s.xid, RECT{0, 0, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top});
  const bool manager = WindowManagerRuns();
  RestackWindows(manager);
  FollowActiveWindow(manager);
  XFlush(x.dpy);
}

uint32_t HandleOf(::Window xid, RECT* rect) {
  X11State& x = X();
  std::lock_guard<std::mutex> lock(x.mu);
  for (auto& [handle, s] : x.shown)
    if (s.xid == xid) {
      *rect = s.rect;
      return handle;
    }
  return 0;
}

// Virtual keys of the keys that have one; characters without one arrive as text.
UINT VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
  static const std::pair<KeySym, UINT> table[] = {
      {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR},
      {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME}, {XK_Left, VK_LEFT}, {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
      {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
      {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Caps_Lock, VK_CAPITAL},
      {XK_Pause, VK_PAUSE}, {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL},
      {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA},
      {XK_minus, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_grave, VK_OEM_3},
      {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5}, {XK_bracketright, VK_OEM_6},
      {XK_apostrophe, VK_OEM_7}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT},
      {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Decimal, VK_DECIMAL},
  };
  for (auto& [k, vk] : table)
    if (k == sym) return vk;
  return 0;
}

// A modifier let go while another client held the keyboard (a window manager's Alt+F4) never
// came as a key: the modifiers the X server gives with each key say what is down.
void ReleaseModifiersLetGo(unsigned state) {
  static const std::pair<unsigned, UINT> kModifiers[] = {{ShiftMask, VK_SHIFT}, {ControlMask, VK_CONTROL}, {Mod1Mask, VK_MENU}};
  for (auto [mask, vk] : kModifiers)
    if (!(state & mask) && (GetAsyncKeyState(int(vk)) & 0x8000)) InjectKey(vk, false);
}

void OnKey(XKeyEvent& ev, bool down) {
  ReleaseModifiersLetGo(ev.state);
  // The key's own (unshifted) symbol names the virtual key; Shift's state makes the character.
  KeySym base = XLookupKeysym(&ev, 0);
  UINT vk = VirtualKey(base);
  if (vk) {
    InjectKey(vk, down, ev.keycode >= 8 ? ev.keycode - 8 : 0);
    return;
  }
  if (!down) return;
  // A character without a key of its own (an accented letter, a symbol): WM_CHAR with its UTF-16
  // units to the focus window.
  char text[32];
  KeySym sym = NoSymbol;
  XLookupString(&ev, text, sizeof text - 1, &sym, nullptr);
  uint32_t cp = 0;
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) cp = static_cast<uint32_t>(sym);
  if ((sym & 0xFF000000) == 0x01000000) cp = static_cast<uint32_t>(sym & 0xFFFFFF);  // Unicode keysyms
  HWND focus = GetFocus();
  if (!cp || cp > 0x10FFFF || !focus) return;
  if (cp < 0x10000) {
    PostMessageW(focus, WM_CHAR, cp, 1);
  } else {
    cp -= 0x10000;
    PostMessageW(focus, WM_CHAR, 0xD800 + (cp >> 10), 1);
    PostMessageW(focus, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
  }
}

constexpr int kTrayIconSize = 24;

constexpr COLORREF kTrayBackground = RGB(0xD4, 0xD0, 0xC8);

// An X pixel value of the default visual for 0x00RRGGBB (true colour displays).
unsigned long TrueColourPixel(Visual* v, uint32_t rgb) {
  auto channel = [](unsigned long mask, uint32_t value) {
    if (!mask) return 0ul;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long top = mask >> shift;  // e.g. 0xFF
    return ((value * top / 255) << shift) & mask;
  };
  return channel(v->red_mask, (rgb >> 16) & 0xFF) | channel(v->green_mask, (rgb >> 8) & 0xFF) |
         channel(v->blue_mask, rgb & 0xFF);
}

// The icon's pixels at the tray's size, over the tray's background where the icon is clear.
std::vector<uint32_t> TrayIconPixels(HICON icon) {
  if (!icon) return {};
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kTrayIconSize;
  bi.bmiHeader.biHeight = -kTrayIconSize;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> out;
  if (bm && bits) {
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all = {0, 0, kTrayIconSize, kTrayIconSize};
    HBRUSH back = CreateSolidBrush(kTrayBackground);
    FillRect(dc, &all, back);
    DeleteObject(back);
    if (DrawIconEx(dc, 0, 0, icon, kTrayIconSize, kTrayIconSize, 0, nullptr, DI_NORMAL)) {
      const uint32_t* p = static_cast<const uint32_t*>(bits);
      out.assign(p, p + kTrayIconSize * kTrayIconSize);
      for (uint32_t& px : out) px &= 0xFFFFFF;
    }
    SelectObject(dc, old);
  }
  if (bm) DeleteObject(bm);
  DeleteDC(dc);
  return out;
}

// The icon's pixels, or a generic fax glyph for an icon without any.
void PaintTrayIcon(::Window xid, const std::vector<uint32_t>& pixels) {
  X11State& x = X();
  int screen = DefaultScreen(x.dpy);
  GC gc = XCreateGC(x.dpy, xid, 0, nullptr);
  Visual* visual = DefaultVisual(x.dpy, screen);
  if (pixels.size() == size_t(kTrayIconSize * kTrayIconSize) && visual->c_class == TrueColor) {
    XImage* image = XCreateImage(x.dpy, visual, DefaultDepth(x.dpy, screen), ZPixmap, 0, nullptr, kTrayIconSize,
                                 kTrayIconSize, 32, 0);
    if (image) {
      image->data = static_cast<char*>(calloc(size_t(image->bytes_per_line) * kTrayIconSize, 1));
      for (int y = 0; y < kTrayIconSize; ++y)
        for (int xx = 0; xx < kTrayIconSize; ++xx)
          XPutPixel(image, xx, y, TrueColourPixel(visual, pixels[size_t(y * kTrayIconSize + xx)]));
      XPutImage(x.dpy, xid, gc, image, 0, 0, 0, 0, kTrayIconSize, kTrayIconSize);
      XDestroyImage(image);  // frees the data too
      XFreeGC(x.dpy, gc);
      return;
    }
  }
  XSetForeground(x.dpy, gc, 0xD4D0C8);
  XFillRectangle(x.dpy, xid, gc, 0, 0, kTrayIconSize, kTrayIconSize);
  XSetForeground(x.dpy, gc, WhitePixel(x.dpy, screen));
  XFillRectangle(x.dpy, xid, gc, 5, 3, 14, 18);
  XSetForeground(x.dpy, gc, 0x1F3F7F);
  XDrawRectangle(x.dpy, xid, gc, 5, 3, 14, 18);
  for (int y = 7; y <= 17; y += 3) XDrawLine(x.dpy, xid, gc, 8, y, 16, y);
  XFreeGC(x.dpy, gc);
}

// Makes the X windows of new tray icons and docks them (or shows them on their own).
void SyncTray() {
  X11State& x = X();
  std::lock_guard<std::mutex> lock(x.mu);
  for (::Window xid : x.tray_gone) XDestroyWindow(x.dpy, xid);
  x.tray_gone.clear();
  int screen = DefaultScreen(x.dpy);
  for (auto& [key, icon] : x.tray) {
    if (icon.xid) {
      if (icon.tip_changed) SetTitle(icon.xid, icon.tip);
      icon.tip_changed = false;
      if (icon.pixels_changed) PaintTrayIcon(icon.xid, icon.pixels);
      icon.pixels_changed = false;
      continue;
    }
    icon.pixels_changed = false;  // the first Expose paints it
    int width = DisplayWidth(x.dpy, screen), height = DisplayHeight(x.dpy, screen);
    int slot = static_cast<int>(std::distance(x.tray.begin(), x.tray.find(key)));
    icon.xid = XCreateSimpleWindow(x.dpy, RootWindow(x.dpy, screen), width - (slot + 1) * kTrayIconSize,
                                   height - kTrayIconSize, kTrayIconSize, kTrayIconSize, 0,
                                   BlackPixel(x.dpy, screen), WhitePixel(x.dpy, screen));
    XSelectInput(x.dpy, icon.xid, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    SetTitle(icon.xid, icon.tip);
    icon.tip_changed = false;
    long info[2] = {0, 1};  // XEmbed version 0, mapped
    XChangeProperty(x.dpy, icon.xid, x.xembed_info, x.xembed_info, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    ::Window manager = XGetSelectionOwner(x.dpy, XInternAtom(x.dpy, name.c_str(), False));
    if (!manager) {
      // No tray runs: a small window of its own, which a window manager leaves bare.
      WithoutDecorations(icon.xid);
      XMapRaised(x.dpy, icon.xid);
      continue;
    }
    SendClientMessage(manager, NoEventMask, manager, x.tray_opcode,
                      {CurrentTime, 0 /* SYSTEM_TRAY_REQUEST_DOCK */, static_cast<long>(icon.xid)});
  }
  XFlush(x.dpy);
}

// Mouse and exposure on a tray icon; false when `ev` is not for one.
bool OnTrayEvent(XEvent& ev) {
  X11State& x = X();
  std::function<void(UINT)> on_mouse;
  UINT msg = 0;
  {
    std::lock_guard<std::mutex> lock(x.mu);
    auto it = std::find_if(x.tray.begin(), x.tray.end(), [&](auto& e) { return e.second.xid == ev.xany.window; });
    if (it == x.tray.end()) return false;
    TrayEntry& icon = it->second;
    on_mouse = icon.on_mouse;
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};  // X buttons 1..3
    if (ev.type == Expose) {
      PaintTrayIcon(icon.xid, icon.pixels);
    } else if (ev.type == MotionNotify) {
      msg = WM_MOUSEMOVE;
    } else if ((ev.type == ButtonPress || ev.type == ButtonRelease) && ev.xbutton.button >= Button1 &&
               ev.xbutton.button <= Button3) {
      UINT down = downs[ev.xbutton.button - Button1];
      if (ev.type == ButtonRelease) {
        msg = down + 1;
      } else {
        // A second press of the button soon after the first is a double click.
        bool dbl = icon.last_button == ev.xbutton.button && ev.xbutton.time - icon.last_press <= GetDoubleClickTime();
        msg = dbl ? down + 2 : down;
        icon.last_button = dbl ? 0 : ev.xbutton.button;
        icon.last_press = ev.xbutton.time;
      }
    }
  }
  if (!msg) return true;
  // The icon's owner opens its menu where the pointer is, at GetCursorPos.
  if (ev.type == MotionNotify) NotePointer(0, ev.xmotion.x_root, ev.xmotion.y_root);
  else NotePointer(0, ev.xbutton.x_root, ev.xbutton.y_root);
  if (on_mouse) on_mouse(msg);
  return true;
}

void OnEvent(XEvent& ev) {
  if (ev.type == MappingNotify) {
    // Another client changed the keyboard map (input tools bind spare keys to the characters they
    // type): keys are read with the new map from now on.
    XRefreshKeyboardMapping(&ev.xmapping);
    return;
  }
  if (OnTrayEvent(ev) || X11ClipboardEvent(ev)) return;
  RECT rect;
  uint32_t handle = HandleOf(ev.xany.window, &rect);
  if (!handle) return;
  HWND hwnd = VxUlongToHandle<HWND>(handle);
  switch (ev.type) {
    case Expose: {
      RECT area{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                ev.xexpose.y + ev.xexpose.height};
      PutSurface(handle, ev.xany.window, area);
      break;
    }
    case MotionNotify: {
      // Only the latest place of a burst of motion matters; each move is a round trip to the
      // window's thread.
      XEvent next;
      while (XCheckTypedWindowEvent(X().dpy, ev.xany.window, MotionNotify, &next)) ev = next;
      // The pointer on the screen, as the server saw it: a window moving under it (dragged by its
      // caption) does not shift the point.
      InjectMouseMoveOver(handle, ev.xmotion.x_root, ev.xmotion.y_root);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      bool down = ev.type == ButtonPress;
      InjectMouseMoveOver(handle, ev.xbutton.x_root, ev.xbutton.y_root);
      if (down && !WindowManagerRuns() && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
        // No window manager gives the keyboard to a window clicked: the driver does. A window that
        // never activates (a dropped list) leaves the keyboard where it is: the control it drops
        // from would lose the focus, and close the list before the click chose anything.
        XSetInputFocus(X().dpy, ev.xany.window, RevertToPointerRoot, ev.xbutton.time);
      }
      unsigned b = ev.xbutton.button;
      if (b == Button4 || b == Button5) {
        if (down) InjectMouseWheel(b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
      } else if (b >= Button1 && b <= Button3) {
        static const int ours[] = {0, 2, 1};  // X: left, middle, right
        InjectMouseButton(ours[b - Button1], down, uint32_t(ev.xbutton.time));
      }
      break;
    }
    case KeyPress:
    case KeyRelease:
      OnKey(ev.xkey, ev.type == KeyPress);
      break;
    case FocusIn:
      // The keyboard came to this window (a window manager, another client, a click): it becomes
      // the active window, and its focus follows as with any activation.
      // A window that a modal dialog of its own disabled hands the activation to that dialog.
      // A window that never activates (a menu, a dropped list) is not made active by it either:
      // activating it here, on the display's thread, would also race the program's own painting.
      if (ev.xfocus.detail != NotifyPointer && ev.xfocus.detail != NotifyInferior &&
          !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
        HWND to = IsWindowEnabled(hwnd) ? hwnd : GetLastActivePopup(hwnd);
        X().focused = VxHandleToUlong(to) == handle ? handle : 0;
        if (GetActiveWindow() != to) SetActiveWindow(to);
      }
      break;
    case FocusOut: {
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
      // A window manager holding the keyboard for a moment (its Alt+F4, Alt+Tab) takes no focus
      // from the window: the key it grabbed is for this window, whose popups must still be open.
      // Alt is no longer pressed alone, though: let go, it must not select the menu bar (or leave
      // an open menu) as if no other key had come.
      if (ev.xfocus.mode == NotifyGrab) {
        if (GetAsyncKeyState(VK_MENU) & 0x8000) InjectKeyPress(VK_NONAME);
        break;
      }
      // Focus moving to another of our windows comes as a FocusIn right after: that one activates
      // without the desktop going inactive in between.
      XEvent next;
      if (XCheckTypedEvent(X().dpy, FocusIn, &next)) {
        OnEvent(next);
      } else if (GetActiveWindow() == hwnd) {
        SetActiveWindow(nullptr);  // the keyboard went to another program
        X().focused = 0;
      }
      break;
    }
    case ClientMessage:
      // The window manager's close is the window's own Close command, as its title bar's button
      // is: a popup open over the window closes first, and a window that refuses Close keeps it.
      if (static_cast<Atom>(ev.xclient.data.l[0]) == X().wm_delete) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case MapNotify: {
      std::lock_guard<std::mutex> lock(X().mu);
      if (auto it = X().shown.find(handle); it != X().shown.end()) it->second.mapped = true;
      break;
    }
  }
}

// A request on a window that has just gone is no reason to end the program.
int OnXError(Display*, XErrorEvent* e) {
  fprintf(stderr, "X error %d (request %d) ignored\n", e->error_code, e->request_code);
  return 0;
}

// Losing the X server ends the display, not the program.
int OnXIOError(Display*) {
  fprintf(stderr, "the X server went away: the desktop goes on headless\n");
  X().lost = true;
  return 0;
}
void OnXIOErrorExit(Display*, void*) { X().lost = true; }

void Run() {
  X11State& x = X();
  pollfd p{ConnectionNumber(x.dpy), POLLIN, 0};
  while (!x.lost) {
    SyncWindows();
    SyncTray();
    while (!x.lost && XPending(x.dpy)) {
      XEvent ev;
      XNextEvent(x.dpy, &ev);
      OnEvent(ev);
    }
    // The window table changes without telling us: look again often enough for a person.
    poll(&p, 1, 20);
  }
}

}  // namespace

void StartDisplayDriverIfPresent() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A desktop program shows its windows on the display it was started on; headless is only
    // what a test, a script or a service asks for (VX_DISPLAY=none) or what a start without a
    // display gets.
    const char* asked = getenv("VX_DISPLAY");
    if (asked && *asked && strcmp(asked, "x11") != 0) {
      if (strcmp(asked, "none") != 0)
        fprintf(stderr, "VX_DISPLAY=%s is neither x11 nor none: the desktop stays headless\n", asked);
      return;
    }
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
      if (asked) fprintf(stderr, "VX_DISPLAY=x11 without DISPLAY: the desktop stays headless\n");
      return;
    }
    XInitThreads();
    X11State& x = X();
    x.dpy = XOpenDisplay(nullptr);
    if (!x.dpy) {
      fprintf(stderr, "cannot open the X display %s: the desktop stays headless\n", display);
      return;
    }
    // Surfaces go out as 0x00RRGGBB pixels: the screen must take those as they are.
    Visual* v = DefaultVisual(x.dpy, DefaultScreen(x.dpy));
    if (DefaultDepth(x.dpy, DefaultScreen(x.dpy)) != 24 || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
        v->blue_mask != 0xFF) {
      fprintf(stderr, "the X screen is not 24-bit true colour: the desktop stays headless\n");
      XCloseDisplay(x.dpy);
      x.dpy = nullptr;
      return;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(x.dpy, OnXIOErrorExit, nullptr);
    x.wm_delete = XInternAtom(x.dpy, "WM_DELETE_WINDOW", False);
    x.net_wm_name = XInternAtom(x.dpy, "_NET_WM_NAME", False);
    x.utf8 = XInternAtom(x.dpy, "UTF8_STRING", False);
    x.tray_opcode = XInternAtom(x.dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    x.xembed_info = XInternAtom(x.dpy, "_XEMBED_INFO", False);
    x.motif_hints = XInternAtom(x.dpy, "_MOTIF_WM_HINTS", False);
    x.net_active = XInternAtom(x.dpy, "_NET_ACTIVE_WINDOW", False);
    x.net_wm_type = XInternAtom(x.dpy, "_NET_WM_WINDOW_TYPE", False);
    x.net_wm_type_dialog = XInternAtom(x.dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x.net_wm_check = XInternAtom(x.dpy, "_NET_SUPPORTING_WM_CHECK", False);
    X11ClipboardInit(x.dpy);
    vx::gdi::SetWindowSurfaceFlushHook(OnSurfaceFlushed);
    // The session this program shows in is where a program started for this user from outside
    // it (the fax printer's backend) shows its windows too (platform/kernel/desktop_session.h).
    std::string unrecorded;
    if (!vx::kernel::RecordDesktopSession(&unrecorded))
      fprintf(stderr, "the desktop session is not recorded: %s\n", unrecorded.c_str());
    std::thread(Run).detach();
  });
}

unsigned long X11WindowOf(uint32_t top_window) {
  X11State& x = X();
  if (!x.dpy || x.lost) return 0;
  std::lock_guard<std::mutex> lock(x.mu);
  auto it = x.shown.find(top_window);
  return it == x.shown.end() ? 0 : it->second.xid;
}

bool X11DisplayActive() {
  StartDisplayDriverIfPresent();
  return X().dpy && !X().lost;
}

void X11ShowTrayIcon(uint64_t key, const std::string& tip, HICON picture, std::function<void(UINT)> on_mouse) {
  if (!X11DisplayActive()) return;
  std::vector<uint32_t> pixels = TrayIconPixels(picture);  // drawn here, outside the driver's lock
  X11State& x = X();
  std::lock_guard<std::mutex> lock(x.mu);
  TrayEntry& icon = x.tray[key];
  icon.tip_changed = icon.tip_changed || icon.tip != tip;
  icon.tip = tip;
  icon.pixels_changed = icon.pixels_changed || icon.pixels != pixels;
  icon.pixels = std::move(pixels);
  icon.on_mouse = std::move(on_mouse);
}

void X11RemoveTrayIcon(uint64_t key) {
  X11State& x = X();
  if (!x.dpy) return;
  std::lock_guard<std::mutex> lock(x.mu);
  auto it = x.tray.find(key);
  if (it == x.tray.end()) return;
  if (it->second.xid) x.tray_gone.push_back(it->second.xid);
  x.tray.erase(it);
}

void X11GrabPointer(uint32_t top_window, bool grab) {
  ::Window xid = X11WindowOf(top_window);
  if (!xid) return;
  X11State& x = X();
  if (grab) {
    // Events on the program's own windows still go to them; the rest come to this one.
    XGrabPointer(x.dpy, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, 0, 0, CurrentTime);
  } else {
    XUngrabPointer(x.dpy, CurrentTime);
  }
  XFlush(x.dpy);
}

void X11ShowCursorShape(uint32_t top_window, uintptr_t cursor) {
  static const std::map<uintptr_t, unsigned> kFontCursors = {
      {32512, XC_left_ptr},           {32513, XC_xterm},
      {32514, XC_watch},              {32515, XC_crosshair},
      {32516, XC_sb_up_arrow},        {32642, XC_bottom_right_corner},
      {32643, XC_bottom_left_corner}, {32644, XC_sb_h_double_arrow},
      {32645, XC_sb_v_double_arrow},  {32646, XC_fleur},
      {32648, XC_X_cursor},           {32649, XC_hand2},
      {32650, XC_watch},
  };
  ::Window xid = X11WindowOf(top_window);
  if (!xid) return;
  X11State& x = X();
  auto it = kFontCursors.find(cursor);
  unsigned shape = it == kFontCursors.end() ? XC_left_ptr : it->second;
  Cursor xc;
  {
    std::lock_guard<std::mutex> lock(x.mu);
    Cursor& cached = x.cursors[shape];
    if (!cached) cached = XCreateFontCursor(x.dpy, shape);
    xc = cached;
  }
  XDefineCursor(x.dpy, xid, xc);
  XFlush(x.dpy);
}

unsigned long X11TrayIconWindow(uint64_t key) {
  X11State& x = X();
  if (!x.dpy) return 0;
  std::lock_guard<std::mutex> lock(x.mu);
  auto it = x.tray.find(key);
  return it == x.tray.end() ? 0 : it->second.xid;
}

std::vector<RECT> X11Monitors() {
  X11State& x = X();
  std::vector<RECT> out;
  if (!x.dpy || x.lost) return out;
  int n = 0;
  XRRMonitorInfo* m = XRRGetMonitors(x.dpy, DefaultRootWindow(x.dpy), True, &n);
  if (!m) return out;
  for (int i = 0; i < n; ++i) {
    RECT r = {m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
    if (m[i].primary) out.insert(out.begin(), r);
    else out.push_back(r);
  }
  XRRFreeMonitors(m);
  return out;
}

}  // namespace vx::user
