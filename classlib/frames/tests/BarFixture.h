// A cool tool bar on a host window that records (and may answer) the bar's customisation
// notifications, and a custom button kind whose window is a coloured static.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "classlib/frames/tests/resources/frames_test.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "classlib/frames/toolbar/WKCustomButton.h"
#include "tools/testmain/vx_test.h"

namespace vx::frames::test {

class CNotifyHost : public CWnd {
 public:
  std::vector<DWORD> commands;  // customisation notifications in order
  std::map<DWORD, LRESULT> answers;
  CWKCoolToolBar* bar = nullptr;
  std::vector<int> counts_when_asked;  // the bar's button count as each notification came

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == WM_WKTB_CUSTOMIZE) {
      auto* n = reinterpret_cast<WKTBCUSTOMIZE*>(l);
      commands.push_back(n->dwCommand);
      if (bar) counts_when_asked.push_back(bar->GetCount());
      auto found = answers.find(n->dwCommand);
      return found == answers.end() ? 0 : found->second;
    }
    return CWnd::WindowProc(message, w, l);
  }
};

// A custom button whose window is a child painted in one colour; it saves a note of its own and
// its window goes with its place.
class CColourButton : public CWKCustomButton {
 public:
  CWnd wnd;
  CString note = "note";
  int deleted_places = 0;

  CWnd* GetWnd() override { return &wnd; }
  BOOL CreateWnd(UINT nCtrlID, CWKCoolToolBar* pBar, DWORD dwStyle, CWnd* pParent, LPCSTR, LPCSTR) override {
    (void)pBar;
    return wnd.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(RGB(0, 160, 0))), "", dwStyle,
                        CRect(0, 0, 10, 10), pParent, nCtrlID);
  }
  CWKCustomButton* Clone(CWKCoolToolBar*) override { return nullptr; }
  void OnPlaceDeleted() override {
    ++deleted_places;
    if (wnd.m_hWnd) wnd.DestroyWindow();
  }
  void Save(CArchive& ar) override { ar << note; }
  void Load(CArchive& ar) override { ar >> note; }
};

class BarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    std::string path = vx::test::BuildPath("classlib/frames/test-bundles");
    if (const char* now = getenv("VX_MODULE_PATH")) path += std::string(":") + now;
    setenv("VX_MODULE_PATH", path.c_str(), 1);
    InitCommonControls();
    HINSTANCE module = LoadLibraryA("vxframestest");
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                               WS_POPUP | WS_VISIBLE, 0, 0, 600, 120, nullptr, nullptr));
    host_.bar = &bar_;
    vx::frames::ClearRegisteredCustomButtons();
  }
  void TearDown() override {
    if (bar_.m_hWnd) bar_.DestroyWindow();
    host_.DestroyWindow();
    vx::frames::ClearRegisteredCustomButtons();
  }
  void Make(const std::vector<UINT>& ids, DWORD align = CBRS_ALIGN_TOP) {
    ASSERT_TRUE(bar_.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | align, CRect(0, 0, 0, 0), 100));
    if (!ids.empty()) ASSERT_TRUE(bar_.SetButtons(ids.data(), int(ids.size())));
    bar_.SetWindowPos(nullptr, 0, 0, 600, 40, SWP_NOZORDER);
  }
  void GiveCommandList() {
    const UINT list[] = {ID_TEST_SEND, ID_TEST_PRINT, ID_TEST_BARE};
    bar_.SetCustomizeCommands(list, 3);
  }
  // Registers a colour button for `id`; returns its registration index.
  int Register(CColourButton* button, UINT id, UINT mask = WK_CBM_DOCKED_VERT | WK_CBM_DOCKED_HORZ | WK_CBM_FLOATING, int place_width = 60) {
    WKCUSTOMBUTTONDESCRIPTOR d;
    d.pButton = button;
    d.nControlID = id;
    d.nPlaceWidth = place_width;
    d.nModeMask = mask;
    d.nSubstituteImage = 2;
    return vx::frames::RegisterCustomButton(d);
  }
  // The bar's buttons as "id" for a plain button, "|" for a plain separator, "[id]" for a place
  // hosting a custom button.
  std::string Layout() {
    std::string out;
    for (int i = 0; i < bar_.GetCount(); ++i) {
      TBBUTTON b{};
      bar_.SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
      if (!out.empty()) out += " ";
      if (const WKCUSTOMBUTTONDESCRIPTOR* d = bar_.GetCustomButton(i))
        out += "[" + std::to_string(d->nControlID) + "]";
      else if (b.fsStyle & TBSTYLE_SEP)
        out += "|";
      else
        out += std::to_string(b.idCommand);
    }
    return out;
  }

  CNotifyHost host_;
  CWKCoolToolBar bar_;
};

}  // namespace vx::frames::test
