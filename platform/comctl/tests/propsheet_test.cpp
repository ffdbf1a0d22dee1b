// Property sheets and wizards: pages made when first shown, Ctrl+Tab, the wizard's buttons, a
// Next that stays, a refused cancel, and modal sheets through the modal hook.
#include <map>

#include "platform/comctl/tests/parent_fixture.h"
#include "platform/comctl/tests/resources/comctl_ids.h"
#include "platform/user/dialogs.h"
#include "tools/testmain/vx_test.h"

namespace vx::comctl::test {
namespace {

struct PageLog {
  std::map<LPARAM, int> inits;        // page number -> WM_INITDIALOG count
  std::vector<std::string> events;    // "<page> <code name>"
  std::map<UINT, LRESULT> answers;    // what a page answers a notification with
  LPARAM answer_only_on = -1;         // -1: every page answers
};
PageLog g_log;

std::string CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_WIZBACK: return "back";
    case PSN_WIZNEXT: return "next";
    case PSN_WIZFINISH: return "finish";
    case PSN_QUERYCANCEL: return "querycancel";
    default: return std::to_string(int(code));
  }
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lp);
    SetWindowLongPtrA(page, DWLP_USER, psp->lParam);
    ++g_log.inits[psp->lParam];
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    LPARAM number = GetWindowLongPtrA(page, DWLP_USER);
    g_log.events.push_back(std::to_string(number) + " " + CodeName(hdr->code));
    auto it = g_log.answers.find(hdr->code);
    LRESULT answer = it != g_log.answers.end() && (g_log.answer_only_on < 0 || g_log.answer_only_on == number) ? it->second : 0;
    SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  return FALSE;
}

class SheetTest : public ParentFixture {
 protected:
  void SetUp() override {
    ParentFixture::SetUp();
    setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/comctl/test-bundles").c_str(), 1);
    module_ = LoadLibraryA("vxcctest");
    ASSERT_NE(module_, nullptr);
    g_log = PageLog();
    static const int kTemplates[] = {IDD_PAGE_ONE, IDD_PAGE_TWO, IDD_PAGE_THREE};
    for (int i = 0; i < 3; ++i) {
      pages_[i] = PROPSHEETPAGEA{};
      pages_[i].dwSize = sizeof(PROPSHEETPAGEA);
      pages_[i].hInstance = module_;
      pages_[i].pszTemplate = MAKEINTRESOURCEA(kTemplates[i]);
      pages_[i].pfnDlgProc = PageProc;
      pages_[i].lParam = i;
    }
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    if (sheet_ && IsWindow(sheet_)) DestroyWindow(sheet_);
    ParentFixture::TearDown();
  }
  PROPSHEETHEADERA Header(DWORD flags) {
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.hwndParent = parent_;
    h.hInstance = module_;
    h.pszCaption = "Send a fax";
    h.nPages = 3;
    h.ppsp = pages_;
    return h;
  }
  HWND Modeless(DWORD flags) {
    PROPSHEETHEADERA h = Header(flags | PSH_MODELESS);
    sheet_ = reinterpret_cast<HWND>(PropertySheetA(&h));
    EXPECT_NE(sheet_, nullptr);
    Pump();
    return sheet_;
  }
  HWND CurrentPage() { return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  LPARAM CurrentNumber() { return CurrentPage() ? GetWindowLongPtrA(CurrentPage(), DWLP_USER) : -1; }
  int PageWindows() {
    int n = 0;
    for (HWND c = GetWindow(sheet_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32];
      GetClassNameA(c, cls, sizeof cls);
      n += std::string(cls) == "#32770";
    }
    return n;
  }
  void Button(int id) {
    SendMessageA(sheet_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet_, id)));
    Pump();
  }
  // A key pressed while the application's loop hands the modeless sheet its keys first, as such a
  // loop does with PSM_ISDIALOGMESSAGE.
  void SheetKey(UINT vk) {
    vx::user::InjectKeyPress(vk);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!SendMessageA(sheet_, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m))) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    Pump();
  }
  HMODULE module_ = nullptr;
  PROPSHEETPAGEA pages_[3];
  HWND sheet_ = nullptr;
};

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndCtrlTabMovesOn) {
  Modeless(0);
  EXPECT_EQ(g_log.inits, (std::map<LPARAM, int>{{0, 1}})) << "only the first page has a window";
  EXPECT_EQ(PageWindows(), 1);
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETTABCONTROL, 0, 0));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(GetDlgCtrlID(tab), VX_PSID_TAB);
  char title[32];
  TCITEMA it = {TCIF_TEXT};
  it.pszText = title;
  it.cchTextMax = sizeof title;
  SendMessageA(tab, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&it));
  EXPECT_STREQ(title, "Summary") << "a page's title is its caption";
  RECT r;
  SendMessageA(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  Click(tab, r.left + 5, r.top + 5);
  EXPECT_EQ(CurrentNumber(), 2);
  EXPECT_EQ(g_log.inits, (std::map<LPARAM, int>{{0, 1}, {2, 1}})) << "the second page is still not made";
  // Ctrl+Tab from inside the page.
  SetFocus(CurrentPage());
  vx::user::InjectKey(VK_CONTROL, true);
  vx::user::InjectKeyPress(VK_TAB);
  vx::user::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(CurrentNumber(), 0) << "round from the last page to the first";
  vx::user::InjectKey(VK_CONTROL, true);
  vx::user::InjectKeyPress(VK_TAB);
  vx::user::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(CurrentNumber(), 1);
  EXPECT_EQ(g_log.inits[1], 1);
  EXPECT_EQ(PageWindows(), 3);
  // A page that refuses to be left keeps the sheet on it.
  g_log.answers[PSN_KILLACTIVE] = TRUE;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  Click(tab, r.left + 5, r.top + 5);
  EXPECT_EQ(CurrentNumber(), 1);
  // Apply is enabled by a change and applies to every page made.
  g_log.answers.clear();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_APPLY)));
  SendMessageA(sheet_, PSM_CHANGED, reinterpret_cast<WPARAM>(CurrentPage()), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_APPLY)));
  g_log.events.clear();
  Button(VX_PSID_APPLY);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"1 killactive", "0 apply", "1 apply", "2 apply"}));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_APPLY)));
}

