// The phone book worked as a person works it at an X display: the pointer and the keys go
// through the X server (XTest) from a thread of the person's own while the dialogs run their
// modal loops as they do for a user. A member removed from a group leaves the group's card and
// every list at once; entries come by name as the language sorts them. Screenshots are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/records/GroupDialog.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/listview.h"
#include "tools/xtest/person_at_the_screen.h"
#include "tools/xtest/pump_until.h"
// After the client's headers: the X headers define names they use.
#include "client/core/tests/XInputDesk.h"

namespace vx::client::testing {
namespace {

using vx::xtest::PersonAtTheScreen;
using vx::xtest::PollUntil;
using vx::xtest::XInput;

const std::string kEmil = "urn:uuid:c0000000-0000-4000-8000-000000000001";
const std::string kDoerte = "urn:uuid:c0000000-0000-4000-8000-000000000002";
const std::string kOta = "urn:uuid:c0000000-0000-4000-8000-000000000003";
const std::string kTeam = "urn:uuid:d0000000-0000-4000-8000-00000000000a";

RECT ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}
void ClickAt(XInput& x, POINT at) {
  x.ClickAt(int(at.x), int(at.y));
  x.Sync();
}
void ClickOn(XInput& x, HWND window) { ClickAt(x, XInputDesk::Middle(ScreenRect(window))); }
// A point a little inside the left end of an item's rectangle, given in its control's client
// coordinates, on the screen.
POINT OnItem(HWND control, RECT item) {
  POINT at{item.left + 12, (item.top + item.bottom) / 2};
  ::ClientToScreen(control, &at);
  return at;
}
// The top-level window with this title once the X server shows it (a click before that would go
// to the window under it); null after `ms`.
HWND WaitForWindow(XInput& x, const char* title, int ms = 30000) {
  HWND found = nullptr;
  PollUntil([&] { return (found = ::FindWindowA(nullptr, title)) && ::IsWindowVisible(found) && x.FindTopLevel(title); }, ms);
  return found && x.FindTopLevel(title) ? found : nullptr;
}
bool WaitGone(const char* title) { return PollUntil([&] { return !::FindWindowA(nullptr, title); }, 20000); }
// The screen's picture of a window once it has stopped changing, kept under x11-input/phone-book/.
void Keep(XInput& x, HWND window, const std::string& name) {
  const RECT r = ScreenRect(window);
  x.Keep(x.Settled(vx::xtest::XBox{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)}),
         "x11-input/phone-book/" + name + ".png");
}
// A report list's row showing `name`; -1 when there is none.
int RowNamed(HWND list, const std::string& name) {
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = name.c_str();
  return int(::SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), LPARAM(&find)));
}
RECT RowRect(HWND list, int row) {
  RECT r{};
  r.left = LVIR_LABEL;
  ::SendMessageA(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
  return r;
}
// The items of a list box, "|" after each.
std::string ListBoxItems(HWND box) {
  std::string all;
  const int n = int(::SendMessageA(box, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    ::SendMessageA(box, LB_GETTEXT, WPARAM(i), LPARAM(text));
    all += std::string(text) + "|";
  }
  return all;
}
int ListBoxItemNamed(HWND box, const std::string& name) {
  const int n = int(::SendMessageA(box, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    ::SendMessageA(box, LB_GETTEXT, WPARAM(i), LPARAM(text));
    if (name == text) return i;
  }
  return -1;
}
// The button of a message box that shows this label.
HWND ButtonLabelled(HWND box, const std::string& label) {
  for (int id : kMessageBoxButtons) {
    HWND button = ::GetDlgItem(box, id);
    if (button && ::IsWindowVisible(button) && WindowText(button) == label) return button;
  }
  return nullptr;
}
// The client's message box on the screen (its text and its four button places), or null.
HWND ShownMessageBox() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        if (!::IsWindowVisible(window) || !::GetDlgItem(window, kMessageBoxText)) return TRUE;
        for (int id : kMessageBoxButtons)
          if (!::GetDlgItem(window, id)) return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}
// Whatever the person left open is cancelled, so the test's modal loops end (and the case fails).
void CancelWhatIsOpen(std::initializer_list<const char*> titles) {
  for (const char* title : titles)
    for (HWND open; (open = ::FindWindowA(nullptr, title));) {
      ADD_FAILURE() << "\"" << title << "\" was left open";
      ::PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
      if (!WaitGone(title)) return;
    }
}

class PhoneBookByHand : public PhoneBookFixture {
 protected:
  void SetUp() override {
    std::string why;
    if (!desk_.Start(false, &why)) GTEST_SKIP() << why;
    setenv("VX_DISPLAY", "x11", 1);
    PhoneBookFixture::SetUp();
    InitCommonControls();
    InstallAddressBook();
    ASSERT_FALSE(HasFatalFailure());
    // File names in the order of the cards' identities, which is not the order of their names.
    WriteCard("1-emil.vcf", kEmil, "Emil", "+49 30 1111");
    WriteCard("2-doerte.vcf", kDoerte, "Dörte", "+49 30 2222");
    WriteCard("3-ota.vcf", kOta, "Ōta", "+81 3 3333");
    WriteCard("4-otto.vcf", "urn:uuid:c0000000-0000-4000-8000-000000000004", "Otto", "+49 30 4444");
    WriteCard("5-zoe.vcf", "urn:uuid:c0000000-0000-4000-8000-000000000005", "Zoe", "+49 30 5555");
    WriteCard("6-oskar.vcf", "urn:uuid:c0000000-0000-4000-8000-000000000006", "Oskar", "+49 30 6666");
    WriteGroup("0-team.vcf", kTeam, "Team", {kEmil, kDoerte, kOta});
    // Nobody but the person answers the dialogs: their loops wait for input from the screen.
    vx::user::SetModalTestHook(nullptr);
  }

  // Runs a modal dialog on this thread while the person acts on the screen.
  template <typename Dialog>
  void RunWithPerson(Dialog& dialog, const std::function<void(XInput&)>& acts) {
    PersonAtTheScreen person(acts);
    dialog.DoModal();
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return person.done(); }, 60)) << "the person did not finish";
  }

  XInputDesk desk_;
};

