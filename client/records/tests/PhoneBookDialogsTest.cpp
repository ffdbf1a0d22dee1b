// The phone book's dialogs: the contact dialog's checks, the group dialogs' member bookkeeping
// and what they write to the address book (read back by khard), with pictures of each dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/VendrixFaxApp.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "classlib/controls/WKHyperLinkAction.h"
#include "client/records/WabPhoneBook.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/kernel/text.h"
#include "platform/outlook/provision.h"
#include "platform/registry/registry.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// GetFocus answers for the calling thread, so this is meant to be called from the modal hook while
// the dialog is up.
int FocusId() { return GetDlgCtrlID(GetFocus()); }

// Drives dialogs without a user: one modal hook records what is shown and passes dialogs to
// onModal and menus to onMenu. The number onModal returns stands for the button pressed. A dialog
// that does not close on it comes back to the hook, which is why many cases count their rounds or
// keep a flag.
class ContactDialogs : public PhoneBookFixture {
 protected:
  // Answers a context menu: the command chosen (0: none).
  std::function<int(const vx::user::ModalRequest&)> onMenu;
  void SetUp() override {
    InitCommonControls();
    // The framework's own length checks use plain message boxes; they are recorded as
    // "(length)" so a case can tell them from this system's messages.
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
        shown_.push_back({"(length)", r.text});
        return IDOK;
      }
      // With no onMenu set, a menu falls through to the next test and is left to the platform's
      // own handling.
      if (r.kind == vx::user::ModalRequest::Kind::Menu && onMenu) return onMenu(r);
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      char text[512] = {};
      // The client's own messages are dialogs as well and keep their text in control 1006. A
      // dialog without that control is recorded with an empty text.
      GetDlgItemTextA(dlg, 1006, text, sizeof text);
      // Each dialog shown is recorded, not just messages, and again on each round it stays open.
      // Checks on shown_ therefore filter by caption or count the dialogs in.
      shown_.push_back({WindowText(dlg), text});
      return onModal ? onModal(dlg) : IDCANCEL;
    });
  }
};

// One set of typed fields and its expected outcome, judged against a list that already holds Smith
// with the number 123.
struct ContactCase {
  const char* what;
  const char* name;
  const char* company;
  const char* fax;
  bool accepted;
  const char* message;  // the refusal's caption
  int focus;            // the control that has the focus after a refusal; 0: not checked
};

// The first round types the row's fields and presses OK. A second round happens when OK was
// refused; it notes the focus and cancels. So IDOK means accepted and IDCANCEL refused.
TEST_F(ContactDialogs, OkChecksTheTypedContact) {
  // These strings must outlive the table, whose rows point into them. They stand on either side of
  // the limit: 64 characters pass, 65 do not.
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
    // The dialog checks against this list and not against a store. " smith " with " 123" must
    // match Smith with 123, so blanks around the texts and letter case do not count.
    dialog.SetExistingContacts(existing);
    int rounds = 0, focusAfterRefusal = 0;
    onModal = [&](HWND dlg) -> int {
      // A message box that comes up within the dialog is answered with OK and does not count as a
      // round.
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
      // A refused OK gives exactly one message, even where more than one field could be at fault.
      ASSERT_EQ(captions.size(), 1u);
      EXPECT_EQ(captions[0], c.message);
      if (c.focus) EXPECT_EQ(focusAfterRefusal, c.focus);
    }
  }
}

// All three fields are typed anew in each row, so typing alone must not count as a change. "acme"
// for "ACME" does count: this comparison heeds letter case, unlike the one for duplicates.
TEST_F(ContactDialogs, IsChangedComparesWithWhatTheDialogOpenedWith) {
  struct Row {
    const char* what;
    const char* company;
    bool changed;
  } rows[] = {{"retyped the same", "ACME", false}, {"company changed", "Widgets", true}, {"case only", "acme", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CContactDialog dialog;
    StartEditingSmith(dialog);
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
    // The limit is a loose one: it tells drawn text from an empty field without depending on the
    // exact shapes of the letters.
    EXPECT_GT(DarkPixelsIn(dlg, kContactNameEdit), 40) << "the name is drawn";
    EXPECT_GT(DarkPixelsIn(dlg, kContactFaxEdit), 40) << "the number is drawn";
    return IDCANCEL;
  };
  dialog.DoModal();
}

// ---- the group dialogs -----------------------------------------------------------------------

using Lines = std::vector<std::string>;
constexpr int kYes = 1003;  // "Yes" of the remove question
// Answers a message box: Yes when it asks, else its OK.
int Agree(HWND box) { return LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)); }
// A group card names its members by these uids, so a card must be written with the same constant
// that the group lists.
constexpr char kAnn[] = "urn:uuid:a0000000-0000-4000-8000-000000000001";
constexpr char kBo[] = "urn:uuid:a0000000-0000-4000-8000-000000000002";
constexpr char kCy[] = "urn:uuid:a0000000-0000-4000-8000-000000000003";
constexpr char kDan[] = "urn:uuid:a0000000-0000-4000-8000-000000000004";
constexpr char kTeam[] = "urn:uuid:b0000000-0000-4000-8000-00000000000a";
constexpr char kSub[] = "urn:uuid:b0000000-0000-4000-8000-00000000000b";

// The member list as one string, each item closed by a bar and a selected one starred: "Ann
// Lee|Bo*|" is two members with Bo selected. An empty list gives an empty string.
std::string Items(HWND dlg) {
  HWND list = GetDlgItem(dlg, kGroupMemberList);
  std::string all;
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // LB_GETTEXT is given no buffer size, so the names used in these tests must stay below 256
    // characters.
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    all += text;
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0) all += "*";
    all += "|";
  }
  return all;
}
// Selects the items in the order given, as clicks with Ctrl would.
void SelectItems(HWND dlg, std::initializer_list<int> items) {
  HWND list = GetDlgItem(dlg, kGroupMemberList);
  // The index -1 addresses all items, so this clears the selection before the new one is made.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int i : items) SendMessageA(list, LB_SETSEL, TRUE, i);
  // A selection set by message sends no notification to the parent, so it is sent here by hand.
  // Without it the dialog would not learn of the new selection and its buttons would keep their
  // old state.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kGroupMemberList, LBN_SELCHANGE), LPARAM(list));
  PumpMessages();
}
std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Adds an address book on disk with four contacts and the group Team that holds them all. The
// cards are rewritten before each test, and the helpers read them through a new store object each
// time, so they see what has been written by then.
class GroupDialogs : public ContactDialogs {
 protected:
  void SetUp() override {
    ContactDialogs::SetUp();
    // Has the group dialog's debug lines come out on standard error, where RunGroupDialog captures
    // them.
    setenv("VX_DEBUG_OUTPUT", "1", 1);
    InstallAddressBook();
    ASSERT_FALSE(HasFatalFailure());
    WriteCard("1-ann.vcf", kAnn, "Ann Lee", "+49 30 1111", "Acme");
    WriteCard("2-bo.vcf", kBo, "Bo", "+49 30 2222");
    WriteCard("3-cy.vcf", kCy, "Cy", "+49 30 3333");
    WriteCard("4-dan.vcf", kDan, "Dan", "+49 30 4444");
    WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kCy, kDan});
  }
  // Finds the group by its name among the root's entries, so it no longer finds it once a test has
  // renamed it.
  Contact Team() { return Named(WabPhoneBook().GetContacts(0, nullptr), "Team"); }
  PhoneBookFolder Root() {
    std::vector<PhoneBookFolder> folders;
    WabPhoneBook().GetFolders(folders);
    return Named(folders, "Address Book");
  }
  // The entry id points into a temporary contact, which lives until the whole expression has been
  // evaluated; storing the pointer for a later statement would leave it dangling.
  Lines TeamMembers() { return Describe(WabPhoneBook().GetContacts(Team().GetEntryIdSize(), Team().GetEntryId())); }
  // Types a contact into the contact dialog when it is the one shown; false for other windows.
  static bool TypeContact(HWND dlg, const char* name, const char* fax) {
    // "Edit Contact" is accepted as well, so the same helper fills a contact that is being
    // changed.
    if (WindowText(dlg) != "New Contact" && WindowText(dlg) != "Edit Contact") return false;
    SetDlgItemTextA(dlg, kContactNameEdit, name);
    SetDlgItemTextA(dlg, kContactFaxEdit, fax);
    return true;
  }
  // Runs the group dialog over Team with `drive` acting in it, then OK; the debug lines.
  std::string RunGroupDialog(const std::function<void(HWND)>& drive, INT_PTR* result = nullptr) {
    GroupDialog dialog;
    dialog.SetTitle("Edit Group");
    dialog.SetGroup(Team());
    dialog.SetFolder(Root());
    // A copy, because onModal is replaced just below; the test's own handler goes on answering the
    // dialogs opened from within the group dialog. onModal is not put back afterwards, so a test
    // that shows another dialog sets its own handler first.
    const std::function<int(HWND)> nested = onModal;
    bool driven = false;
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) == "Edit Group") {
        // The dialog coming back means that it did not close on OK. Cancelling ends the run, and
        // the caller sees IDCANCEL as the result.
        if (driven) return IDCANCEL;  // OK was refused
        driven = true;
        drive(dlg);
        return IDOK;
      }
      // Without a handler of the test's own, whatever else appears is answered with Yes, which is
      // what the question before removing a member needs.
      return nested ? nested(dlg) : kYes;
    };
    ::testing::internal::CaptureStderr();
    const INT_PTR r = dialog.DoModal();
    if (result) *result = r;
    return ::testing::internal::GetCapturedStderr();
  }
};