// The page lies above the tab control: clicks on its controls reach them, Tab walks from the page
// to the tab control and the sheet's buttons, and neither a click on a tab followed by Tab nor
// Ctrl+Tab leaves the page area without its page drawn.
TEST_F(SheetTest, ThePageLiesAboveItsTabControlForTheMouseAndTheKeys) {
  Modeless(0);
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETTABCONTROL, 0, 0));
  HWND edit = GetDlgItem(CurrentPage(), IDC_PAGE_EDIT);
  ASSERT_NE(edit, nullptr);
  Click(edit, 4, 4);
  EXPECT_EQ(GetFocus(), edit) << "the click went to the tab control under the page";
  SheetKey(VK_TAB);
  EXPECT_EQ(GetFocus(), tab);
  SheetKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(sheet_, IDOK));
  vx::user::InjectKey(VK_SHIFT, true);
  SheetKey(VK_TAB);
  SheetKey(VK_TAB);
  vx::user::InjectKey(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), edit) << "Shift+Tab goes back into the page";
  // A click on the current tab, then Tab: the page's white field is still drawn.
  RECT r;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  Click(tab, r.left + 5, r.top + 5);
  EXPECT_EQ(GetFocus(), tab);
  SheetKey(VK_TAB);
  EXPECT_EQ(Pixel(edit, 6, 6), 0xFFFFFFu) << "the page was painted over";
  // Ctrl+Tab: the next page's text shows where the first page was.
  SetFocus(tab);
  vx::user::InjectKey(VK_CONTROL, true);
  SheetKey(VK_TAB);
  vx::user::InjectKey(VK_CONTROL, false);
  ASSERT_EQ(CurrentNumber(), 1);
  HWND label = GetDlgItem(CurrentPage(), IDC_PAGE_LABEL);
  RECT lr;
  GetClientRect(label, &lr);
  EXPECT_GT(Ink(label, lr, Sys(COLOR_BTNFACE)), 20) << "the page area is blank";
  SaveArtefact(sheet_, "propsheet-page-over-tab");
}

