// Help asked for on an X display where no help is installed: the send wizard's Help button, clicked
// by the mouse, puts a message box titled "Help" over the wizard that says so, and a click on its
// OK closes it with the wizard still there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

constexpr const char* kMainTitle = "Vendrix Fax";
constexpr UINT kWizardTitle = 32901;  // "Send a Fax"
using HelpOnX = FaxdeskOnX;

TEST_F(HelpOnX, TheWizardsHelpButtonSaysNoHelpIsInstalled) {
  // A help folder without pages: nothing installed, whatever the machine has.
  const std::string noHelp = std::string(std::getenv("VENDRIX_ROOT")) + "/no-help";
  std::filesystem::create_directories(noHelp);
  setenv("VX_HELP_DIR", noHelp.c_str(), 1);
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  unsetenv("VX_HELP_DIR");  // the program has it; the next case starts without
  ASSERT_TRUE(main) << "no main window";
  // File > New Fax..., its first item.
  x_->ClickAt(main, FrameWidth() + 12, MenuBarMiddle());
  const Window file = WaitForPopup();
  ASSERT_TRUE(file) << "File did not open";
  x_->ClickAt(file, 30, 10);
  const Window wizard = x_->WaitForTopLevel(String(kWizardTitle), 30000);
  ASSERT_TRUE(wizard) << "no wizard";
  // The round Help button at the bottom left of the wizard's client area, 23 pixels high.
  const vx::xtest::XBox steps = x_->Box(wizard);
  Settled(steps);
  x_->ClickAt(wizard, DialogClientOrigin().x + 13 + 11, steps.height - GetSystemMetrics(SM_CYDLGFRAME) - 8 - 11);

  const Window shown = x_->WaitForTopLevel("Help");
  ASSERT_TRUE(shown) << "Help showed nothing";
  const vx::xtest::XBox box = x_->Box(shown);
  const vx::xtest::Shot picture = Settled(box);
  KeepScreen("help-not-installed.png");
  // Whole on the screen, over the wizard, and showing what the box paints.
  const Screen* screen = DefaultScreenOfDisplay(x_->display());
  EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= screen->width && box.y + box.height <= screen->height);
  EXPECT_TRUE(steps.contains(box.x + box.width / 2, box.y + box.height / 2)) << "the box is not over the wizard";
  EXPECT_EQ(picture.pixels, Repainted(box).pixels) << "the screen does not show the message box's own picture";

  // Its one button, OK, centred 12 pixels above the bottom of its client area, 23 high.
  x_->ClickAt(shown, box.width / 2, box.height - GetSystemMetrics(SM_CYDLGFRAME) - 12 - 11);
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel("Help"); })) << "OK left the box open";
  EXPECT_TRUE(x_->FindTopLevel(String(kWizardTitle))) << "the wizard went with the box";
}

}  // namespace
}  // namespace vx::client::testing