// Four members and Eve make 5; without Eve and Ann 3 are left. Eve existed in the dialog alone, so
// she gets neither an ADDED nor a DELETED line, while Ann's removal reaches the store when OK is
// pressed.
TEST_F(GroupDialogs, AMemberAddedAndRemovedBeforeOkLeavesNoTraceAndARemovedOneIsDeleted) {
  std::string afterAdd, afterRemove;
  onModal = [&](HWND dlg) -> int { return TypeContact(dlg, "Eve", "+49 30 5555") ? IDOK : kYes; };
  const std::string lines = RunGroupDialog([&](HWND dlg) {
    Press(dlg, kGroupNewMemberButton);
    // The new member is appended and selected, which is why the Remove button pressed next acts on
    // Eve without a selection being made.
    afterAdd = Items(dlg) + " " + Text(dlg, kGroupCountText);
    Press(dlg, kGroupRemoveButton);  // Eve, selected as the last item
    SelectItems(dlg, {0});
    Press(dlg, kGroupRemoveButton);  // Ann, read from the store
    afterRemove = Items(dlg) + " " + Text(dlg, kGroupCountText);
  });
  EXPECT_EQ(afterAdd, "Ann Lee|Bo|Cy|Dan|Eve*| 5");
  // After Ann's removal the selection moves to Bo, the item now in her place.
  EXPECT_EQ(afterRemove, "Bo*|Cy|Dan| 3");
  // The dialog's account of the OK, one line for each member it dealt with, closed by an empty
  // line.
  EXPECT_EQ(lines,
            "DELETED    Ann Lee +49 30 1111\nUNMODIFIED Bo +49 30 2222\nUNMODIFIED Cy +49 30 3333\n"
            "UNMODIFIED Dan +49 30 4444\n\n");
  EXPECT_EQ(TeamMembers(), (Lines{"Bo||+49 30 2222", "Cy||+49 30 3333", "Dan||+49 30 4444"}));
  // Ann's card left the book and Eve's never reached it.
  Lines cards;
  // Oracle also returns a "members|" line for each group; just the cards matter here.
  for (const std::string& line : Oracle())
    if (line.rfind("card|", 0) == 0) cards.push_back(line);
  EXPECT_EQ(cards, (Lines{"card|group|Team|", "card|individual|Bo|+49 30 2222", "card|individual|Cy|+49 30 3333",
                          "card|individual|Dan|+49 30 4444"}));
}

// The member is edited while it is still unsaved. That must change the pending addition and not
// turn it into a modification of a card that does not exist yet.
TEST_F(GroupDialogs, AnAddedMemberEditedBeforeOkIsWrittenOnceAsAnAddition) {
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) == "New Contact") return TypeContact(dlg, "Eve", "+49 30 5555"), IDOK;
    if (WindowText(dlg) == "Edit Contact") {
      SetDlgItemTextA(dlg, kContactNameEdit, "Eve Ray");
      return IDOK;
    }
    return kYes;
  };
  const std::string lines = RunGroupDialog([&](HWND dlg) {
    Press(dlg, kGroupNewMemberButton);
    // Works on Eve because adding her left her selected.
    Press(dlg, kGroupEditMemberButton);
  });
  EXPECT_NE(lines.find("ADDED      Eve Ray +49 30 5555\n"), std::string::npos) << lines;
  // "UNMODIFIED" contains "MODIFIED", so the word is looked for at the start of a line: after a
  // line break here, and at the very start of the text in the next check.
  EXPECT_EQ(lines.find("\nMODIFIED"), std::string::npos) << lines;
  EXPECT_NE(lines.rfind("MODIFIED", 0), 0u) << lines;
  const Lines oracle = Oracle();
  // Exactly one card: a second write of the same member would show as a count of 2.
  EXPECT_EQ(std::count(oracle.begin(), oracle.end(), "card|individual|Eve Ray|+49 30 5555"), 1);
  EXPECT_EQ(std::count(oracle.begin(), oracle.end(), "members|Team|Ann Lee,Bo,Cy,Dan,Eve Ray"), 1);
}

// Removing an item moves the later ones up: once Bo at 1 is gone, Dan is at 2 and no longer at 3.
// The rows select in both orders to show that the right members go either way.
TEST_F(GroupDialogs, RemovingSelectedMembersRemovesExactlyThoseWhateverTheOrder) {
  struct Row {
    const char* what;
    bool addEve;
    std::initializer_list<int> select;
    Lines left;
  };
  const Row rows[] = {
      {"Bo and Dan", false, {1, 3}, {"Ann Lee", "Cy"}},
      {"Dan and Bo", false, {3, 1}, {"Ann Lee", "Cy"}},
      {"an added one and a stored one", true, {4, 1}, {"Ann Lee", "Cy", "Dan"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    onModal = [&](HWND dlg) -> int { return TypeContact(dlg, "Eve", "+49 30 5555") ? IDOK : kYes; };
    RunGroupDialog([&](HWND dlg) {
      if (r.addEve) Press(dlg, kGroupNewMemberButton);
      SelectItems(dlg, r.select);
      Press(dlg, kGroupRemoveButton);
    });
    Lines names;
    for (const Contact& c : WabPhoneBook().GetContacts(Team().GetEntryIdSize(), Team().GetEntryId()))
      names.push_back(std::string(c.GetName()));
    EXPECT_EQ(names, r.left);
    // Put the removed members back for the next row.
    WriteCard("1-ann.vcf", kAnn, "Ann Lee", "+49 30 1111", "Acme");
    // The earlier removal deleted the members' cards, so the cards have to be written again along
    // with the group that lists them.
    WriteCard("2-bo.vcf", kBo, "Bo", "+49 30 2222");
    WriteCard("3-cy.vcf", kCy, "Cy", "+49 30 3333");
    WriteCard("4-dan.vcf", kDan, "Dan", "+49 30 4444");
    WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kCy, kDan});
  }
}

TEST_F(GroupDialogs, AGroupMemberCannotBeEditedAndIsDrawnBold) {
  WriteGroup("6-sub.vcf", kSub, "Sub", {});
  // Replaces Team as SetUp wrote it, so that it holds two contacts and one group.
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kSub});
  bool editOnGroup = true, editOnContact = false, removeOnGroup = false;
  std::string items;
  RunGroupDialog([&](HWND dlg) {
    items = Items(dlg);
    // The row does not rely on where the store puts a group: Sub is either first or after the two
    // contacts. In both cases item 1 is a contact, which the second selection uses.
    const int sub = items.find("Sub") == 0 ? 0 : 2;
    SelectItems(dlg, {sub});
    editOnGroup = Enabled(dlg, kGroupEditMemberButton);
    removeOnGroup = Enabled(dlg, kGroupRemoveButton);
    SelectItems(dlg, {1});
    editOnContact = Enabled(dlg, kGroupEditMemberButton);
    SaveWindowArtefact(dlg, "dialog_1141.png");
    EXPECT_GT(DarkPixelsIn(dlg, kGroupMemberList), 100) << "the members are drawn";
  });
  EXPECT_FALSE(editOnGroup) << items;
  EXPECT_TRUE(removeOnGroup);
  EXPECT_TRUE(editOnContact);
}