TEST_F(SheetTest, WizardButtonsFollowTheFlags) {
  Modeless(PSH_WIZARD);
  EXPECT_EQ(GetDlgItem(sheet_, VX_PSID_TAB), nullptr);
  EXPECT_NE(GetDlgItem(sheet_, VX_PSID_DIVIDER), nullptr);
  struct Case {
    DWORD flags;
    bool back_on, next_shown, next_on, finish_shown, finish_on;
  } const kCases[] = {
      {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false},
      {PSWIZB_NEXT, false, true, true, false, false},
      {0, false, true, false, false, false},
      {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true},
      {PSWIZB_DISABLEDFINISH, false, false, false, true, false},
  };
  auto shown = [&](int id) { return (GetWindowLongA(GetDlgItem(sheet_, id), GWL_STYLE) & WS_VISIBLE) != 0; };
  for (const auto& c : kCases) {
    SendMessageA(sheet_, PSM_SETWIZBUTTONS, 0, LPARAM(c.flags));
    std::string why = "flags " + std::to_string(c.flags);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_BACK)) != 0, c.back_on) << why;
    EXPECT_EQ(shown(VX_PSID_NEXT), c.next_shown) << why;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_NEXT)) != 0, c.next_on) << why;
    EXPECT_EQ(shown(VX_PSID_FINISH), c.finish_shown) << why;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_FINISH)) != 0, c.finish_on) << why;
  }
  EXPECT_EQ(PSM_SETWIZBUTTONS, 1136);
  SendMessageA(sheet_, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>("Send"));
  char text[16];
  GetWindowTextA(GetDlgItem(sheet_, VX_PSID_FINISH), text, sizeof text);
  EXPECT_STREQ(text, "Send");
  EXPECT_TRUE(shown(VX_PSID_FINISH));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet_, VX_PSID_FINISH)));
  EXPECT_FALSE(shown(VX_PSID_BACK));
  EXPECT_FALSE(shown(VX_PSID_NEXT));
}

// Keys typed into a wizard go somewhere a person can see: it opens in its page's first field, and
// the focus follows the page away and leaves a wizard button that is disabled or hidden.
TEST_F(SheetTest, AWizardsFocusStartsInItsPageAndNeverRestsOnAnUnusableButton) {
  Modeless(PSH_WIZARD);
  HWND back = GetDlgItem(sheet_, VX_PSID_BACK), next = GetDlgItem(sheet_, VX_PSID_NEXT);
  HWND finish = GetDlgItem(sheet_, VX_PSID_FINISH);
  EXPECT_EQ(GetFocus(), GetDlgItem(CurrentPage(), IDC_PAGE_EDIT)) << "not in the first page's field";
  EXPECT_FALSE(IsWindowEnabled(back));

  // Next by keys from the field: the next page has no field, so Next itself takes the focus.
  SheetKey(VK_RETURN);
  ASSERT_EQ(CurrentNumber(), 1);
  EXPECT_EQ(GetFocus(), next) << "the focus stayed in the hidden page";

  struct Case {
    const char* what;
    DWORD before, after;
    HWND focused, then;
  } const kCases[] = {
      {"Back disabled under the focus", PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_NEXT, back, next},
      {"Next turned into Finish", PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_FINISH, next, finish},
      {"Back still usable keeps it", PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK, back, back},
  };
  for (const Case& c : kCases) {
    SendMessageA(sheet_, PSM_SETWIZBUTTONS, 0, LPARAM(c.before));
    SetFocus(c.focused);
    SendMessageA(sheet_, PSM_SETWIZBUTTONS, 0, LPARAM(c.after));
    EXPECT_EQ(GetFocus(), c.then) << c.what;
  }
}

TEST_F(SheetTest, WizardNextAnsweringMinusOneStays) {
  Modeless(PSH_WIZARD);
  SendMessageA(sheet_, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  g_log.answers[PSN_WIZNEXT] = -1;
  Button(VX_PSID_NEXT);
  EXPECT_EQ(CurrentNumber(), 0);
  EXPECT_EQ(g_log.inits.count(1), 0u);
  g_log.answers.clear();
  Button(VX_PSID_NEXT);
  EXPECT_EQ(CurrentNumber(), 1);
  char caption[64];
  GetWindowTextA(sheet_, caption, sizeof caption);
  EXPECT_STREQ(caption, "Cover page") << "a wizard shows the page's title";
  // Next may name the page to go to.
  g_log.answers[PSN_WIZBACK] = IDD_PAGE_THREE;
  Button(VX_PSID_BACK);
  EXPECT_EQ(CurrentNumber(), 2);
  g_log.answers.clear();
  Button(VX_PSID_BACK);
  EXPECT_EQ(CurrentNumber(), 1);
  SaveArtefact(sheet_, "wizard_page");
  uint32_t face = Sys(COLOR_BTNFACE);
  RECT divider;
  GetClientRect(GetDlgItem(sheet_, VX_PSID_DIVIDER), &divider);
  EXPECT_EQ(Pixel(GetDlgItem(sheet_, VX_PSID_DIVIDER), 5, 0), Sys(COLOR_BTNSHADOW)) << "the etched divider";
  HWND label = GetDlgItem(CurrentPage(), IDC_PAGE_LABEL);
  RECT lr;
  GetClientRect(label, &lr);
  EXPECT_GT(Ink(label, lr, face), 20) << "the page's text";
}

TEST_F(SheetTest, RefusedCancelKeepsTheSheetAndModalSheetsRunThroughTheHook) {
  g_log.answers[PSN_QUERYCANCEL] = TRUE;
  int round = 0;
  bool alive_after_refusal = false;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& req) -> std::optional<int> {
    if (req.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    HWND sheet = CurrentModalSheet();
    EXPECT_NE(sheet, nullptr);
    if (++round == 1) {
      SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      alive_after_refusal = IsWindow(sheet) && CurrentModalSheet() == sheet;
      g_log.answers.clear();
      return IDCANCEL;
    }
    return IDCANCEL;
  });
  PROPSHEETHEADERA h = Header(0);
  EXPECT_EQ(PropertySheetA(&h), 0);
  EXPECT_TRUE(alive_after_refusal);
  EXPECT_EQ(round, 1);
  EXPECT_NE(std::find(g_log.events.begin(), g_log.events.end(), "0 reset"), g_log.events.end());

  // OK applies to the pages that were made, and the sheet answers 1.
  g_log = PageLog();
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> { return IDOK; });
  h = Header(0);
  h.nStartPage = 1;
  EXPECT_EQ(PropertySheetA(&h), 1);
  EXPECT_EQ(g_log.inits, (std::map<LPARAM, int>{{1, 1}}));
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"1 setactive", "1 killactive", "1 apply"}));
}

