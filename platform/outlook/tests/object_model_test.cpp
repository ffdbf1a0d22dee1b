// The contacts object model against a real evolution-data-server on a private session bus, with
// an independent reader (Python through libebook's introspection) on the other side. The
// service's cold start is slow, so every row runs in one child under one dbus-run-session; each
// row works in an address book of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "platform/outlook/outlook.h"
#include "platform/outlook/provision.h"
#include "tools/testmain/vx_test.h"

namespace vx::outlook {
namespace {

// CHECK_EQ streams both operands when they differ, and the standard library has no such operator
// for a vector of strings.
std::ostream& operator<<(std::ostream& out, const std::vector<std::string>& rows) {
  for (const std::string& row : rows) out << "[" << row << "]";
  return out;
}

// Failures in the child process are counted here, not reported through gtest; the child turns the
// count into its exit status, which the test in the parent checks.
int g_failures = 0;
#define CHECK(cond)                                                                     \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);      \
      ++g_failures;                                                                     \
    }                                                                                   \
  } while (0)
// Each operand is evaluated once and stored, because many of them are calls with effects, such as
// Save or Delete. A failure is counted and the row goes on.
#define CHECK_EQ(a, b)                                                                                  \
  do {                                                                                                  \
    auto va = (a);                                                                                      \
    auto vb = (b);                                                                                      \
    if (!(va == vb)) {                                                                                  \
      std::stringstream s;                                                                              \
      s << va << " != " << vb;                                                                          \
      std::fprintf(stderr, "%s:%d: %s == %s failed: %s\n", __FILE__, __LINE__, #a, #b, s.str().c_str()); \
      ++g_failures;                                                                                     \
    }                                                                                                   \
  } while (0)

// Runs the independent reader with `args` pasted into a shell command, so values with spaces or
// semicolons must come quoted. A failing reader counts as a failure, but its output is still
// returned. Trailing newlines are dropped so that a single printed uid can be used directly.
std::string Reader(const std::string& args) {
  int status = 0;
  std::string out = vx::test::RunCommand("/usr/bin/python3 " + vx::test::SourcePath("platform/outlook/tests/eds_reader.py") + " " + args + " 2>/dev/null", status);
  CHECK_EQ(status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The reader's dump: its lines sorted.
std::string Sorted(std::vector<std::string> lines) {
  // The rows contain uids chosen at run time, so their order cannot be written down in the
  // expectation; sorting here makes the whole text comparable with the dump.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// For the shell command that Reader builds; the text must not contain a single quote itself.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Takes ownership of the string: it is copied to narrow text first and then freed, so the caller
// must not use or free it afterwards.
std::string Take(BSTR text) {
  std::string out = vx::com::Narrow(text);
  SysFreeString(text);
  return out;
}

// An optional Automation argument is left out by passing VT_ERROR with this code, not by passing
// an empty VARIANT.
VARIANT Omitted() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// The tag and the member have to agree: VT_I2 means that the callee reads the 16-bit iVal.
VARIANT FolderType() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = olFolderContacts;
  return v;
}

// Small accessors over the interfaces.
std::string Id(MAPIFolder* f) {
  BSTR s = nullptr;
  CHECK_EQ(f->get_EntryID(&s), S_OK);
  return Take(s);
}
std::string Name(MAPIFolder* f) {
  BSTR s = nullptr;
  CHECK_EQ(f->get_Name(&s), S_OK);
  return Take(s);
}
std::string Id(_ContactItem* c) {
  BSTR s = nullptr;
  CHECK_EQ(c->get_EntryID(&s), S_OK);
  return Take(s);
}
// Joins the three fields with bars, so an empty company still leaves its place: "Bo||+49 30 2222".
std::string Fields(_ContactItem* c) {
  BSTR a = nullptr, b = nullptr, d = nullptr;
  c->get_FullName(&a);
  c->get_CompanyName(&b);
  c->get_HomeFaxNumber(&d);
  return Take(a) + "|" + Take(b) + "|" + Take(d);
}

// The caller owns a reference to each folder returned and has to release it. If the collection
// cannot be had, the result is empty and no failure is counted here.
std::vector<MAPIFolder*> SubFolders(MAPIFolder* f) {
  std::vector<MAPIFolder*> out;
  _Folders* folders = nullptr;
  if (FAILED(f->get_Folders(&folders))) return out;
  // Starts at -1 so that a get_Count that sets nothing cannot agree with the number of folders
  // walked below.
  LONG count = -1;
  folders->get_Count(&count);
  MAPIFolder* sub = nullptr;
  for (folders->GetFirst(&sub); sub; folders->GetNext(&sub)) out.push_back(sub);
  CHECK_EQ(count, (LONG)out.size());
  folders->Release();
  return out;
}

// Pass the refusal code as `expected` to test a rejected name or parent; the result then stays
// null unless the call sets it. Otherwise the caller owns the folder returned.
MAPIFolder* AddFolder(MAPIFolder* parent, const std::string& name, HRESULT expected = S_OK) {
  _Folders* folders = nullptr;
  CHECK_EQ(parent->get_Folders(&folders), S_OK);
  MAPIFolder* made = nullptr;
  BSTR n = vx::com::MakeBstr(name);
  CHECK_EQ(folders->Add(n, FolderType(), &made), expected);
  SysFreeString(n);
  folders->Release();
  return made;
}

// Item rows of a folder, "FullName|Company|Fax" each, in the folder's order.
std::vector<std::string> ItemRows(MAPIFolder* f, std::vector<_ContactItem*>* items = nullptr) {
  std::vector<std::string> out;
  _Items* list = nullptr;
  CHECK_EQ(f->get_Items(&list), S_OK);
  if (!list) return out;
  IUnknown* item = nullptr;
  for (list->GetFirst(&item); item; list->GetNext(&item)) {
    _ContactItem* c = nullptr;
    CHECK_EQ(item->QueryInterface(IID__ContactItem, reinterpret_cast<void**>(&c)), S_OK);
    // QueryInterface took a reference of its own for `c`, so the one that came from the
    // enumeration can go at once.
    item->Release();
    out.push_back(Fields(c));
    // With `items` given, the reference moves to the caller, who must release it; otherwise it
    // ends here.
    if (items) items->push_back(c);
    else c->Release();
  }
  list->Release();
  return out;
}

// Creates a contact in the folder, fills its three fields and saves it. The caller owns the
// reference returned, even if the contact is later deleted from the store.
_ContactItem* AddItem(MAPIFolder* f, const std::string& name, const std::string& company, const std::string& fax) {
  _Items* items = nullptr;
  CHECK_EQ(f->get_Items(&items), S_OK);
  IUnknown* item = nullptr;
  CHECK_EQ(items->Add(Omitted(), &item), S_OK);
  items->Release();
  _ContactItem* c = nullptr;
  CHECK_EQ(item->QueryInterface(IID__ContactItem, reinterpret_cast<void**>(&c)), S_OK);
  item->Release();
  BSTR a = vx::com::MakeBstr(name), b = vx::com::MakeBstr(company), d = vx::com::MakeBstr(fax);
  c->put_FullName(a);
  c->put_CompanyName(b);
  c->put_HomeFaxNumber(d);
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(d);
  // The contact is stored by Save, not by Add or the setters, so it must have no id before that
  // call.
  CHECK_EQ(Id(c), std::string());
  CHECK_EQ(c->Save(), S_OK);
  return c;
}

// An item's or list's entry id is the book's id, a slash and the uid, so "b1/u-7" gives "u-7".
// Without a slash, npos + 1 wraps to 0 and the whole text is returned.
std::string Uid(const std::string& entry_id) { return entry_id.substr(entry_id.find('/') + 1); }

// What the rows share: the namespace for lookups by id and the top folder, under which new address
// books are made. The struct does not release its pointers; the child does so after the last row.
struct Model {
  _NameSpace* ns = nullptr;
  MAPIFolder* root = nullptr;
  MAPIFolder* NewBook(const std::string& name) { return AddFolder(root, name); }
  MAPIFolder* FolderFromId(const std::string& id, HRESULT expected = S_OK) {
    MAPIFolder* f = nullptr;
    BSTR b = vx::com::MakeBstr(id);
    CHECK_EQ(ns->GetFolderFromID(b, Omitted(), &f), expected);
    SysFreeString(b);
    return f;
  }
  // Passes the store id explicitly, where FolderFromId leaves it out, so both forms of the
  // argument are exercised. A null result is returned as it is for the rows that expect a stale
  // id.
  _ContactItem* ItemFromId(const std::string& id, HRESULT expected = S_OK) {
    IUnknown* item = nullptr;
    BSTR b = vx::com::MakeBstr(id);
    VARIANT store;
    VariantInit(&store);
    store.vt = VT_BSTR;
    store.bstrVal = vx::com::MakeBstr(kStoreId);
    CHECK_EQ(ns->GetItemFromID(b, store, &item), expected);
    // Also frees the string held in bstrVal, so there is no separate SysFreeString for it.
    VariantClear(&store);
    SysFreeString(b);
    if (!item) return nullptr;
    _ContactItem* c = nullptr;
    CHECK_EQ(item->QueryInterface(IID__ContactItem, reinterpret_cast<void**>(&c)), S_OK);
    item->Release();
    return c;
  }
};

// Checks the default folder from three sides: against the reader's list of books, through its
// parent, and among that parent's sub-folders.
void FolderMapping(Model& m) {
  MAPIFolder* def = nullptr;
  CHECK_EQ(m.ns->GetDefaultFolder(olFolderContacts, &def), S_OK);
  MAPIFolder* other = nullptr;
  // A folder type other than olFolderContacts has to be rejected.
  CHECK_EQ(m.ns->GetDefaultFolder(6, &other), E_INVALIDARG);
  std::string books = Reader("books");
  CHECK(books.find("book|" + Id(def) + "|" + Name(def) + "|default") != std::string::npos);
  IUnknown* up = nullptr;
  CHECK_EQ(def->get_Parent(&up), S_OK);
  MAPIFolder* parent = nullptr;
  CHECK_EQ(up->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&parent)), S_OK);
  up->Release();
  // Folders are compared by entry id, so the check does not depend on getting the same object
  // twice.
  CHECK_EQ(Id(parent), Id(m.root));
  bool listed = false;
  for (MAPIFolder* f : SubFolders(parent)) {
    LONG type = 0;
    f->get_DefaultItemType(&type);
    CHECK_EQ(type, (LONG)olContactItem);
    // The loop does not stop at a match, because every folder in the list still has to be checked
    // and released.
    listed = listed || Id(f) == Id(def);
    f->Release();
  }
  CHECK(listed);
  BSTR store = nullptr;
  def->get_StoreID(&store);
  CHECK_EQ(Take(store), std::string(kStoreId));
  // The default book stays.
  CHECK_EQ(def->Delete(), OL_E_REFUSED);
  CHECK_EQ(m.root->Delete(), OL_E_REFUSED);
  parent->Release();
  def->Release();
}

// Writes through the object model and compares with what the independent reader finds, then
// changes a saved contact and reads again.
void MadeHereSeenThere(Model& m) {
  MAPIFolder* book = m.NewBook("Row made");
  MAPIFolder* team = AddFolder(book, "Team");
  // The service has no lists inside lists.
  CHECK_EQ(AddFolder(team, "Deeper", OL_E_REFUSED), nullptr);
  // Differs from "Row made" in case only: names of siblings clash regardless of case.
  CHECK_EQ(AddFolder(m.root, "row MADE", OL_E_REFUSED), nullptr);
  _ContactItem* ann = AddItem(book, "Ann Lee", "Acme, Inc.", "+49 30 1111");
  _ContactItem* bo = AddItem(team, "Bo", "", "+49 30 2222");
  // rfind with start 0 can match only at the beginning, so 0 means that the contact's id starts
  // with its book's id and a slash.
  CHECK_EQ(Id(ann).rfind(Id(book) + "/", 0), 0u);
  CHECK(Reader("books").find("|Row made|") != std::string::npos);
  // Bo was added to the list, yet the service keeps him as a contact of the book, and the list
  // refers to his uid.
  CHECK_EQ(Reader("dump " + Id(book)), Sorted({"contact|" + Uid(Id(ann)) + "|Ann Lee|Acme, Inc.|+49 30 1111",
                                               "contact|" + Uid(Id(bo)) + "|Bo||+49 30 2222",
                                               "list|" + Uid(Id(team)) + "|Team|" + Uid(Id(bo))}));
  // Bo is missing from the book's own items because a list holds him; he appears under the list
  // instead.
  CHECK_EQ(ItemRows(book), std::vector<std::string>{"Ann Lee|Acme, Inc.|+49 30 1111"});
  CHECK_EQ(ItemRows(team), std::vector<std::string>{"Bo||+49 30 2222"});
  CHECK_EQ(SubFolders(team).size(), 0u);
  std::vector<MAPIFolder*> lists = SubFolders(book);
  CHECK_EQ(lists.size(), 1u);
  if (lists.size() == 1) CHECK_EQ(Name(lists[0]), std::string("Team"));
  for (MAPIFolder* f : lists) f->Release();
  // After saving, the item reads the number as the service keeps it (trimmed).
  _ContactItem* cy = AddItem(book, "Cy", "", " +49 30 3333 ");
  CHECK_EQ(Fields(cy), std::string("Cy||+49 30 3333"));
  cy->Release();
  // A change made here is read there.
  BSTR fax = vx::com::MakeBstr("+49 30 1112");
  ann->put_HomeFaxNumber(fax);
  SysFreeString(fax);
  CHECK_EQ(ann->Save(), S_OK);
  CHECK(Reader("dump " + Id(book)).find("|Ann Lee|Acme, Inc.|+49 30 1112") != std::string::npos);
  ann->Release();
  bo->Release();
  team->Release();
  book->Release();
}

// The opposite direction: the reader creates the contacts and the list, and the object model must
// show them. The reader's add commands print the new uid, which is how the ids below are built.
void MadeThereSeenHere(Model& m) {
  MAPIFolder* book = m.NewBook("Row reverse");
  // The semicolon in the company separates components in a vCard's ORG field, so it survives only
  // if both sides treat it as text.
  std::string cy = Reader("add " + Id(book) + " 'Cy Young' 'Mound; Co' '+1 555 0100'");
  std::string di = Reader("add " + Id(book) + " 'Di' '' '+1 555 0101'");
  // Di has to exist first, since the list is given her uid as its member.
  std::string pals = Reader("addlist " + Id(book) + " 'Pals' " + Quote(di));
  CHECK_EQ(ItemRows(book), std::vector<std::string>{"Cy Young|Mound; Co|+1 555 0100"});
  std::vector<MAPIFolder*> lists = SubFolders(book);
  CHECK_EQ(lists.size(), 1u);
  if (!lists.empty()) {
    CHECK_EQ(Id(lists[0]), Id(book) + "/" + pals);
    CHECK_EQ(Name(lists[0]), std::string("Pals"));
    CHECK_EQ(ItemRows(lists[0]), std::vector<std::string>{"Di||+1 555 0101"});
  }
  for (MAPIFolder* f : lists) f->Release();
  // By id: the item, and its folder (the list that holds it).
  _ContactItem* item = m.ItemFromId(Id(book) + "/" + di);
  if (item) {
    CHECK_EQ(Fields(item), std::string("Di||+1 555 0101"));
    IUnknown* up = nullptr;
    item->get_Parent(&up);
    MAPIFolder* parent = nullptr;
    up->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&parent));
    up->Release();
    // Di's entry id names only the book, yet her parent must be the list that holds her.
    CHECK_EQ(Id(parent), Id(book) + "/" + pals);
    parent->Release();
    item->Release();
  }
  MAPIFolder* again = m.FolderFromId(Id(book) + "/" + pals);
  if (again) again->Release();
  CHECK_EQ(m.ItemFromId(Id(book) + "/" + pals, OL_E_NOT_FOUND), nullptr);  // a list is no contact item
  (void)cy;
  book->Release();
}

