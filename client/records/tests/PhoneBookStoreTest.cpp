// Choosing and reaching the phone book stores: the address book's first start, what a client
// without either store sees, and records routed by their store flag.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStore.h"
#include "client/records/WabPhoneBook.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/registry/registry.h"
#include "platform/user/user.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Writes the key's default value, which is what a null value name means. The size counts the
// terminating zero, as REG_SZ data should.
void SetProgramIcon(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\certificate_wab_auto_file\\DefaultIcon", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// Every test root comes with the address book installed; these tests take it away.
void UninstallAddressBook() {
  // The results are ignored, so a key that is already gone is no failure.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kProgramIconKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey);
}

TEST(AddressBookProgram, ThePathIsTheIconValueWithoutItsIndex) {
  UninstallAddressBook();
  EXPECT_EQ(GetWabProgramPath(), "") << "nothing registered";
  // The rows cover a path with a space in it, an index other than 0, and a value with no index at
  // all. Each one overwrites the value before it, so the path has to be read anew on every call.
  const std::pair<const char*, const char*> rows[] = {
      {"/opt/address book/bin/wab,0", "/opt/address book/bin/wab"},
      {"/usr/bin/wab,7", "/usr/bin/wab"},
      {"/usr/bin/wab", "/usr/bin/wab"},
  };
  for (const auto& [value, path] : rows) {
    SetProgramIcon(value);
    EXPECT_EQ(GetWabProgramPath(), path) << value;
  }
}

class StoreChoice : public PhoneBookFixture {};

// The folder is deliberately not made, so constructing the WabPhoneBook has to start the
// registered program and wait for the book to appear.
TEST_F(StoreChoice, AFirstStartMakesTheBookThroughItsProgramAndClosesItsWindow) {
  InstallAddressBook(/*makeFolder=*/false);
  ASSERT_FALSE(fs::exists(Folder()));
  // Taken before the constructor, because the wait being measured happens inside it.
  const auto start = std::chrono::steady_clock::now();
  WabPhoneBook book;
  EXPECT_TRUE(IsWabPhoneBookAvailable());
  EXPECT_TRUE(fs::is_directory(Folder())) << "the program made the book";
  EXPECT_EQ(FindWindowA("WABBrowseView", nullptr), nullptr) << "its window was closed";
  // Nine seconds is also the least that the case with a program making no book must take, so
  // staying below it shows that the wait was cut short and did not run through its rounds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "the wait ended once the window went";
  std::vector<PhoneBookFolder> folders;
  book.GetFolders(folders);
  EXPECT_EQ(Describe(folders), Lines{"0:Address Book"});
}

// The main window asks before any phone book window exists: an installed book must answer yes,
// and the book it opened is the one later windows use.
TEST_F(StoreChoice, AskingBeforeAnyWindowOpenedTheBookOpensIt) {
  InstallAddressBook();
  WriteCard("ann.vcf", "u-ann", "Ann Lee", "+1 555 0100");
  // No WabPhoneBook exists yet at this point, so the question itself has to open the book.
  EXPECT_TRUE(IsWabPhoneBookAvailable());
  std::vector<PhoneBookFolder> folders;
  // Each temporary object here is new, yet sees the folder and the card: the opened book outlives
  // the objects that use it.
  WabPhoneBook().GetFolders(folders);
  EXPECT_EQ(Describe(folders), Lines{"0:Address Book"});
  EXPECT_EQ(WabPhoneBook().GetContacts(0, nullptr).size(), 1u);
}

TEST_F(StoreChoice, AskingWithoutAnInstalledBookSaysNoAndStartsNothing) {
  UninstallAddressBook();
  // No WabPhoneBook is constructed in this case; the answer comes from the question alone and then
  // from the store interface.
  EXPECT_FALSE(IsWabPhoneBookAvailable());
  EXPECT_FALSE(AddressBookStore().IsUsable());
}

// /bin/true starts and ends successfully without making a book, so the library is registered and
// the program runs, but the wait for the book has nothing to find.
TEST_F(StoreChoice, AProgramThatMakesNoBookLeavesTheStoreUnavailable) {
  std::string error;
  ASSERT_TRUE(vx::wab::ProvisionAddressBook(vx::test::BuildPath("modules/libvx_wab.so"), "/bin/true", &error)) << error;
  const auto start = std::chrono::steady_clock::now();
  WabPhoneBook book;
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "it waited its 20 rounds";
  EXPECT_FALSE(IsWabPhoneBookAvailable());
  std::vector<PhoneBookFolder> folders;
  book.GetFolders(folders);
  EXPECT_TRUE(folders.empty());
  Contact c;
  c.SetName("Ann");
  c.SetFaxNumber("1");
  // The contact has a name and a number, so the 0 comes from the missing book and not from an
  // incomplete record. No message box may appear either.
  EXPECT_EQ(book.AddContact(c, 0, nullptr), 0);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(StoreChoice, WithNeitherStoreBothAreUnavailableAndEmpty) {
  UninstallAddressBook();
  WabPhoneBook wab;
  OutlookPhoneBook outlook;
  EXPECT_FALSE(IsWabPhoneBookAvailable());
  EXPECT_FALSE(IsOutlookPhoneBookOpen());
  EXPECT_FALSE(outlook.IsOffered());
  // Both stores go through the same interface and must refuse alike: no folders, no contacts, and
  // 0 from each attempt to add.
  for (PhoneBookStoreIF* store : {&AddressBookStore(), &OutlookStore()}) {
    EXPECT_FALSE(store->IsUsable());
    std::vector<PhoneBookFolder> folders;
    store->GetFolders(folders);
    EXPECT_TRUE(folders.empty());
    EXPECT_TRUE(store->GetContacts(PhoneBookFolder()).empty());
    Contact c;
    c.SetName("Ann");
    c.SetFaxNumber("1");
    EXPECT_EQ(store->AddContact(c, PhoneBookFolder()), 0);
    // The same record becomes a group, so that AddGroup is refused for want of a store and not for
    // the kind of record.
    c.SetGroup(TRUE);
    EXPECT_EQ(store->AddGroup(c, PhoneBookFolder()), 0);
  }
  EXPECT_EQ(outlook.GetDefaultFolderId(), "");
  EXPECT_EQ(outlook.StartSession(), 0);
  EXPECT_TRUE(shown_.empty()) << "an unusable store fails quietly";
}

// The record comes from the address book, then its flag is turned to Outlook and back. With
// Outlook not open, the wrong flag must make changes fail instead of letting them fall through to
// the address book.
TEST_F(StoreChoice, ARecordIsChangedOnlyThroughTheStoreItsFlagNames) {
  InstallAddressBook();
  WriteCard("ann.vcf", "urn:uuid:a0000000-0000-4000-8000-000000000001", "Ann Lee", "+49 30 1111");
  // The name is given in capitals and must still be recognised as the address book's.
  SetDefaultPhoneBookName("ADDRESS BOOK");
  EXPECT_TRUE(IsAddressBookStoreName(GetDefaultPhoneBookName()));
  WabPhoneBook wab;
  OutlookPhoneBook outlook;
  EXPECT_FALSE(IsOutlookPhoneBookOpen());
  std::vector<PhoneBookFolder> folders;
  AddressBookStore().GetFolders(folders);
  ASSERT_FALSE(folders.empty());
  // The store is picked by the folder here and by the record further down; PhoneBookStoreOf takes
  // either.
  Contact ann = Named(PhoneBookStoreOf(folders[0]).GetContacts(folders[0]), "Ann Lee");
  ann.SetFaxNumber("+49 30 1112");
  ann.SetOutlookEntry(TRUE);
  // The folder passed belongs to the address book, but the record's own flag decides, so the call
  // returns 0.
  EXPECT_EQ(PhoneBookStoreOf(ann).ModifyContact(ann, &folders[0]), 0);
  EXPECT_EQ(PhoneBookStoreOf(ann).DeleteContact(ann), 0);
  // The card is read from disk by the script, so it proves more than the return values: the number
  // still ends in 1111 and the delete removed nothing.
  EXPECT_EQ(Oracle(), Lines{"card|individual|Ann Lee|+49 30 1111"}) << "the address book was not touched";
  ann.SetOutlookEntry(FALSE);
  // The new number has been in the record since before the flag was turned, so setting the flag
  // back is enough: the same change now returns 1 and the card goes from 1111 to 1112.
  EXPECT_EQ(PhoneBookStoreOf(ann).ModifyContact(ann, nullptr), 1);
  EXPECT_EQ(Oracle(), Lines{"card|individual|Ann Lee|+49 30 1112"});
}

}  // namespace
}  // namespace vx::client::testing