// Two runs over the same group. In the first a blank name keeps the dialog open, so the helper
// cancels it and nothing is renamed; the second still finds Team and renames it.
TEST_F(GroupDialogs, ABlankNameIsRefusedAndARenameIsWritten) {
  INT_PTR result = 0;
  RunGroupDialog([&](HWND dlg) { SetDlgItemTextA(dlg, kGroupNameEdit, "   "); }, &result);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_FALSE(shown_.empty());
  // The recorded messages include the group dialog itself, so the refusal is searched for among
  // them.
  EXPECT_TRUE(std::any_of(shown_.begin(), shown_.end(), [](const ShownMessage& m) { return m.caption == "Sender Information"; }));
  GroupDialog renamed;
  renamed.SetTitle("Edit Group");
  renamed.SetGroup(Team());
  renamed.SetFolder(Root());
  onModal = [&](HWND dlg) -> int {
    SetDlgItemTextA(dlg, kGroupNameEdit, "Crew");
    return IDOK;
  };
  ASSERT_EQ(renamed.DoModal(), IDOK);
  EXPECT_EQ(renamed.IsNameWritten(), 1);
  const Lines oracle = Oracle();
  // The members stay with the group under its new name, and the card is found through the
  // independent reader.
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "members|Crew|Ann Lee,Bo,Cy,Dan"), oracle.end());
}

// The folder is made read-only and OK is pressed as another user, since file modes do not stop
// root. The dialog must report the failure, stay open and leave each file as it was.
TEST_F(GroupDialogs, AFailedMemberWriteKeepsTheDialogOpen) {
  namespace fs = std::filesystem;
  WabPhoneBook book;  // opened before the folder turns read-only
  // Group and folder are read while the modes are still the usual ones, so the dialog is given
  // good data and the failure lies in the write alone.
  const Contact team = Team();
  const PhoneBookFolder root = Root();
  for (const auto& entry : fs::directory_iterator(Folder())) fs::permissions(entry.path(), fs::perms(0444));
  fs::permissions(Folder(), fs::perms(0555));
  // The other user must be able to pass through each directory above the folder, up to the test's
  // root; without the added right the folder could not even be reached and the test would fail for
  // the wrong reason.
  for (fs::path p = Folder(); p != fs::path(vx::test::Root()).parent_path(); p = p.parent_path())
    if (p != Folder()) fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  const auto before = Snapshot();
  GroupDialog dialog;
  dialog.SetTitle("Edit Group");
  dialog.SetGroup(team);
  dialog.SetFolder(root);
  int code = -1;
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) != "Edit Group") return kYes;
    SelectItems(dlg, {1});
    Press(dlg, kGroupRemoveButton);
    // OK is pressed by a user whom the folder's modes refuse the write.
    code = RunAsNobody([&] {
      shown_.clear();
      Press(dlg, IDOK);
      const bool reported = std::any_of(shown_.begin(), shown_.end(), [](const ShownMessage& m) {
        return m.text.find("could not be written") != std::string::npos;
      });
      if (!reported) return 1;
      return IsWindowVisible(dlg) ? 0 : 2;
    });
    // Ends the dialog after the check; the removal is still pending in it and must not be written.
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Snapshot(), before);
  // Files can be deleted from a folder only while it is writable, so the mode is given back for
  // what clears up after the test.
  fs::permissions(Folder(), fs::perms(0755));
}

// ---- the new group dialog ----------------------------------------------------------------------

TEST_F(GroupDialogs, ANewGroupIsWrittenWithItsMembersOrNone) {
  // The expected line has the form "members|<group>|<names>", the names joined by commas; a group
  // without members ends in the second bar.
  struct Row {
    const char* name;
    Lines members;
    std::string oracle;
  } rows[] = {{"Empty", {}, "members|Empty|"}, {"Pair", {"Fay", "Gus"}, "members|Pair|Fay,Gus"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    NewGroupDialog dialog;
    dialog.SetFolder(Root());
    // Counts the contact dialogs of this run. It picks the next name and gives each member a
    // number of its own, 100 and then 101, so that the two do not clash.
    size_t typed = 0;
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) == "New Contact") {
        SetDlgItemTextA(dlg, kContactNameEdit, r.members[typed].c_str());
        SetDlgItemTextA(dlg, kContactFaxEdit, std::to_string(100 + typed).c_str());
        ++typed;
        return IDOK;
      }
      if (WindowText(dlg) != "New Group") return kYes;
      SetDlgItemTextA(dlg, kGroupNameEdit, r.name);
      // Each press opens the contact dialog and returns when that has closed, so this handler is
      // entered again from inside the loop.
      for (size_t i = 0; i < r.members.size(); ++i) Press(dlg, kGroupNewMemberButton);
      if (r.members.size() == 2) SaveWindowArtefact(dlg, "dialog_141.png");
      return IDOK;
    };
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetGroupName()), r.name);
    const Lines oracle = Oracle();
    EXPECT_NE(std::find(oracle.begin(), oracle.end(), r.oracle), oracle.end());
  }
}

// Four contacts are typed, the last being "fay" with number 1, which matches Fay with number 1.
// The contact dialog refuses it and comes back with typed at 4, where the test gives up on it.
// Three members are left, and these are then removed in two steps.
TEST_F(GroupDialogs, NewGroupRefusesATwiceTypedMemberAndRemovesTheSelectedOnes) {
  NewGroupDialog dialog;
  dialog.SetFolder(Root());
  const char* names[] = {"Fay", "Gus", "Hal", "fay"};
  const char* faxes[] = {"1", "2", "3", "1"};
  int typed = 0, refusedRounds = 0;
  std::string afterFour, afterRemove;
  bool editOn = true, removeOn = true;
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) == "New Contact") {
      if (typed == 4) {
        ++refusedRounds;
        return IDCANCEL;  // the duplicate was refused; give up on it
      }
      SetDlgItemTextA(dlg, kContactNameEdit, names[typed]);
      SetDlgItemTextA(dlg, kContactFaxEdit, faxes[typed]);
      ++typed;
      return IDOK;
    }
    if (WindowText(dlg) != "New Group") return kYes;
    for (int i = 0; i < 4; ++i) Press(dlg, kGroupNewMemberButton);
    afterFour = Items(dlg);
    // Selected from the back, Hal at 2 and then Gus at 1; Fay must be what is left, whatever the
    // order.
    SelectItems(dlg, {2, 1});
    Press(dlg, kGroupRemoveButton);
    afterRemove = Items(dlg) + " " + Text(dlg, kGroupCountText);
    SelectItems(dlg, {0});
    Press(dlg, kGroupRemoveButton);
    // With the list empty nothing can be selected, so neither Edit nor Remove may stay enabled.
    editOn = Enabled(dlg, kGroupEditMemberButton);
    removeOn = Enabled(dlg, kGroupRemoveButton);
    return IDCANCEL;
  };
  dialog.DoModal();
  EXPECT_EQ(afterFour, "Fay|Gus|Hal*|");
  EXPECT_EQ(refusedRounds, 1);
  EXPECT_TRUE(std::any_of(shown_.begin(), shown_.end(), [](const ShownMessage& m) { return m.caption == "Phone Book"; }));
  EXPECT_EQ(afterRemove, "Fay*| 1");
  EXPECT_FALSE(editOn);
  EXPECT_FALSE(removeOn);
  // The removed contacts are gone from the dialog's own member list too, not just from the list on
  // the screen.
  EXPECT_EQ(dialog.GetMembers().GetSize(), 0);
}

