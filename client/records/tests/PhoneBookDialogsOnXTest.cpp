// The phone book's dialogs on an X server of the test's own: each shows there as it renders
// headless, over a real address book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class PhoneBookOnX : public PhoneBookFixture {
 protected:
  void SetUp() override {
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
    InitCommonControls();
    InstallAddressBook();
    ASSERT_FALSE(HasFatalFailure());
    WriteCard("1-ann.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000001", "Ann Lee", "+49 30 1111", "Acme");
    WriteCard("2-bo.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000002", "Bo", "+49 30 2222");
    WriteGroup("3-team.vcf", "urn:uuid:b0000000-0000-4000-8000-00000000000a", "Team",
               {"urn:uuid:a0000000-0000-4000-8000-000000000001"});
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

TEST_F(PhoneBookOnX, EveryDialogShowsAsItRendersHeadless) {
  std::vector<std::string> shown;
  onModal = [&](HWND dlg) -> int {
    const std::string title = WindowText(dlg);
    shown.push_back(title);
    if (title == "Phone Book" && GetDlgItem(dlg, kManagerList)) {
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_132_x11.png");
      SelectRows(dlg, kManagerList, {0});  // Team
      SendMessageA(dlg, WM_COMMAND, kManagerEditCommand, 0);
      return IDOK;
    }
    if (title == "Edit Group") {
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_1141_x11.png");
      Press(dlg, kGroupNewMemberButton);
      return IDCANCEL;
    }
    if (title == "New Contact") {
      SetDlgItemTextA(dlg, kContactNameEdit, "Cy");
      SetDlgItemTextA(dlg, kContactFaxEdit, "+49 30 3333");
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_139_x11.png");
      return IDCANCEL;
    }
    if (title == "New Group") {
      SetDlgItemTextA(dlg, kGroupNameEdit, "Crew");
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_141_x11.png");
      return IDCANCEL;
    }
    if (title == "Select Recipients") {
      SelectRows(dlg, kPickerPhoneBookList, {1});
      Press(dlg, kPickerAddButton);
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_149_x11.png");
      return IDCANCEL;
    }
    return IDCANCEL;
  };
  PhoneBookManagerDialog manager;
  manager.DoModal();
  NewGroupDialog newGroup;
  newGroup.DoModal();
  SelectFromPhoneBookDialog picker;
  picker.DoModal();
  EXPECT_EQ(shown, (std::vector<std::string>{"Phone Book", "Edit Group", "New Contact", "New Group",
                                             "Select Recipients"}));
}

}  // namespace
}  // namespace vx::client::testing
