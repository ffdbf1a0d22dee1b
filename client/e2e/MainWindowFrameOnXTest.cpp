// The main window's frame as a person uses it on an X display, with a window manager (openbox)
// and without: the minimise button on its own title bar minimises it and it comes back as it was;
// it cannot be sized, which it tells the window manager (the manager's maximise leaves it alone)
// and shows in its system menu (Size and Maximize greyed). Every action goes through the X
// server; the program is never asked anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

constexpr const char* kFaxMainTitle = "Vendrix Fax";

// The text lines of a menu's picture, top to bottom, each enabled (drawn in the menu's text
// colour) or not (greyed); separators, a few pixels high, are left out.
std::vector<bool> EnabledLines(const vx::xtest::Shot& menu) {
  auto rgb = [](int index) {
    const COLORREF c = GetSysColor(index);
    return uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  };
  const uint32_t face = rgb(COLOR_MENU), text = rgb(COLOR_MENUTEXT);
  std::vector<bool> lines;
  int first = -1;
  bool enabled = false;
  // Inside the popup's 3-pixel frame.
  for (int y = 3; y <= menu.height - 3; ++y) {
    bool ink = false, dark = false;
    for (int x = 3; y < menu.height - 3 && x < menu.width - 3; ++x) {
      ink = ink || menu.at(x, y) != face;
      dark = dark || menu.at(x, y) == text;
    }
    if (ink) {
      if (first < 0) first = y, enabled = false;
      enabled = enabled || dark;
    } else if (first >= 0) {
      if (y - first > 4) lines.push_back(enabled);
      first = -1;
    }
  }
  return lines;
}

class MainWindowFrame : public FaxdeskOnX, public ::testing::WithParamInterface<bool> {
 protected:
  bool StartManager() {
    std::string why;
    if (manager_.Start(&why)) return true;
    ADD_FAILURE() << why;
    return false;
  }
  // The middle of the caption's minimise button, in the window: the close button at the right end
  // of the caption, the maximise button's place left of it (empty here), the minimise button next.
  static POINT MinimiseButton(int windowWidth) {
    const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    const int button = caption - 2, right = windowWidth - frame;
    return {right - 3 * button - 2 + button / 2, GetSystemMetrics(SM_CYDLGFRAME) + caption / 2};
  }
  static bool SameBox(const vx::xtest::XBox& a, const vx::xtest::XBox& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }

  // With a window manager: it is told the window's least and greatest size are its size, and its
  // maximise (asked for as its keys ask) leaves the window as it is.
  void ManagerCannotSizeIt(Window main, const vx::xtest::XBox& before) {
    const vx::xtest::XInput::SizeLimits limits = x_->SizeLimitsOf(main);
    ASSERT_TRUE(limits.given) << "no size limits";
    EXPECT_EQ(limits.min_width, before.width);
    EXPECT_EQ(limits.max_width, before.width);
    EXPECT_EQ(limits.min_height, before.height);
    EXPECT_EQ(limits.max_height, before.height);
    x_->AskToMaximise(main);
    vx::xtest::PollUntil([] { return false; }, 1500);  // the manager's time to act, had it acted
    EXPECT_TRUE(SameBox(x_->Box(main), before)) << "the window manager maximised it";
  }
  // Without one, Alt+Space opens the window's own system menu: neither Size nor Maximize, nor
  // Restore while the window is as it was opened.
  void SystemMenuCannotSizeIt(Window main) {
    x_->MoveTo(main, 200, 200);  // the keys go to the window under the pointer without a window manager
    ASSERT_TRUE(x_->Press("Alt+space"));
    const Window menu = WaitForPopup();
    ASSERT_TRUE(menu) << "Alt+Space did not open the system menu";
    const vx::xtest::Shot picture = Settled(x_->Box(menu));
    x_->Keep(picture, "x11-input/main-system-menu.png");
    KeepScreen("main-system-menu-screen.png");
    // Restore, Move, Size, Minimize, Maximize, Close, About.
    EXPECT_EQ(EnabledLines(picture), (std::vector<bool>{false, true, false, true, false, true, true}));
    x_->Press("Escape");
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "Escape left the menu open";
  }

  vx::xtest::WindowManager manager_;
};

TEST_P(MainWindowFrame, ItCannotBeSizedAndItsTitleBarsButtonMinimisesIt) {
  const bool manager = GetParam();
  if (manager && !StartManager()) return;
  const std::string name = manager ? "main-minimised-with-openbox" : "main-minimised-without-a-window-manager";
  const Window main = Start({"dlg", "5000"}, kFaxMainTitle);
  ASSERT_TRUE(main) << "no main window";
  const vx::xtest::XBox before = x_->Box(main);
  Settled(before);
  if (manager)
    ManagerCannotSizeIt(main, before);
  else
    SystemMenuCannotSizeIt(main);

  const POINT button = MinimiseButton(before.width);
  x_->ClickAt(main, button.x, button.y);
  if (manager) {
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->Viewable(main); }, 10000)) << "the button did not minimise";
    KeepScreen(name + ".png");
    x_->AskManager(main, "_NET_ACTIVE_WINDOW", {2 /* a task list */, 0 /* now */, 0});
  } else {
    // Without a window manager a minimised window stays on the screen as its caption, bottom left.
    vx::xtest::XBox small;
    ASSERT_TRUE(vx::xtest::PollUntil([&] {
      small = x_->Box(main);
      return small.height < 40;
    }, 10000)) << "the button did not minimise";
    EXPECT_EQ(small.x, 0);
    Settled(small);
    KeepScreen(name + ".png");
    const POINT restore = MinimiseButton(small.width);  // its button restores now
    x_->ClickAt(main, restore.x, restore.y);
  }
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Viewable(main) && SameBox(x_->Box(main), before); }, 10000))
      << "the window did not come back where it was";
  const vx::xtest::Shot back = Settled(before);
  KeepScreen(name + "-restored.png");
  EXPECT_EQ(back.pixels, Repainted(before).pixels) << "the restored window does not show its own picture";
}

INSTANTIATE_TEST_SUITE_P(Manager, MainWindowFrame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "none"; });

}  // namespace
}  // namespace vx::client::testing