TEST_F(GroupDialogs, AMemberTheStoreRefusesIsReportedAndTheNewGroupDialogStaysOpen) {
  // The contact dialog compares trimmed texts with the stored ones as they stand, the store
  // compares numbers exactly: "1 " twice passes the first and not the second.
  NewGroupDialog dialog;
  dialog.SetFolder(Root());
  const char* names[] = {"Fay", "FAY"};
  int typed = 0, rounds = 0;
  bool reported = false;
  onModal = [&](HWND dlg) -> int {
    const std::string title = WindowText(dlg);
    if (title == "New Contact") {
      // There are just two names. A third contact dialog, as a refusal in the dialog itself would
      // bring, has no entry here, so the case rests on both being accepted there.
      SetDlgItemTextA(dlg, kContactNameEdit, names[typed++]);
      SetDlgItemTextA(dlg, kContactFaxEdit, "1 ");
      return IDOK;
    }
    if (title != "New Group") {
      // Several messages may come, so one hit is remembered and the later ones cannot undo it.
      reported = reported || Text(dlg, 1006).find("could not be written") != std::string::npos;
      return Agree(dlg);
    }
    // The first round fills the dialog and presses OK; a second one comes only if that OK did not
    // close it.
    if (rounds++ > 0) return IDCANCEL;
    SetDlgItemTextA(dlg, kGroupNameEdit, "Pair");
    Press(dlg, kGroupNewMemberButton);
    Press(dlg, kGroupNewMemberButton);
    return IDOK;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(typed, 2);
  EXPECT_EQ(rounds, 2) << "OK did not close the dialog";
  EXPECT_TRUE(reported);
  const Lines oracle = Oracle();
  // The failure does not take back what was written before it: the group exists with Fay, and only
  // the refused FAY is missing.
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "members|Pair|Fay"), oracle.end());
}

// ---- the phone book base through the recipient picker -----------------------------------------

std::vector<std::string> ComboItems(HWND dlg, int id) {
  // The texts come with their leading blanks, which is how the folder box shows depth, so
  // comparisons must include them.
  HWND box = GetDlgItem(dlg, id);
  std::vector<std::string> items;
  const int n = int(SendMessageA(box, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessageA(box, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    items.push_back(text);
  }
  return items;
}
int ColumnWidth(HWND dlg, int id, int column) {
  return int(SendMessageA(GetDlgItem(dlg, id), LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

// Adds what is needed to run the recipient picker, whose folder box and contact list come from the
// phone book stores. The book is the one GroupDialogs writes.
class PickerDialogs : public GroupDialogs {
 protected:
  // Runs the picker with `drive` acting in it; the chosen recipients when it ends with OK.
  std::vector<Contact> RunPicker(const std::function<int(HWND)>& drive) {
    SelectFromPhoneBookDialog dialog;
    // The handler in place is kept for the dialogs the picker opens, and put back after the run
    // because the replacement refers to variables of this function.
    const std::function<int(HWND)> nested = onModal;
    bool driven = false;
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) == "Select Recipients") {
        if (driven) return IDCANCEL;
        driven = true;
        return drive(dlg);
      }
      return nested ? nested(dlg) : Agree(dlg);
    };
    const INT_PTR result = dialog.DoModal();
    onModal = nested;
    // An empty result can therefore also mean that the picker was cancelled or had to be closed
    // after a refused OK.
    return result == IDOK ? dialog.GetChosenContacts() : std::vector<Contact>{};
  }
  // Counts since shown_ was last emptied. Within one dialog the figure adds up, so a test takes it
  // after each step and looks at the growth.
  int Warnings() const {
    return int(std::count_if(shown_.begin(), shown_.end(),
                             [](const ShownMessage& m) { return m.caption == "Invalid Fax Number"; }));
  }
};

TEST_F(PickerDialogs, TheStoreSettingIsSettledAndTheFolderBoxIndentsByDepth) {
  WriteGroup("6-work.vcf", "urn:uuid:b0000000-0000-4000-8000-00000000000c", "Work", {});
  // Team lists Work by its uid, which puts Work one level below Team. Each level is shown by four
  // blanks: Team has four and Work eight.
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, "urn:uuid:b0000000-0000-4000-8000-00000000000c"});
  // The setting names a store that is not running. Opening the picker must fall back to the
  // address book and also store that name.
  SetDefaultPhoneBookName("Desktop Contacts");  // named, but its session is not open
  std::vector<std::string> folders;
  std::string rows;
  RunPicker([&](HWND dlg) {
    folders = ComboItems(dlg, kPickerFolderBox);
    rows = ListRows(dlg, kPickerPhoneBookList);
    return IDCANCEL;
  });
  EXPECT_EQ(std::string(GetDefaultPhoneBookName()), "Address Book") << "written back";
  EXPECT_EQ(folders, (std::vector<std::string>{"Address Book", "    Team", "        Work"}));
  // The root lists every contact, also those Team holds; Work, inside Team, only under it.
  EXPECT_EQ(rows, "Team*|Ann Lee|Bo|Cy|Dan|");
}

// Card files other programs left damaged or in another encoding: a card that can be read in its
// encoding is listed; one that cannot is named to the user once per start, and every file stays
// as it was.
TEST_F(PickerDialogs, UnreadableCardsAreNamedOncePerStartAndLeftAsTheyAre) {
  // The card as UTF-8, and the source of two of the files: one is a shortened piece of it, the
  // other the same text in UTF-16.
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dörte Weiß\r\nORG:Café\r\nTEL;TYPE=HOME,FAX:+49 30 7777\r\n"
                           "UID:d-1\r\nEND:VCARD\r\n";
  // The two bytes are the mark for little-endian UTF-16, so each unit follows with its low byte
  // first: "B" becomes 42 00 in hex.
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : vx::kernel::Utf8ToUtf16(card)) utf16 += std::string{char(unit & 0xFF), char(unit >> 8)};
  // The same contact with one byte for each accented letter. Both encodings must end up as the
  // same row as the UTF-8 text would give.
  const std::string latin1 = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:D\xF6rte Wei\xDF\r\nORG:Caf\xE9\r\n"
                             "TEL;HOME;FAX:+49 30 7777\r\nUID:d-1\r\nEND:VCARD\r\n";
  struct Case {
    const char* file;
    std::string bytes;
    const char* told;  // the file's line in the message; "" when nothing is said
    const char* rows;
  } cases[] = {
      {"9-empty.vcf", "", "9-empty.vcf (the file is empty)", "Team*|Ann Lee|Bo|Cy|Dan|"},
      {"9-cut.vcf", card.substr(0, 30), "9-cut.vcf (the card does not end)", "Team*|Ann Lee|Bo|Cy|Dan|"},
      {"9-utf16.vcf", utf16, "", "Team*|Ann Lee|Bo|Cy|Dan|Dörte Weiß|"},
      {"9-latin1.vcf", latin1, "", "Team*|Ann Lee|Bo|Cy|Dan|Dörte Weiß|"},
  };
  const std::string intro = "These files in the phone book's folder " + Folder() +
                            " could not be read, so their contacts are not listed. The files were left as they are; a "
                            "contacts program can mend them.\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the snapshot on the next line reads them.
    std::ofstream(Folder() + "/" + c.file, std::ios::binary) << c.bytes;
    const std::string before = Snapshot()[c.file];
    shown_.clear();
    // The message box grows to its text: the whole of it fits the text field, above the buttons.
    onModal = [&](HWND dlg) -> int {
      // The caption is not proof enough, as the phone book's manager bears it too; the text
      // control marks the message.
      if (WindowText(dlg) != "Phone Book" || !GetDlgItem(dlg, kMessageBoxText)) return Agree(dlg);
      SaveWindowArtefact(dlg, std::string("phone-book-unreadable-") + c.file + ".png");
      HWND field = GetDlgItem(dlg, kMessageBoxText);
      RECT shown{}, needed{}, ok{}, box{};
      GetWindowRect(field, &shown);
      GetWindowRect(GetDlgItem(dlg, Agree(dlg)), &ok);
      GetWindowRect(dlg, &box);
      // DrawTextA is given the field's width and wraps the text to it; with DT_CALCRECT it draws
      // nothing and sets the bottom to the height needed. As top is 0, that bottom is the height
      // itself.
      needed.right = shown.right - shown.left;
      HDC dc = GetDC(field);
      // The measure is right only in the field's own font, so that is selected first and the old
      // one put back before the context is released.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
      DrawTextA(dc, ItemText(dlg, kMessageBoxText).c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(field, dc);
      EXPECT_GE(shown.bottom - shown.top, needed.bottom) << "the text is cut";
      EXPECT_LE(shown.bottom, ok.top) << "the text runs under the buttons";
      EXPECT_LE(ok.bottom, box.bottom);
      return Agree(dlg);
    };
    std::string rows;
    // Opened twice for each file: the second opening must not name the file again. shown_ is
    // emptied before the pair and not between them.
    for (int start = 0; start < 2; ++start) {
      RunPicker([&](HWND dlg) {
        rows = ListRows(dlg, kPickerPhoneBookList);
        return IDCANCEL;
      });
    }
    std::vector<std::string> told;
    for (const ShownMessage& m : shown_)
      if (m.caption == "Phone Book") told.push_back(m.text);
    if (*c.told) {
      EXPECT_EQ(told, std::vector<std::string>{intro + c.told}) << "once, though the phone book opened twice";
    } else {
      EXPECT_TRUE(told.empty());
      // The contact is also read through the store, with its company and number, since the list in
      // the picker shows the name alone here.
      EXPECT_EQ(Describe(WabPhoneBook().GetContacts(0, nullptr)).back(), "Dörte Weiß|Café|+49 30 7777");
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(Snapshot()[c.file], before) << "the file is left as it was";
    // The next case must meet its own file only; a damaged one left behind would be named again or
    // change the rows.
    std::filesystem::remove(Folder() + "/" + c.file);
  }
}

