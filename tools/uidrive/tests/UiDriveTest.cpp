// uidrive against a real faxdesk process: it finds the windows through the window directory,
// types into and reads back controls, selects list rows, presses buttons, answers the modal
// dialog, and takes PNGs of a window headless and from the X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/UserInformationDialog.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "platform/mfc/printing.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"
#include "tools/uidrive/UiDriveAgent.h"
#include "tools/uidrive/UiDriveClient.h"
#include "tools/uidrive/tests/FaxdeskRun.h"
#include "tools/uidrive/tests/PngFile.h"
#include "tools/xtest/xvfb.h"

namespace vx::uidrive::testing {
namespace {

constexpr int kWait = 30000;

std::string Artefact(const std::string& name) {
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts/uidrive";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

TopWindow ShownWindow(const FaxdeskRun& run, const std::string& title) {
  return WaitForWindow([&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.title == title; }, kWait);
}

TEST(UiDrive, TypesIntoAndReadsBackTheControlsOfAnotherProcess) {
  FaxdeskRun run({"dlg", "131"});
  const TopWindow dialog = ShownWindow(run, "Sender Information");
  ASSERT_TRUE(dialog.hwnd);
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  EXPECT_EQ(RuntimeClass(dialog.hwnd), "UserInformationDialog");
  EXPECT_EQ(ModalDialog(run.pid()), dialog.hwnd);
  ASSERT_TRUE(SavePng(dialog.hwnd, Artefact("sender-information-empty.png")));
  ASSERT_TRUE(SetText(dialog.hwnd, kUserName, "Ada Lovelace"));
  EXPECT_EQ(GetText(dialog.hwnd, kUserName), "Ada Lovelace");
  EXPECT_FALSE(SetText(dialog.hwnd, 4242, "no such control"));
  // The picture is the whole window as the process paints it, the typed name included.
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  ASSERT_TRUE(SavePng(dialog.hwnd, Artefact("sender-information.png")));
  const Picture before = ReadPng(Artefact("sender-information-empty.png"));
  const Picture shot = ReadPng(Artefact("sender-information.png"));
  const RECT r = WindowRect(dialog.hwnd);
  EXPECT_EQ(shot.width, r.right - r.left);
  EXPECT_EQ(shot.height, r.bottom - r.top);
  EXPECT_TRUE(before.pixels.size() == shot.pixels.size() && before.pixels != shot.pixels);
  ASSERT_TRUE(Answer(dialog.hwnd, IDCANCEL));
  EXPECT_EQ(run.Wait(kWait), 0);
}

TEST(UiDrive, SelectsARowOfACombinedListOnASheetPage) {
  FaxdeskRun run({"dlg", "151"});
  const TopWindow sheet = ShownWindow(run, "Fax Settings");
  ASSERT_TRUE(sheet.hwnd);
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  ASSERT_TRUE(Select(sheet.hwnd, kSendingRetryCombo, 0));
  const std::string first = GetText(sheet.hwnd, kSendingRetryCombo);
  ASSERT_TRUE(Select(sheet.hwnd, kSendingRetryCombo, 1));
  const std::string second = GetText(sheet.hwnd, kSendingRetryCombo);
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  EXPECT_NE(first, second);
  const std::vector<std::string> rows = Rows(sheet.hwnd, kSendingRetryCombo);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], first);
  EXPECT_EQ(rows[1], second);
  EXPECT_TRUE(Rows(sheet.hwnd, IDCANCEL).empty()) << "a button has no rows";
  EXPECT_FALSE(Select(sheet.hwnd, kSendingRetryCombo, 999));
  EXPECT_EQ(RuntimeClass(sheet.hwnd).substr(RuntimeClass(sheet.hwnd).find('/') + 1), "SendingFaxPropPage");
  ASSERT_TRUE(Click(sheet.hwnd, IDCANCEL));
  EXPECT_EQ(run.Wait(kWait), 0);
}

// A button click and a command both reach the dialog of the other process; without an agent
// nothing is carried out.
TEST(UiDrive, ClicksAndCommandsEndTheDialog) {
  {
    FaxdeskRun run({"dlg", "6001"});
    const TopWindow dialog = ShownWindow(run, "Dialog Test");
    ASSERT_TRUE(dialog.hwnd);
    ASSERT_TRUE(Click(dialog.hwnd, IDOK));
    EXPECT_EQ(run.Wait(kWait), 0);
  }
  {
    FaxdeskRun run({"dlg", "6001"});
    const TopWindow dialog = ShownWindow(run, "Dialog Test");
    ASSERT_TRUE(dialog.hwnd);
    ASSERT_TRUE(Command(dialog.hwnd, IDCANCEL));
    EXPECT_EQ(run.Wait(kWait), 0);
  }
  EXPECT_FALSE(Request(GetCurrentProcessId(), "idle"));
}

// An answer prepared by template reaches a dialog already open of that template, and no other.
TEST(UiDrive, APreparedAnswerEndsTheOpenDialogOfItsTemplate) {
  FaxdeskRun run({"dlg", "100"});
  const TopWindow about = WaitForWindow(
      [&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.cls == "#32770"; }, kWait);
  ASSERT_TRUE(about.hwnd);
  ASSERT_TRUE(PrepareAnswer(run.pid(), 4242, IDOK));
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  EXPECT_EQ(ModalDialog(run.pid()), about.hwnd) << "another template's answer left it open";
  EXPECT_FALSE(PrepareAnswer(run.pid(), 0, IDOK));
  ASSERT_TRUE(PrepareAnswer(run.pid(), 100, IDOK));
  EXPECT_EQ(run.Wait(kWait), 0);
}

// The print dialog has no window to answer: only an answer prepared for its template takes it,
// once; without one it is cancelled at once rather than waited on.
TEST(UiDrive, ThePrintDialogTakesTheAnswerPreparedForItsTemplateOnce) {
  setenv("VX_UIDRIVE", "1", 1);
  StartAgentIfAsked();
  const DWORD self = GetCurrentProcessId();
  CPrintDialog print(FALSE, PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE);
  print.SetDeviceName("paper");
  CPrintDialog setup(TRUE);
  setup.SetDeviceName("paper");
  EXPECT_EQ(print.DoModal(), IDCANCEL);
  ASSERT_TRUE(PrepareAnswer(self, PRINTDLGORD, IDOK));
  EXPECT_EQ(setup.DoModal(), IDCANCEL) << "the set-up dialog is another template";
  EXPECT_EQ(print.DoModal(), IDOK);
  EXPECT_EQ(print.DoModal(), IDCANCEL) << "a prepared answer is used once";
}

// An open-file dialog of the other process takes the path chosen for it beforehand, once; the
// next one, with none chosen, is cancelled as it is without uidrive.
TEST(UiDrive, AnswersAnOpenFileDialogWithThePathChosenForIt) {
  constexpr int kBrowse = 1109, kPath = 1091;
  const std::string image = vx::test::SourcePath("classlib/controls/tests/resources/square24.bmp");
  FaxdeskRun run({"dlg", "154"});
  const TopWindow logo = WaitForWindow(
      [&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.cls == "#32770"; }, kWait);
  ASSERT_TRUE(logo.hwnd);
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  ASSERT_TRUE(ChooseFile(run.pid(), image));
  ASSERT_TRUE(Click(logo.hwnd, kBrowse));
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  EXPECT_EQ(GetText(logo.hwnd, kPath), image);
  ASSERT_TRUE(SetText(logo.hwnd, kPath, "unchanged"));
  ASSERT_TRUE(Click(logo.hwnd, kBrowse));
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  EXPECT_EQ(GetText(logo.hwnd, kPath), "unchanged") << "a second dialog took the first one's answer";
  const std::vector<std::string> shown = FileDialogsShown(run.pid());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].rfind("open ", 0), 0u) << shown[0];
  ASSERT_TRUE(Answer(logo.hwnd, IDCANCEL));
  EXPECT_EQ(run.Wait(kWait), 0);
}