int g_releases = 0;
UINT CALLBACK CountRelease(HWND, UINT msg, PROPSHEETPAGEA*) {
  g_releases += msg == PSPCB_RELEASE;
  return 1;
}

HHOOK g_refusing_hook = nullptr;
HWND g_kept_sheet = nullptr;
LRESULT CALLBACK RefuseToDestroyTheSheet(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_DESTROYWND && g_kept_sheet && reinterpret_cast<HWND>(wp) == g_kept_sheet) return 1;
  return CallNextHookEx(g_refusing_hook, code, wp, lp);
}

// A hook that refuses to destroy the sheet's window lets it outlive the call, which frees the
// sheet's state: the window's own end later must not reach that state, and the pages hear of
// their release once.
TEST_F(SheetTest, ASheetWindowThatOutlivesItsModalCallLetsGoOfItsState) {
  for (PROPSHEETPAGEA& p : pages_) {
    p.dwFlags |= PSP_USECALLBACK;
    p.pfnCallback = CountRelease;
  }
  g_releases = 0;
  g_kept_sheet = nullptr;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& req) -> std::optional<int> {
    if (req.kind == vx::user::ModalRequest::Kind::Dialog) g_kept_sheet = CurrentModalSheet();
    return IDCANCEL;
  });
  g_refusing_hook = SetWindowsHookExA(WH_CBT, RefuseToDestroyTheSheet, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_refusing_hook, nullptr);
  PROPSHEETHEADERA h = Header(0);
  EXPECT_EQ(PropertySheetA(&h), 0);
  UnhookWindowsHookEx(g_refusing_hook);
  ASSERT_TRUE(IsWindow(g_kept_sheet)) << "the hook kept the window";
  EXPECT_EQ(g_releases, 3);
  EXPECT_TRUE(DestroyWindow(g_kept_sheet));
  EXPECT_FALSE(IsWindow(g_kept_sheet));
  EXPECT_EQ(g_releases, 3);
  // The next sheet runs as usual.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> { return IDOK; });
  h = Header(0);
  EXPECT_EQ(PropertySheetA(&h), 1);
  EXPECT_EQ(g_releases, 6);
}

struct PageWithData {
  PROPSHEETPAGEA psp;
  int marker;
};
int g_marker_seen = 0;

INT_PTR CALLBACK MarkerPageProc(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) g_marker_seen = reinterpret_cast<PageWithData*>(lp)->marker;
  return FALSE;
}

TEST_F(SheetTest, ThePageGetsItsWholeRecordWithTheCallersOwnData) {
  PageWithData pages[2] = {};
  for (int i = 0; i < 2; ++i) {
    pages[i].psp = pages_[i];
    pages[i].psp.dwSize = sizeof(PageWithData);
    pages[i].psp.pfnDlgProc = MarkerPageProc;
    pages[i].marker = 4711 + i;
  }
  PROPSHEETHEADERA h = Header(PSH_MODELESS);
  h.nPages = 2;
  h.ppsp = &pages[0].psp;  // records one after another, each dwSize long
  h.nStartPage = 1;
  sheet_ = reinterpret_cast<HWND>(PropertySheetA(&h));
  ASSERT_NE(sheet_, nullptr);
  EXPECT_EQ(g_marker_seen, 4712);
}

}  // namespace
}  // namespace vx::comctl::test
