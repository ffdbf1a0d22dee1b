// The cool tool bar: button texts by text type, the empty bar's place, the flat cool bar's
// client area, drop-down arrows by common-controls version, the button updates and its skin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/frames/tests/FramesTestBundle.h"
#include "classlib/frames/tests/resources/frames_test.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"

namespace {

class CoolToolBar : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    HINSTANCE module = vx::frames::test::LoadFramesTestBundle();
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
  }
  void TearDown() override {
    if (bar_.m_hWnd) bar_.DestroyWindow();
    host_.DestroyWindow();
  }
  void Make(const std::vector<UINT>& ids, bool cool = false) {
    bar_.m_bCool = cool;
    ASSERT_TRUE(bar_.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
    if (!ids.empty()) ASSERT_TRUE(bar_.SetButtons(ids.data(), int(ids.size())));
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < bar_.GetCount(); ++i) out.push_back(std::string(bar_.GetButtonText(i)));
    return out;
  }

  CWnd host_;
  CWKCoolToolBar bar_;
};

TEST_F(CoolToolBar, ButtonTextsFollowTheTextType) {
  Make({ID_TEST_SEND, ID_TEST_PRINT, ID_SEPARATOR, ID_TEST_BARE});
  EXPECT_EQ(bar_.GetTextType(), WK_TBTEXT_CUSTOM);
  for (int i = 0; i < bar_.GetCount(); ++i) bar_.SetButtonText(i, "mine");
  struct Case {
    int type;
    std::vector<std::string> texts;
    int stored;
  } cases[] = {
      {WK_TBTEXT_CUSTOM, {"mine", "mine", "mine", "mine"}, WK_TBTEXT_CUSTOM},
      {WK_TBTEXT_PROMPT, {"Send the fax now", "Print", "", ""}, WK_TBTEXT_PROMPT},
      {WK_TBTEXT_TOOLTIP, {"Send", "", "", ""}, WK_TBTEXT_TOOLTIP},
      {WK_TBTEXT_NONE, {"", "", "", ""}, WK_TBTEXT_NONE},
      {9, {"", "", "", ""}, WK_TBTEXT_NONE},
  };
  for (const Case& c : cases) {
    bar_.SetButtonsText(0, 65535, c.type);
    EXPECT_EQ(Texts(), c.texts) << "type " << c.type;
    EXPECT_EQ(bar_.GetTextType(), c.stored) << "type " << c.type;
  }
}

TEST_F(CoolToolBar, MenuTextsComeFromTheMainWindowMenuUpToTheTab) {
  CWinApp app("FramesTest");
  Make({ID_TEST_MENU});
  bar_.SetButtonsText(0, 65535, WK_TBTEXT_MENU);
  EXPECT_EQ(Texts(), std::vector<std::string>{""}) << "no main window";
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, ID_TEST_MENU, "Page &setup\tCtrl+P");
  SetMenu(host_.m_hWnd, menu);
  app.m_pMainWnd = &host_;
  bar_.SetButtonsText(0, 65535, WK_TBTEXT_MENU);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Page &setup"});
  app.m_pMainWnd = nullptr;
}

TEST_F(CoolToolBar, AnEmptyDockedBarIsHalfAButtonWide) {
  Make({});
  LRESULT packed = bar_.SendMessage(TB_GETBUTTONSIZE);
  ASSERT_GT(LOWORD(packed), 0);
  EXPECT_EQ(bar_.CalcFixedLayout(FALSE, TRUE), CSize(LOWORD(packed) / 2, HIWORD(packed)));
  EXPECT_EQ(bar_.CalcFixedLayout(FALSE, FALSE), CSize(LOWORD(packed), HIWORD(packed) / 2));
  EXPECT_EQ(bar_.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(LOWORD(packed) / 2, HIWORD(packed)));
}

TEST_F(CoolToolBar, AFlatCoolBarsClientAreaStartsTwoPixelsLower) {
  Make({ID_TEST_SEND}, true);
  bar_.MoveWindow(0, 0, 300, 30);
  bar_.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  CRect window;
  bar_.GetWindowRect(&window);
  CPoint origin(0, 0);
  bar_.ClientToScreen(&origin);
  EXPECT_EQ(origin.y - window.top, 2);
  EXPECT_EQ(origin.x - window.left, 0);
}

TEST_F(CoolToolBar, ButtonUpdatesChangeOnlyTheStateByte) {
  Make({ID_TEST_SEND, ID_TEST_PRINT});
  CWKCoolToolBarCmdUI ui;
  ui.m_pOther = &bar_;
  ui.m_nID = ID_TEST_PRINT;
  auto state = [&] { return BYTE(bar_.SendMessage(TB_GETSTATE, ID_TEST_PRINT)); };
  ui.SetCheck(1);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_CHECKED);
  ui.SetCheck(2);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_INDETERMINATE);
  ui.SetCheck(0);
  EXPECT_EQ(state() & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), 0);
  ui.Enable(FALSE);
  EXPECT_EQ(state() & TBSTATE_ENABLED, 0);
  EXPECT_TRUE(ui.m_bEnableChanged);
  ui.Enable(TRUE);
  EXPECT_NE(state() & TBSTATE_ENABLED, 0);
  EXPECT_NE(bar_.SendMessage(TB_GETSTATE, ID_TEST_SEND) & TBSTATE_ENABLED, 0) << "the other button is untouched";
}

TEST_F(CoolToolBar, TheBarsOwnClassicSkinUnlessTheApplicationHasOne) {
  Make({});
  CWKToolbarSkin* own = bar_.GetToolbarSkin();
  EXPECT_NE(dynamic_cast<CWKToolbarSkinClassic*>(own), nullptr);
  EXPECT_EQ(bar_.GetToolbarSkin(), own);
  CWKCoolToolBar other;
  EXPECT_NE(other.GetToolbarSkin(), own);
}

TEST(CoolToolBarArrows, ArrowWidthComesFromTheBitmapButton) {
  CWKCoolToolBar bar;
  EXPECT_EQ(bar.GetDropDownArrowWidth(), CWKBitmapButton::GetDropDownArrowWidth());
  EXPECT_GT(bar.GetDropDownArrowWidth(), 0);
}

// The version is read once a process: each case runs in its own process.
void CheckArrows(const char* version, bool control_keeps_it) {
  vx::comctl::SetVersionForTesting(version);
  vx::user::SetScreenSizeForTesting(1024, 768);
  InitCommonControls();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
  CWKCoolToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
  bar.SetDropDownArrow(TRUE);
  EXPECT_TRUE(bar.GetDropDownArrow());
  EXPECT_EQ((bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS) != 0, control_keeps_it) << version;
  bar.SetDropDownArrow(FALSE);
  EXPECT_FALSE(bar.GetDropDownArrow());
  EXPECT_EQ(bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS, 0);
  host.DestroyWindow();
}

TEST(CoolToolBarArrows, OldCommonControlsOnlyKeepTheSetting) {
  CheckArrows("4.00", false);
  EXPECT_EQ(CWKCoolToolBar::GetComCtlVersion(), 0x40000u);
}

TEST(CoolToolBarArrows, CommonControls581DrawThem) {
  CheckArrows("5.81", true);
  EXPECT_EQ(CWKCoolToolBar::GetComCtlVersion(), 0x50051u);
}

}  // namespace