TEST_F(PickerDialogs, DeletingEntriesRemovesThemAndSelectsTheRowInTheFirstOnesPlace) {
  // Six contacts in the root, none in a group.
  WriteGroup("5-team.vcf", kTeam, "Team", {});
  std::filesystem::remove(Folder() + "/5-team.vcf");
  WriteCard("5-eve.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000005", "Eve", "5");
  WriteCard("6-fay.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000006", "Fay", "6");
  std::string before, after, onlyOne;
  RunPicker([&](HWND dlg) {
    before = ListRows(dlg, kPickerPhoneBookList);
    // Rows 2 and 4 are Cy and Eve. Ann, Bo, Dan and Fay remain, and Dan, who is now at 2, gets the
    // selection.
    SelectRows(dlg, kPickerPhoneBookList, {2, 4});
    Press(dlg, kPickerDeleteButton);
    after = ListRows(dlg, kPickerPhoneBookList);
    return IDCANCEL;
  });
  EXPECT_EQ(before, "Ann Lee*|Bo|Cy|Dan|Eve|Fay|");
  EXPECT_EQ(after, "Ann Lee|Bo|Dan*|Fay|");
  Lines cards;
  for (const std::string& line : Oracle()) cards.push_back(line);
  // The independent reader shows that the two cards left the folder and not merely the list.
  EXPECT_EQ(cards, (Lines{"card|individual|Ann Lee|+49 30 1111", "card|individual|Bo|+49 30 2222",
                          "card|individual|Dan|+49 30 4444", "card|individual|Fay|6"}));
}

TEST_F(PickerDialogs, DeletingTheOnlyRowLeavesNoSelection) {
  // Leaves Dan's card alone in the folder, so row 0 is the only one and its removal empties the
  // list.
  for (const char* f : {"1-ann.vcf", "2-bo.vcf", "3-cy.vcf", "5-team.vcf"}) std::filesystem::remove(Folder() + "/" + f);
  std::string after;
  RunPicker([&](HWND dlg) {
    SelectRows(dlg, kPickerPhoneBookList, {0});
    Press(dlg, kPickerDeleteButton);
    after = ListRows(dlg, kPickerPhoneBookList);
    return IDCANCEL;
  });
  EXPECT_EQ(after, "");
  EXPECT_EQ(Oracle(), Lines{});
}

// Column 2, counted from 0, is the fax column. With 10 entries it is 120 wide; the eleventh brings
// the scroll bar and the column gives up 15.
TEST_F(PickerDialogs, TheFaxColumnMakesRoomForTheScrollBarBeyondTenEntries) {
  for (int entries : {10, 11}) {
    SCOPED_TRACE(entries);
    // Each pass starts from an empty folder, so that the number of rows is exactly the number of
    // cards written below.
    for (const auto& e : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(e.path());
    for (int i = 0; i < entries; ++i) {
      char uid[64];
      // The counter is padded to the twelve digits of the uid's last part, which keeps the uids
      // well formed and distinct.
      std::snprintf(uid, sizeof uid, "urn:uuid:c0000000-0000-4000-8000-%012d", i);
      WriteCard("c" + std::to_string(i) + ".vcf", uid, "Person " + std::to_string(i), std::to_string(i));
    }
    int width = 0;
    RunPicker([&](HWND dlg) {
      width = ColumnWidth(dlg, kPickerPhoneBookList, 2);
      return IDCANCEL;
    });
    EXPECT_EQ(width, entries == 10 ? 120 : 105);
  }
}

TEST_F(PickerDialogs, TheExtraContactsStoreItemStandsForNoFolder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Contacts\\Desktop Contacts", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The key's existence is what counts; no value is written to it, so the handle can be closed at
  // once.
  RegCloseKey(key);
  std::vector<std::string> folders;
  std::string rowsAfter;
  int dialogsOpened = 0;
  // Set before the picker runs, so RunPicker passes it each dialog other than the picker. Any
  // contact or group dialog that opened would be counted.
  onModal = [&](HWND) -> int {
    ++dialogsOpened;
    return IDCANCEL;
  };
  RunPicker([&](HWND dlg) {
    folders = ComboItems(dlg, kPickerFolderBox);
    HWND box = GetDlgItem(dlg, kPickerFolderBox);
    // CB_SETCURSEL sends no notification to the dialog. The two buttons therefore have to look at
    // the box when pressed, and the contact list below keeps the rows it had.
    SendMessageA(box, CB_SETCURSEL, WPARAM(folders.size() - 1), 0);
    Press(dlg, kPickerNewContactButton);
    Press(dlg, kPickerNewGroupButton);
    rowsAfter = ListRows(dlg, kPickerPhoneBookList);
    return IDCANCEL;
  });
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.back(), "Desktop Contacts");
  EXPECT_EQ(dialogsOpened, 0) << "nothing to add to";
  EXPECT_EQ(rowsAfter, "Team*|Ann Lee|Bo|Cy|Dan|") << "the list as it was";
}

