/*
 * Plays a user at an X display and looks at the result: input goes out as XTest events, and
 * pictures are read back from the root window. Input calls end in a sync with the server and a
 * short pause, so events arrive in order and apart. Windows are found by walking the server's tree
 * by title, and their boxes turn window coordinates into the screen coordinates that moves and
 * grabs use. All of this shares one connection, opened on the default display, so the server has
 * to be up before an XInput is made. WindowManager runs openbox as a child process on that
 * display.
 */
#include "tools/xtest/x_input.h"

#include <errno.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tools/xtest/artefact_dir.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace vx::xtest {
namespace {

// A person's hand: events a few milliseconds apart, so a program sees them as separate moves
// (and two clicks within its double-click time).
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(8)); }

// Turns a name from a chord into an X keysym, with everyday names mapped to X's own. A single
// capital becomes its small letter, so "Alt+F" means the F key with Alt and no Shift. Names that X
// doesn't know give NoSymbol, which Press checks for.
unsigned long KeysymOf(std::string name) {
  if (name == "Enter") name = "Return";
  else if (name == "Esc") name = "Escape";
  else if (name == "PageDown") name = "Next";
  else if (name == "PageUp") name = "Prior";
  else if (name == "Ctrl") name = "Control_L";
  else if (name == "Alt") name = "Alt_L";
  else if (name == "Shift") name = "Shift_L";
  else if (name == "Super") name = "Super_L";
  else if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
  return XStringToKeysym(name.c_str());
}

Atom Intern(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

}  // namespace

// Copies the part of the asked rectangle that lies inside the shot, so the result can be smaller
// than w by h. In a shot 400 wide, Part(-5, 0, 20, 10) keeps columns 0 to 14 and is 15 wide.
Shot Shot::Part(int x, int y, int w, int h) const {
  Shot part;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  // No overlap, or a width or height of zero or less, gives an empty shot.
  if (x1 <= x0 || y1 <= y0) return part;
  part.width = x1 - x0;
  part.height = y1 - y0;
  part.pixels.reserve(size_t(part.width) * part.height);
  for (int row = y0; row < y1; ++row)
    part.pixels.insert(part.pixels.end(), pixels.begin() + size_t(row) * width + x0, pixels.begin() + size_t(row) * width + x1);
  return part;
}

// Counts pixels whose red, green and blue are all below 96: 0x5F5F5F counts, 0x606060 doesn't, and
// neither does a pure 0x0000FF.
int Shot::DarkPixels() const {
  int dark = 0;
  for (uint32_t p : pixels) dark += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
  return dark;
}

// The condition is tested before the clock, so it runs at least once even with ms at 0, and once
// more after the last sleep. The time spent inside the condition comes on top of ms.
bool PollUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The error handler belongs to the whole process, so it also covers other Xlib connections the
// test has open, and it stays after this object is gone.
XInput::XInput() {
  // Windows come and go while the test looks at them: a request on one that just went is no
  // reason to end the test (the default handler exits).
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  dpy_ = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  xtest_ = dpy_ && XTestQueryExtension(dpy_, &event, &error, &major, &minor);
  // The pointer and keys go on even while a program holds a grab.
  if (xtest_) XTestGrabControl(dpy_, True);
}

XInput::~XInput() {
  if (dpy_) XCloseDisplay(dpy_);
}

// Waits until the server has handled every request sent so far; False keeps events already queued.
void XInput::Sync() { XSync(dpy_, False); }

