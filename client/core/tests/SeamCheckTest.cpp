// The client's seams as faxdesk has them: each window reached through one, opened in a real
// faxdesk process, is the real class (its run-time name), or, for a part not installed yet,
// faxdesk's refusal; and no symbol of the tests' stand-in library is in the faxdesk program.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/tests/FaxdeskDrive.h"
#include "client/core/tests/PendingParts.h"
#include "platform/registry/registry.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using vx::uidrive::TopWindow;
using vx::uidrive::testing::FaxdeskRun;

constexpr int kWait = 30000;

// How a seam is reached: a command to the main window, or a button of a settings page opened with
// "dlg" N.
struct Seam {
  const char* name;
  int dialogNumber;  // 0: the main window of a normal start
  int control;       // the command or button that goes through the seam
  const char* cls;   // the real class; a sheet: "/" and its page's class
  bool landed;
};

// The window the seam opened in the process over `under` (the window that was asked): the modal
// dialog it runs, else the new window shown.
TopWindow OpenedOver(const FaxdeskRun& run, HWND under) {
  TopWindow shown = ShownWindow(run, [&](const TopWindow& w) { return w.hwnd != under && w.cls != "tooltips_class32"; });
  if (!shown.hwnd || !vx::uidrive::WaitIdle(run.pid(), kWait)) return shown;
  const HWND modal = vx::uidrive::ModalDialog(run.pid());
  for (const TopWindow& w : vx::uidrive::ListWindows(run.pid()))
    if (w.hwnd == modal && modal != under) return w;
  return shown;
}

bool IsClass(const std::string& runtime, const std::string& expected) {
  if (expected[0] == '/') return runtime.size() >= expected.size() && runtime.find(expected) != std::string::npos;
  return runtime == expected;
}