// What Delete removes depends on how the item was reached: through a list it ends the membership,
// while for the contact fetched by id it removes the contact.
void Deleting(Model& m) {
  MAPIFolder* book = m.NewBook("Row delete");
  MAPIFolder* list = AddFolder(book, "L");
  AddItem(list, "Ed", "", "1")->Release();
  _ContactItem* fay = AddItem(book, "Fay", "", "2");
  // The ids are kept as text because they are needed after the objects behind them have been
  // deleted.
  std::string book_id = Id(book), list_id = Id(list), fay_id = Id(fay);
  fay->Release();

  // Deleted through the list: Ed leaves the list and stays in the book.
  std::vector<_ContactItem*> members;
  ItemRows(list, &members);
  CHECK_EQ(members.size(), 1u);
  std::string ed_id;
  for (_ContactItem* c : members) {
    ed_id = Id(c);
    CHECK_EQ(c->Delete(), S_OK);
    c->Release();
  }
  // The list's row ends in a bar with nothing after it: the list remains, with no members.
  CHECK_EQ(Reader("dump " + book_id), Sorted({"contact|" + Uid(ed_id) + "|Ed||1", "contact|" + Uid(fay_id) + "|Fay||2",
                                              "list|" + Uid(list_id) + "|L|"}));
  // Ed has just become an item of the book itself, and his place relative to Fay is not part of
  // what is tested.
  std::vector<std::string> rows = ItemRows(book);
  std::sort(rows.begin(), rows.end());
  CHECK_EQ(rows, (std::vector<std::string>{"Ed||1", "Fay||2"}));

  // The list folder goes; its members stay.
  CHECK_EQ(list->Delete(), S_OK);
  CHECK_EQ(Reader("dump " + book_id), Sorted({"contact|" + Uid(ed_id) + "|Ed||1", "contact|" + Uid(fay_id) + "|Fay||2"}));
  CHECK_EQ(m.FolderFromId(list_id, OL_E_NOT_FOUND), nullptr);

  // By id, the contact itself goes; its id is stale afterwards.
  _ContactItem* item = m.ItemFromId(fay_id);
  if (item) {
    CHECK_EQ(item->Delete(), S_OK);
    item->Release();
  }
  CHECK_EQ(m.ItemFromId(fay_id, OL_E_NOT_FOUND), nullptr);
  CHECK_EQ(Reader("dump " + book_id), "contact|" + Uid(ed_id) + "|Ed||1");

  // A book that is not the default one can be deleted.
  CHECK_EQ(book->Delete(), S_OK);
  CHECK(Reader("books").find(book_id) == std::string::npos);
  CHECK_EQ(m.FolderFromId(book_id, OL_E_NOT_FOUND), nullptr);
  // Delete removed the stored list and book, but these references are still held and have to be
  // released as usual.
  list->Release();
  book->Release();
}