// Three passes with a running count of warnings. Team brings Ann, Bo and Cy, of whom Bo has no
// number: one warning. Fine is taken while Letter and Slash are refused together: two in all.
// Slash on its own makes three. Plus signs, blanks, brackets and hyphens are accepted in a number,
// a letter or a slash is not.
TEST_F(PickerDialogs, AddingExpandsGroupsAndRefusesUnusableNumbersOncePerPass) {
  WriteCard("2-bo.vcf", kBo, "Bo", "");                  // Team's member without a number
  WriteCard("6-slash.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000006", "Slash", "030/1234");
  WriteCard("7-letter.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000007", "Letter", "030 FAX");
  WriteCard("8-fine.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000008", "Fine", "+1 (555) 123-4567");
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kCy});
  std::string first, second, third;
  int afterFirst = 0, afterSecond = 0, afterThird = 0;
  std::vector<Contact> chosen = RunPicker([&](HWND dlg) {
    const std::string rows = ListRows(dlg, kPickerPhoneBookList);
    EXPECT_EQ(rows, "Team*|Ann Lee|Bo|Cy|Dan|Fine|Letter|Slash|");
    SelectRows(dlg, kPickerPhoneBookList, {0});
    Press(dlg, kPickerAddButton);
    // Read after each pass, because the rows just added are also the ones selected.
    first = ListRows(dlg, kPickerRecipientsList);
    afterFirst = Warnings();
    SelectRows(dlg, kPickerPhoneBookList, {5, 6, 7});  // Fine, Letter, Slash
    Press(dlg, kPickerAddButton);
    second = ListRows(dlg, kPickerRecipientsList);
    afterSecond = Warnings();
    SelectRows(dlg, kPickerPhoneBookList, {7});  // Slash
    Press(dlg, kPickerAddButton);
    afterThird = Warnings();
    third = Text(dlg, kPickerCountText);
    SaveWindowArtefact(dlg, "dialog_149.png");
    EXPECT_GT(DarkPixelsIn(dlg, kPickerRecipientsList), 100) << "the recipients are drawn";
    // The add button, inside its frame: its text whole in the left half, the green arrow in the
    // right half.
    int width = 0;
    const std::vector<COLORREF> add = ControlPixels(dlg, kPickerAddButton, &width);
    // The pixels come row by row, so the position is the index divided by the width. A control
    // that gave no pixels has width 0, which must not be divided by.
    const int height = width ? int(add.size()) / width : 0;
    int textLeft = 0, textAtEdge = 0, arrowRight = 0, arrowLeft = 0;
    for (size_t i = 0; i < add.size(); ++i) {
      const int x = int(i % size_t(width)), y = int(i / size_t(width));
      // Skips three pixels along each side, so that the button's frame counts neither as text nor
      // as arrow.
      if (x < 3 || x >= width - 3 || y < 3 || y >= height - 3) continue;
      const COLORREF c = add[i];
      // Green has to exceed both red and blue by more than 40, which leaves out greys and the
      // edges of the dark text.
      const bool green = GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40;
      (x < width / 2 ? arrowLeft : arrowRight) += green;
      // What is dark and not green is text. It is expected in the left half, and none may appear
      // in the last 8 columns, where a cut text would run into the edge.
      if (!IsDark(c) || green) continue;
      if (x < width / 2) ++textLeft;
      else if (x >= width - 8) ++textAtEdge;
    }
    EXPECT_GT(arrowRight, 20) << "the arrow bitmap is drawn";
    EXPECT_EQ(arrowLeft, 0);
    EXPECT_GT(textLeft, 10) << "the text";
    EXPECT_EQ(textAtEdge, 0) << "nothing cut at the right edge";
    return IDOK;
  });
  EXPECT_EQ(first, "Ann Lee|Cy*|");
  EXPECT_EQ(afterFirst, 1);
  EXPECT_EQ(second, "Ann Lee|Cy|Fine*|");
  EXPECT_EQ(afterSecond, 2) << "one warning for the two refused in that pass";
  EXPECT_EQ(afterThird, 3) << "a later pass warns again";
  EXPECT_EQ(third, "Recipients: 3");
  // OK hands over the recipients in the order they were added, with the group replaced by its
  // usable members.
  EXPECT_EQ(Describe(chosen), (Lines{"Ann Lee|Acme|+49 30 1111", "Cy||+49 30 3333", "Fine||+1 (555) 123-4567"}));
}

TEST_F(PickerDialogs, RemovingRecipientsKeepsTheOthersInOrder) {
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo});
  std::string afterTwo, afterAll;
  bool removeOn = true;
  int focus = 0;
  LRESULT defId = 0;
  RunPicker([&](HWND dlg) {
    // The rows are Team, Ann, Bo, Cy and Dan. Selecting 0, 3 and 4 yields the recipients Ann, Bo,
    // Cy and Dan, of whom 1 and 3, Bo and Dan, are then removed.
    SelectRows(dlg, kPickerPhoneBookList, {0, 3, 4});
    Press(dlg, kPickerAddButton);  // Ann and Bo of Team, Cy, Dan
    SelectRows(dlg, kPickerRecipientsList, {1, 3});
    Press(dlg, kPickerRemoveButton);
    // With the last argument set, each row also carries a number after "#". These must run on
    // without a gap: after Bo's removal Cy reads 1.
    afterTwo = ListRows(dlg, kPickerRecipientsList, true);
    SelectRows(dlg, kPickerRecipientsList, {0, 1});
    Press(dlg, kPickerRemoveButton);
    afterAll = ListRows(dlg, kPickerRecipientsList);
    removeOn = Enabled(dlg, kPickerRemoveButton);
    // Emptying the list disables the Remove button that was just pressed, so the focus and the
    // default button must both move on to OK; otherwise Enter would have nothing to act on.
    focus = FocusId();
    defId = LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0));
    return IDCANCEL;
  });
  EXPECT_EQ(afterTwo, "Ann Lee#0|Cy#1*|");
  EXPECT_EQ(afterAll, "");
  EXPECT_FALSE(removeOn);
  EXPECT_EQ(focus, IDOK);
  EXPECT_EQ(defId, IDOK);
}

// The key is put in the queue during the first round and handled after the handler has returned.
// If Enter pressed the focused button the picker is still open and comes back for a second round,
// where the new recipient is read.
TEST_F(PickerDialogs, EnterOnTheAddButtonAddsInsteadOfClosing) {
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo});
  SelectFromPhoneBookDialog dialog;
  int rounds = 0;
  std::string rows;
  onModal = [&](HWND dlg) -> int {
    if (rounds++ == 0) {
      SelectRows(dlg, kPickerPhoneBookList, {3});  // Cy
      SetFocus(GetDlgItem(dlg, kPickerAddButton));
      // Left queued: the dialog's own loop handles the key, as it would a typed one.
      vx::user::InjectKeyPress(VK_RETURN);
      return 0;  // no button: only the key acts
    }
    rows = ListRows(dlg, kPickerRecipientsList);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(rounds, 2) << "Enter did not close the dialog";
  EXPECT_EQ(rows, "Cy*|");
}

// ---- the phone book manager --------------------------------------------------------------------

class ManagerDialogs : public PickerDialogs {
 protected:
  // Runs the manager with `drive` acting in it once; the dialog's result.
  INT_PTR RunManager(PhoneBookManagerDialog& dialog, const std::function<int(HWND)>& drive) {
    const std::function<int(HWND)> nested = onModal;
    bool driven = false;
    onModal = [&](HWND dlg) -> int {
      // The manager and the client's messages share the caption "Phone Book"; the list tells them
      // apart.
      if (WindowText(dlg) == "Phone Book" && GetDlgItem(dlg, kManagerList)) {
        // Unlike the other helpers this one ends a second round with OK, so the result tells the
        // cases apart by what the dialog itself returned.
        if (driven) return IDOK;
        driven = true;
        return drive(dlg);
      }
      return nested ? nested(dlg) : Agree(dlg);
    };
    const INT_PTR result = dialog.DoModal();
    onModal = nested;
    return result;
  }
  // Follows one of the manager's links as a click on it would.
  static LRESULT FollowLink(HWND dlg, const char* message, HWND target) {
    // The message number comes from registering the name, which gives the same number here and in
    // the dialog. The action travels as the parameter and names the window it is meant for.
    CWKHyperLinkAction action;
    action.Set(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, RegisterWindowMessageA(message), target);
    return SendMessageA(dlg, RegisterWindowMessageA(message), 0, LPARAM(&action));
  }
};

TEST_F(ManagerDialogs, LinksFollowTheSelection) {
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn});
  struct Row {
    // Nothing selected allows neither link, a single contact both, and several rows deletion
    // alone, since one dialog can edit just one entry.
    std::initializer_list<int> rows;
    bool edit, del;
  } rows[] = {{{}, false, false}, {{1}, true, true}, {{0, 1, 2}, false, true}};
  PhoneBookManagerDialog dialog;
  std::vector<std::pair<bool, bool>> seen;
  RunManager(dialog, [&](HWND dlg) {
    for (const Row& r : rows) {
      SelectRows(dlg, kManagerList, r.rows);
      seen.emplace_back(Enabled(dlg, kManagerEditLink), Enabled(dlg, kManagerDeleteLink));
    }
    return IDOK;
  });
  // Stops the test if the handler did not get through all rows; the loop below would read past the
  // end otherwise.
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].first, rows[i].edit) << i;
    EXPECT_EQ(seen[i].second, rows[i].del) << i;
  }
}

TEST_F(ManagerDialogs, SendingToTheSelectionClosesOnlyWhenEveryNumberIsUsable) {
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo});
  WriteCard("4-dan.vcf", kDan, "Dan", "");
  struct Row {
    const char* what;
    std::initializer_list<int> rows;
    // Sending closes the manager itself with IDCANCEL. If it stays open, the handler's IDOK ends
    // it, so IDOK here means that the send was refused.
    INT_PTR result;
    int sendRequested;
    int warnings;
    Lines chosen;
  } rows[] = {
      {"one good contact", {3}, IDCANCEL, 1, 0, {"Cy||+49 30 3333"}},
      {"a group and a good contact", {0, 3}, IDCANCEL, 1, 0,
       {"Ann Lee|Acme|+49 30 1111", "Bo||+49 30 2222", "Cy||+49 30 3333"}},
      {"one without a number", {3, 4}, IDOK, 0, 1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    shown_.clear();
    PhoneBookManagerDialog dialog;
    bool openAfterSend = false;
    const INT_PTR result = RunManager(dialog, [&](HWND dlg) {
      SelectRows(dlg, kManagerList, r.rows);
      Press(dlg, kManagerSendCommand);
      // Taken right after the command and before the handler answers, so it shows whether the
      // command alone closed the dialog.
      openAfterSend = IsWindowVisible(dlg) != FALSE;
      return IDOK;
    });
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(dialog.IsSendRequested(), r.sendRequested);
    EXPECT_EQ(Warnings(), r.warnings);
    EXPECT_EQ(Describe(dialog.GetChosenContacts()), r.chosen);
    if (r.result == IDOK) EXPECT_TRUE(openAfterSend);
  }
}