// Opens each seam's window from `host` and checks what came; every window is closed again.
void CheckSeams(FaxdeskRun& run, HWND host, const std::vector<Seam>& seams) {
  for (const Seam& seam : seams) {
    SCOPED_TRACE(seam.name);
    ASSERT_TRUE(vx::uidrive::WaitIdle(run.pid(), kWait));
    if (seam.dialogNumber)
      ASSERT_TRUE(vx::uidrive::Click(host, seam.control));
    else
      ASSERT_TRUE(vx::uidrive::Command(host, seam.control));
    const TopWindow opened = OpenedOver(run, host);
    ASSERT_TRUE(opened.hwnd);
    ASSERT_TRUE(vx::uidrive::WaitIdle(run.pid(), kWait));
    const std::string runtime = vx::uidrive::RuntimeClass(opened.hwnd);
    if (seam.landed) {
      // The window may open with a message of its own over it, before it shows (a report over an
      // empty log).
      bool found = IsClass(runtime, seam.cls);
      for (const TopWindow& w : vx::uidrive::ListWindows(run.pid()))
        found = found || IsClass(vx::uidrive::RuntimeClass(w.hwnd), seam.cls);
      EXPECT_TRUE(found) << runtime;
    } else {
      std::printf("%s: pending, %s is not in faxdesk yet\n", seam.name, seam.cls);
      EXPECT_EQ(runtime, "CVendrixMessageBox");
      EXPECT_EQ(opened.title, String(kNotAvailableCaption));
      EXPECT_EQ(vx::uidrive::GetText(opened.hwnd, 1006), String(kNotAvailableText));
    }
    vx::uidrive::SavePng(opened.hwnd, ArtefactDir("seams") + "/" + std::to_string(seam.control) + ".png");
    // Closed by its Cancel when modal, asked to close when not.
    const HWND modal = vx::uidrive::ModalDialog(run.pid());
    if (modal == opened.hwnd)
      vx::uidrive::Answer(opened.hwnd, IDCANCEL);
    else
      PostMessageA(opened.hwnd, WM_CLOSE, 0, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (IsWindowVisible(opened.hwnd) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(IsWindowVisible(opened.hwnd));
    // What the seam's window left open besides is asked to close.
    for (const TopWindow& w : vx::uidrive::ListWindows(run.pid()))
      if (w.visible && w.hwnd != host) PostMessageA(w.hwnd, WM_CLOSE, 0, 0);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    auto othersShown = [&] {
      for (const TopWindow& w : vx::uidrive::ListWindows(run.pid()))
        if (w.visible && w.hwnd != host) return true;
      return false;
    };
    while (othersShown() && std::chrono::steady_clock::now() < gone)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The start-up's seams: the main window, and from it the windows other parts build.
TEST(SeamCheck, TheMainWindowAndWhatItOpensAreTheRealClasses) {
  ASSERT_TRUE(MarkFirstRunDone());
  InstallStockCoverPages();
  // The phone book opens on the address book the test's root has installed, as a user's has.
  HKEY book = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey, 0, KEY_READ, &book), ERROR_SUCCESS)
      << "no address book in the test's root";
  RegCloseKey(book);
  FaxdeskRun run({});
  const TopWindow main = ShownWindow(run, [](const TopWindow& w) { return w.cls == "#32770"; });
  ASSERT_TRUE(main.hwnd);
  ASSERT_TRUE(vx::uidrive::WaitIdle(run.pid(), kWait));
  EXPECT_EQ(vx::uidrive::RuntimeClass(main.hwnd), "CVendrixFaxDlg");
  CheckSeams(run, main.hwnd,
             {{"cover pages", 0, 45204, "ConfigureCoverPageDialog", true},
              {"new fax wizard", 0, 45214, "/SelectRecipientsPropPage", true},
              {"history", 0, 45205, "FaxHistoryDialog", true},
              {"phone book", 0, 45203, "PhoneBookManagerDialog", true},
              {"reports", 0, 45239, "ReportFrame", kReportFrameLanded}});
  PostMessageA(main.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(kWait), 0);
}

TEST(SeamCheck, TheDeveloperDialogIsTheRealClass) {
  FaxdeskRun run({"dlg", "6001"});
  const TopWindow dialog = ShownWindow(run, [](const TopWindow& w) { return w.title == "Dialog Test"; });
  ASSERT_TRUE(dialog.hwnd);
  EXPECT_EQ(vx::uidrive::RuntimeClass(dialog.hwnd), "DialogTest");
  vx::uidrive::Answer(dialog.hwnd, IDCANCEL);
  EXPECT_EQ(run.Wait(kWait), 0);
}

// The settings pages' seams: the block list manager, and the cover page dialog.
TEST(SeamCheck, TheSettingsPagesOpenTheRealClasses) {
  const std::pair<int, Seam> pages[] = {{152, {"manage block list", 152, 1151, "ManageBlockDialog", true}},
                                        {151, {"cover pages", 151, 1145, "ConfigureCoverPageDialog", true}}};
  InstallStockCoverPages();
  for (const auto& [number, seam] : pages) {
    FaxdeskRun run({"dlg", std::to_string(number)});
    const TopWindow sheet = ShownWindow(run, [](const TopWindow& w) { return w.title == String(32909); });
    ASSERT_TRUE(sheet.hwnd) << number;
    CheckSeams(run, sheet.hwnd, {seam});
    vx::uidrive::Answer(sheet.hwnd, IDCANCEL);
    EXPECT_EQ(run.Wait(kWait), 0);
  }
}

std::set<std::string> DefinedSymbols(const std::string& file) {
  std::set<std::string> names;
  FILE* nm = popen(("nm --defined-only --extern-only " + file + " 2>/dev/null").c_str(), "r");
  if (!nm) return names;
  char line[4096];
  while (fgets(line, sizeof line, nm)) {
    std::istringstream in(line);
    std::string address, type, name;
    if (!(in >> address >> type >> name)) continue;
    if (type == "T" || type == "D" || type == "B") names.insert(name);
  }
  pclose(nm);
  return names;
}

// The stand-ins tests install are not in the program a user runs.
TEST(SeamCheck, FaxdeskCarriesNoStandIn) {
  const std::string seams = vx::test::BuildPath("client/core/libvx_client_test_seams.a");
  const std::set<std::string> standIns = DefinedSymbols(seams);
  ASSERT_FALSE(standIns.empty()) << "nm read nothing from " << seams;
  const std::set<std::string> program = DefinedSymbols(vx::test::ProgramPath("faxdesk"));
  ASSERT_GT(program.size(), 1000u);
  std::vector<std::string> found;
  for (const std::string& name : standIns)
    if (program.count(name)) found.push_back(name);
  EXPECT_TRUE(found.empty()) << found.size() << " stand-in symbols in faxdesk, the first: " << found.front();
}

}  // namespace
}  // namespace vx::client::testing
