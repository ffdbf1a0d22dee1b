// The phone book in the address book over a folder of vCards, each case in a fresh folder, with
// khard and python3-vobject reading the folder after every write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "client/records/PhoneBookRules.h"
#include "client/records/WabPhoneBook.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// These ids tie the cards together: a group card names its members by them, whether the member is
// a contact or another list.
constexpr char kAnn[] = "urn:uuid:a0000000-0000-4000-8000-000000000001";
constexpr char kBo[] = "urn:uuid:a0000000-0000-4000-8000-000000000002";
constexpr char kCy[] = "urn:uuid:a0000000-0000-4000-8000-000000000003";
constexpr char kListA[] = "urn:uuid:b0000000-0000-4000-8000-00000000000a";
constexpr char kListB[] = "urn:uuid:b0000000-0000-4000-8000-00000000000b";
// Other tests take this id for a plain third list under another name.
constexpr char kSearch[] = "urn:uuid:b0000000-0000-4000-8000-00000000000c";
constexpr char kSearchOtherCase[] = "urn:uuid:b0000000-0000-4000-8000-00000000000d";

// Lists one container by its entry id. The root has no id and is asked for with size 0 and a null
// pointer instead.
std::vector<Contact> Listing(WabPhoneBook& book, const Contact& container) {
  return book.GetContacts(container.GetEntryIdSize(), container.GetEntryId());
}

class WabStore : public PhoneBookFixture {
 protected:
  void SetUp() override {
    InstallAddressBook();
    // A fatal assertion inside a helper ends that helper alone, so its outcome is checked again
    // here. After a fatal failure in SetUp gtest skips the test body.
    ASSERT_FALSE(HasFatalFailure());
  }
  // Ann in list A, Cy in list B inside A, Bo in none (and in "Search results").
  void WriteNestedBook() {
    WriteCard("1-ann.vcf", kAnn, "Ann Lee", "+49 30 1111", "Acme");
    WriteCard("2-bo.vcf", kBo, "Bo", "+49 30 2222");
    WriteCard("3-cy.vcf", kCy, "Cy", "+49 30 3333");
    // Nesting is nothing more than one group card naming another: A names B's id beside Ann's.
    WriteGroup("4-a.vcf", kListA, "A", {kAnn, kListB});
    WriteGroup("5-b.vcf", kListB, "B", {kCy});
    WriteGroup("6-search.vcf", kSearch, "Search results", {kBo});
    // Differs from the list above in letter case alone. This one is expected in the listings and
    // the other is not, which pins the hiding of "Search results" to its exact spelling.
    WriteGroup("7-search.vcf", kSearchOtherCase, "search Results", {});
  }
};

// The root is the whole book as khard lists it: every contact, also those filed in a list.
TEST_F(WabStore, RootShowsEveryContactAndTheListsInNoListGroupsFirstAndEachListItsOwnMembers) {
  WriteNestedBook();
  // Taken before the book is opened, so that a write made while opening it would show up as well.
  const auto before = Snapshot();
  WabPhoneBook book;
  ASSERT_TRUE(IsWabPhoneBookAvailable());

  const std::vector<Contact> root = book.GetContacts(0, nullptr);
  // A contact reads name|company|fax, so Bo's missing company leaves "||". B is absent because A
  // names it, while Cy appears although filed in B.
  EXPECT_EQ(Describe(root), (Lines{"group:A", "group:search Results", "Ann Lee|Acme|+49 30 1111", "Bo||+49 30 2222",
                                   "Cy||+49 30 3333"}));
  const Contact a = Named(root, "A");
  // A list's entry id is the id text of its card, without a terminating null in its size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetEntryId()), a.GetEntryIdSize()), kListA);
  const std::vector<Contact> inA = Listing(book, a);
  // Cy is not shown here: A names B, and B's own members are a level further down.
  EXPECT_EQ(Describe(inA), (Lines{"group:B", "Ann Lee|Acme|+49 30 1111"}));
  EXPECT_EQ(Describe(Listing(book, Named(inA, "B"))), (Lines{"Cy||+49 30 3333"}));

  std::vector<PhoneBookFolder> folders;
  book.GetFolders(folders);
  // The number is the depth in the tree: the book itself is 0, A is 1, and B inside A is 2.
  EXPECT_EQ(Describe(folders), (Lines{"0:Address Book", "1:A", "2:B", "1:search Results"}));
  std::vector<PhoneBookFolder> children;
  book.GetChildGroups(children, a.GetEntryIdSize(), a.GetEntryId());
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].GetName(), "B");

  // Reading wrote nothing, and the other tools read the book as it was.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Oracle(), (Lines{"card|group|A|", "card|group|B|", "card|group|Search results|", "card|group|search Results|",
                             "card|individual|Ann Lee|+49 30 1111", "card|individual|Bo|+49 30 2222",
                             "card|individual|Cy|+49 30 3333", "members|A|Ann Lee,B", "members|B|Cy",
                             "members|Search results|Bo", "members|search Results|"}));
}

