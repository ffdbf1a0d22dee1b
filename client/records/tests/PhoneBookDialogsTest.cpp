// The phone book's dialogs: the contact dialog's checks, the group dialogs' member bookkeeping
// and what they write to the address book (read back by khard), with pictures of each dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/WabPhoneBook.h"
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

// ---- the group dialogs -----------------------------------------------------------------------

using Lines = std::vector<std::string>;
constexpr int kYes = 1003;  // "Yes" of the remove question
constexpr char kAnn[] = "urn:uuid:a0000000-0000-4000-8000-000000000001";
constexpr char kBo[] = "urn:uuid:a0000000-0000-4000-8000-000000000002";
constexpr char kCy[] = "urn:uuid:a0000000-0000-4000-8000-000000000003";
constexpr char kDan[] = "urn:uuid:a0000000-0000-4000-8000-000000000004";
constexpr char kTeam[] = "urn:uuid:b0000000-0000-4000-8000-00000000000a";
constexpr char kSub[] = "urn:uuid:b0000000-0000-4000-8000-00000000000b";

std::string Items(HWND dlg) {
  HWND list = GetDlgItem(dlg, kGroupMemberList);
  std::string all;
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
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
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int i : items) SendMessageA(list, LB_SETSEL, TRUE, i);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kGroupMemberList, LBN_SELCHANGE), LPARAM(list));
  PumpMessages();
}
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

class GroupDialogs : public ContactDialogs {
 protected:
  void SetUp() override {
    ContactDialogs::SetUp();
    setenv("VX_DEBUG_OUTPUT", "1", 1);
    InstallAddressBook();
    ASSERT_FALSE(HasFatalFailure());
    WriteCard("1-ann.vcf", kAnn, "Ann Lee", "+49 30 1111", "Acme");
    WriteCard("2-bo.vcf", kBo, "Bo", "+49 30 2222");
    WriteCard("3-cy.vcf", kCy, "Cy", "+49 30 3333");
    WriteCard("4-dan.vcf", kDan, "Dan", "+49 30 4444");
    WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kCy, kDan});
  }
  Contact Team() { return Named(WabPhoneBook().GetContacts(0, nullptr), "Team"); }
  PhoneBookFolder Root() {
    std::vector<PhoneBookFolder> folders;
    WabPhoneBook().GetFolders(folders);
    return Named(folders, "Address Book");
  }
  Lines TeamMembers() { return Describe(WabPhoneBook().GetContacts(Team().GetEntryIdSize(), Team().GetEntryId())); }
  // Types a contact into the contact dialog when it is the one shown; false for other windows.
  static bool TypeContact(HWND dlg, const char* name, const char* fax) {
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
    const std::function<int(HWND)> nested = onModal;
    bool driven = false;
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) == "Edit Group") {
        if (driven) return IDCANCEL;  // OK was refused
        driven = true;
        drive(dlg);
        return IDOK;
      }
      return nested ? nested(dlg) : kYes;
    };
    ::testing::internal::CaptureStderr();
    const INT_PTR r = dialog.DoModal();
    if (result) *result = r;
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(GroupDialogs, AMemberAddedAndRemovedBeforeOkLeavesNoTraceAndARemovedOneIsDeleted) {
  std::string afterAdd, afterRemove;
  onModal = [&](HWND dlg) -> int { return TypeContact(dlg, "Eve", "+49 30 5555") ? IDOK : kYes; };
  const std::string lines = RunGroupDialog([&](HWND dlg) {
    Press(dlg, kGroupNewMemberButton);
    afterAdd = Items(dlg) + " " + Text(dlg, kGroupCountText);
    Press(dlg, kGroupRemoveButton);  // Eve, selected as the last item
    SelectItems(dlg, {0});
    Press(dlg, kGroupRemoveButton);  // Ann, read from the store
    afterRemove = Items(dlg) + " " + Text(dlg, kGroupCountText);
  });
  EXPECT_EQ(afterAdd, "Ann Lee|Bo|Cy|Dan|Eve*| 5");
  EXPECT_EQ(afterRemove, "Bo*|Cy|Dan| 3");
  EXPECT_EQ(lines,
            "DELETED    Ann Lee +49 30 1111\nUNMODIFIED Bo +49 30 2222\nUNMODIFIED Cy +49 30 3333\n"
            "UNMODIFIED Dan +49 30 4444\n\n");
  EXPECT_EQ(TeamMembers(), (Lines{"Bo||+49 30 2222", "Cy||+49 30 3333", "Dan||+49 30 4444"}));
  // Ann's card left the book and Eve's never reached it.
  Lines cards;
  for (const std::string& line : Oracle())
    if (line.rfind("card|", 0) == 0) cards.push_back(line);
  EXPECT_EQ(cards, (Lines{"card|group|Team|", "card|individual|Bo|+49 30 2222", "card|individual|Cy|+49 30 3333",
                          "card|individual|Dan|+49 30 4444"}));
}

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
    Press(dlg, kGroupEditMemberButton);
  });
  EXPECT_NE(lines.find("ADDED      Eve Ray +49 30 5555\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("\nMODIFIED"), std::string::npos) << lines;
  EXPECT_NE(lines.rfind("MODIFIED", 0), 0u) << lines;
  const Lines oracle = Oracle();
  EXPECT_EQ(std::count(oracle.begin(), oracle.end(), "card|individual|Eve Ray|+49 30 5555"), 1);
  EXPECT_EQ(std::count(oracle.begin(), oracle.end(), "members|Team|Ann Lee,Bo,Cy,Dan,Eve Ray"), 1);
}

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
    WriteCard("2-bo.vcf", kBo, "Bo", "+49 30 2222");
    WriteCard("3-cy.vcf", kCy, "Cy", "+49 30 3333");
    WriteCard("4-dan.vcf", kDan, "Dan", "+49 30 4444");
    WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kCy, kDan});
  }
}

