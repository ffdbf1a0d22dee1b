// A three-page wizard driven by keys and clicks through the modal hook: the wizard buttons each
// page asks for, a Next that answers -1 stays, a failed data exchange keeps its page, pages never
// shown have no window; and a tabbed sheet opened on a chosen page, modeless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/resources/framework_ids.h"
#include "platform/mfc/tests/test_bundle.h"
#include "tools/testmain/vx_test.h"

namespace {

// The pages here are small state machines that the sheet drives: on activation a page chooses the
// wizard buttons, on leaving it its data exchange copies the controls into members, and its answer
// decides whether the sheet moves on. This one refuses to be left while the name is empty. The
// check runs only when saving, since the first exchange fills the still empty control, and Fail
// abandons the exchange by throwing, so nothing placed after it would run.
class CNamePage : public CPropertyPage {
 public:
  CNamePage() : CPropertyPage(IDD_WIZ_NAME) {}
  CString m_name;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_WIZ_NAME, m_name);
    if (dx->m_bSaveAndValidate && m_name.IsEmpty()) {
      AfxMessageBox("Enter the recipient's name.");
      dx->Fail();
    }
  }
  BOOL OnSetActive() override {
    // The buttons belong to the sheet and are shared by its pages, so each page sets them anew
    // whenever it becomes active.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
  }
};

class CCoverPage : public CPropertyPage {
 public:
  CCoverPage() : CPropertyPage(IDD_WIZ_COVER) {}
  CString m_note;
  int refused = 0;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_WIZ_NOTE, m_note); }
  BOOL OnSetActive() override {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
  }
  // Returning -1 keeps the wizard on this page and 0 lets it go on to the next. The decision reads
  // m_note, so it depends on the exchange having taken the typed text before this is called.
  LRESULT OnWizardNext() override {
    if (m_note == "hold") {
      ++refused;
      return -1;
    }
    return 0;
  }
};