TEST_F(WabStore, AddedEntriesAreWhatKhardReads) {
  WabPhoneBook book;
  Contact friends;
  friends.SetName("Friends");
  // AddGroup has to fill in the entry id of the contact passed to it, because the next call uses
  // that id as the container for Family.
  ASSERT_EQ(book.AddGroup(friends, 0, nullptr), 1);
  Contact family;
  family.SetName("Family");
  ASSERT_EQ(book.AddGroup(family, friends.GetEntryIdSize(), friends.GetEntryId()), 1);
  Contact zoe;
  zoe.SetName("Zoë Quinn");
  // Semicolon and comma are separators in vCard values. They must be escaped in the card and come
  // back unchanged in the listings below.
  zoe.SetCompany("Quinn; Sons, Ltd");
  zoe.SetFaxNumber("+1 555 0100");
  ASSERT_EQ(book.AddContact(zoe, family.GetEntryIdSize(), family.GetEntryId()), 1);
  EXPECT_GT(zoe.GetEntryIdSize(), 0u);
  EXPECT_EQ(Oracle(), (Lines{"card|group|Family|", "card|group|Friends|", "card|individual|Zoë Quinn|+1 555 0100",
                             "members|Family|Zoë Quinn", "members|Friends|Family"}));

  zoe.SetFaxNumber("+1 555 0199");
  // The card is found by the entry id that AddContact left in zoe; the name and the company are
  // the same as before.
  ASSERT_EQ(book.ModifyContact(zoe, family.GetEntryIdSize(), family.GetEntryId()), 1);
  // One line proves that the card was changed in place; a second card for the same person would
  // add another.
  EXPECT_EQ(Describe(Listing(book, family)), (Lines{"Zoë Quinn|Quinn; Sons, Ltd|+1 555 0199"}));
  // Family is missing from the root because Friends names it, while Zoë is there in spite of being
  // filed.
  EXPECT_EQ(Describe(book.GetContacts(0, nullptr)), (Lines{"group:Friends", "Zoë Quinn|Quinn; Sons, Ltd|+1 555 0199"}));
  const Lines oracle = Oracle();
  EXPECT_NE(std::find(oracle.begin(), oracle.end(), "card|individual|Zoë Quinn|+1 555 0199"), oracle.end());
  EXPECT_TRUE(shown_.empty());
}

// One contact to add to list A, which already holds Ann Lee with +49 30 1111, and whether the book
// should turn it away.
struct DuplicateCase {
  const char* name;
  const char* fax;
  bool refused;
};

// gtest finds this by argument-dependent lookup and uses it to name the failing row; without it
// the struct would be printed as raw bytes.
void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name << "," << c.fax; }