// True only when the window and all its ancestors are mapped; a window that is gone counts as not
// viewable.
bool XInput::Viewable(Window w) {
  XWindowAttributes a = {};
  return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

XInput::SizeLimits XInput::SizeLimitsOf(Window w) {
  XSizeHints hints = {};
  long supplied = 0;
  SizeLimits limits;
  // Both limits have to be set by the program. With only a minimum or only a maximum the default
  // SizeLimits goes back.
  if (!XGetWMNormalHints(dpy_, w, &hints, &supplied) || !(hints.flags & PMinSize) || !(hints.flags & PMaxSize))
    return limits;
  limits = {true, hints.min_width, hints.min_height, hints.max_width, hints.max_height};
  return limits;
}

// Sends a request the way window managers expect it: a client message about w, delivered to the
// root window with the substructure masks the manager listens on. It only asks; the sync shows
// that the server took the message, not that the manager acted on it.
void XInput::AskManager(Window w, const char* message, const std::vector<long>& values) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy_, message, False);
  ev.xclient.format = 32;
  // A client message of format 32 has room for five longs; further values are dropped.
  for (size_t i = 0; i < values.size() && i < 5; ++i) ev.xclient.data.l[i] = values[i];
  XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  Sync();
}

// Both directions go in one message, so the manager gets a single change of state.
void XInput::AskToMaximise(Window w) {
  AskManager(w, "_NET_WM_STATE", {1 /* add */, long(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                                  long(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 1});
}

void XInput::MoveTo(int x, int y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
  Sync();
  Pause();
}

// The window's place is looked up on every call, so a window that has moved since the last call is
// still met at the right spot.
void XInput::MoveTo(Window w, int x, int y) {
  const XBox box = Box(w);
  MoveTo(box.x + x, box.y + y);
}

void XInput::ButtonDown(int button) {
  XTestFakeButtonEvent(dpy_, unsigned(button), True, CurrentTime);
  Sync();
  Pause();
}

void XInput::ButtonUp(int button) {
  XTestFakeButtonEvent(dpy_, unsigned(button), False, CurrentTime);
  Sync();
  Pause();
}

void XInput::Click(int button) {
  ButtonDown(button);
  ButtonUp(button);
}

void XInput::ClickAt(int x, int y, int button) {
  MoveTo(x, y);
  Click(button);
}

void XInput::ClickAt(Window w, int x, int y, int button) {
  MoveTo(w, x, y);
  Click(button);
}

void XInput::DoubleClickAt(Window w, int x, int y) {
  MoveTo(w, x, y);
  Click(1);
  Click(1);
}

void XInput::Wheel(int notches) {
  // X reports the wheel as buttons: 4 is up, 5 is down. Wheel(-2) clicks button 4 twice, and 0
  // sends nothing.
  for (int i = 0; i < std::abs(notches); ++i) Click(notches > 0 ? 5 : 4);
}

// Sends the physical key that carries the keysym, without any modifier: XK_B alone presses the B
// key and types a small b unless Shift is held, which is up to the caller. Returns false, with
// nothing sent, when no key carries the keysym.
bool XInput::Key(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(dpy_, keysym);
  if (!code) return false;
  XTestFakeKeyEvent(dpy_, code, down, CurrentTime);
  Sync();
  Pause();
  return true;
}

// Splits the chord at its plus signs and looks up every key before pressing any, so an unknown
// name returns false without leaving a modifier held down. "Ctrl+Tab" is cut at index 4 into
// "Ctrl" and "Tab".
bool XInput::Press(const std::string& chord) {
  std::vector<unsigned long> keys;
  size_t start = 0;
  for (;;) {
    const size_t plus = chord.find('+', start + 1);  // "Ctrl++" names the plus key
    const std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    const unsigned long keysym = KeysymOf(name);
    if (keysym == NoSymbol || !XKeysymToKeycode(dpy_, keysym)) return false;
    keys.push_back(keysym);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  // Keys go down in the order written and come up in reverse, so modifiers surround the last key
  // as they do under a hand.
  for (unsigned long k : keys) Key(k, true);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) Key(*k, false);
  return true;
}

bool XInput::Type(const std::string& text) {
  for (unsigned char c : text) {
    // Printable Latin-1 characters have keysyms equal to their codes; newline and tab don't, so
    // they are mapped by hand.
    const unsigned long keysym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : c;
    const KeyCode code = XKeysymToKeycode(dpy_, keysym);
    // Stops at the first character without a key. Unlike in Press, what came before it has already
    // been typed.
    if (!code) return false;
    // The key's second level is the shifted one.
    const bool shift = XkbKeycodeToKeysym(dpy_, code, 0, 0) != keysym && XkbKeycodeToKeysym(dpy_, code, 0, 1) == keysym;
    if (shift) Key(XK_Shift_L, true);
    Key(keysym, true);
    Key(keysym, false);
    if (shift) Key(XK_Shift_L, false);
  }
  return true;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is missing or empty. The
// property length is counted in 32-bit units, so 1024 reads up to 4096 bytes.
std::string XInput::Title(Window w) {
  std::string title;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, Intern(dpy_, "_NET_WM_NAME"), 0, 1024, False, Intern(dpy_, "UTF8_STRING"), &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(dpy_, w, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// Depth-first below a window manager's frames: the program's window is a child of a frame.
Window XInput::Find(Window w, const std::string& title, int depth) {
  // The whole title has to match. The window itself is tested before its children, and a depth of
  // 0 tests the window alone.
  if (Title(w) == title) return w;
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy_, w, &root, &parent, &children, &count)) {
    // The server lists children from bottom to top, so counting down meets the topmost first.
    for (unsigned i = count; i-- > 0 && !found;) found = Find(children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

Window XInput::FindTopLevel(const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
    for (unsigned i = count; i-- > 0 && !found;) {  // topmost first
      XWindowAttributes a{};
      if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
      // Searches the root's child and up to three levels below it, enough to get through a
      // manager's frame to the program's window.
      found = Find(children[i], title, 3);
    }
  }
  if (children) XFree(children);
  return found;
}

// Returns 0 when no such window is viewable within ms.
Window XInput::WaitForTopLevel(const std::string& title, int ms) {
  Window w = 0;
  PollUntil([&] { return (w = FindTopLevel(title)) != 0; }, ms);
  return w;
}

// Only direct children of the root that are viewable and override-redirect, which a window manager
// leaves unframed. They come in stacking order, lowest first.
std::vector<Window> XInput::Popups() {
  std::vector<Window> popups;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
        popups.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return popups;
}

// The attributes give a position relative to the parent, which under a manager is the frame, so
// the window's origin is translated to the root instead. A window at 0,20 in a frame at 100,80 is
// reported at 100,100. The size leaves out the border.
XBox XInput::Box(Window w) {
  XBox box;
  XWindowAttributes a{};
  Window child = 0;
  if (XGetWindowAttributes(dpy_, w, &a) &&
      XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &box.x, &box.y, &child)) {
    box.width = a.width;
    box.height = a.height;
  }
  return box;
}

Shot XInput::GrabScreen() {
  return Grab(XBox{0, 0, DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))});
}

Shot XInput::Grab(const XBox& wanted) {
  Shot shot;
  const int sw = DisplayWidth(dpy_, DefaultScreen(dpy_)), sh = DisplayHeight(dpy_, DefaultScreen(dpy_));
  // Clipped to the screen because the server refuses an image that reaches past the root window.
  // Callers should read the shot's own width and height, which may be smaller than asked.
  const int x0 = std::max(wanted.x, 0), y0 = std::max(wanted.y, 0);
  const int x1 = std::min(wanted.x + wanted.width, sw), y1 = std::min(wanted.y + wanted.height, sh);
  if (x1 <= x0 || y1 <= y0) return shot;
  // The root window's image is what the screen shows, every window and popup over it included.
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes,
                            ZPixmap);
  if (!image) return shot;
  shot.width = x1 - x0;
  shot.height = y1 - y0;
  shot.pixels.resize(size_t(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels[size_t(y) * shot.width + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return shot;
}

// Grabs again and again, at least 150 ms apart, until two pictures in a row are equal. After about
// 10 seconds the latest picture is returned even if it still changes. The meanwhile function, when
// given, runs about every 10 ms, so a program on the calling thread can handle its messages and
// paint.
Shot XInput::Settled(const XBox& box, const std::function<void()>& meanwhile) {
  Shot last = Grab(box);
  PollUntil([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    do {
      if (meanwhile) meanwhile();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    Shot now = Grab(box);
    const bool settled = now.pixels == last.pixels;
    last = std::move(now);
    return settled;
  }, 10000);
  return last;
}

// Makes the programs below paint the area anew: a cover window hides it, and taking the cover away
// exposes what lies beneath. Override-redirect keeps a window manager from framing or moving the
// cover.
Shot XInput::Repainted(const XBox& box, const std::function<void()>& meanwhile) {
  constexpr uint32_t kCover = 0xFF00FF;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = kCover;
  const Window cover = XCreateWindow(dpy_, DefaultRootWindow(dpy_), box.x, box.y, unsigned(box.width),
                                     unsigned(box.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy_, cover);
  Sync();
  // The cover has to be seen on the screen before it is removed. The comparison needs a box wholly
  // on the screen, as a clipped grab has fewer pixels; otherwise the wait lasts its full 5 seconds
  // before going on.
  const std::vector<uint32_t> covered(size_t(box.width) * box.height, kCover);
  PollUntil([&] {
    if (meanwhile) meanwhile();
    return Grab(box).pixels == covered;
  }, 5000);
  XDestroyWindow(dpy_, cover);
  Sync();
  return Settled(box, meanwhile);
}

std::string XInput::Keep(const Shot& shot, const std::string& name) {
  const std::string path = ArtefactDir() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<uint32_t> bgra(shot.pixels);
  // Shots keep the top byte at zero, which a PNG with alpha would show as fully transparent.
  for (uint32_t& p : bgra) p |= 0xFF000000u;  // 0xAARRGGBB in memory is B, G, R, A
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(shot.width);
  image.height = png_uint_32(shot.height);
  image.format = PNG_FORMAT_BGRA;
  // An empty shot or a failed write gives an empty path, so callers can test the result.
  if (shot.pixels.empty() || !png_image_write_to_file(&image, path.c_str(), 0, bgra.data(), 0, nullptr)) return "";
  return path;
}

bool WindowManager::Start(std::string* why) {
  if (access("/usr/bin/openbox", X_OK) != 0) {
    *why = "openbox is not installed (package openbox)";
    return false;
  }
  // Taken before the fork, so the child can compare it with its own parent.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    *why = "cannot start openbox";
    return false;
  }
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come; a changed parent id
    // reveals that, and the child leaves.
    if (getppid() != parent) _exit(127);
    execl("/usr/bin/openbox", "openbox", "--sm-disable", (char*)nullptr);
    _exit(127);
  }
  // A window manager names itself on the root before it takes windows in; a window it has taken in
  // sits in a frame of its own. A probe window mapped until it is framed shows that it works.
  Display* dpy = XOpenDisplay(nullptr);
  // pid_ stays set here, so the destructor still ends the child.
  if (!dpy) {
    *why = "cannot open the display for openbox";
    return false;
  }
  XSetWindowAttributes attributes{};
  const Window probe = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, 0, &attributes);
  bool framed = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // waitpid gives 0 while openbox runs, so the loop ends early if it has exited.
  while (!framed && std::chrono::steady_clock::now() < end && waitpid(pid_, nullptr, WNOHANG) == 0) {
    XMapWindow(dpy, probe);
    XSync(dpy, False);
    // A map asked for while the manager was still starting may be lost: asked again until taken.
    PollUntil(
        [&] {
          Window root = 0, parent = 0, *children = nullptr;
          unsigned count = 0;
          XQueryTree(dpy, probe, &root, &parent, &children, &count);
          if (children) XFree(children);
          // A failed query leaves both ids at 0, which counts as not framed.
          return (framed = parent != root);
        },
        300);
    // Mapping a window that is already mapped does nothing, so it is unmapped to make the next
    // round a fresh request.
    if (!framed) XUnmapWindow(dpy, probe);
  }
  XDestroyWindow(dpy, probe);
  XCloseDisplay(dpy);
  if (!framed) {
    *why = "openbox did not take over the display";
    // The child is killed and reaped, and pid_ is cleared so that the destructor doesn't signal it
    // again.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
  }
  return true;
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waits for openbox to end, so no zombie stays behind; a wait cut short by a signal is taken
    // up again.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace vx::xtest
