// A tiny XEmbed system tray for tests: owns _NET_SYSTEM_TRAY_S0, docks the icons that ask, and
// prints "docked <window> <x> <y>" (the icon's place on the screen) for each, one line at a time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

int main() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr, "xtray: no X display\n");
    return 1;
  }
  int screen = DefaultScreen(dpy);
  ::Window root = RootWindow(dpy, screen);
  const int kIcon = 24, kLeft = 600, kTop = 0;
  ::Window tray = XCreateSimpleWindow(dpy, root, kLeft, kTop, 400, kIcon, 0, BlackPixel(dpy, screen),
                                      WhitePixel(dpy, screen));
  XMapWindow(dpy, tray);
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  Atom selection = XInternAtom(dpy, name.c_str(), False);
  Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetSelectionOwner(dpy, selection, tray, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != tray) {
    fprintf(stderr, "xtray: another tray runs\n");
    return 1;
  }
  // Tell the clients that a tray is here.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(dpy, root, False, StructureNotifyMask, &manager);
  printf("ready\n");
  fflush(stdout);
  int docked = 0;
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type != ClientMessage || ev.xclient.message_type != opcode || ev.xclient.data.l[1] != 0) continue;
    ::Window icon = static_cast<::Window>(ev.xclient.data.l[2]);
    int x = docked++ * kIcon;
    XReparentWindow(dpy, icon, tray, x, 0);
    XMapWindow(dpy, icon);
    XSync(dpy, False);
    printf("docked %lu %d %d\n", icon, kLeft + x, kTop);
    fflush(stdout);
  }
}