TEST_F(PhoneBookByHand, AMemberRemovedFromAGroupLeavesItsCardAndTheOpenListAtOnce) {
  std::string sorted, members, confirmTitle, confirmText, membersAfter, rowsAfter;
  PhoneBookManagerDialog manager;
  RunWithPerson(manager, [&](XInput& x) {
    HWND book = WaitForWindow(x, "Phone Book");
    if (!book) return ADD_FAILURE() << "the phone book did not show";
    HWND list = ::GetDlgItem(book, kManagerList);
    PollUntil([&] { return !ListRows(book, kManagerList).empty(); });
    sorted = ListRows(book, kManagerList);
    Keep(x, book, "sorted-by-name");

    // Team opened by a double click on its row.
    const int team = RowNamed(list, "Team");
    if (team < 0) return ADD_FAILURE() << "no row shows Team";
    const POINT at = OnItem(list, RowRect(list, team));
    x.DoubleClickAt(DefaultRootWindow(x.display()), int(at.x), int(at.y));
    x.Sync();
    HWND group = WaitForWindow(x, "Edit Group");
    if (!group) return CancelWhatIsOpen({"Phone Book"});
    HWND memberList = ::GetDlgItem(group, kGroupMemberList);
    members = ListBoxItems(memberList);

    // Emil selected, Remove, and Yes in the question.
    const int emil = ListBoxItemNamed(memberList, "Emil");
    RECT item{};
    ::SendMessageA(memberList, LB_GETITEMRECT, WPARAM(emil), LPARAM(&item));
    ClickAt(x, OnItem(memberList, item));
    if (!PollUntil([&] { return ::SendMessageA(memberList, LB_GETSEL, WPARAM(emil), 0) > 0; }, 20000))
      ADD_FAILURE() << "the click did not select Emil";
    ClickOn(x, ::GetDlgItem(group, kGroupRemoveButton));
    HWND question = nullptr;
    PollUntil([&] { return (question = ShownMessageBox()) != nullptr && x.FindTopLevel(WindowText(question)); }, 30000);
    if (!question) return CancelWhatIsOpen({"Edit Group", "Phone Book"});
    confirmTitle = WindowText(question);
    confirmText = ItemText(question, kMessageBoxText);
    Keep(x, question, "remove-member-question");
    if (HWND yes = ButtonLabelled(question, "&Yes") ? ButtonLabelled(question, "&Yes") : ButtonLabelled(question, "Yes"))
      ClickOn(x, yes);
    PollUntil([&] { return ListBoxItems(memberList).find("Emil") == std::string::npos; }, 20000);
    membersAfter = ListBoxItems(memberList);
    Keep(x, group, "group-without-the-member");

    // OK writes the group; the phone book behind it follows at once.
    ClickOn(x, ::GetDlgItem(group, IDOK));
    if (!WaitGone("Edit Group")) return CancelWhatIsOpen({"Edit Group", "Phone Book"});
    PollUntil([&] { return ListRows(book, kManagerList).find("Emil") == std::string::npos; }, 20000);
    rowsAfter = ListRows(book, kManagerList);
    Keep(x, book, "after-the-member-left");
    ClickOn(x, ::GetDlgItem(book, IDOK));
    if (!WaitGone("Phone Book")) CancelWhatIsOpen({"Phone Book"});
  });

  // Groups first, then contacts by name: Ö with O, Ō between Oskar and Otto, not by code point.
  EXPECT_EQ(sorted, "Team*|Dörte|Emil|Oskar|Ōta|Otto|Zoe|");
  EXPECT_EQ(members, "Dörte|Emil|Ōta|");
  EXPECT_EQ(confirmTitle, "Confirm Delete") << "the phone book's own title, not the block list's";
  EXPECT_EQ(confirmText, "Remove the selected entries?");
  EXPECT_EQ(membersAfter, "Dörte|Ōta|");
  EXPECT_EQ(rowsAfter, "Team*|Dörte|Oskar|Ōta|Otto|Zoe|");
  // The group's card names its members that are left, nothing more; Emil's card is gone.
  std::ifstream in(Folder() + "/0-team.vcf", std::ios::binary);
  std::stringstream card;
  card << in.rdbuf();
  EXPECT_EQ(card.str().find(kEmil.substr(9)), std::string::npos) << card.str();
  const std::vector<std::string> oracle = Oracle();
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "members|Team|Dörte,Ōta"), oracle.end());
  EXPECT_EQ(std::count_if(oracle.begin(), oracle.end(), [](const std::string& l) { return l.find("Emil") != std::string::npos; }), 0);

  // The recipient picker opened after it lists the same entries, by name; Escape closes it.
  std::string pickerRows;
  SelectFromPhoneBookDialog picker;
  RunWithPerson(picker, [&](XInput& x) {
    HWND dialog = WaitForWindow(x, "Select Recipients");
    if (!dialog) return ADD_FAILURE() << "the picker did not show";
    PollUntil([&] { return !ListRows(dialog, kPickerPhoneBookList).empty(); });
    pickerRows = ListRows(dialog, kPickerPhoneBookList);
    Keep(x, dialog, "picker-by-name");
    HWND list = ::GetDlgItem(dialog, kPickerPhoneBookList);
    ClickAt(x, OnItem(list, RowRect(list, 0)));
    PollUntil([&] { return ::GetFocus() == list; }, 10000);
    x.Press("Escape");
    x.Sync();
    if (!WaitGone("Select Recipients")) CancelWhatIsOpen({"Select Recipients"});
  });
  EXPECT_EQ(pickerRows, "Team*|Dörte|Oskar|Ōta|Otto|Zoe|");
}

}  // namespace
}  // namespace vx::client::testing
