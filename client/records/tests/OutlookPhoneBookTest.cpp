// The phone book in the desktop's contacts, against a real evolution-data-server on a private
// session bus, read back by an independent reader (Python through libebook's introspection). The
// service's cold start is slow, so the rows run as a table in one child under one
// dbus-run-session, each row in an address book of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "client/core/VendrixMessageBox.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/mfc/winapp.h"
#include "platform/outlook/provision.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using Lines = std::vector<std::string>;

// Counts the failed checks of the whole child process. A row is judged by whether the count grew
// while it ran, and the child's exit status by whether it is still zero at the end.
int g_failures = 0;
// Compares a result (first) with what is expected (second). A mismatch is printed and counted but
// does not return from the row, so the checks after it still run, perhaps on a state that is
// already wrong.
template <typename A, typename B>
void CheckEq(const A& a, const B& b, const char* what, int line) {
  if (a == b) return;
  std::stringstream s;
  s << "line " << line << ": " << what << "\n  got:  ";
  // A vector has no stream operator, so lines are printed one by one in brackets. The branch is
  // chosen at compile time, since the plain one would not compile for Lines.
  if constexpr (std::is_same_v<A, Lines>) {
    for (const std::string& x : a) s << "[" << x << "]";
    s << "\n  want: ";
    for (const std::string& x : b) s << "[" << x << "]";
  } else {
    s << a << "\n  want: " << b;
  }
  std::fprintf(stderr, "%s\n", s.str().c_str());
  ++g_failures;
}
// An expected list of two or more lines needs parentheses of its own, as in (Lines{"a", "b"});
// without them the preprocessor takes the comma for one between macro arguments.
#define CHECK_EQ(a, b) CheckEq((a), (b), #a, __LINE__)
#define CHECK(cond) CheckEq(bool(cond), true, #cond, __LINE__)