// A refused rename must leave the old name in place, and an accepted one must reach the service,
// for a list as well as for a book.
void Renaming(Model& m) {
  MAPIFolder* book = m.NewBook("Row names");
  MAPIFolder* a = AddFolder(book, "Alpha");
  MAPIFolder* b = AddFolder(book, "Beta");
  BSTR clash = vx::com::MakeBstr("ALPHA"), fresh = vx::com::MakeBstr("Gamma");
  CHECK_EQ(b->put_Name(clash), OL_E_REFUSED);
  CHECK_EQ(Name(b), std::string("Beta"));
  CHECK_EQ(b->put_Name(fresh), S_OK);
  CHECK(Reader("dump " + Id(book)).find("|Gamma|") != std::string::npos);
  BSTR renamed = vx::com::MakeBstr("Row names 2");
  CHECK_EQ(book->put_Name(renamed), S_OK);
  CHECK(Reader("books").find("|Row names 2|") != std::string::npos);
  SysFreeString(clash);
  SysFreeString(fresh);
  SysFreeString(renamed);
  a->Release();
  b->Release();
  book->Release();
}

// Runs inside the private session. Status 0 means that all checks passed and 1 that some failed;
// 2, 3 and 4 mean that provisioning, creating the object or getting the namespace failed before
// any row ran.
VX_CHILD(eds_rows) {
  std::string error;
  // Has to come first: the program id and class are looked up in the registry keys that this call
  // writes.
  if (!ProvisionContacts("Desktop Contacts", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // Started as a client starts it.
  CLSID clsid{};
  CHECK_EQ(CLSIDFromProgID(u"Outlook.Application", &clsid), S_OK);
  IUnknown* unknown = nullptr;
  CHECK_EQ(CoCreateInstance(clsid, nullptr, 7, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  if (!unknown) return 3;
  // The new object is not running yet, so it is started before the application interface is
  // requested.
  CHECK_EQ(OleRun(unknown), S_OK);
  _Application* app = nullptr;
  CHECK_EQ(unknown->QueryInterface(IID__Application, reinterpret_cast<void**>(&app)), S_OK);
  unknown->Release();
  Model m;
  BSTR mapi = vx::com::MakeBstr("MAPI");
  CHECK_EQ(app->GetNamespace(mapi, &m.ns), S_OK);
  SysFreeString(mapi);
  if (!m.ns) return 4;
  MAPIFolder* def = nullptr;
  CHECK_EQ(m.ns->GetDefaultFolder(olFolderContacts, &def), S_OK);
  IUnknown* top = nullptr;
  // The namespace has no method for the top folder, so it is reached as the parent of the default
  // address book.
  def->get_Parent(&top);
  top->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&m.root));
  top->Release();
  def->Release();

  const std::pair<const char*, std::function<void(Model&)>> rows[] = {
      {"folder mapping", FolderMapping},
      {"made here, seen there", MadeHereSeenThere},
      {"made there, seen here", MadeThereSeenHere},
      {"deleting", Deleting},
      {"renaming", Renaming},
  };
  // A failed row does not stop the ones after it; comparing the count before and after tells which
  // row failed.
  for (const auto& [what, row] : rows) {
    int before = g_failures;
    row(m);
    std::fprintf(stderr, "row %s: %s\n", what, g_failures == before ? "ok" : "FAILED");
  }
  m.root->Release();
  m.ns->Release();
  app->Release();
  return g_failures == 0 ? 0 : 1;
}

// Starts this same test program again as the child, under its own session bus and with home,
// configuration, data and cache folders below the test's root, so the user's own address books are
// not touched.
TEST(EdsObjectModel, RowsOnAPrivateBus) {
  std::string xdg = vx::test::Root() + "/xdg";
  for (const char* sub : {"config", "data", "cache", "run"}) std::filesystem::create_directories(xdg + "/" + sub);
  // The runtime folder is expected to be accessible to its owner alone.
  std::filesystem::permissions(xdg + "/run", std::filesystem::perms::owner_all);
  char self[4096] = {};
  // readlink adds no terminating zero; reading one byte less than the zeroed buffer leaves one in
  // place.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // The variables are set outside dbus-run-session so that the bus, and the services it starts,
  // inherit them. The child's stderr is merged into the output because the check messages and row
  // results are printed there.
  std::string command = "env HOME=" + xdg + " XDG_CONFIG_HOME=" + xdg + "/config XDG_DATA_HOME=" + xdg +
                        "/data XDG_CACHE_HOME=" + xdg + "/cache XDG_RUNTIME_DIR=" + xdg +
                        "/run GSETTINGS_BACKEND=memory GIO_USE_VFS=local LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" +
                        vx::test::SourcePath("platform/outlook/tests/lsan.supp") + " dbus-run-session -- " + self +
                        " --vx-child eds_rows 2>&1";
  int status = 0;
  std::string out = vx::test::RunCommand(command, status);
  EXPECT_EQ(status, 0) << out;
  // The last row's line must be present too, so an exit status of 0 without the rows having run
  // does not pass.
  EXPECT_NE(out.find("row renaming: ok"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx::outlook
