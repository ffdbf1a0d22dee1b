// The main window's menus as a person uses them on an X display: the menu bar by pointer and by
// keys, and a sent fax's context menu, which leaves nothing of itself on the screen when it closes.
#include <gtest/gtest.h>

#include <string>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

constexpr const char* kMainTitle = "Vendrix Fax";

class MainWindowMenusOnX : public FaxdeskOnX {
 protected:
  // The wizard's first page, which File > New Fax opens.
  bool WizardOpens() {
    return vx::xtest::PollUntil([&] { return x_->FindTopLevel(String(kWizardTitle)) != 0; }, 30000);
  }
  static constexpr UINT kWizardTitle = 32901;  // "Send a Fax"
  // "File" on the menu bar, in the main window's coordinates.
  static POINT FileTitle() { return {FrameWidth() + 12, MenuBarMiddle()}; }
};

TEST_F(MainWindowMenusOnX, ClickOnFileThenNewFaxOpensTheWizard) {
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  ASSERT_TRUE(main) << "no main window";
  x_->ClickAt(main, FileTitle().x, FileTitle().y);
  const Window popup = WaitForPopup();
  ASSERT_TRUE(popup) << "File did not open";
  KeepScreen("main-file-menu.png");
  const vx::xtest::XBox menu = x_->Box(popup), window = x_->Box(main);
  // Below its title on the bar, above the window.
  EXPECT_NEAR(menu.x, window.x + FrameWidth(), 4);
  EXPECT_GT(menu.y, window.y + FileTitle().y);
  x_->ClickAt(popup, 30, 10);  // "New Fax...", the first item
  ASSERT_TRUE(WizardOpens());
  EXPECT_TRUE(x_->Popups().empty()) << "the menu stays open";
  KeepScreen("main-file-new-fax-wizard.png");
}

