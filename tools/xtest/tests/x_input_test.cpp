// The X input harness against a plain Xlib client: what it sends arrives as a user's pointer, wheel
// and keys at the coordinates and with the modifiers asked for; it finds windows by title with and
// without a window manager's frames, lists override-redirect popups, and its screenshots hold what
// the screen shows.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vx::xtest {
namespace {

class XInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!xvfb_.Start(&why)) GTEST_SKIP() << why;
    client_ = XOpenDisplay(nullptr);
    ASSERT_TRUE(client_);
    input_ = std::make_unique<XInput>();
    ASSERT_TRUE(input_->ok()) << "no XTest extension on " << xvfb_.display();
  }
  void TearDown() override {
    input_.reset();
    if (client_) XCloseDisplay(client_);
  }

  // A mapped window of the test's client, filled with one colour.
  Window MakeWindow(const std::string& title, int x, int y, int w, int h, unsigned long colour, bool popup = false) {
    XSetWindowAttributes a{};
    a.background_pixel = colour;
    a.override_redirect = popup;
    a.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | ExposureMask | StructureNotifyMask;
    Window win = XCreateWindow(client_, DefaultRootWindow(client_), x, y, unsigned(w), unsigned(h), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XStoreName(client_, win, title.c_str());
    XMapWindow(client_, win);
    XSync(client_, False);
    return win;
  }

  // The client's events of these types that arrive within a short wait, in order.
  std::vector<XEvent> Events(std::initializer_list<int> types, size_t want) {
    std::vector<XEvent> got;
    PollUntil([&] {
      while (XPending(client_)) {
        XEvent e;
        XNextEvent(client_, &e);
        for (int t : types)
          if (e.type == t) got.push_back(e);
      }
      return got.size() >= want;
    }, 5000);
    return got;
  }

  Xvfb xvfb_;
  Display* client_ = nullptr;
  std::unique_ptr<XInput> input_;
};

TEST_F(XInputTest, PointerWheelAndKeysArriveAsAUsersInput) {
  const Window win = MakeWindow("Input target", 100, 80, 300, 200, 0x336699);
  ASSERT_EQ(input_->WaitForTopLevel("Input target"), win);
  const XBox box = input_->Box(win);
  EXPECT_EQ(box.x, 100);
  EXPECT_EQ(box.y, 80);
  EXPECT_EQ(box.width, 300);

  input_->ClickAt(win, 10, 20);
  input_->ClickAt(win, 50, 60, 3);
  input_->DoubleClickAt(win, 5, 5);
  input_->Wheel(1);
  input_->Wheel(-1);
  const std::vector<XEvent> presses = Events({ButtonPress}, 6);
  ASSERT_EQ(presses.size(), 6u);
  struct Want { unsigned button; int x, y; } wants[] = {{1, 10, 20}, {3, 50, 60}, {1, 5, 5}, {1, 5, 5}, {5, 5, 5}, {4, 5, 5}};
  for (size_t i = 0; i < std::size(wants); ++i) {
    EXPECT_EQ(presses[i].xbutton.button, wants[i].button) << i;
    EXPECT_EQ(presses[i].xbutton.x, wants[i].x) << i;
    EXPECT_EQ(presses[i].xbutton.y, wants[i].y) << i;
  }
  // The two clicks of a double click come well within a double-click time.
  EXPECT_LT(presses[3].xbutton.time - presses[2].xbutton.time, 200u);

  XSetInputFocus(client_, win, RevertToParent, CurrentTime);
  XSync(client_, False);
  ASSERT_TRUE(input_->Press("Alt+F"));
  ASSERT_TRUE(input_->Press("Ctrl+Tab"));
  ASSERT_TRUE(input_->Press("PageDown"));
  ASSERT_TRUE(input_->Type("aB%"));
  EXPECT_FALSE(input_->Press("Alt+NoSuchKey"));
  const std::vector<XEvent> keys = Events({KeyPress}, 10);
  std::vector<std::pair<KeySym, unsigned>> typed;  // the keysym each press means, with its modifiers
  for (XEvent e : keys) {
    char text[8];
    KeySym sym = NoSymbol;
    XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
    if (!IsModifierKey(sym)) typed.push_back({sym, e.xkey.state & (ShiftMask | ControlMask | Mod1Mask)});
  }
  const std::vector<std::pair<KeySym, unsigned>> want = {
      {XK_f, Mod1Mask}, {XK_Tab, ControlMask}, {XK_Next, 0}, {XK_a, 0}, {XK_B, ShiftMask}, {XK_percent, ShiftMask}};
  EXPECT_EQ(typed, want);
}

TEST_F(XInputTest, PopupsAndScreenshotsShowWhatIsOnTheScreen) {
  const Window owner = MakeWindow("Owner", 50, 50, 400, 300, 0x00ff00);
  ASSERT_TRUE(input_->WaitForTopLevel("Owner"));
  EXPECT_TRUE(input_->Popups().empty());
  const Window popup = MakeWindow("", 100, 100, 120, 80, 0xff0000, true);
  ASSERT_TRUE(PollUntil([&] { return input_->Popups() == std::vector<Window>{popup}; }));

  // The popup lies over its owner on the screen.
  const Shot shot = input_->Grab(input_->Box(owner));
  ASSERT_EQ(shot.width, 400);
  EXPECT_EQ(shot.at(10, 10), 0x00ff00u);
  EXPECT_EQ(shot.at(60, 60), 0xff0000u);
  EXPECT_EQ(shot.Part(50, 50, 120, 80).pixels, std::vector<uint32_t>(120 * 80, 0xff0000u));
  EXPECT_EQ(input_->Grab(popup).pixels.size(), 120u * 80u);

  // The kept picture reads back as it was taken.
  const std::string path = input_->Keep(shot, "xtest/popup-over-owner.png");
  ASSERT_FALSE(path.empty());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> read(size_t(image.width) * image.height);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  for (uint32_t& p : read) p &= 0xFFFFFF;
  EXPECT_EQ(read, shot.pixels);

  XDestroyWindow(client_, popup);
  XSync(client_, False);
  EXPECT_TRUE(input_->Box(popup).empty()) << "a window that is gone has no area";
  EXPECT_TRUE(PollUntil([&] { return input_->Popups().empty(); }));
}

TEST_F(XInputTest, UnderAWindowManagerTheProgramsWindowIsFoundInsideItsFrame) {
  WindowManager wm;
  std::string why;
  if (!wm.Start(&why)) GTEST_SKIP() << why;
  const Window win = MakeWindow("Framed", 100, 100, 200, 150, 0x0000ff);
  ASSERT_EQ(input_->WaitForTopLevel("Framed"), win);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(PollUntil([&] {
    XQueryTree(client_, win, &root, &parent, &children, &count);
    if (children) XFree(children);
    return parent != root;
  })) << "openbox did not frame the window";
  // A click on the client area reaches the program at the same window coordinates.
  ASSERT_TRUE(PollUntil([&] { return input_->Box(win).y > 0; }));
  input_->ClickAt(win, 30, 40);
  const std::vector<XEvent> presses = Events({ButtonPress}, 1);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].xbutton.x, 30);
  EXPECT_EQ(presses[0].xbutton.y, 40);
  input_->Keep(input_->GrabScreen(), "xtest/window-under-openbox.png");
}

}  // namespace
}  // namespace vx::xtest