class CSummaryPage : public CPropertyPage {
 public:
  CSummaryPage() : CPropertyPage(IDD_WIZ_SUMMARY) {}
  int finished = 0;
  BOOL OnSetActive() override {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    GetSheet()->SetFinishText("Send");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnWizardFinish() override {
    ++finished;
    // TRUE lets the wizard close; FALSE would keep it open.
    return TRUE;
  }
};

class Sheets : public ::testing::Test {
 protected:
  // The pages are built from dialog templates in this bundle, so it must be in place before a
  // sheet is shown. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    module_ = vx::mfc::test::UseTestBundle(vx::test::BuildPath("platform/mfc/test-bundles"));
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    AfxSetResourceHandle(nullptr);
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  // Clicks at the button's centre in screen coordinates, so the input goes through hit testing as
  // a real click would; a hidden or disabled button does not react. Pumping handles the click
  // before the caller looks at its effect.
  static void Click(HWND button) {
    RECT r;
    ::GetWindowRect(button, &r);
    vx::user::InjectMouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Pump();
  }
  // Selects the whole text and deletes it first, so the new text replaces what was there instead
  // of being added to it.
  static void Type(HWND edit, const std::string& text) {
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    vx::user::InjectKeyPress(VK_DELETE);
    vx::user::InjectText(text);
    Pump();
  }
  HMODULE module_ = nullptr;
};

struct Buttons {
  bool back, next, finish;
  bool operator==(const Buttons&) const = default;
};

// A button counts only if it exists, is visible and is enabled, so a hidden Back and a greyed Back
// both read as false.
Buttons Shown(HWND sheet) {
  auto on = [&](int id) {
    HWND b = ::GetDlgItem(sheet, id);
    return b && ::IsWindowVisible(b) && ::IsWindowEnabled(b);
  };
  return {on(ID_WIZBACK), on(ID_WIZNEXT), on(ID_WIZFINISH)};
}

TEST_F(Sheets, ThreePageWizardByKeysAndClicks) {
  CPropertySheet sheet("New fax");
  CNamePage name;
  CCoverPage cover;
  CSummaryPage summary;
  sheet.AddPage(&name);
  sheet.AddPage(&cover);
  sheet.AddPage(&summary);
  sheet.SetWizardMode();
  sheet.SetActivePage(0);

  int boxes = 0;
  std::vector<std::string> steps;
  // One hook serves both the sheet and the message boxes it raises. Clicking Next with an empty
  // name opens a box while the sheet's call is still running, so the hook is entered again;
  // answering boxes first keeps that inner call from starting the whole script over.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& req) -> std::optional<int> {
    if (req.kind == vx::user::ModalRequest::Kind::MessageBox) {
      ++boxes;
      return IDOK;
    }
    HWND h = vx::comctl::CurrentModalSheet();
    EXPECT_EQ(h, sheet.m_hWnd) << "the sheet's window is bound to its object";
    // The steps below all work on this window, so there is no point in going on with another one.
    if (h != sheet.m_hWnd) return IDCANCEL;
    EXPECT_NE(name.m_hWnd, nullptr);
    EXPECT_EQ(cover.m_hWnd, nullptr) << "a page never shown has no window";
    EXPECT_EQ(summary.m_hWnd, nullptr);
    EXPECT_TRUE((Shown(h) == Buttons{false, true, false}));

    // Next with the name empty: the data exchange fails, the user is told, the page stays.
    Click(::GetDlgItem(h, ID_WIZNEXT));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(cover.m_hWnd, nullptr);

    Type(name.GetDlgItem(IDC_WIZ_NAME)->m_hWnd, "Ada Smith");
    Click(::GetDlgItem(h, ID_WIZNEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(std::string(name.m_name), "Ada Smith") << "leaving the page took its values";
    EXPECT_TRUE((Shown(h) == Buttons{true, true, false}));

    // A Next the page answers with -1 stays.
    Type(cover.GetDlgItem(IDC_WIZ_NOTE)->m_hWnd, "hold");
    Click(::GetDlgItem(h, ID_WIZNEXT));
    EXPECT_EQ(cover.refused, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(summary.m_hWnd, nullptr);

    // Back keeps what was typed on both pages.
    Type(cover.GetDlgItem(IDC_WIZ_NOTE)->m_hWnd, "Urgent");
    Click(::GetDlgItem(h, ID_WIZBACK));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE((Shown(h) == Buttons{false, true, false}));
    Click(::GetDlgItem(h, ID_WIZNEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    CString note;
    // Read from the control, not from m_note, to show that the page's window itself kept the text
    // while the first page was active.
    cover.GetDlgItemText(IDC_WIZ_NOTE, note);
    EXPECT_EQ(std::string(note), "Urgent");
    Click(::GetDlgItem(h, ID_WIZNEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // A finish text puts Finish alone in place of Back and Next.
    EXPECT_TRUE((Shown(h) == Buttons{false, false, true}));
    char finish[16] = "";
    ::GetWindowTextA(::GetDlgItem(h, ID_WIZFINISH), finish, sizeof finish);
    EXPECT_STREQ(finish, "Send");

    std::string dir = vx::test::BuildPath("test-artefacts");
    // The directory may already exist, so the result is not checked.
    CreateDirectoryA(dir.c_str(), nullptr);
    ::UpdateWindow(h);
    // Painting has to be finished before the surface is saved, or the picture could show an older
    // state.
    Pump();
    EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(h), (dir + "/mfc_wizard.png").c_str()));

    Click(::GetDlgItem(h, ID_WIZFINISH));
    steps.push_back("finished");
    return IDCANCEL;  // not reached when Finish closed the wizard
  });
  // The result is the Finish button's id, not the IDCANCEL the hook returns: the click had already
  // closed the wizard.
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  // Shows that the script ran to its end and did not leave early through one of its returns.
  EXPECT_EQ(steps, std::vector<std::string>{"finished"});
  EXPECT_EQ(summary.finished, 1);
  // The members hold the exchanged values, so they can still be read after the windows are gone.
  EXPECT_EQ(std::string(cover.m_note), "Urgent");
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(name.m_hWnd, nullptr) << "the pages' windows went with the sheet";
}

TEST_F(Sheets, CancelAsksThePageAndATabbedSheetOpensOnTheChosenPage) {
  class CStubbornPage : public CNamePage {
   public:
    int asked = 0;
    // Refuses the first cancel and allows later ones: asked becomes 1 and 1 > 1 is false, then 2 >
    // 1 is true.
    BOOL OnQueryCancel() override { return ++asked > 1; }
  };
  CPropertySheet sheet("Options");
  CStubbornPage first;
  CCoverPage second;
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  sheet.SetActivePage(&first);
  // The later choice wins, whether it was made by pointer or by index, so the sheet opens on the
  // second page.
  sheet.SetActivePage(1);
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(first.m_hWnd, nullptr) << "opened on the second page, the first was never made";
    return IDCANCEL;
  });
  // The second page refuses nothing; cancel closes at once.
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);

  // Modeless: the sheet is made and stays; Cancel on a page that refuses once.
  CPropertySheet modeless("Options");
  CStubbornPage page;
  modeless.AddPage(&page);
  ASSERT_TRUE(modeless.Create());
  EXPECT_NE(page.m_hWnd, nullptr);
  modeless.PressButton(PSBTN_CANCEL);
  EXPECT_EQ(page.asked, 1);
  EXPECT_EQ(modeless.GetActiveIndex(), 0) << "the refused cancel kept the page";
  // The modified flag of the page is what enables and disables the sheet's Apply button.
  page.SetModified(TRUE);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(modeless.m_hWnd, ID_APPLY_NOW)));
  page.SetModified(FALSE);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(modeless.m_hWnd, ID_APPLY_NOW)));
  // The page was declared after the sheet and is destructed before it, so the windows are taken
  // down here while both objects still exist.
  modeless.DestroyWindow();
}

TEST_F(Sheets, PagesThatOutliveTheirSheetNoLongerNameIt) {
  // Declared outside the block so that they outlive the sheet. A page holds a pointer back to its
  // sheet, and both ways of parting must clear it: RemovePage for one page, the sheet's destructor
  // for the other.
  CNamePage kept, removed;
  {
    CPropertySheet sheet("Send");
    sheet.AddPage(&kept);
    sheet.AddPage(&removed);
    EXPECT_EQ(kept.GetSheet(), &sheet);
    sheet.RemovePage(&removed);
    EXPECT_EQ(removed.GetSheet(), nullptr);
  }
  EXPECT_EQ(kept.GetSheet(), nullptr);
}

}  // namespace