TEST_F(GroupDialogs, AGroupMemberCannotBeEditedAndIsDrawnBold) {
  WriteGroup("6-sub.vcf", kSub, "Sub", {});
  WriteGroup("5-team.vcf", kTeam, "Team", {kAnn, kBo, kSub});
  bool editOnGroup = true, editOnContact = false, removeOnGroup = false;
  std::string items;
  RunGroupDialog([&](HWND dlg) {
    items = Items(dlg);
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

TEST_F(GroupDialogs, ABlankNameIsRefusedAndARenameIsWritten) {
  INT_PTR result = 0;
  RunGroupDialog([&](HWND dlg) { SetDlgItemTextA(dlg, kGroupNameEdit, "   "); }, &result);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_FALSE(shown_.empty());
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
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "members|Crew|Ann Lee,Bo,Cy,Dan"), oracle.end());
}

TEST_F(GroupDialogs, AFailedMemberWriteKeepsTheDialogOpen) {
  namespace fs = std::filesystem;
  WabPhoneBook book;  // opened before the folder turns read-only
  const Contact team = Team();
  const PhoneBookFolder root = Root();
  for (const auto& entry : fs::directory_iterator(Folder())) fs::permissions(entry.path(), fs::perms(0444));
  fs::permissions(Folder(), fs::perms(0555));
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
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Snapshot(), before);
  fs::permissions(Folder(), fs::perms(0755));
}

// ---- the new group dialog ----------------------------------------------------------------------

TEST_F(GroupDialogs, ANewGroupIsWrittenWithItsMembersOrNone) {
  struct Row {
    const char* name;
    Lines members;
    std::string oracle;
  } rows[] = {{"Empty", {}, "members|Empty|"}, {"Pair", {"Fay", "Gus"}, "members|Pair|Fay,Gus"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    NewGroupDialog dialog;
    dialog.SetFolder(Root());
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
    SelectItems(dlg, {2, 1});
    Press(dlg, kGroupRemoveButton);
    afterRemove = Items(dlg) + " " + Text(dlg, kGroupCountText);
    SelectItems(dlg, {0});
    Press(dlg, kGroupRemoveButton);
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
  EXPECT_EQ(dialog.GetMembers().GetSize(), 0);
}

}  // namespace
}  // namespace vx::client::testing