TEST_F(ManagerDialogs, ANewContactByLinkIsSelectedOneByTheMenuLeavesTheFirstRowSelected) {
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo});
  const char* typed = "Eve";
  // The handler refers to the variable and not to its value, so changing the name between the two
  // additions changes what is typed next.
  onModal = [&](HWND dlg) -> int { return TypeContact(dlg, typed, "+49 30 5555") ? IDOK : Agree(dlg); };
  std::string byLink, byMenu;
  LRESULT handled = 0, foreign = 1;
  PhoneBookManagerDialog dialog;
  RunManager(dialog, [&](HWND dlg) {
    // The action names the list as its target, so the manager must not handle it and no contact
    // dialog may open.
    foreign = FollowLink(dlg, "NewContactLink", GetDlgItem(dlg, kManagerList));  // aimed elsewhere
    handled = FollowLink(dlg, "NewContactLink", dlg);
    byLink = ListRows(dlg, kManagerList);
    typed = "Al";
    Press(dlg, kManagerNewContactCommand);
    byMenu = ListRows(dlg, kManagerList);
    SaveWindowArtefact(dlg, "dialog_132_entries.png");
    EXPECT_GT(DarkPixelsIn(dlg, kManagerList), 100) << "the entries are drawn";
    return IDOK;
  });
  EXPECT_EQ(foreign, 0) << "a link message for another window is left alone";
  EXPECT_EQ(handled, 1);
  // Rows come in the store's order; what counts is which one is selected.
  EXPECT_NE(byLink.find("|Eve*|"), std::string::npos) << byLink;
  // The star marks a selected row; one star rules out that the old selection stayed beside the new
  // one.
  EXPECT_EQ(std::count(byLink.begin(), byLink.end(), '*'), 1) << byLink;
  // The menu command also adds the contact, but here the first row, Team, is the one selected
  // afterwards.
  EXPECT_EQ(byMenu.rfind("Team*|", 0), 0u) << byMenu;
  EXPECT_NE(byMenu.find("|Al|"), std::string::npos) << byMenu;
  EXPECT_EQ(std::count(byMenu.begin(), byMenu.end(), '*'), 1) << byMenu;
  const Lines oracle = Oracle();
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "card|individual|Eve|+49 30 5555"), oracle.end());
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "card|individual|Al|+49 30 5555"), oracle.end());
}

TEST_F(ManagerDialogs, TheContextMenuOffersWhatTheSelectionAllows) {
  std::string menu;
  UINT flags = 0;
  POINT where{};
  // Records the menu as text along with its flags and position, then answers 0: no command is
  // chosen and the menu just closes.
  onMenu = [&](const vx::user::ModalRequest& r) -> int {
    menu = vx::user::DescribeMenu(r.menu);
    flags = r.flags;
    where = r.where;
    return 0;
  };
  PhoneBookManagerDialog dialog;
  RunManager(dialog, [&](HWND dlg) {
    // With an empty selection the two commands that make something new stay available and the
    // three that need an entry are greyed.
    SelectRows(dlg, kManagerList, {});
    HWND list = GetDlgItem(dlg, kManagerList);
    // The point is packed into the message as the system does it for a right click, and must reach
    // the menu unchanged.
    SendMessageA(dlg, WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(120, 140));
    return IDOK;
  });
  EXPECT_EQ(menu,
            "New &Contact... = 45209\nNew &Group... = 45210\n&Edit... = 45211 (grayed)\n&Delete = 45212 (grayed)\n"
            "-\n&Send a Fax to the Selection... = 45213 (grayed)\n");
  EXPECT_EQ(flags & TPM_RIGHTALIGN, 0u) << "left to right: the menu opens to the right of the point";
  EXPECT_EQ(where.x, 120);
  EXPECT_EQ(where.y, 140);
}

TEST_F(ManagerDialogs, TestModeShowsASampleRowOnTheBand) {
  PhoneBookManagerDialog dialog;
  dialog.SetTestMode(true);
  std::string rows;
  std::vector<std::string> folders;
  RECT help{};
  int helpInk = 0;
  RunManager(dialog, [&](HWND dlg) {
    rows = ListRows(dlg, kManagerList);
    folders = ComboItems(dlg, kManagerFolderBox);
    GetWindowRect(GetDlgItem(dlg, kManagerHelpButton), &help);
    helpInk = DarkPixelsIn(dlg, kManagerHelpButton);
    SaveWindowArtefact(dlg, "dialog_132.png");
    return IDOK;
  });
  // In test mode the sample row stands in place of the cards in the address book, while the folder
  // box still names both stores.
  EXPECT_EQ(rows, "(sample entry)|");
  EXPECT_EQ(folders, (std::vector<std::string>{"Address Book", "Desktop Contacts"}));
  // Help is the round question mark at its picture's size, drawn whole.
  EXPECT_EQ(help.right - help.left, 26);
  EXPECT_EQ(help.bottom - help.top, 26);
  EXPECT_GT(helpInk, 80);
}

// ---- the test mode's timed cases: the menu (or the folder list) they open ----------------------

struct TimedCase {
  // Chooses what the dialog does on its own in test mode and also names the picture that is saved.
  int number;
  const char* title;
  bool menu;  // the case opens the list's context menu
};

// The dialogs are of different classes, and a template can set the test mode on each of them. The
// handlers it installs refer to variables of this call, so they must be replaced before another
// dialog is shown; each further call does that first.
template <class Dialog>
void RunTimedCase(std::function<int(HWND)>& onModal,
                  std::function<int(const vx::user::ModalRequest&)>& onMenu, Dialog& dialog, const TimedCase& c) {
  dialog.SetTestMode(true);
  dialog.SetTestCase(c.number);
  std::string menu;
  bool dropped = false;
  onMenu = [&](const vx::user::ModalRequest& r) -> int {
    menu = vx::user::DescribeMenu(r.menu);
    return 0;
  };
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) != c.title) return IDCANCEL;
    // The case acts on a 2-second timer; wait for it with room to spare.
    const DWORD start = GetTickCount();
    // The loop must handle messages, or the timer that opens the menu would not fire. It ends as
    // soon as a menu was described or the list dropped, at the latest after six seconds.
    // Subtracting the unsigned start time stays right when the tick counter wraps.
    while (GetTickCount() - start < 6000 && menu.empty() && !dropped) {
      PumpMessages();
      dropped = SendMessageA(GetDlgItem(dlg, kPickerFolderBox), CB_GETDROPPEDSTATE, 0, 0) != 0;
      Sleep(20);
    }
    SaveWindowArtefact(dlg, "dialog_" + std::to_string(c.number) + ".png");
    return IDCANCEL;
  };
  dialog.DoModal();
  // The menu and the folder list are told apart here, so a case that opens the wrong one fails
  // even though the wait ended early.
  if (c.menu) {
    EXPECT_FALSE(menu.empty()) << c.number << ": the context menu opened";
  } else {
    EXPECT_TRUE(dropped) << c.number << ": the folder list dropped down";
  }
}

// Each dialog has a block of its own and is destroyed before the next one starts. The picker
// appears twice: case 249 drops its folder list and case 349 opens its menu.
TEST_F(ManagerDialogs, TimedTestCasesOpenTheirMenusAndLists) {
  {
    PhoneBookManagerDialog manager;
    RunTimedCase(onModal, onMenu, manager, {232, "Phone Book", true});
  }
  {
    NewGroupDialog newGroup;
    RunTimedCase(onModal, onMenu, newGroup, {241, "New Group", true});
  }
  {
    GroupDialog group;
    group.SetTitle("Edit Group");
    RunTimedCase(onModal, onMenu, group, {1241, "Edit Group", true});
  }
  {
    SelectFromPhoneBookDialog picker;
    RunTimedCase(onModal, onMenu, picker, {249, "Select Recipients", false});
  }
  {
    SelectFromPhoneBookDialog picker;
    RunTimedCase(onModal, onMenu, picker, {349, "Select Recipients", true});
  }
}

