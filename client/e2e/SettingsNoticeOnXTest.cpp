// faxdesk started on an X display over a settings file that is no settings file (emptied): before
// anything else it shows a box that says the file was put aside and where, whole on the screen; a
// click on its OK goes on to the first start's questions, which keep their answers from now on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

constexpr UINT kCaptionVendrixFax = 57355;
constexpr UINT kSenderTitle = 57420;  // "Sender Information"
using SettingsNoticeOnX = FaxdeskOnX;

TEST_F(SettingsNoticeOnX, AnEmptiedSettingsFileIsPutAsideAndTheBoxSayingSoLeadsToTheFirstStart) {
  const std::string user = std::string(std::getenv("VENDRIX_ROOT")) + "/user";
  std::ofstream(user + "/registry.txt", std::ios::trunc);
  const Window box = Start({}, String(kCaptionVendrixFax));
  ASSERT_TRUE(box) << "no box at the start";
  EXPECT_TRUE(fs::exists(user + "/registry.damaged.txt")) << "the emptied file is not kept";

  // Whole on the screen, and showing what the box paints itself.
  const vx::xtest::XBox shown = x_->Box(box);
  const vx::xtest::Shot picture = Settled(shown);
  KeepScreen("settings-file-put-aside.png");
  const Screen* screen = DefaultScreenOfDisplay(x_->display());
  EXPECT_TRUE(shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= screen->width &&
              shown.y + shown.height <= screen->height);
  EXPECT_EQ(picture.pixels, Repainted(shown).pixels) << "the screen does not show the box's own picture";
  EXPECT_GT(picture.Part(0, shown.height / 4, shown.width, shown.height / 2).DarkPixels(), 2000)
      << "the box shows little text";

  // OK, at the bottom right of the box's client area however the box grew to fit its text.
  const RECT margin = DialogPixels(RECT{0, 0, 10 + 25, 6 + 7});
  x_->ClickAt(box, shown.width - FrameWidth() - margin.right,
              shown.height - GetSystemMetrics(SM_CYDLGFRAME) - margin.bottom);
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel(String(kCaptionVendrixFax)); }))
      << "OK left the box open";
  const Window sender = x_->WaitForTopLevel(String(kSenderTitle), 30000);
  ASSERT_TRUE(sender) << "the first start's questions did not follow";
  Settled(x_->Box(sender));
  KeepScreen("settings-file-put-aside-then-sender.png");

  // Later (the sender dialog's Cancel) ends this start; the fresh settings file is one.
  const RECT cancel = DialogPixels(RECT{193, 156, 193 + 50, 156 + 14});
  x_->ClickAt(sender, DialogClientOrigin().x + (cancel.left + cancel.right) / 2,
              DialogClientOrigin().y + (cancel.top + cancel.bottom) / 2);
  EXPECT_NE(run_->Wait(60000), vx::uidrive::testing::FaxdeskRun::kStillRunning) << "faxdesk did not end";
  std::ifstream fresh(user + "/registry.txt");
  std::string first;
  std::getline(fresh, first);
  EXPECT_EQ(first, "VXREG 1");
  EXPECT_EQ(fs::file_size(user + "/registry.damaged.txt"), 0u) << "the kept copy is the file as it was";
}

}  // namespace
}  // namespace vx::client::testing
