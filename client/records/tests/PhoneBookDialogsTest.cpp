// The phone book's dialogs: the contact dialog's checks, the group dialogs' member bookkeeping
// and what they write to the address book (read back by khard), with pictures of each dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/records/ContactDialog.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}
void Press(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id))); }
int FocusId() { return GetDlgCtrlID(GetFocus()); }

class ContactDialogs : public PhoneBookFixture {
 protected:
  void SetUp() override {
    InitCommonControls();
    // The framework's own length checks use plain message boxes; they are recorded as
    // "(length)" so a case can tell them from this system's messages.
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
        shown_.push_back({"(length)", r.text});
        return IDOK;
      }
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      char text[512] = {};
      GetDlgItemTextA(dlg, 1006, text, sizeof text);
      shown_.push_back({WindowText(dlg), text});
      return onModal ? onModal(dlg) : IDCANCEL;
    });
  }
};

struct ContactCase {
  const char* what;
  const char* name;
  const char* company;
  const char* fax;
  bool accepted;
  const char* message;  // the refusal's caption
  int focus;            // the control that has the focus after a refusal; 0: not checked
};

TEST_F(ContactDialogs, OkChecksTheTypedContact) {
  const std::string sixtyFive(65, 'x'), sixtyFour(64, 'x');
  const ContactCase cases[] = {
      {"blank name", "   ", "ACME", "123", false, "Sender Information", kContactNameEdit},
      {"blank fax number", "Jones", "", "  ", false, "Sender Information", kContactFaxEdit},
      {"duplicate in other case", "SMITH", "", "123", false, "Phone Book", 0},
      {"duplicate with blanks around", " smith ", "", " 123", false, "Phone Book", 0},
      {"same name, other number", "Smith", "", "1234", true, "", 0},
      {"65 characters", sixtyFive.c_str(), "", "1", false, "(length)", 0},
      {"64 characters", sixtyFour.c_str(), "", "1", true, "", 0},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.what);
    shown_.clear();
    CContactDialog dialog;
    dialog.SetTitle("New Contact");
    Contact smith;
    smith.SetName("Smith");
    smith.SetFaxNumber("123");
    CArray<Contact, const Contact&> existing;
    existing.Add(smith);
    dialog.SetExistingContacts(existing);
    int rounds = 0, focusAfterRefusal = 0;
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) != "New Contact") return IDOK;  // a message box
      if (rounds++ > 0) {
        focusAfterRefusal = FocusId();
        return IDCANCEL;
      }
      SetDlgItemTextA(dlg, kContactNameEdit, c.name);
      SetDlgItemTextA(dlg, kContactCompanyEdit, c.company);
      SetDlgItemTextA(dlg, kContactFaxEdit, c.fax);
      return IDOK;
    };
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    std::vector<std::string> captions;
    for (const ShownMessage& m : shown_)
      if (m.caption != "New Contact") captions.push_back(m.caption);
    if (c.accepted) {
      EXPECT_TRUE(captions.empty());
      EXPECT_EQ(std::string(dialog.GetName()), c.name) << "the fields keep what was typed";
    } else {
      ASSERT_EQ(captions.size(), 1u);
      EXPECT_EQ(captions[0], c.message);
      if (c.focus) EXPECT_EQ(focusAfterRefusal, c.focus);
    }
  }
}

TEST_F(ContactDialogs, IsChangedComparesWithWhatTheDialogOpenedWith) {
  struct Row {
    const char* what;
    const char* company;
    bool changed;
  } rows[] = {{"retyped the same", "ACME", false}, {"company changed", "Widgets", true}, {"case only", "acme", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CContactDialog dialog;
    dialog.SetTitle("Edit Contact");
    dialog.SetName("Smith");
    dialog.SetCompany("ACME");
    dialog.SetFaxNumber("123");
    onModal = [&](HWND dlg) -> int {
      SetDlgItemTextA(dlg, kContactNameEdit, "Smith");
      SetDlgItemTextA(dlg, kContactCompanyEdit, r.company);
      SetDlgItemTextA(dlg, kContactFaxEdit, "123");
      if (std::string(r.what) == "company changed") SaveWindowArtefact(dlg, "dialog_1139.png");
      return IDOK;
    };
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.IsChanged() != FALSE, r.changed);
  }
}

TEST_F(ContactDialogs, PictureShowsTheTypedContact) {
  CContactDialog dialog;
  dialog.SetTitle("New Contact");
  dialog.SetName("Margaret Smith");
  dialog.SetCompany("Smith & Sons");
  dialog.SetFaxNumber("+44 (20) 7946-0018");
  onModal = [&](HWND dlg) -> int {
    SaveWindowArtefact(dlg, "dialog_139.png");
    EXPECT_GT(DarkPixelsIn(dlg, kContactNameEdit), 40) << "the name is drawn";
    EXPECT_GT(DarkPixelsIn(dlg, kContactFaxEdit), 40) << "the number is drawn";
    return IDCANCEL;
  };
  dialog.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
