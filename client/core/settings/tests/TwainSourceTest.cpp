// The scanner sources through the source manager on SANE's test backend, and the dialog that
// picks one: what it preselects and what OK stores.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/TwainSourceSelection.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/wnd.h"
#include "tools/testmain/vx_test.h"

// SANE's test backend now and then loses a read buffer; that is the test peer's own leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace vx::client::testing {
namespace {

// Each test runs with a configured SANE test backend, one renamed source and a real window as the
// application's main window. Tests set `onModal` before a dialog is started, because the start
// call returns only when the dialog has ended.
class ScannerSources : public ClientFixture {
 protected:
  void SetUp() override {
    setenv("SANE_CONFIG_DIR", vx::test::SourcePath("platform/twain/tests/sane").c_str(), 1);
    // A static local opens the backend once for the whole process and never closes it. The leak
    // suppression above matches by library name, so the library has to be still loaded when leaks
    // are reported.
    static void* keep_backend = dlopen(VX_SANE_TEST_BACKEND, RTLD_NOW);
    (void)keep_backend;
    // Only test:1 gets a name of its own. test:0 has no line here and is listed by its model with
    // the device in brackets.
    std::ofstream(vx::test::Root() + "/machine/twain-sources.conf") << "test:1 = Vendrix K31-K32\n";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ScanMain";
    RegisterClassA(&wc);
    main_.Attach(CreateWindowExA(0, "ScanMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr));
    app_.m_pMainWnd = &main_;
  }
  void TearDown() override {
    // The application lets go of the window before it is destroyed. Detach takes the handle out of
    // `main_`, so the wrapper's destructor finds no window left to destroy.
    app_.m_pMainWnd = nullptr;
    ::DestroyWindow(main_.Detach());
  }

  static std::vector<std::string> Entries(HWND dlg) {
    std::vector<std::string> out;
    const int count = int(SendDlgItemMessageA(dlg, kTwainSourceList, LB_GETCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
      // LB_GETTEXT is given no buffer size, so an entry must fit in 63 characters and its
      // terminator.
      char text[64] = {};
      SendDlgItemMessageA(dlg, kTwainSourceList, LB_GETTEXT, WPARAM(k), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // The default tells a value never written from one stored as empty: OK without a selection
  // leaves "", a refused dialog leaves "(absent)".
  std::string Stored(const char* key) { return app_.GetProfileString("Sending", key, "(absent)").GetString(); }

  CWnd main_;
};

TEST_F(ScannerSources, TheTestBackendsSourcesAreListedAndTheChoiceStored) {
  std::vector<CString> sources;
  EnumerateTwainSources(sources);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], "frontend-tester (test:0)");
  EXPECT_EQ(sources[1], "Vendrix K31-K32");

  onModal = [&](HWND dlg) {
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"frontend-tester (test:0)", "Vendrix K31-K32"}));
    // Nothing is stored yet, so the default source is preselected, here the second entry.
    EXPECT_EQ(SendDlgItemMessageA(dlg, kTwainSourceList, LB_GETCURSEL, 0, 0), 1);
    SendDlgItemMessageA(dlg, kTwainNextTimeCheck, BM_CLICK, 0, 0);
    // Pending messages and a forced repaint come first, so that the picture shows the ticked box.
    vx::user::PumpPendingMessages();
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
    std::filesystem::create_directories(dir);
    vx::gdi::SaveBitmapPng(vx::gdi::GetWindowSurfaceBitmap(reinterpret_cast<uintptr_t>(dlg)),
                           (dir + "/dlg227_headless.png").c_str());
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
    return IDOK;
  };
  RunTwainSourceSelection();
  EXPECT_EQ(Stored("TwainDevice"), "Vendrix K31-K32");
  EXPECT_EQ(app_.GetProfileInt("Sending", "TwainNextTime", -1), 1u);
}

// What is preselected: the default source when nothing is stored, the stored one (no case), the
// later of equal names, nothing when the stored one is gone; OK then stores what is selected.
TEST_F(ScannerSources, PreselectionFollowsTheStoredSource) {
  // `selected` is the list index, -1 for no selection. For "twin", entries 0 and 2 both match
  // without regard to case; the later one wins, and OK replaces the stored "twin" with the list's
  // spelling "TWIN". "Gone" matches nothing, so OK overwrites it with an empty value.
  struct Case {
    const char* stored;
    std::vector<CString> sources;
    int selected;
    const char* saved;
  } cases[] = {
      {"", {"Flatbed", "Vendrix K31-K32"}, 1, "Vendrix K31-K32"},
      {"Gone", {"Flatbed", "Vendrix K31-K32"}, -1, ""},
      {"twin", {"Twin", "Flatbed", "TWIN"}, 2, "TWIN"},
      {"", {"Flatbed"}, -1, ""},
  };
  for (const Case& c : cases) {
    // Written anew for each case, since OK in the case before replaced the value.
    app_.WriteProfileString("Sending", "TwainDevice", c.stored);
    SelectTwainSource dialog;
    dialog.SetSourceList(&c.sources);
    onModal = [&](HWND dlg) {
      EXPECT_EQ(SendDlgItemMessageA(dlg, kTwainSourceList, LB_GETCURSEL, 0, 0), c.selected) << c.stored;
      EXPECT_EQ(IsDlgButtonChecked(dlg, kTwainNextTimeCheck), BST_UNCHECKED);
      SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
      return IDOK;
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Stored("TwainDevice"), c.saved) << c.stored;
    // An unticked box is stored as 0; a missing value would come back as the default -1.
    EXPECT_EQ(app_.GetProfileInt("Sending", "TwainNextTime", -1), 0u);
  }
}

TEST_F(ScannerSources, NoSourcesRefusesTheDialog) {
  SelectTwainSource dialog;
  std::vector<CString> none;
  dialog.SetSourceList(&none);
  int messages = 0;
  onModal = [&](HWND dlg) {
    // The hook sees the message box as well as the dialog, and only the dialog has the source
    // list. The explicit failure is needed because a shown dialog, cancelled here, would return
    // the same IDCANCEL as a refused one.
    if (GetDlgItem(dlg, kTwainSourceList)) {
      ADD_FAILURE() << "the dialog was shown";
      return IDCANCEL;
    }
    ++messages;
    return IDOK;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(messages, 1);
  // Stops the test before `front()` is called on an empty list.
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.front().text, LoadResourceString(32879).GetString());
  EXPECT_EQ(Stored("TwainDevice"), "(absent)");
}

// Without the source manager in the Windows folder there is nothing to list.
TEST_F(ScannerSources, NoManagerListsNothing) {
  char folder[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  // Asserted, because with the manager still in place the empty result below would not be tested.
  ASSERT_TRUE(DeleteFileA((std::string(folder, n) + "\\TWAIN_32.DLL").c_str()));
  std::vector<CString> sources;
  EnumerateTwainSources(sources);
  EXPECT_TRUE(sources.empty());
}

}  // namespace
}  // namespace vx::client::testing
