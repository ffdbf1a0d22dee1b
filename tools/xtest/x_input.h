// A person at the test's X display: pointer moves, clicks, the wheel, keys and typed text sent
// through the XTest extension only, so a program under test gets them from the X server exactly as
// it gets a user's; plus finding windows by title, waiting for what should follow, screenshots, and
// a window manager for the cases that need one.
//
//   vx::xtest::XInput x;                           // its own connection to $DISPLAY
//   Window main = x.WaitForTopLevel("Fax Desk");   // a viewable top-level with that title
//   x.ClickAt(main, 20, 10);                       // left click, window coordinates
//   x.Press("Alt+F"); x.Press("Down"); x.Press("Return");
//   x.Type("200%");
//   ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x.Popups().empty(); }));
//   x.Keep(x.Grab(x.Box(x.Popups().back())), "menus/file-popup.png");   // test-artefacts/...
//
// Chords are key names joined by '+': modifiers Ctrl, Alt, Shift, Super, then one key by its
// keysym name ("Tab", "Escape", "Return", "Down", "F10", "Next", a letter; "Enter", "Esc",
// "PageDown" and "PageUp" are taken too). A letter in a chord is the unshifted key: "Alt+F" is Alt
// with the F key, not Alt+Shift+f. The wheel is buttons 4 (up) and 5 (down).
//
// Popups() lists the viewable override-redirect top-level windows (menus, drop-down lists, tool
// tips) bottom to top. FindTopLevel looks through a window manager's frames to the program's own
// window. PollUntil does not pump any message queue: a test whose windows live in its own process
// pumps in its predicate (or uses pump_until.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <sys/types.h>

namespace vx::xtest {

// A rectangle in root (screen) coordinates.
struct XBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Screen pixels as 0x00RRGGBB, row after row.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // The part at (x, y) of the given size, clipped to the shot.
  Shot Part(int x, int y, int w, int h) const;
  // How many pixels are dark (text, lines, check marks): a window's face is not.
  int DarkPixels() const;
};

// Calls `done` every 20 ms until it holds or `ms` milliseconds pass.
bool PollUntil(const std::function<bool()>& done, int ms = 15000);

class XInput {
 public:
  XInput();  // connects to $DISPLAY; ok() says whether that worked and XTest is there
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;
  ~XInput();
  bool ok() const { return dpy_ && xtest_; }
  Display* display() const { return dpy_; }

  // The pointer, in screen coordinates or relative to a window's top-left pixel.
  void MoveTo(int x, int y);
  void MoveTo(Window w, int x, int y);
  void Click(int button = 1);  // at the pointer: 1 left, 2 middle, 3 right, 4/5 wheel
  void ClickAt(int x, int y, int button = 1);
  void ClickAt(Window w, int x, int y, int button = 1);
  void DoubleClickAt(Window w, int x, int y);
  void ButtonDown(int button = 1);
  void ButtonUp(int button = 1);
  // `notches` of the wheel at the pointer: positive scrolls down, negative up.
  void Wheel(int notches);

  // One chord ("Alt+F", "Ctrl+Tab", "Escape"); false when a name is no key of this keyboard.
  bool Press(const std::string& chord);
  // Each character as its key, with Shift where the keyboard needs it (ASCII and Latin-1).
  bool Type(const std::string& text);

  // The viewable top-level window with this title (WM_NAME or _NET_WM_NAME), or 0.
  Window FindTopLevel(const std::string& title);
  Window WaitForTopLevel(const std::string& title, int ms = 20000);
  // Viewable override-redirect top-level windows, bottom to top.
  std::vector<Window> Popups();
  // The window's area on the screen (empty once it is gone).
  XBox Box(Window w);
  std::string Title(Window w);
  bool Viewable(Window w);
  // The least and greatest size `w` tells a window manager (WM_NORMAL_HINTS); `given` is false when
  // it says neither.
  struct SizeLimits {
    bool given = false;
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  };
  SizeLimits SizeLimitsOf(Window w);
  // Asks the window manager for something about `w` (_NET_ACTIVE_WINDOW, _NET_WM_STATE), as its
  // keys, a pager or a task list do; AskToMaximise asks for both maximised states at once.
  void AskManager(Window w, const char* message, const std::vector<long>& values);
  void AskToMaximise(Window w);

  // What the screen shows in `box` (clipped to the screen), or in the window's area.
  Shot Grab(const XBox& box);
  Shot Grab(Window w) { return Grab(Box(w)); }
  Shot GrabScreen();
  // What the screen shows in `box` once the program has stopped painting there: two grabs a
  // moment apart that agree. `meanwhile` runs between the grabs: a test whose windows live in its
  // own process pumps their messages there, else it only waits.
  Shot Settled(const XBox& box, const std::function<void()>& meanwhile = {});
  // What the program paints itself in `box` once X asks it to: a window of the test's covers the
  // area and goes, and the program's repaint is read once it has settled. Pixels a closed popup
  // left behind on a window are not part of its repaint.
  Shot Repainted(const XBox& box, const std::function<void()>& meanwhile = {});
  // Writes the shot to test-artefacts/<name> under the build (sub-folders made); returns the path.
  std::string Keep(const Shot& shot, const std::string& name);

  void Sync();  // every request so far has reached the server

 private:
  bool Key(unsigned long keysym, bool down);
  Window Find(Window w, const std::string& title, int depth);

  Display* dpy_ = nullptr;
  bool xtest_ = false;
};

// A window manager (Debian's openbox) on $DISPLAY for the cases that depend on one; stopped with
// the object. Start() is false, with the reason, when openbox is missing or does not take over.
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager();
  bool Start(std::string* why);

 private:
  pid_t pid_ = -1;
};

}  // namespace vx::xtest
