// A fax number typed on an X display as a person types it: "+49 30 1234567" in the sender's fax
// number, its "+" from the main keyboard (Shift with "="), stays whole, is shown as typed and is
// what the client stores for its cover pages. Every key goes through the X server; only the user's
// settings are read to check what it stored.
#include <gtest/gtest.h>

#include <string>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

constexpr const char* kSenderTitle = "Sender Information";
constexpr UINT kSheetTitle = 32909;  // "Fax Settings"

using NumberFieldOnX = FaxdeskOnX;

TEST_F(NumberFieldOnX, APlusTypedOnTheMainKeyboardStaysInTheFaxNumber) {
  // The sending page of the settings, whose "Sender Information..." (Alt+I) keeps what is typed.
  const Window sheet = Start({"dlg", "151"}, String(kSheetTitle));
  ASSERT_TRUE(sheet) << "no settings";
  const vx::xtest::XBox pages = x_->Box(sheet);
  Settled(pages);
  x_->MoveTo(sheet, pages.width / 2, pages.height / 2);  // the keys go to the window under the pointer without a manager
  ASSERT_TRUE(x_->Press("Alt+i"));
  const Window sender = x_->WaitForTopLevel(kSenderTitle);
  ASSERT_TRUE(sender) << "Alt+I opened no sender information";
  const vx::xtest::XBox box = x_->Box(sender);
  Settled(box);
  x_->MoveTo(sender, box.width / 2, box.height / 2);  // the keys go to the window under the pointer without a manager
  // The name first (the dialog asks for one), then Tab past the company to the fax number.
  ASSERT_TRUE(x_->Type("Anna Example"));
  ASSERT_TRUE(x_->Press("Tab"));
  ASSERT_TRUE(x_->Press("Tab"));
  ASSERT_TRUE(x_->Type("+49 30 1234567"));
  Settled(box);
  KeepScreen("sender-fax-number-with-plus.png");
  ASSERT_TRUE(x_->Press("Return"));
  ASSERT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(kSenderTitle); }, 20000)) << "Enter left the dialog open";
  // Kept as the dialog has gone.
  vx::xtest::PollUntil([&] { return !ReadClientProfileText("UserInformation", "FaxNumber").empty(); }, 10000);
  EXPECT_EQ(ReadClientProfileText("UserInformation", "FaxNumber"), "+49 30 1234567");
  EXPECT_EQ(ReadClientProfileText("UserInformation", "Name"), "Anna Example");
}

}  // namespace
}  // namespace vx::client::testing
