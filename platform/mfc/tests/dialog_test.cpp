// CDialog on the test bundle's every-control dialog: data exchange both ways, checks that keep
// the dialog open, modal and modeless use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"
#include "platform/user/tests/resources/dialog_ids.h"
#include "tools/testmain/vx_test.h"

namespace {

class CSendOptions : public CDialog {
 public:
  CSendOptions() : CDialog(IDD_EVERY_CONTROL) {}
  CString m_name = "Ada";
  int m_pages = 3;
  int m_resolution = 1;  // the radio group's index: 0 fine, 1 standard
  int m_cover = 1;
  int cover_clicks = 0;

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_NAME, m_name);
    DDV_MaxChars(dx, m_name, 20);
    DDX_Text(dx, IDC_PAGES, m_pages);
    DDV_MinMaxInt(dx, m_pages, 1, 99);
    DDX_Radio(dx, IDC_FINE, m_resolution);
    DDX_Check(dx, IDC_COVER, m_cover);
  }
  void OnCover() { ++cover_clicks; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSendOptions, CDialog)
  ON_BN_CLICKED(IDC_COVER, OnCover)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
    module_ = LoadLibraryA("vxdlgtest");
    ASSERT_NE(module_, nullptr);
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module_);
  }
  static std::string Text(int id) {
    char buf[64];
    GetDlgItemTextA(vx::user::CurrentModalDialog(), id, buf, sizeof buf);
    return buf;
  }
  HMODULE module_ = nullptr;
};

TEST_F(DialogTest, ModalDialogExchangesItsMembers) {
  CSendOptions dlg;
  std::vector<std::string> seen;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    HWND h = vx::user::CurrentModalDialog();
    // OnInitDialog put the members into the controls.
    seen = {Text(IDC_NAME), Text(IDC_PAGES), std::to_string(IsDlgButtonChecked(h, IDC_STANDARD)),
            std::to_string(IsDlgButtonChecked(h, IDC_COVER))};
    SetDlgItemTextA(h, IDC_NAME, "Grace Hopper");
    SetDlgItemTextA(h, IDC_PAGES, " 12 ");
    SendDlgItemMessageA(h, IDC_FINE, BM_CLICK, 0, 0);
    SendDlgItemMessageA(h, IDC_COVER, BM_CLICK, 0, 0);
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"Ada", "3", "1", "1"}));
  EXPECT_STREQ(dlg.m_name, "Grace Hopper");
  EXPECT_EQ(dlg.m_pages, 12);
  EXPECT_EQ(dlg.m_resolution, 0);
  EXPECT_EQ(dlg.m_cover, 0);
  EXPECT_EQ(dlg.cover_clicks, 1);  // the derived map's handler ran
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window is gone with the loop
}

// A dialog given no parent, opened from a window the main window owns (a report frame the person
// works in): it belongs to that window, stays above it and keeps it from input while it is up,
// rather than belonging to the main window the frame disabled, which left the frame open to clicks
// and the dialog behind it.
TEST_F(DialogTest, ADialogWithoutAParentBelongsToTheWindowInUse) {
  CWinApp app("Owners");
  CWnd main, frame;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
  ASSERT_TRUE(main.CreateEx(0, "STATIC", "main", style, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(frame.CreateEx(0, "STATIC", "frame", style, CRect(20, 20, 320, 220), &main, 0));
  app.m_pMainWnd = &main;
  main.EnableWindow(FALSE);  // as the main window does while its frame is open
  HWND owner = nullptr, box_owner = nullptr;
  bool frame_enabled = true;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
      box_owner = r.owner;
      return IDOK;
    }
    if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    owner = GetWindow(vx::user::CurrentModalDialog(), GW_OWNER);
    frame_enabled = frame.IsWindowEnabled();
    return IDCANCEL;
  });
  CSendOptions dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(owner, frame.m_hWnd) << "the dialog belongs to " << owner;
  EXPECT_FALSE(frame_enabled) << "the frame took input under its dialog";
  EXPECT_TRUE(frame.IsWindowEnabled());
  // The framework's own message box goes the same way.
  EXPECT_EQ(AfxMessageBox("The fax is on its way.", MB_OK), IDOK);
  EXPECT_EQ(box_owner, frame.m_hWnd) << "the message box belongs to " << box_owner;
  app.m_pMainWnd = nullptr;
  frame.DestroyWindow();
  main.DestroyWindow();
}