class WabDuplicate : public WabStore, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(WabDuplicate, AddingToAListComparesNameIgnoringCaseAndFaxExactly) {
  WriteNestedBook();
  WabPhoneBook book;
  const Contact a = Named(book.GetContacts(0, nullptr), "A");
  Contact added;
  added.SetName(GetParam().name);
  added.SetFaxNumber(GetParam().fax);
  int textPixels = -1;
  // Runs while the message box is open, the one moment its pixels can be counted, and closes it
  // with IDOK. The count starts at -1, so a box that did not appear cannot pass the check on
  // painted text.
  onModal = [&](HWND dlg) {
    textPixels = DarkPixelsIn(dlg, 1006);
    SaveWindowArtefact(dlg, "phone_book_duplicate.png");
    return IDOK;
  };
  EXPECT_EQ(book.AddContact(added, a.GetEntryIdSize(), a.GetEntryId()), GetParam().refused ? 0 : 1);
  const Lines members = Describe(Listing(book, a));
  if (GetParam().refused) {
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].caption, "Phone Book");
    EXPECT_NE(shown_[0].text.find("already in this folder"), std::string::npos) << shown_[0].text;
    EXPECT_GT(textPixels, 200) << "the message's text is painted";
    EXPECT_EQ(members, (Lines{"group:B", "Ann Lee|Acme|+49 30 1111"}));
    // Seven cards give seven "card" lines, and the four lists among them give four "members"
    // lines: 11 in all.
    EXPECT_EQ(Oracle().size(), 11u) << "no card was written";
  } else {
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(members, (Lines{"group:B", "Ann Lee|Acme|+49 30 1111", std::string(GetParam().name) + "||" + GetParam().fax}));
    const Lines oracle = Oracle();
    // The oracle gives members in name order, so the expected names are sorted too. Adding Ann
    // Leigh must read "members|A|Ann Lee,Ann Leigh,B".
    Lines names{"Ann Lee", "B", GetParam().name};
    std::sort(names.begin(), names.end());
    EXPECT_NE(std::find(oracle.begin(), oracle.end(), "members|A|" + names[0] + "," + names[1] + "," + names[2]), oracle.end());
  }
}

