// The recipients and documents steps and the edit recipient dialog on an X server of the test's
// own: the X window shows exactly what the headless surface holds.
#include <gtest/gtest.h>

#include <string>

#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/EditRecipientDialog.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/tests/WizardPagesSupport.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class WizardPagesOnX11 : public WizardPagesFixture {
 protected:
  void SetUp() override {
    WizardPagesFixture::SetUp();
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

TEST_F(WizardPagesOnX11, TheRecipientsStepWithItsListAndInItsTestLayout) {
  SelectRecipientsPropPage page;
  page.SetRecipients({Person("Ann Lee", "Acme", "+49 30 1111"), Person("Bo Tan", "Tan & Co", "+49 30 2222")});
  SelectCoverPagePropPage cover;
  RunInSheet({&page, &cover}, [&](HWND sheet) {
    vx::xtest::ExpectXShowsSurface(dpy_, sheet, "recipients_page_133_x11.png");
  });

  SelectRecipientsPropPage test;
  test.SetTestMode(true);
  test.SetTestCase(1133);
  test.SetMode(kRecipientsTestLayout);
  SelectCoverPagePropPage nextCover;
  // The case's menu opens by itself after a while, over the sheet: the sheet is taken first with
  // the page's timer held back, then the menu once the timer has run.
  onMenu = [&](const vx::user::ModalRequest& m) {
    EXPECT_NE(m.window, nullptr);
    if (m.window) vx::xtest::ExpectXShowsSurface(dpy_, m.window, "recipients_menu_1133_x11.png");
    return 0;
  };
  RunInSheet({&test, &nextCover}, [&](HWND sheet) {
    ::KillTimer(test.m_hWnd, 5);
    vx::xtest::ExpectXShowsSurface(dpy_, sheet, "recipients_page_1133_x11.png");
    ::SetTimer(test.m_hWnd, 5, 10, nullptr);
    const DWORD start = ::GetTickCount();
    while (menus_.empty() && ::GetTickCount() - start < 10000) {
      PumpMessages();
      ::Sleep(20);
    }
    EXPECT_EQ(menus_.size(), 1u);
  });
}

TEST_F(WizardPagesOnX11, TheDocumentsStepAndTheEditRecipientDialog) {
  AttachDocList docs;
  docs.AddDocument("/home/ann/letter.pdf", kDocUserFile);
  docs.AddDocument("/home/ann/price list.txt", kDocUserFile);
  AttachDocumentsPropPage page;
  page.SetDocuments(docs);
  SelectCoverPagePropPage cover;
  CVendrixWizardPropertySheet sheet("Send Fax");
  RunInSheet(sheet, {&cover, &page}, [&](HWND h) { vx::xtest::ExpectXShowsSurface(dpy_, h, "documents_page_137_x11.png"); }, 1);

  EditRecipientDialog dialog;
  dialog.SetName("Ann Lee");
  dialog.SetCompany("Acme");
  dialog.SetFaxNumber("+49 30 1111");
  dialog.SetCaption(Text(57387).c_str());
  onModal = [&](HWND dlg) {
    vx::xtest::ExpectXShowsSurface(dpy_, dlg, "edit_recipient_138_x11.png");
    return IDCANCEL;
  };
  dialog.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