TEST_F(DialogTest, FailedChecksKeepTheDialogOpen) {
  struct Case {
    const char* field;
    int id;
    const char* value;
    const char* message;
  } const kCases[] = {
      {"pages", IDC_PAGES, "500", "Enter a number between 1 and 99."},
      {"pages", IDC_PAGES, "12x", "Please enter an integer."},
      {"name", IDC_NAME, "a name far longer than twenty", "Enter no more than 20 characters."},
  };
  for (const auto& c : kCases) {
    CSendOptions dlg;
    std::vector<std::string> told;
    int dialog_rounds = 0;
    int focus_after = 0;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
        told.push_back(r.text);
        return IDOK;
      }
      HWND h = vx::user::CurrentModalDialog();
      if (++dialog_rounds == 1) {
        SetDlgItemTextA(h, c.id, c.value);
        return IDOK;
      }
      focus_after = GetDlgCtrlID(GetFocus());
      return IDCANCEL;  // the second time round, give up
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.value;
    EXPECT_EQ(dialog_rounds, 2) << c.value;
    ASSERT_EQ(told.size(), 1u) << c.value;
    EXPECT_NE(told[0].find(c.message), std::string::npos) << told[0];
    EXPECT_EQ(focus_after, c.id) << "the failing control has the focus";
    // Values exchanged after the failing one are not: the name is checked before the pages.
    if (c.id == IDC_NAME) EXPECT_EQ(dlg.m_pages, 3);
  }
}

TEST_F(DialogTest, ModelessDialogNavigatesThroughPreTranslateMessage) {
  CSendOptions dlg;
  ASSERT_TRUE(dlg.Create(IDD_EVERY_CONTROL));
  dlg.ShowWindow(SW_SHOW);
  SetActiveWindow(dlg.m_hWnd);
  EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->GetSafeHwnd(), GetFocus());
  CString name;
  dlg.GetDlgItemText(IDC_NAME, name);
  EXPECT_STREQ(name, "Ada");
  CWinThread thread;
  vx::user::InjectKeyPress(VK_TAB);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!thread.PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PAGES);
  EXPECT_EQ(dlg.GetDefID(), DWORD(MAKELONG(IDOK, DC_HASDEFID)));
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The save-as dialog of the server's log window: the framework's filter text, the default
// extension, the path the hook chose.
TEST_F(DialogTest, FileDialogSavesAs) {
  CFileDialog dlg(FALSE, "LOG", "faxlog", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "Fax Log Files (*.log)|*.log|All Files (*.*)|*.*||");
  std::string seen, filter;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::FileDialog) return std::nullopt;
    seen = r.text;
    // The framework's '|' list as the dialog reads it: label and pattern pairs ended by two NULs.
    const char* f = vx::user::CurrentFileDialog()->lpstrFilter;
    if (f) {
      const char* end = f;
      while (*end || end[1]) ++end;
      filter.assign(f, end + 2);
    }
    snprintf(vx::user::CurrentFileDialog()->lpstrFile, MAX_PATH, "/tmp/today");
    return IDOK;
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  constexpr char kPairs[] = "Fax Log Files (*.log)\0*.log\0All Files (*.*)\0*.*\0";
  EXPECT_EQ(filter, std::string(kPairs, sizeof kPairs));
  EXPECT_NE(seen.find("filter: Fax Log Files (*.log) | All Files (*.*)\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("file: faxlog"), std::string::npos) << seen;
  EXPECT_STREQ(dlg.GetPathName(), "/tmp/today.LOG");
  EXPECT_STREQ(dlg.GetFileName(), "today.LOG");
  EXPECT_STREQ(dlg.GetFileExt(), "LOG");
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return IDCANCEL; });
  CFileDialog open(TRUE);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
}

}  // namespace
