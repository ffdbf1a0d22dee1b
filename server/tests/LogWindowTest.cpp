/*
 * Drives the log window through real window messages and checks it against the sink behind it.
 * Lines flow from the sink to the edit control by way of a posted wake-up, so a test has to pump
 * messages before it reads what the window shows. Clicks travel the other way and switch
 * categories, clear the text or open and close the log file. The windows are children of a hidden
 * server frame that the fixture creates, and modal dialogs are answered by a test hook that has to
 * be installed before the message that opens them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/user/user.h"
#include "server/AboutBox.h"
#include "server/LogWindow.h"
#include "server/ServerFrame.h"
#include "server/tests/LogWindowSupport.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

class LogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryA("sarvres");
    // A fatal failure in SetUp skips the test body but not TearDown, which therefore has to cope
    // with a frame that was never created.
    ASSERT_NE(resources_, nullptr);
    // The log window is a child of the server's frame, as in the running server.
    frame_ = testing::QuietFrame(resources_);
    ASSERT_NE(frame_, nullptr);
    sink_.RegisterCategory("General Dbug Msg", kLogCatGeneral);
    sink_.RegisterCategory("Transmitted Chars", kLogCatTransmittedChars, "-->> %s\r");
    sink_.RegisterCategory("Faxlist Class", kLogCatFaxlist);
  }
  void TearDown() override {
    // The frame was created with the resource module's handle, so it goes before the module is
    // unloaded.
    frame_.reset();
    FreeLibrary(resources_);
  }

  std::string Text(const CTolvexView& window) const {
    // The control's text is cut to fit this buffer, so a test that logs more than 4095 characters
    // would compare a shortened text.
    char buffer[4096] = {};
    GetDlgItemTextA(window.Window(), kLogTextControl, buffer, sizeof buffer);
    return buffer;
  }
  // The category names a list shows, and each item's category number.
  std::vector<std::pair<std::string, int>> List(const CTolvexView& window, int id) const {
    std::vector<std::pair<std::string, int>> items;
    int count = static_cast<int>(SendDlgItemMessageA(window.Window(), id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char name[64] = {};
      SendDlgItemMessageA(window.Window(), id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
      // The item data carries the category number, which lets a test see that a moved name kept
      // its number.
      items.emplace_back(name, static_cast<int>(SendDlgItemMessageA(window.Window(), id, LB_GETITEMDATA, i, 0)));
    }
    return items;
  }
  void Click(const CTolvexView& window, int id) {
    // SendMessage returns only after the window has handled the click, so its effects can be
    // checked at once without pumping.
    SendMessageA(window.Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  void Select(const CTolvexView& window, int list, int index) {
    // LB_SETSEL works on multiple-selection lists and leaves other selected items alone, so
    // repeated calls build up a selection.
    SendDlgItemMessageA(window.Window(), list, LB_SETSEL, TRUE, index);
  }

  HINSTANCE resources_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  // Being a member, the sink outlives the log windows, which are locals of the test bodies and
  // hold on to it.
  LogWindowSink sink_;
};

using Items = std::vector<std::pair<std::string, int>>;

TEST_F(LogWindowTest, ButtonsMoveCategoriesBetweenTheListsAndSwitchThem) {
  CTolvexView window(sink_);
  ASSERT_TRUE(window.Create(resources_, frame_->Window()));
  EXPECT_TRUE(List(window, kEnabledListControl).empty());
  EXPECT_EQ(List(window, kDisabledListControl),
            (Items{{"General Dbug Msg", 1}, {"Transmitted Chars", 5}, {"Faxlist Class", 10}}));

  // Items 0 and 2 are picked with a gap between them, so the move has to handle a selection that
  // is not contiguous and keep its order.
  Select(window, kDisabledListControl, 0);
  Select(window, kDisabledListControl, 2);
  Click(window, kEnableSelectedButton);
  EXPECT_EQ(List(window, kEnabledListControl), (Items{{"General Dbug Msg", 1}, {"Faxlist Class", 10}}));
  EXPECT_EQ(List(window, kDisabledListControl), (Items{{"Transmitted Chars", 5}}));
  EXPECT_TRUE(sink_.IsEnabled(kLogCatGeneral));
  EXPECT_TRUE(sink_.IsEnabled(kLogCatFaxlist));
  EXPECT_FALSE(sink_.IsEnabled(kLogCatTransmittedChars));
  // The moved items arrive unselected; otherwise the next Disable click would take them back along
  // with the one picked below.
  EXPECT_EQ(SendDlgItemMessageA(window.Window(), kEnabledListControl, LB_GETSELCOUNT, 0, 0), 0);

  Select(window, kEnabledListControl, 1);
  Click(window, kDisableSelectedButton);
  EXPECT_FALSE(sink_.IsEnabled(kLogCatFaxlist));
  EXPECT_EQ(List(window, kEnabledListControl), (Items{{"General Dbug Msg", 1}}));

  Click(window, kEnableAllButton);
  EXPECT_EQ(List(window, kEnabledListControl).size(), 3u);
  EXPECT_TRUE(List(window, kDisabledListControl).empty());
  Click(window, kDisableAllButton);
  EXPECT_TRUE(List(window, kEnabledListControl).empty());
  EXPECT_FALSE(sink_.IsEnabled(kLogCatGeneral));

  // Nothing selected: the move buttons change nothing.
  Click(window, kEnableSelectedButton);
  EXPECT_EQ(List(window, kDisabledListControl).size(), 3u);
}

TEST_F(LogWindowTest, ShowsLinesCutAtBreaksOnceTheGuiThreadRuns) {
  sink_.EnableAll(true);
  sink_.Write(kLogCatGeneral, "before");  // written before the window: shown at creation
  CTolvexView window(sink_);
  ASSERT_TRUE(window.Create(resources_, frame_->Window()));
  EXPECT_EQ(Text(window), "before");

  // A session thread writes; it only posts, so the edit changes when the GUI thread pumps.
  std::thread session([this] {
    sink_.Write(kLogCatGeneral, "\r\nA\r\nB");
    sink_.Write(kLogCatTransmittedChars, "ATZ");
    sink_.Write(kLogCatGeneral, std::string(150, 'x'));
  });
  // Joining first means all three writes are finished, so the unchanged text below shows that
  // writing alone does not touch the edit control.
  session.join();
  EXPECT_EQ(Text(window), "before");
  vx::user::PumpPendingMessages();
  // The "\r" of the "-->> %s\r" format shows up as "\r\n", while "B" has no break and the next
  // line continues right after it. The 150 x's stay in one run.
  EXPECT_EQ(Text(window), "before\r\nA\r\nB-->> ATZ\r\n" + std::string(150, 'x'));
  EXPECT_EQ(Text(window), sink_.Text());

  // Disabled categories do not reach the window.
  sink_.Enable(kLogCatFaxlist, false);
  sink_.Write(kLogCatFaxlist, "hidden");
  vx::user::PumpPendingMessages();
  EXPECT_EQ(Text(window), sink_.Text());
  EXPECT_EQ(Text(window).find("hidden"), std::string::npos);
}

TEST_F(LogWindowTest, ClearEmptiesTheWindowAndTheKeptText) {
  sink_.EnableAll(true);
  CTolvexView window(sink_);
  ASSERT_TRUE(window.Create(resources_, frame_->Window()));
  sink_.Write(kLogCatGeneral, "old line\r");
  vx::user::PumpPendingMessages();
  Click(window, kClearButton);
  EXPECT_EQ(Text(window), "");
  EXPECT_EQ(sink_.Text(), "");
  // The next line must appear alone: had only the control been cleared, the old text could come
  // back from the sink.
  sink_.Write(kLogCatGeneral, "new");
  vx::user::PumpPendingMessages();
  EXPECT_EQ(Text(window), "new");
}

TEST_F(LogWindowTest, OutputAfterTheWindowIsGoneIsStillKept) {
  sink_.EnableAll(true);
  {
    CTolvexView window(sink_);
    ASSERT_TRUE(window.Create(resources_, frame_->Window()));
  }
  sink_.Write(kLogCatGeneral, "still logged");
  vx::user::PumpPendingMessages();  // a late wake-up must not reach the destroyed window
  EXPECT_EQ(sink_.Text(), "still logged");
}

TEST_F(LogWindowTest, AboutCommandOfTheFrameShowsTheVersionLine) {
  std::string version;
  int dialogs = 0;
  // The hook runs while the dialog is up, the only time its controls can be read. It returns IDOK
  // to end the dialog and nullopt for other kinds of modal request, which it does not answer.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& request) -> std::optional<int> {
    if (request.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    ++dialogs;
    char text[128] = {};
    GetDlgItemTextA(vx::user::CurrentModalDialog(), kAboutVersionControl, text, sizeof text);
    version = text;
    return IDOK;
  });
  SendMessageA(frame_->Window(), WM_COMMAND, MAKEWPARAM(kCmdAbout, 0), 0);
  // The hook captures this test's locals by reference, so it is removed before they go out of
  // scope.
  vx::user::SetModalTestHook(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(version, "Version 1.00 (Build: 0004, Jul 12 2005)");
}

TEST_F(LogWindowTest, LogFileButtonSendsLinesToTheChosenFileUntilClosed) {
  sink_.EnableAll(true);
  CTolvexView window(sink_);
  ASSERT_TRUE(window.Create(resources_, frame_->Window()));
  sink_.Write(kLogCatGeneral, "shown\r");
  vx::user::PumpPendingMessages();

  const std::string path = vx::test::Root() + "/tmp/server.log";
  std::string filter, extension;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& request) -> std::optional<int> {
    if (request.kind != vx::user::ModalRequest::Kind::FileDialog) return std::nullopt;
    OPENFILENAMEA* ofn = vx::user::CurrentFileDialog();
    // A file dialog filter is a list of NUL-separated strings, so this assignment stops after the
    // first one, the description.
    filter = ofn->lpstrFilter;
    extension = ofn->lpstrDefExt;
    // This stands in for the user typing a name. strncpy pads with NULs when the path is shorter
    // than the buffer, so the result is terminated.
    std::strncpy(ofn->lpstrFile, path.c_str(), ofn->nMaxFile - 1);
    return IDOK;
  });
  Click(window, kLogFileButton);
  vx::user::SetModalTestHook(nullptr);
  EXPECT_EQ(filter, "Tolvex Log Files (*.log)");
  EXPECT_EQ(extension, "LOG");
  char button[32] = {};
  GetDlgItemTextA(window.Window(), kLogFileButton, button, sizeof button);
  EXPECT_STREQ(button, "Close Log");

  sink_.Write(kLogCatGeneral, "to file");
  vx::user::PumpPendingMessages();
  EXPECT_EQ(Text(window), "shown\r\n");

  // With a file open the same button closes it and asks nothing, so no hook is needed here.
  Click(window, kLogFileButton);
  GetDlgItemTextA(window.Window(), kLogFileButton, button, sizeof button);
  EXPECT_STREQ(button, "Logfile...");
  // The file begins with the window text from before it was opened. "to file" was written without
  // a break and gets a bare "\n".
  EXPECT_EQ(testing::ReadFile(path), "shown\r\nto file\n");
  sink_.Write(kLogCatGeneral, "back");
  vx::user::PumpPendingMessages();
  EXPECT_EQ(Text(window), "shown\r\nback");
}

}  // namespace
}  // namespace vx::server