// Runs the Python reader as a process of its own, so its answer comes from the service and not
// from the store object under test. Its error output is dropped: a failing reader shows as a
// counted status and whatever text it did print.
std::string Reader(const std::string& args) {
  int status = 0;
  std::string out = vx::test::RunCommand(
      "/usr/bin/python3 " + vx::test::SourcePath("platform/outlook/tests/eds_reader.py") + " " + args + " 2>/dev/null", status);
  CHECK_EQ(status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The reader's lines of a book, with the uids left out: "contact|<FN>|<ORG>|<fax>", "list|<FN>".
Lines Dump(const std::string& book) {
  Lines out;
  // The id is put in single quotes for the shell, so it must not contain one.
  std::stringstream in(Reader("dump '" + book + "'"));
  for (std::string line; std::getline(in, line);) {
    // A line is split at its bars: "contact|<uid>|Ed||1" gives an empty third field and "1" as the
    // fourth, counting from 0. An empty field at the very end yields no part at all, hence the
    // size checks before fields 3 and 4 are read.
    std::vector<std::string> parts;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
    if (parts.size() >= 3 && parts[0] == "list") out.push_back("list|" + parts[2]);
    else if (parts.size() >= 3) out.push_back("contact|" + parts[2] + "|" + (parts.size() > 3 ? parts[3] : "") + "|" + (parts.size() > 4 ? parts[4] : ""));
  }
  // Makes the result independent of the order the service answers in. Expected lists must be
  // sorted too: "contact|" lines come before "list|" lines.
  std::sort(out.begin(), out.end());
  return out;
}

// The client's application, resources and recorded message boxes, in the child.
struct Client : ClientFixture {
  // gtest leaves this pure virtual; defining it lets the fixture be constructed as a plain object
  // in the child.
  void TestBody() override {}
  // The messages shown since the last call: "<caption>: <text>", or "".
  std::string TakeMessage() {
    std::string out;
    for (const ShownMessage& m : shown_) out += (out.empty() ? "" : "; ") + m.caption + ": " + m.text;
    shown_.clear();
    return out;
  }
};

Client* g_client = nullptr;
// The id of the store's root folder. It is set once before the rows run, and NewBook needs it.
CString g_rootId;

// The refusal of a double entry in TakeMessage's form, built from the client's own string
// resources so that the rows do not depend on their wording.
std::string Duplicate() {
  return LoadResourceString(kDuplicateCaption).str() + ": " + LoadResourceString(kDuplicateText).str();
}

Contact Person(const char* name, const char* fax, const char* company = "") {
  Contact c;
  c.SetName(name);
  c.SetCompany(company);
  c.SetFaxNumber(fax);
  return c;
}

// A new address book for a row: a group made at the store's root.
std::string NewBook(OutlookPhoneBook& store, const char* name) {
  // AddGroup puts the new entry's id into the object passed to it, which is where the returned
  // book id comes from.
  Contact book;
  book.SetName(name);
  CHECK_EQ(store.AddGroup(book, g_rootId), 1);
  return book.GetFirstOutlookId().str();
}

void ContactAddedAndListed(OutlookPhoneBook& store) {
  const std::string book = NewBook(store, "Row add");
  Contact ann = Person("Ann Lee", "+49 30 1111", "Acme, Inc.");
  CHECK_EQ(store.AddContact(ann, book.c_str()), 1);
  CHECK(ann.IsOutlookEntry());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // contact's id begins with its book's id and a slash.
  CHECK_EQ(ann.GetFirstOutlookId().str().rfind(book + "/", 0), 0u);
  CHECK(!ann.GetSecondOutlookId().IsEmpty());
  CHECK_EQ(Describe(store.GetContacts(book.c_str())), Lines{"Ann Lee|Acme, Inc.|+49 30 1111"});
  CHECK_EQ(Dump(book), Lines{"contact|Ann Lee|Acme, Inc.|+49 30 1111"});
  CHECK_EQ(g_client->TakeMessage(), "");
}

void ListsAreSubFoldersOneLevelDeep(OutlookPhoneBook& store) {
  const std::string book = NewBook(store, "Row lists");
  Contact team;
  team.SetName("Team");
  CHECK_EQ(store.AddGroup(team, book.c_str()), 1);
  CHECK(team.IsGroup() && team.IsOutlookEntry());
  Contact deeper;
  deeper.SetName("Deeper");
  CHECK_EQ(store.AddGroup(deeper, team.GetFirstOutlookId()), 0);
  std::vector<PhoneBookFolder> folders;
  store.GetFolders(folders);
  const Lines tree = Describe(folders);
  CHECK_EQ(tree.front(), std::string("0:Desktop Contacts"));
  // The books of other rows hang under the same root, so the row looks for its own book and
  // expects the list directly after it, one level deeper.
  auto at = std::find(tree.begin(), tree.end(), "1:Row lists");
  CHECK(at != tree.end() && at + 1 != tree.end() && *(at + 1) == "2:Team");
  CHECK_EQ(Named(folders, "Team").GetOutlookFolderId(), team.GetFirstOutlookId());
  CHECK_EQ(Describe(store.GetContacts(book.c_str())), Lines{"group:Team"});
  CHECK_EQ(Dump(book), Lines{"list|Team"});
}

void DeletedListKeepsItsMembers(OutlookPhoneBook& store) {
  const std::string book = NewBook(store, "Row delete");
  Contact list;
  list.SetName("L");
  CHECK_EQ(store.AddGroup(list, book.c_str()), 1);
  Contact ed = Person("Ed", "1");
  CHECK_EQ(store.AddContact(ed, list.GetFirstOutlookId()), 1);
  CHECK_EQ(Describe(store.GetContacts(list.GetFirstOutlookId())), Lines{"Ed||1"});
  CHECK_EQ(store.DeleteGroup(list), 1);
  CHECK_EQ(Dump(book), Lines{"contact|Ed||1"});
  CHECK_EQ(Describe(store.GetContacts(book.c_str())), Lines{"Ed||1"});
}

void ReformattedNumbersCompareReformatted(OutlookPhoneBook& store) {
  const std::string book = NewBook(store, "Row numbers");
  Contact ann = Person("Ann", " 030 1234 ");
  CHECK_EQ(store.AddContact(ann, book.c_str()), 1);
  // The service trims the number; the second one, typed with a blank, is the same entry.
  Contact again = Person("ANN", "030 1234 ");
  CHECK_EQ(store.AddContact(again, book.c_str()), 0);
  CHECK_EQ(g_client->TakeMessage(), Duplicate());
  CHECK_EQ(Dump(book), Lines{"contact|Ann||030 1234"});
  ann.SetFaxNumber(" 030 9999 ");
  CHECK_EQ(store.ModifyContact(ann), 1);
  // The number as the service reformatted it is also put back into the caller's object.
  CHECK_EQ(ann.GetFaxNumber(), CString("030 9999"));
  CHECK_EQ(Dump(book), Lines{"contact|Ann||030 9999"});
}

void ClashingChangeIsUndone(OutlookPhoneBook& store) {
  const std::string book = NewBook(store, "Row clash");
  Contact ann = Person("Ann Lee", "1", "Acme");
  Contact bo = Person("Bo", "2", "Bo's");
  CHECK_EQ(store.AddContact(ann, book.c_str()), 1);
  CHECK_EQ(store.AddContact(bo, book.c_str()), 1);
  // The copy keeps Bo's ids, so the change addresses Bo's entry while its new name and number are
  // Ann's. The company differs, which shows that it does not prevent the clash.
  Contact changed = bo;
  changed.SetName("ANN LEE");
  changed.SetCompany("Other");
  changed.SetFaxNumber("1");
  CHECK_EQ(store.ModifyContact(changed), 0);
  CHECK_EQ(g_client->TakeMessage(), Duplicate());
  CHECK_EQ(Dump(book), (Lines{"contact|Ann Lee|Acme|1", "contact|Bo|Bo's|2"}));
  // A group renamed to a sibling's name is refused the same way.
  Contact a, b;
  a.SetName("Alpha");
  b.SetName("Beta");
  CHECK_EQ(store.AddGroup(a, book.c_str()), 1);
  CHECK_EQ(store.AddGroup(b, book.c_str()), 1);
  b.SetName("ALPHA");
  CHECK_EQ(store.RenameGroup(b), 0);
  CHECK_EQ(g_client->TakeMessage(), Duplicate());
  CHECK_EQ(Dump(book), (Lines{"contact|Ann Lee|Acme|1", "contact|Bo|Bo's|2", "list|Alpha", "list|Beta"}));
}

// The child's exit status: 0 when every check passed, 1 when one failed, 2 when the contacts could
// not be set up, 3 when the store did not open and 4 when it has no folders.
VX_CHILD(eds_phone_book) {
  Client client;
  g_client = &client;
  {
    // Not registered as a contacts client: not offered, and a start creates nothing.
    OutlookPhoneBook store;
    CHECK(!store.IsOffered());
    CHECK(!IsOutlookRegistered());
    CHECK_EQ(store.StartSession(), 0);
    CHECK(!IsOutlookPhoneBookOpen());
    std::vector<PhoneBookFolder> folders;
    store.GetFolders(folders);
    CHECK(folders.empty());
    // Nothing was started on the bus.
    int status = 0;
    const std::string names = vx::test::RunCommand(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames",
        status);
    CHECK_EQ(status, 0);
    // The bus's own name proves that a real list came back; without it the missing service name
    // below would prove nothing.
    CHECK(names.find("org.freedesktop.DBus") != std::string::npos);
    CHECK_EQ(names.find("evolution"), std::string::npos);
  }
  std::string error;
  if (!vx::outlook::ProvisionContacts(LoadResourceString(kOutlookStoreName).str(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  CHECK(IsOutlookRegistered());
  // The setting names the store in other letter case: constructing the store starts it.
  SetDefaultPhoneBookName("desktop CONTACTS");
  // The earlier start attempt is remembered across store objects. Clearing it through a temporary
  // one lets the next constructor start the session.
  OutlookPhoneBook().SetStartAttempted(false);
  OutlookPhoneBook store;
  CHECK(IsOutlookPhoneBookOpen());
  if (!IsOutlookPhoneBookOpen()) return 3;
  CHECK_EQ(store.StartSession(), 0);  // once only, until re-armed
  CHECK(IsOutlookPhoneBookOpen());
  CHECK(!store.GetDefaultFolderName().IsEmpty());
  std::vector<PhoneBookFolder> folders;
  store.GetFolders(folders);
  if (folders.empty()) return 4;
  g_rootId = folders[0].GetOutlookFolderId();

  const std::pair<const char*, std::function<void(OutlookPhoneBook&)>> rows[] = {
      {"contact added and listed", ContactAddedAndListed},
      {"lists one level deep", ListsAreSubFoldersOneLevelDeep},
      {"deleted list keeps members", DeletedListKeepsItsMembers},
      {"reformatted numbers", ReformattedNumbersCompareReformatted},
      {"clashing change undone", ClashingChangeIsUndone},
  };
  for (const auto& [what, row] : rows) {
    const int before = g_failures;
    row(store);
    std::fprintf(stderr, "row %s: %s\n", what, g_failures == before ? "ok" : "FAILED");
  }
  return g_failures == 0 ? 0 : 1;
}

TEST(OutlookPhoneBookOnTheDesktopsContacts, RowsOnAPrivateBus) {
  const std::string xdg = vx::test::Root() + "/xdg";
  for (const char* sub : {"config", "data", "cache", "run"}) std::filesystem::create_directories(xdg + "/" + sub);
  std::filesystem::permissions(xdg + "/run", std::filesystem::perms::owner_all);
  // readlink adds no terminating zero; the zeroed buffer and the byte held back supply it.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command =
      "env HOME=" + xdg + " XDG_CONFIG_HOME=" + xdg + "/config XDG_DATA_HOME=" + xdg + "/data XDG_CACHE_HOME=" + xdg +
      "/cache XDG_RUNTIME_DIR=" + xdg + "/run GSETTINGS_BACKEND=memory GIO_USE_VFS=local LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" +
      vx::test::SourcePath("platform/outlook/tests/lsan.supp") + " dbus-run-session -- " + self +
      " --vx-child eds_phone_book 2>&1";
  int status = 0;
  const std::string out = vx::test::RunCommand(command, status);
  EXPECT_EQ(status, 0) << out;
  // The last row's line shows that the child really went through the table.
  EXPECT_NE(out.find("row clashing change undone: ok"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx::client::testing