// The manager's list menu opens to the left of the point (right-aligned) when the application
// runs right to left; the point itself is where the user clicked.
TEST(PhoneBookMenus, TheManagersMenuIsRightAlignedForRightToLeftResources) {
  CVendrixFaxApp app;
  // No fixture prepares the client here, so the test makes its own application object and sets the
  // library from which the dialogs are loaded.
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  InitCommonControls();
  for (BOOL rtl : {TRUE, FALSE}) {
    SCOPED_TRACE(rtl);
    // Set before the manager is built, so the whole run of the dialog sees the same direction.
    app.RightToLeft = rtl;
    UINT flags = 0;
    POINT where{};
    bool asked = false;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::Menu) {
        flags = r.flags;
        where = r.where;
        return 0;
      }
      // Only the first dialog is sent the context menu message; if it comes round again, or
      // anything else appears, it is cancelled so that the loop cannot go on for ever.
      if (r.kind != vx::user::ModalRequest::Kind::Dialog || asked) return IDCANCEL;
      asked = true;
      HWND dlg = vx::user::CurrentModalDialog();
      SendMessageA(dlg, WM_CONTEXTMENU, WPARAM(GetDlgItem(dlg, kManagerList)), MAKELPARAM(300, 200));
      return IDCANCEL;
    });
    PhoneBookManagerDialog dialog;
    dialog.SetTestMode(true);
    dialog.DoModal();
    // The hook refers to variables of this pass and must not outlive them.
    vx::user::SetModalTestHook(nullptr);
    EXPECT_EQ((flags & TPM_RIGHTALIGN) != 0, rtl != FALSE);
    // The right-button flag goes with the right alignment: both are set from right to left, and
    // neither from left to right.
    EXPECT_EQ((flags & TPM_RIGHTBUTTON) != 0, rtl != FALSE);
    EXPECT_EQ(where.x, 300);
    EXPECT_EQ(where.y, 200);
  }
}

// ---- over the desktop's contacts (evolution-data-server on a private bus) ---------------------

// The rows run in one child under one dbus-run-session: the service's cold start is slow.
struct EdsRows : ManagerDialogs {
  // Made concrete so that the child can construct the fixture as a plain object and call Run on
  // it.
  void TestBody() override {}
  int failures = 0;
  // Counts and prints failures, as the rows report to the parent process through the exit status
  // and their output and not through gtest.
  void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    ++failures;
  }
  // Returns 0 when all held, 1 when a check failed, 2 when the contacts could not be set up and 3
  // when the store has no root folder to make the group in.
  int Run() {
    InitCommonControls();
    // Installs the modal hook without the cards GroupDialogs would write, so the address book
    // holds Ann alone and no Team.
    ContactDialogs::SetUp();
    InstallAddressBook();
    WriteCard("1-ann.vcf", kAnn, "Ann Lee", "+49 30 1111", "Acme");
    std::string error;
    if (!vx::outlook::ProvisionContacts("Desktop Contacts", &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    // Both stores there and no setting: the contacts store is written and used.
    SetDefaultPhoneBookName("");
    // Whether a start was attempted is shared between store objects, so clearing it on one
    // temporary lets the next one start the session.
    OutlookPhoneBook().SetStartAttempted(false);
    OutlookPhoneBook().StartSession();
    Check(IsOutlookPhoneBookOpen() != FALSE, "the contacts store started");
    std::vector<std::string> folders;
    // Opening the picker is what settles the empty setting; the name it wrote is checked
    // afterwards.
    RunPicker([&](HWND dlg) {
      folders = ComboItems(dlg, kPickerFolderBox);
      return IDCANCEL;
    });
    Check(std::string(GetDefaultPhoneBookName()) == "Desktop Contacts", "the contacts store's name written");
    Check(!folders.empty() && folders.front() == "Desktop Contacts", "its folders first");
    const auto addressBook = std::find(folders.begin(), folders.end(), "Address Book");
    Check(addressBook != folders.end() && addressBook != folders.begin(), "the address book after them");
    std::fprintf(stderr, "row empty setting: %s\n", failures == 0 ? "ok" : "FAILED");

    // A member added to a contacts group is written when typed, and OK does not write it again.
    const int before = failures;
    OutlookPhoneBook store;
    std::vector<PhoneBookFolder> outlookFolders;
    store.GetFolders(outlookFolders);
    Check(!outlookFolders.empty(), "the contacts store has a root");
    if (outlookFolders.empty()) return 3;
    Contact group;
    group.SetName("Row group");
    // AddGroup fills in the group's id, which the dialog needs to find the group and the last
    // check to list its members.
    Check(store.AddGroup(group, outlookFolders[0].GetOutlookFolderId()) == 1, "the group made");
    GroupDialog dialog;
    dialog.SetTitle("Edit Group");
    dialog.SetGroup(group);
    dialog.SetFolder(outlookFolders[0]);
    onModal = [&](HWND dlg) -> int {
      if (TypeContact(dlg, "Eve", "+49 30 5555")) return IDOK;
      if (WindowText(dlg) == "Edit Group") {
        Press(dlg, kGroupNewMemberButton);
        return IDOK;
      }
      return Agree(dlg);
    };
    shown_.clear();
    ::testing::internal::CaptureStderr();
    const INT_PTR result = dialog.DoModal();
    const std::string lines = ::testing::internal::GetCapturedStderr();
    Check(result == IDOK, "OK closed the dialog");
    // The group dialog and the contact dialog are recorded themselves and make two; a third entry
    // would be a message, for instance about a double entry if OK wrote Eve again.
    Check(shown_.size() == 2, "no message besides the two dialogs: " + std::to_string(shown_.size()));
    Check(lines.find("ADDED      Eve +49 30 5555") != std::string::npos, "the addition's line");
    // Read from the store and not from the dialog: a second write would show Eve twice.
    Check(Describe(store.GetContacts(group.GetFirstOutlookId())) == Lines{"Eve||+49 30 5555"}, "Eve once in the group");
    std::fprintf(stderr, "row member written once: %s\n", failures == before ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
  }
};

// Runs when this program is started again with the name as its child argument; the returned number
// is the one the parent test checks.
VX_CHILD(eds_phone_book_dialogs) {
  EdsRows rows;
  return rows.Run();
}

TEST(PhoneBookDialogsOnTheDesktopsContacts, RowsOnAPrivateBus) {
  // The home and data directories lie under the test's own root, so the service started for the
  // child keeps its files there and not in those of the user running the tests.
  const std::string xdg = vx::test::Root() + "/xdg";
  for (const char* sub : {"config", "data", "cache", "run"}) std::filesystem::create_directories(xdg + "/" + sub);
  // Sets the mode to the owner's rights alone, as the runtime directory of a session is required
  // to have.
  std::filesystem::permissions(xdg + "/run", std::filesystem::perms::owner_all);
  char self[4096] = {};
  // The link is read without a terminating zero, so one byte of the zeroed buffer is held back for
  // it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command =
      "env HOME=" + xdg + " XDG_CONFIG_HOME=" + xdg + "/config XDG_DATA_HOME=" + xdg + "/data XDG_CACHE_HOME=" + xdg +
      "/cache XDG_RUNTIME_DIR=" + xdg + "/run GSETTINGS_BACKEND=memory GIO_USE_VFS=local VX_DEBUG_OUTPUT=1 "
      "LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" + vx::test::SourcePath("platform/outlook/tests/lsan.supp") +
      " dbus-run-session -- " + self + " --vx-child eds_phone_book_dialogs 2>&1";
  int status = 0;
  const std::string out = vx::test::RunCommand(command, status);
  EXPECT_EQ(status, 0) << out;
  // Each row's own line is asked for, so a child that ended early with status 0 would still fail
  // the test.
  EXPECT_NE(out.find("row empty setting: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("row member written once: ok"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx::client::testing
