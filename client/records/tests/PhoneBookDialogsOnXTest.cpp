// The phone book's dialogs on an X server of the test's own: each shows there as it renders
// headless, over a real address book.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "tools/xtest/person_at_the_screen.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class PhoneBookOnX : public vx::xtest::OnTestDisplay<PhoneBookFixture> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;
    InitCommonControls();
    InstallAddressBook();
    ASSERT_FALSE(HasFatalFailure());
    WriteCard("1-ann.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000001", "Ann Lee", "+49 30 1111", "Acme");
    WriteCard("2-bo.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000002", "Bo", "+49 30 2222");
    WriteGroup("3-team.vcf", "urn:uuid:b0000000-0000-4000-8000-00000000000a", "Team",
               {"urn:uuid:a0000000-0000-4000-8000-000000000001"});
  }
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

// A person makes a contact in the phone book: the "New contact" link, the name and fax number
// typed, then Tab over OK and Cancel round to the name, and Enter. Enter is OK's: the contact is
// in the book (khard reads its card), not thrown away by Cancel.
TEST_F(PhoneBookOnX, ANewContactEnteredAfterTabOverCancelIsWritten) {
  vx::user::SetModalTestHook(nullptr);  // nobody but the person answers the dialogs
  PhoneBookManagerDialog manager;
  {
    vx::xtest::PersonAtTheScreen person([&](vx::xtest::XInput& x) {
      if (!x.WaitForTopLevel("Phone Book", 60000)) {
        ADD_FAILURE() << "no phone book on the screen";
        return;
      }
      HWND book = ::FindWindowA(nullptr, "Phone Book");
      vx::xtest::ClickMiddle(x, ::GetDlgItem(book, kManagerNewContactLink));
      if (!x.WaitForTopLevel("New Contact")) {
        ADD_FAILURE() << "the link opened no contact dialog";
        return;
      }
      HWND contact = ::FindWindowA(nullptr, "New Contact");
      x.Settled(vx::xtest::WhereOnScreen(x, contact));
      vx::xtest::ClickMiddle(x, ::GetDlgItem(contact, kContactNameEdit));
      x.Type("Cy Tabbed");
      vx::xtest::ClickMiddle(x, ::GetDlgItem(contact, kContactFaxEdit));
      x.Type("5553333");
      for (int i = 0; i < 3; ++i) x.Press("Tab");  // OK, Cancel, and round to the name
      x.Keep(x.Settled(vx::xtest::WhereOnScreen(x, contact)), "x11-input/new-contact-tabbed-over-cancel.png");
      x.Press("Return");
      if (!vx::xtest::PollUntil([&] { return !x.FindTopLevel("New Contact"); })) {
        ADD_FAILURE() << "Enter left the contact dialog open";
        return;
      }
      vx::xtest::ClickMiddle(x, ::GetDlgItem(book, IDOK));
      if (!vx::xtest::PollUntil([&] { return !x.FindTopLevel("Phone Book"); })) ADD_FAILURE() << "OK left the phone book open";
    });
    manager.DoModal();
  }
  const std::vector<std::string> oracle = Oracle();
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "card|individual|Cy Tabbed|5553333"), oracle.end())
      << "the contact was not written";
}

// The X screen round a dialog and what it opened (a context menu, a dropped list), kept as the
// picture `png` once the screen shows `probe`'s pixel as its surface holds it.
void SaveScreenAround(Display* dpy, CRect area, HWND probe, const std::string& png) {
  XWindowAttributes root = {};
  XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root);
  { const CRect screen_rect(0, 0, root.width, root.height); ::IntersectRect(&area, &area, &screen_rect); }
  CRect r;
  GetWindowRect(probe, &r);
  int w = 0, h = 0;
  const std::vector<uint32_t> surface = vx::xtest::SurfacePixels(VxHandleToUlong(probe), &w, &h);
  const uint32_t want = surface.empty() ? 0 : surface[size_t(h / 2) * w + size_t(w / 2)];
  std::vector<uint32_t> screen, crop;
  auto at = [&](int x, int y) { return screen[size_t(y) * root.width + size_t(x)]; };
  vx::xtest::PumpUntil([&] {
    screen = vx::xtest::XWindowPixels(dpy, DefaultRootWindow(dpy), root.width, root.height);
    return !screen.empty() && at(r.left + w / 2, r.top + h / 2) == want;
  }, 5);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(at(r.left + w / 2, r.top + h / 2), want) << png << ": the opened window shows on the screen";
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) crop.push_back(at(x, y));
  vx::xtest::SavePixelsPng(crop, area.Width(), area.Height(), png);
}

// The developer's timed cases: each dialog with the context menu or the folder list it opens.
TEST_F(PhoneBookOnX, TimedCasesShowTheirMenusAndLists) {
  struct Case {
    int number;
    const char* title;
    bool menu;
  };
  HWND dialog = nullptr;
  std::string png, title;
  int pictures = 0;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind == vx::user::ModalRequest::Kind::Menu) {
      if (dialog && r.window) {
        CRect around, menu;
        GetWindowRect(dialog, &around);
        GetWindowRect(r.window, &menu);
        ::UnionRect(&around, &around, &menu);
        SaveScreenAround(dpy_, around, r.window, png);
        ++pictures;
      }
      return 0;
    }
    if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    dialog = vx::user::CurrentModalDialog();
    title = WindowText(dialog);
    // The case acts on a 2-second timer; wait for it with room to spare.
    HWND folders = GetDlgItem(dialog, kPickerFolderBox);
    const int before = pictures;
    auto dropped = [&] { return folders && SendMessageA(folders, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    vx::xtest::PumpUntil([&] { return pictures > before || dropped(); }, 6);
    if (dropped()) {
      // The open list is a window of its own over the dialog, which the picture shows with it.
      vx::xtest::ExpectXShowsSurface(dpy_, dialog, png);
      ++pictures;
    }
    return IDCANCEL;
  });
  const Case cases[] = {{232, "Phone Book", true},          {241, "New Group", true},
                        {1241, "Edit Group", true},         {249, "Select Recipients", false},
                        {349, "Select Recipients", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    png = "dialog_" + std::to_string(c.number) + "_x11.png";
    dialog = nullptr;
    title.clear();
    const int before = pictures;
    auto run = [&](auto& d) {
      d.SetTestMode(true);
      d.SetTestCase(c.number);
      d.DoModal();
    };
    if (c.number == 232) {
      PhoneBookManagerDialog d;
      run(d);
    } else if (c.number == 241) {
      NewGroupDialog d;
      run(d);
    } else if (c.number == 1241) {
      GroupDialog d;
      d.SetTitle("Edit Group");
      run(d);
    } else {
      SelectFromPhoneBookDialog d;
      run(d);
    }
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(pictures, before + 1) << "the case opened its " << (c.menu ? "menu" : "folder list");
  }
  vx::user::SetModalTestHook(nullptr);
}

// A contact edited in place, its company changed.
TEST_F(PhoneBookOnX, TheContactDialogWithAnEditedCompany) {
  CContactDialog dialog;
  StartEditingSmith(dialog);
  onModal = [&](HWND dlg) -> int {
    SetDlgItemTextA(dlg, kContactCompanyEdit, "Widgets");
    vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_1139_x11.png");
    return IDCANCEL;
  };
  dialog.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
