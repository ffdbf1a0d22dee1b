// A window's menu bar on an X server of the test's own, worked as a person works it through the X
// server (XTest): once Escape has closed the menu, or F10 has selected the bar, the bar waits for
// the keys, yet the next click anywhere else ends that and acts where it lands; a click on another
// title opens its menu; and the bar lets go when another program takes the keyboard. Screenshots
// go to the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::user::test {
namespace {

enum : UINT { kNew = 101, kCut = 201, kButton = 300 };

std::mutex g_mu;
std::vector<std::string> g_heard;  // "popup File", "exit", "button", "command 101"
HMENU g_file = nullptr, g_edit = nullptr;

void Hear(const std::string& what) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_heard.push_back(what);
}
std::vector<std::string> Heard() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_heard;
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITMENUPOPUP:
      Hear(reinterpret_cast<HMENU>(w) == g_file ? "popup File" : "popup Edit");
      break;
    case WM_EXITMENULOOP: Hear("exit"); break;
    case WM_COMMAND:
      Hear(LOWORD(w) == kButton ? "button" : "command " + std::to_string(LOWORD(w)));
      return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// A frame with "&File" (New) and "&Edit" (Cut) on its bar and a push button in its client area.
class MenuBarOnX : public vx::xtest::OnTestDisplay<> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MenuBarOnX";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&wc);
    RegisterStandardControls();
    g_file = CreatePopupMenu();
    AppendMenuA(g_file, MF_STRING, kNew, "&New");
    g_edit = CreatePopupMenu();
    AppendMenuA(g_edit, MF_STRING, kCut, "Cu&t");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(g_file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(g_edit), "&Edit");
    owner_ = CreateWindowExA(0, "MenuBarOnX", "Menus on X", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 260,
                             nullptr, bar, nullptr, nullptr);
    ASSERT_TRUE(owner_);
    button_ = CreateWindowExA(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 100, 100, 30,
                              owner_, reinterpret_cast<HMENU>(kButton), nullptr, nullptr);
    ASSERT_TRUE(button_);
    UpdateWindow(owner_);
    const uint32_t top = VxHandleToUlong(owner_);
    ASSERT_TRUE(vx::xtest::PumpUntil([&] { return X11WindowOf(top) != 0; })) << "no X window appeared";
  }
  void TearDown() override {
    if (owner_) DestroyWindow(owner_);
    OnTestDisplay::TearDown();
  }

  // A title of the bar, in the middle, on the screen.
  POINT BarTitle(int i) const {
    auto w = FindWindowObject(owner_);
    const RECT item = LayOutMenuBar(GetMenu(owner_), MenuBarRect(*w))[size_t(i)];
    RECT at;
    GetWindowRect(owner_, &at);
    return {at.left + (item.left + item.right) / 2, at.top + (item.top + item.bottom) / 2};
  }
  POINT ButtonMiddle() const {
    RECT r;
    GetWindowRect(button_, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HWND owner_ = nullptr, button_ = nullptr;
};

// What a person does on the X server, on a thread of its own: the window's thread is in the menu's
// modal loop meanwhile.
struct Person {
  vx::xtest::XInput& x;
  bool ok = true;
  void Click(POINT at) { x.ClickAt(at.x, at.y); }
  void Press(const char* key) { ok = x.Press(key) && ok; }
  void AwaitPopups(size_t count, const char* what) {
    if (!vx::xtest::PollUntil([&] { return x.Popups().size() == count; })) {
      ADD_FAILURE() << what;
      ok = false;
    }
  }
  void Keep(const std::string& name) { x.Keep(x.GrabScreen(), "x11-input/" + name + ".png"); }
};

struct Case {
  const char* name;
  std::function<void(Person&, POINT file, POINT edit, POINT button)> act;
  std::vector<std::string> heard;
};

// Escape on an open menu leaves the bar selected; so does F10. The first click after acts.
TEST_F(MenuBarOnX, TheBarSelectedForTheKeysLetsTheNextClickActAndAnotherProgramTakeTheKeyboard) {
  vx::xtest::XInput x;
  ASSERT_TRUE(x.ok()) << "no XTest extension";
  const Case cases[] = {
      {"menu-bar-escape-then-click-the-button",
       [](Person& p, POINT file, POINT, POINT button) {
         p.Click(file);
         p.AwaitPopups(1, "File did not open");
         p.Press("Escape");
         p.AwaitPopups(0, "Escape left File open");
         p.Keep("menu-bar-escaped");
         p.Click(button);
       },
       {"popup File", "exit", "button"}},
      {"menu-bar-f10-then-click-the-button",
       [](Person& p, POINT, POINT, POINT button) {
         p.x.MoveTo(button.x, button.y - 40);  // the keys go to the window under the pointer
         p.Press("F10");
         p.Click(button);
       },
       {"exit", "button"}},
      {"menu-bar-escape-then-click-edit",
       [](Person& p, POINT file, POINT edit, POINT) {
         p.Click(file);
         p.AwaitPopups(1, "File did not open");
         p.Press("Escape");
         p.AwaitPopups(0, "Escape left File open");
         p.Click(edit);
         p.AwaitPopups(1, "Edit did not open");
         p.Keep("menu-bar-escape-then-edit");
         p.Press("Escape");
         p.Press("Escape");
       },
       {"popup File", "popup Edit", "exit"}},
      {"menu-bar-escape-then-another-program-takes-the-keyboard",
       [](Person& p, POINT file, POINT, POINT) {
         p.Click(file);
         p.AwaitPopups(1, "File did not open");
         p.Press("Escape");
         p.AwaitPopups(0, "Escape left File open");
         Display* dpy = p.x.display();
         const ::Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 600, 400, 100, 60, 0, 0, 0xFFFFFF);
         XMapRaised(dpy, other);
         p.x.Sync();
         vx::xtest::PollUntil([&] {
           XWindowAttributes a = {};
           return XGetWindowAttributes(dpy, other, &a) && a.map_state == IsViewable;
         });
         XSetInputFocus(dpy, other, RevertToPointerRoot, CurrentTime);
         p.x.Sync();
       },
       {"popup File", "exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_heard.clear();
    }
    Person person{x};
    const POINT file = BarTitle(0), edit = BarTitle(1), button = ButtonMiddle();
    POINT spare = {20, 20};  // an empty spot of the client area
    ClientToScreen(owner_, &spare);
    std::atomic<bool> acted = false;
    std::thread driver([&] {
      c.act(person, file, edit, button);
      // A menu that holds on keeps the window's thread in its loop: a click on the window frees it,
      // so that the case fails rather than hangs.
      if (!vx::xtest::PollUntil([&] { return Heard().size() >= c.heard.size(); }, 10000)) {
        ADD_FAILURE() << "not all of it followed";
        person.Click(spare);
      }
      acted = true;
    });
    const bool heard = vx::xtest::PumpUntil([&] { return acted && Heard().size() >= c.heard.size(); });
    driver.join();
    vx::xtest::PumpUntil([] { return false; }, 1);  // nothing more follows
    person.Keep(c.name);
    ASSERT_TRUE(person.ok);
    EXPECT_TRUE(heard);
    EXPECT_EQ(Heard(), c.heard);
    // The menu let go of everything: no selection on the bar, no capture.
    EXPECT_EQ(MenuBarHighlight(GetMenu(owner_)), -1);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

}  // namespace
}  // namespace vx::user::test