// Escape closes the menu and leaves the bar selected for the keys; the next click on the window
// ends that and does what it always does.
TEST_F(MainWindowMenusOnX, AClickAfterEscapeClosedTheMenuActsAtOnce) {
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  ASSERT_TRUE(main) << "no main window";
  x_->ClickAt(main, FileTitle().x, FileTitle().y);
  ASSERT_TRUE(WaitForPopup()) << "File did not open";
  ASSERT_TRUE(x_->Press("Escape"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "Escape left the menu open";
  x_->Keep(Settled(x_->Box(main)), "x11-input/main-file-menu-escaped.png");
  // The "Send a fax" link (its template rectangle 354, 20, 70 x 9), once.
  const RECT link = DialogPixels({354, 20, 424, 29});
  const POINT client = {DialogClientOrigin().x, DialogClientOrigin().y + GetSystemMetrics(SM_CYMENU)};
  x_->ClickAt(main, client.x + link.left + 12, client.y + (link.top + link.bottom) / 2);
  ASSERT_TRUE(WizardOpens()) << "the click was lost";
  Settled(x_->Box(x_->FindTopLevel(String(kWizardTitle))));
  KeepScreen("main-send-a-fax-after-escape.png");
}

TEST_F(MainWindowMenusOnX, AltFDownEnterOpensTheWizard) {
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  ASSERT_TRUE(main) << "no main window";
  x_->MoveTo(main, 200, 200);  // the keys go to the window under the pointer without a window manager
  ASSERT_TRUE(x_->Press("Alt+F"));
  ASSERT_TRUE(WaitForPopup()) << "Alt+F did not open File";
  KeepScreen("main-alt-f.png");
  x_->Press("Down");
  x_->Press("Return");
  ASSERT_TRUE(WizardOpens());
  EXPECT_TRUE(x_->Popups().empty());
}

// The wizard from the "Send a fax" link: the main window looks inactive under it, and once it is
// cancelled the main window is active again and takes the keys (the program keeps the main window
// disabled until the wizard has gone). The pointer then rests off every window, so the keys go
// where the program gives the X focus, not to the window under the pointer.
TEST_F(MainWindowMenusOnX, AfterTheWizardFromTheLinkTheMainWindowTakesTheKeysAgain) {
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  ASSERT_TRUE(main) << "no main window";
  const POINT caption = {60, GetSystemMetrics(SM_CYDLGFRAME) + 3};  // left of the caption's buttons
  auto caption_is = [&](int colour) {
    return vx::xtest::PollUntil([&] {
      const vx::xtest::XBox b = x_->Box(main);
      return x_->Grab({b.x + caption.x, b.y + caption.y, 1, 1}).at(0, 0) == uint32_t(colour);
    }, 10000);
  };
  const int active = 0x000080, inactive = 0x808080;  // the classic caption colours, as RGB
  ASSERT_TRUE(caption_is(active));
  const RECT link = DialogPixels({354, 20, 424, 29});
  const POINT client = {DialogClientOrigin().x, DialogClientOrigin().y + GetSystemMetrics(SM_CYMENU)};
  x_->ClickAt(main, client.x + link.left + 12, client.y + (link.top + link.bottom) / 2);
  ASSERT_TRUE(WizardOpens());
  x_->MoveTo(x_->Box(main).x + x_->Box(main).width + 40, 5);
  EXPECT_TRUE(caption_is(inactive)) << "the main window looks active under the wizard";
  // A person answers the page once it shows: its title drawn, dark text right of the band.
  const Window wizard = x_->FindTopLevel(String(kWizardTitle));
  EXPECT_TRUE(vx::xtest::PollUntil([&] {
    const vx::xtest::XBox b = x_->Box(wizard);
    return x_->Grab({b.x + b.width / 3, b.y + 30, b.width / 2, 40}).DarkPixels() > 50;
  }, 30000)) << "the wizard's first page was not drawn";
  Settled(x_->Box(wizard));
  KeepScreen("main-under-the-wizard.png");
  // Cancel, bottom right of the wizard (its middle 50 and 20 pixels in from the corner).
  const vx::xtest::XBox w = x_->Box(wizard);
  x_->ClickAt(wizard, w.width - 50, w.height - 20);
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->FindTopLevel(String(kWizardTitle)) == 0; }, 30000))
      << "Cancel left the wizard open";
  x_->MoveTo(x_->Box(main).x + x_->Box(main).width + 40, 5);
  EXPECT_TRUE(caption_is(active)) << "the main window did not become active again";
  ASSERT_TRUE(x_->Press("Alt+F"));
  EXPECT_TRUE(WaitForPopup()) << "the keys did not reach the main window after the wizard";
  Settled(x_->Box(main));
  KeepScreen("main-after-the-wizard-alt-f.png");
  x_->Press("Escape");
}

TEST_F(MainWindowMenusOnX, ASentFaxsContextMenuClosesOnEscapeAndLeavesNothingBehind) {
  const Window main = Start({"dlg", "5000"}, kMainTitle);
  ASSERT_TRUE(main) << "no main window";
  // The first row of the sent faxes' list (its template rectangle 8, 40, 300 x 86).
  const RECT list = DialogPixels({8, 40, 308, 126});
  const POINT client = {DialogClientOrigin().x, DialogClientOrigin().y + GetSystemMetrics(SM_CYMENU)};
  const POINT row = {client.x + list.left + 40, client.y + list.top + 26};
  x_->ClickAt(main, row.x, row.y);  // selects the fax
  x_->ClickAt(main, row.x, row.y, 3);
  const Window popup = WaitForPopup();
  ASSERT_TRUE(popup) << "no context menu";
  const vx::xtest::XBox menu = x_->Box(popup), window = x_->Box(main);
  EXPECT_NEAR(menu.x, window.x + row.x, 2) << "the menu opens at the pointer";
  EXPECT_NEAR(menu.y, window.y + row.y, 2);
  KeepScreen("main-sent-context-menu.png");
  ASSERT_TRUE(x_->Press("Escape"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << "Escape left the menu open";
  // Where the menu was, the screen shows the window's own pixels.
  const vx::xtest::Shot after = Settled(menu);
  const vx::xtest::Shot own = Repainted(menu);
  x_->Keep(after, "x11-input/main-where-the-context-menu-was.png");
  EXPECT_EQ(after.pixels, own.pixels) << "a picture of the closed menu stayed on the window";
  EXPECT_FALSE(x_->FindTopLevel(String(kWizardTitle))) << "Escape chose a command";
}

}  // namespace
}  // namespace vx::client::testing
