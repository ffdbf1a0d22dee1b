// The application object: settings in the registry or an INI file, the message loop with idle
// processing, message boxes in the application's name, worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"

namespace {

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("FaxTest") {}
};

TEST(WinApp, SettingsInTheRegistryAndInAnIniFile) {
  CTestApp app;
  ASSERT_EQ(AfxGetApp(), &app);
  for (bool registry : {false, true}) {
    SCOPED_TRACE(registry ? "registry" : "INI file");
    if (registry) app.SetRegistryKey("Halvyn");
    EXPECT_EQ(app.GetProfileInt("Modem", "Port", 7), 7u);  // absent: the default
    EXPECT_STREQ(app.GetProfileString("Modem", "Name", "none"), "none");
    ASSERT_TRUE(app.WriteProfileInt("Modem", "Port", 3));
    ASSERT_TRUE(app.WriteProfileString("Modem", "Name", "Fax Ü 1"));
    EXPECT_EQ(app.GetProfileInt("Modem", "Port", 7), 3u);
    EXPECT_STREQ(app.GetProfileString("Modem", "Name"), "Fax Ü 1");
    EXPECT_STREQ(app.GetProfileString("Other", "Name", "x"), "x");  // sections are apart
    ASSERT_TRUE(app.WriteProfileString("Modem", "Name", nullptr));  // a null value removes it
    EXPECT_STREQ(app.GetProfileString("Modem", "Name", "gone"), "gone");
  }
  // The two stores are apart: the INI file kept its own value.
  app.m_pszRegistryKey = nullptr;
  EXPECT_EQ(app.GetProfileInt("Modem", "Port", 0), 3u);
  app.WriteProfileInt("Modem", "Port", 4);
  app.SetRegistryKey("Halvyn");
  EXPECT_EQ(app.GetProfileInt("Modem", "Port", 0), 3u);
}

// The loop: idle processing after the posted work, then WM_QUIT's code through ExitInstance.
class CLoopApp : public CWinApp {
 public:
  CLoopApp() : CWinApp("Loop") {}
  BOOL InitInstance() override {
    auto* w = new CWnd;
    w->CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr);
    m_pMainWnd = w;
    PostMessageA(w->m_hWnd, WM_NULL, 0, 0);
    return TRUE;
  }
  BOOL OnIdle(LONG count) override {
    idle_counts.push_back(count);
    if (count == 1) PostQuitMessage(5);
    CWinApp::OnIdle(count);
    return count < 1;  // ask for one more round
  }
  int ExitInstance() override {
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    return CWinApp::ExitInstance() * 10;
  }
  std::vector<LONG> idle_counts;
};

TEST(WinApp, RunLoopsWithIdleUntilQuit) {
  CLoopApp app;
  EXPECT_EQ(AfxRunApplication(&app), 50);
  EXPECT_EQ(app.idle_counts, (std::vector<LONG>{0, 1}));
}

TEST(WinApp, MessageBoxesCarryTheApplicationsName) {
  CTestApp app;
  std::string seen;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    seen = r.text;
    return IDRETRY;
  });
  EXPECT_EQ(AfxMessageBox("The modem is busy.", MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
  EXPECT_EQ(seen, "FaxTest\nThe modem is busy.\n[Retry] [Cancel]");
  vx::user::SetModalTestHook(nullptr);
}

TEST(WinApp, ResourceHandleFollowsTheInstanceUntilSet) {
  CTestApp app;
  app.m_hInstance = reinterpret_cast<HINSTANCE>(0x1234);
  EXPECT_EQ(AfxGetInstanceHandle(), app.m_hInstance);
  EXPECT_EQ(AfxGetResourceHandle(), app.m_hInstance);
  HINSTANCE other = reinterpret_cast<HINSTANCE>(0x5678);
  AfxSetResourceHandle(other);
  EXPECT_EQ(AfxGetResourceHandle(), other);
}

std::atomic<int> g_worker_result{0};
UINT Worker(LPVOID param) {
  g_worker_result = *static_cast<int*>(param) * 2;
  return 9;
}

TEST(WinApp, WorkerThreadsRunAndReportTheirCode) {
  int input = 21;
  CWinThread* t = AfxBeginThread(Worker, &input, 0, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = FALSE;  // kept to read the exit code
  t->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t->m_hThread, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(g_worker_result.load(), 42);
  delete t;
}

}  // namespace