// On an X server the X window shows exactly what the process painted.
TEST(UiDrive, TheXWindowsPictureEqualsTheSurface) {
  vx::xtest::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.Start(&why)) << why;
  FaxdeskRun run({"dlg", "100"}, true);
  const TopWindow about = WaitForWindow(
      [&](const TopWindow& w) { return w.pid == run.pid() && w.visible && w.cls == "#32770"; }, kWait);
  ASSERT_TRUE(about.hwnd);
  ASSERT_TRUE(WaitIdle(run.pid(), kWait));
  ASSERT_TRUE(SavePng(about.hwnd, Artefact("about-surface.png")));
  ASSERT_TRUE(SavePng(about.hwnd, Artefact("about-x11.png"), true));
  const Picture surface = ReadPng(Artefact("about-surface.png")), shown = ReadPng(Artefact("about-x11.png"));
  ASSERT_GT(surface.width, 0);
  ASSERT_EQ(shown.width, surface.width);
  ASSERT_EQ(shown.height, surface.height);
  EXPECT_TRUE(shown.pixels == surface.pixels);
  ASSERT_TRUE(Answer(about.hwnd, IDOK));
  EXPECT_EQ(run.Wait(kWait), 0);
}

}  // namespace
}  // namespace vx::uidrive::testing