// Against the stored Ann Lee, the first row differs in letter case alone, the second in the last
// fax digit and the third in the name. Rows are named by index because gtest allows no spaces in
// test names.
INSTANTIATE_TEST_SUITE_P(Rows, WabDuplicate,
                         ::testing::Values(DuplicateCase{"ANN LEE", "+49 30 1111", true},
                                           DuplicateCase{"Ann Lee", "+49 30 1112", false},
                                           DuplicateCase{"Ann Leigh", "+49 30 1111", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(WabStore, RenamingToASiblingListsNameIsRefusedAndItsOwnNameInOtherCaseIsNot) {
  WriteGroup("a.vcf", kListA, "Alpha", {});
  WriteGroup("b.vcf", kListB, "Beta", {});
  WabPhoneBook book;
  // A default folder carries no entry id and stands for the root as the parent.
  PhoneBookFolder root;
  Contact beta = Named(book.GetContacts(0, nullptr), "Beta");
  // The entry id still points at Beta's card; the name in the contact is the new one being asked
  // for.
  beta.SetName("ALPHA");
  EXPECT_EQ(book.RenameGroup(root, beta), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Phone Book");
  // The comparison ignores case, so "BETA" would clash with "Beta" itself if the list being
  // renamed were not left out of it.
  beta.SetName("BETA");
  EXPECT_EQ(book.RenameGroup(root, beta), 1);
  // Still the one message from the refused rename.
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_EQ(Oracle(), (Lines{"card|group|Alpha|", "card|group|BETA|", "members|Alpha|", "members|BETA|"}));
  // A name taken only inside a list does not clash at the root.
  WriteGroup("c.vcf", kSearch, "Gamma", {});
  // Once Alpha names Gamma, Gamma is no longer a sibling of Beta, and "gamma" is free at the root.
  WriteGroup("a.vcf", kListA, "Alpha", {kSearch});
  beta.SetName("gamma");
  EXPECT_EQ(book.RenameGroup(root, beta), 1);
}

TEST_F(WabStore, DeletingAGroupKeepsTheMembersThatAnotherListNames) {
  WriteCard("1.vcf", kAnn, "Ann Lee", "1");
  WriteCard("2.vcf", kBo, "Bo", "2");
  WriteCard("3.vcf", kCy, "Cy", "3");
  WriteGroup("a.vcf", kListA, "A", {kAnn, kListB, kCy});
  WriteGroup("b.vcf", kListB, "B", {kBo});
  WriteGroup("c.vcf", kSearch, "Other", {kCy});
  WabPhoneBook book;
  Contact a = Named(book.GetContacts(0, nullptr), "A");
  // Deleting A takes Ann, B and B's member Bo with it. Cy was in A too, but Other still names that
  // card, so it stays.
  EXPECT_EQ(book.DeleteEntry(a), 1);
  EXPECT_EQ(Oracle(), (Lines{"card|group|Other|", "card|individual|Cy|3", "members|Other|Cy"}));
  EXPECT_EQ(Describe(book.GetContacts(0, nullptr)), (Lines{"group:Other", "Cy||3"}));
}

TEST_F(WabStore, ANestedListThatAnotherListNamesStaysWithItsMembers) {
  WriteCard("1.vcf", kAnn, "Ann Lee", "1");
  WriteCard("2.vcf", kBo, "Bo", "2");
  WriteGroup("a.vcf", kListA, "A", {kAnn, kListB});
  WriteGroup("b.vcf", kListB, "B", {kBo});
  WriteGroup("c.vcf", kSearch, "Other", {kListB});
  WabPhoneBook book;
  Contact a = Named(book.GetContacts(0, nullptr), "A");
  // B survives because Other names it, and Bo survives with B. Ann was named by A alone and goes.
  EXPECT_EQ(book.DeleteEntry(a), 1);
  EXPECT_EQ(Oracle(), (Lines{"card|group|B|", "card|group|Other|", "card|individual|Bo|2", "members|B|Bo", "members|Other|B"}));
}

TEST_F(WabStore, ListsInACycleShowOnceAndWalksEnd) {
  WriteCard("1.vcf", kAnn, "Ann Lee", "1");
  WriteCard("2.vcf", kBo, "Bo", "2");
  WriteGroup("a.vcf", kListA, "A", {kListB, kAnn});
  WriteGroup("b.vcf", kListB, "B", {kListA, kBo});
  // The list names itself as well as Cy, the shortest possible cycle.
  WriteGroup("c.vcf", kSearch, "Self", {kSearch, kCy});
  WriteCard("3.vcf", kCy, "Cy", "3");
  WabPhoneBook book;
  std::vector<PhoneBookFolder> folders;
  book.GetFolders(folders);
  // Self is at the root itself; the lists only each other name follow, from the first of them.
  EXPECT_EQ(Describe(folders), (Lines{"0:Address Book", "1:Self", "1:A", "2:B"}));
  const PhoneBookFolder a = Named(folders, "A");
  // B is shown as a member of A, but the walk does not continue from B back into A.
  EXPECT_EQ(Describe(book.GetContacts(a.GetEntryIdSize(), a.GetEntryId())), (Lines{"group:B", "Ann Lee||1"}));
  const PhoneBookFolder self = Named(folders, "Self");
  // The list's own id is among its members, yet it is left out of its own listing.
  EXPECT_EQ(Describe(book.GetContacts(self.GetEntryIdSize(), self.GetEntryId())), (Lines{"Cy||3"}));
  // A list that names itself is still listed at the root; A and B name each other, so neither
  // shows there, while every contact does.
  EXPECT_EQ(Describe(book.GetContacts(0, nullptr)), (Lines{"group:Self", "Ann Lee||1", "Bo||2", "Cy||3"}));
  Contact lookedFor;
  // Bo is filed in B, inside the cycle, and the lower-case name must still match.
  lookedFor.SetName("bo");
  lookedFor.SetFaxNumber("2");
  EXPECT_TRUE(book.IsDuplicateAnywhere(lookedFor, false));
  // Deleting A takes B with it (B is inside A) and ends.
  Contact group;
  // A is not in the root listing, so there is no listed contact to delete. One is built from the
  // folder's entry id and marked as a group.
  group.SetGroup(TRUE);
  group.SetEntryId(a.GetEntryIdSize(), a.GetEntryId());
  EXPECT_EQ(book.DeleteEntry(group), 1);
  // Self still names itself in its card; only listings leave that out.
  EXPECT_EQ(Oracle(), (Lines{"card|group|Self|", "card|individual|Cy|3", "members|Self|Cy,Self"}));
}

TEST_F(WabStore, AReadOnlyFolderListsWithoutWritingAndRefusesChanges) {
  WriteNestedBook();
  WabPhoneBook book;  // opened before the folder turns read-only
  for (const auto& entry : fs::directory_iterator(Folder())) fs::permissions(entry.path(), fs::perms(0444));
  fs::permissions(Folder(), fs::perms(0555));
  // The child must reach the folder through the test's private root.
  for (fs::path p = Folder(); p != fs::path(vx::test::Root()).parent_path(); p = p.parent_path())
    if (p != Folder()) fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  // Taken after the permissions were changed, so that the comparison at the end covers what the
  // book did and not this preparation.
  const auto before = Snapshot();
  // Permission bits do not hold root back, so the book is tried under another user. The returned
  // number tells which step went wrong: 1 the listing, 2 a change that was accepted, 3 an addition
  // that was accepted.
  const int code = RunAsNobody([&] {
    WabPhoneBook again;
    std::vector<Contact> root = again.GetContacts(0, nullptr);
    if (Describe(root) != Lines{"group:A", "group:search Results", "Ann Lee|Acme|+49 30 1111", "Bo||+49 30 2222",
                                "Cy||+49 30 3333"})
      return 1;
    Contact bo = Named(root, "Bo");
    bo.SetFaxNumber("+49 30 2229");
    if (again.ModifyContact(bo, 0, nullptr) != 0) return 2;
    Contact added;
    added.SetName("New");
    added.SetFaxNumber("1");
    if (again.AddContact(added, 0, nullptr) != 0) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Snapshot(), before);
  // Removing files needs write permission on their folder. The checks above are non-fatal, so this
  // line is reached even when they fail.
  fs::permissions(Folder(), fs::perms(0755));
}

TEST_F(WabStore, ACardKhardWroteIsListed) {
  const std::string config = vx::test::Root() + "/khard.conf";
  // The card comes in on standard input, so no editor is needed; /bin/false makes khard fail at
  // once should it try to open one. The temporary stream closes the file at the end of the
  // statement, before khard reads it.
  std::ofstream(config) << "[addressbooks]\n[[book]]\npath = " << Folder()
                        << "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
  // Two numbers, one of them typed as fax: the listing must pick 0100 and not the work number
  // 0199.
  std::ofstream(vx::test::Root() + "/card.yaml")
      << "Formatted name: Grace Hopper\nOrganisation: Navy\nPhone:\n    home, fax: +1 555 0100\n    work: +1 555 0199\n";
  int status = 0;
  // HOME points into the test's folder to keep the settings of whoever runs the test out of it.
  // Error output is merged in so that the assertion can show it.
  const std::string out = vx::test::RunCommand("HOME=" + vx::test::Root() + " khard -c " + config + " new -a book < " +
                                                   vx::test::Root() + "/card.yaml 2>&1",
                                               status);
  ASSERT_EQ(status, 0) << out;
  WabPhoneBook book;
  EXPECT_EQ(Describe(book.GetContacts(0, nullptr)), (Lines{"Grace Hopper|Navy|+1 555 0100"}));
}

}  // namespace
}  // namespace vx::client::testing
