#include "client/records/WabPhoneBook.h"

#include <algorithm>
#include <set>
#include <string>

#include "classlib/controls/WKWABook.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/registry/registry.h"
#include "platform/user/user.h"

namespace {

// The session lives until the process ends; it is never torn down, so no order of destruction
// at exit can free the library under it.
CWKWABook& addressBook() {
  static CWKWABook* book = new CWKWABook();
  return *book;
}
bool wabOpenAttempted = false;
bool wabAvailable = false;
int32_t wabFolderDepth = 0;

constexpr char kSearchResults[] = "Search results";  // the book's own list, compared exactly
constexpr char kBrowseViewClass[] = "WABBrowseView";
constexpr int kProgramRounds = 20;
constexpr DWORD kProgramRoundMs = 500;

using EntryId = std::string;  // identifier bytes

EntryId IdOf(uint32_t length, const BYTE* bytes) {
  return length && bytes ? EntryId(reinterpret_cast<const char*>(bytes), length) : EntryId();
}
const BYTE* BytesOf(const EntryId& id) { return reinterpret_cast<const BYTE*>(id.data()); }
uint32_t SizeOf(const EntryId& id) { return static_cast<uint32_t>(id.size()); }
LPENTRYID EntryIdOf(const EntryId& id) { return reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())); }

struct Row {
  LONG type = 0;
  CString name;
  EntryId id;
  bool IsList() const { return type == MAPI_DISTLIST; }
  bool IsSearchResults() const { return name == kSearchResults; }
};

using Path = std::vector<EntryId>;  // the lists being walked, outermost first
bool OnPath(const Path& path, const EntryId& id) { return std::find(path.begin(), path.end(), id) != path.end(); }

void FreeBuffer(void* buffer) {
  if (buffer && addressBook().GetWABObject()) addressBook().GetWABObject()->FreeBuffer(buffer);
}

// The container named by `id` (the root when empty), as a container; null when it cannot be
// opened. Release both.
IMAPIContainer* OpenContainer(const EntryId& id, ULONG flags, IABContainer** root) {
  *root = addressBook().OpenPAB(MAPI_BEST_ACCESS);
  if (!*root) return nullptr;
  if (id.empty()) {
    (*root)->AddRef();
    return *root;
  }
  IUnknown* object = nullptr;
  ULONG type = 0;
  if (FAILED((*root)->OpenEntry(SizeOf(id), EntryIdOf(id), nullptr, flags, &type, &object)) || !object) return nullptr;
  IMAPIContainer* container = nullptr;
  object->QueryInterface(IID_IMAPIContainer, reinterpret_cast<void**>(&container));
  object->Release();
  return container;
}

// Every row of a container's contents table, read in one call; false when it cannot be read.
bool ReadRows(const EntryId& id, std::vector<Row>* out) {
  IABContainer* root = nullptr;
  IMAPIContainer* container = OpenContainer(id, MAPI_BEST_ACCESS, &root);
  bool ok = false;
  IMAPITable* table = nullptr;
  if (container && SUCCEEDED(container->GetContentsTable(0, &table)) && table) {
    ULONG count = 0;
    SRowSet* rows = nullptr;
    ok = SUCCEEDED(table->GetRowCount(0, &count));
    if (ok && count) ok = SUCCEEDED(table->QueryRows(static_cast<LONG>(count), 0, &rows)) && rows;
    for (ULONG r = 0; ok && rows && r < rows->cRows; ++r) {
      Row row;
      for (ULONG v = 0; v < rows->aRow[r].cValues; ++v) {
        const SPropValue& value = rows->aRow[r].lpProps[v];
        if (value.ulPropTag == PR_DISPLAY_NAME && value.Value.lpszA) row.name = value.Value.lpszA;
        if (value.ulPropTag == PR_ENTRYID) row.id = IdOf(value.Value.bin.cb, value.Value.bin.lpb);
        if (value.ulPropTag == PR_OBJECT_TYPE) row.type = value.Value.l;
      }
      out->push_back(row);
    }
    FreeBuffer(rows);
    table->Release();
  }
  if (container) container->Release();
  if (root) root->Release();
  return ok;
}

// A binary property of an object (an entry's id, a container's templates); "" when missing.
EntryId BinaryProp(IMAPIProp* object, ULONG tag) {
  SPropTagArray tags{1, {tag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  EntryId out;
  if (SUCCEEDED(object->GetProps(&tags, 0, &count, &values)) && values && count == 1 && values[0].ulPropTag == tag)
    out = IdOf(values[0].Value.bin.cb, values[0].Value.bin.lpb);
  FreeBuffer(values);
  return out;
}

// A new entry of the root from its template (PR_DEF_CREATE_MAILUSER or PR_DEF_CREATE_DL); null
// when it cannot be made.
IMAPIProp* CreateFromTemplate(ULONG templateTag) {
  IABContainer* root = addressBook().OpenPAB(MAPI_BEST_ACCESS);
  if (!root) return nullptr;
  EntryId templ = BinaryProp(root, templateTag);
  IMAPIProp* entry = nullptr;
  if (templ.empty() || FAILED(root->CreateEntry(SizeOf(templ), EntryIdOf(templ), 0, &entry))) entry = nullptr;
  root->Release();
  return entry;
}

// Names the entry in the list (a member made from its id, saved); the member's id, or "" when
// the list refused it.
EntryId LinkIntoList(const EntryId& list, const EntryId& entry) {
  IABContainer* root = nullptr;
  IMAPIContainer* container = OpenContainer(list, MAPI_MODIFY, &root);
  IABContainer* target = nullptr;
  if (container) container->QueryInterface(IID_IABContainer, reinterpret_cast<void**>(&target));
  EntryId member_id;
  IMAPIProp* member = nullptr;
  if (target && SUCCEEDED(target->CreateEntry(SizeOf(entry), EntryIdOf(entry), CREATE_CHECK_DUP_LOOSE, &member)) && member) {
    if (SUCCEEDED(member->SaveChanges(FORCE_SAVE))) member_id = BinaryProp(member, PR_ENTRYID);
    member->Release();
  }
  if (target) target->Release();
  if (container) container->Release();
  if (root) root->Release();
  return member_id;
}

// A list's name, written and saved.
bool WriteDisplayName(IMAPIProp* entry, const CString& text) {
  SPropValue name = {};
  name.ulPropTag = PR_DISPLAY_NAME;
  name.Value.lpszA = const_cast<LPSTR>(text.GetString());
  SPropProblemArray* problems = nullptr;
  const bool written =
      SUCCEEDED(entry->SetProps(1, &name, &problems)) && !problems && SUCCEEDED(entry->SaveChanges(KEEP_OPEN_READWRITE));
  FreeBuffer(problems);
  return written;
}

bool DeleteFromBook(const EntryId& id) { return addressBook().DeleteEntry(SizeOf(id), EntryIdOf(id)) != FALSE; }

// Whether the book answers with a contents table for its root.
bool RootHasContents() {
  IABContainer* root = addressBook().OpenPAB(2);
  if (!root) return false;
  IMAPITable* table = nullptr;
  bool ok = SUCCEEDED(root->GetContentsTable(0, &table)) && table;
  if (table) table->Release();
  root->Release();
  return ok;
}

// Starts the address-book program, closes its window as soon as it shows and waits for it at
// most kProgramRounds times.
void RunAddressBookProgram(const CString& path) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + path.str() + "\"";
  if (!CreateProcessA(path, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
  bool seen = false;
  for (int round = 0; round < kProgramRounds; ++round) {
    HWND window = FindWindowA(kBrowseViewClass, nullptr);
    if (window) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      seen = true;
    } else if (seen) {
      break;
    }
    Sleep(kProgramRoundMs);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

Contact RecordOf(const Row& row) {
  Contact record;
  record.SetGroup(row.IsList());
  record.SetName(row.name);
  record.SetEntryId(SizeOf(row.id), BytesOf(row.id));
  return record;
}

PhoneBookFolder FolderOf(const Row& row) {
  PhoneBookFolder folder;
  folder.SetStoreKind(PhoneBookFolder::kAddressBook);
  folder.SetName(row.name);
  folder.SetDepth(static_cast<uint32_t>(wabFolderDepth));
  folder.SetEntryId(SizeOf(row.id), BytesOf(row.id));
  return folder;
}

template <typename It>
bool HasFolder(It begin, It end, const EntryId& id) {
  return std::any_of(begin, end,
                     [&](const PhoneBookFolder& f) { return SameEntryId(f.GetEntryIdSize(), f.GetEntryId(), SizeOf(id), BytesOf(id)); });
}

// Every row of a list and of the lists inside it, except rows named "Search results"; the walk
// stops at a list already on the path. A list on the path is no member of its own: a list that
// names itself (or one around it) would otherwise hide itself, and with it everything in it.
void CollectListMembers(const EntryId& list, Path& path, std::vector<EntryId>& out) {
  std::vector<Row> rows;
  ReadRows(list, &rows);
  for (const Row& row : rows) {
    if (row.name == kSearchResults || OnPath(path, row.id)) continue;
    out.push_back(row.id);
    if (!row.IsList()) continue;
    path.push_back(row.id);
    CollectListMembers(row.id, path, out);
    path.pop_back();
  }
}

// The members of the lists among `rows`: entries that show inside those lists, not beside them.
void CollectGroupMembers(const std::vector<Row>& rows, Path& path, std::vector<EntryId>& out) {
  for (const Row& row : rows) {
    if (!row.IsList() || row.IsSearchResults() || OnPath(path, row.id)) continue;
    path.push_back(row.id);
    CollectListMembers(row.id, path, out);
    path.pop_back();
  }
}

// The rows a container shows: its own, less "Search results" lists and the members of its
// sub-lists. The root is the whole book, as other contacts programs list it: every contact shows
// there, also one filed in a list; a list shows there only when no list holds it. False when the
// container cannot be read.
bool ShownRows(const EntryId& container, Path& path, std::vector<Row>* out) {
  std::vector<Row> rows;
  if (!ReadRows(container, &rows)) return false;
  std::vector<EntryId> members;
  CollectGroupMembers(rows, path, members);
  for (const Row& row : rows) {
    if (row.IsList() && row.IsSearchResults()) continue;
    // A list that names itself, or one around it, is not shown inside itself again.
    if (OnPath(path, row.id)) continue;
    const bool filedElsewhere = std::find(members.begin(), members.end(), row.id) != members.end();
    if (filedElsewhere && (row.IsList() || !container.empty())) continue;
    out->push_back(row);
  }
  return true;
}

Path PathOf(const EntryId& container) { return container.empty() ? Path() : Path{container}; }

void AppendList(std::vector<PhoneBookFolder>& out, const Row& row, Path& path);

// The lists a list shows, each followed by its own; a list that shows again further down the
// tree is hidden where it showed before.
void AppendNestedGroups(std::vector<PhoneBookFolder>& out, const EntryId& list, Path& path) {
  std::vector<Row> rows;
  ShownRows(list, path, &rows);
  for (const Row& row : rows) {
    if (!row.IsList() || OnPath(path, row.id)) continue;
    for (PhoneBookFolder& folder : out)
      if (SameEntryId(folder.GetEntryIdSize(), folder.GetEntryId(), SizeOf(row.id), BytesOf(row.id))) folder.SetHidden(1);
    AppendList(out, row, path);
  }
}

void AppendList(std::vector<PhoneBookFolder>& out, const Row& row, Path& path) {
  out.push_back(FolderOf(row));
  ++wabFolderDepth;
  path.push_back(row.id);
  AppendNestedGroups(out, row.id, path);
  path.pop_back();
  --wabFolderDepth;
}

// The lists a deletion of `group` removes: the group and, through their members, the lists
// inside it, except lists that a list outside the removed ones still names (those stay with
// everything in them).
std::vector<EntryId> ListsToDelete(const EntryId& group, const std::vector<Row>& book,
                                   const std::vector<std::pair<EntryId, std::vector<Row>>>& members) {
  auto members_of = [&](const EntryId& list) -> const std::vector<Row>* {
    for (const auto& [id, rows] : members)
      if (id == list) return &rows;
    return nullptr;
  };
  std::set<EntryId> kept;
  std::vector<EntryId> doomed;
  for (;;) {
    doomed = {group};
    for (size_t i = 0; i < doomed.size(); ++i) {
      const std::vector<Row>* rows = members_of(doomed[i]);
      if (!rows) continue;
      for (const Row& row : *rows)
        if (row.IsList() && !row.IsSearchResults() && !kept.count(row.id) &&
            std::find(doomed.begin(), doomed.end(), row.id) == doomed.end())
          doomed.push_back(row.id);
    }
    bool changed = false;
    for (const EntryId& list : doomed) {
      if (list == group) continue;
      for (const Row& other : book) {
        if (!other.IsList() || std::find(doomed.begin(), doomed.end(), other.id) != doomed.end()) continue;
        const std::vector<Row>* rows = members_of(other.id);
        if (rows && std::any_of(rows->begin(), rows->end(), [&](const Row& r) { return r.id == list; })) {
          changed = kept.insert(list).second || changed;
          break;
        }
      }
    }
    if (!changed) return doomed;
  }
}

}  // namespace

BOOL IsWabPhoneBookAvailable() {
  // The main window and the settings ask before any phone book window has opened the book: the
  // answer is only true once the book was opened, so asking opens it (once per process).
  WabPhoneBook opened;
  return wabAvailable;
}

CString GetWabProgramPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\certificate_wab_auto_file\\DefaultIcon", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return CString();
  char value[260] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return CString();
  CString path(value);
  // The value is the program followed by ",N", the index of its icon.
  const int n = path.GetLength();
  if (n >= 2 && path[n - 2] == ',' && path[n - 1] >= '0' && path[n - 1] <= '9') path = path.Left(n - 2);
  return path;
}

bool ContainsEntryId(const std::vector<Contact>& contacts, uint32_t length, const BYTE* bytes) {
  return std::any_of(contacts.begin(), contacts.end(),
                     [&](const Contact& c) { return SameEntryId(c.GetEntryIdSize(), c.GetEntryId(), length, bytes); });
}

WabPhoneBook::WabPhoneBook() {
  if (wabOpenAttempted) return;
  wabOpenAttempted = true;
  const CString program = GetWabProgramPath();
  if (program.IsEmpty()) {
    wabAvailable = false;
    return;
  }
  addressBook().Open();
  if (RootHasContents()) {
    wabAvailable = true;
    return;
  }
  // A book that has no contents yet is made by its program on its first start.
  wabAvailable = false;
  RunAddressBookProgram(program);
  // Usable only when the book now answers: a program that made nothing leaves it unusable.
  wabAvailable = RootHasContents();
}

void WabPhoneBook::GetFolders(std::vector<PhoneBookFolder>& out) {
  if (!wabAvailable) return;
  wabFolderDepth = 0;
  PhoneBookFolder root;
  root.SetStoreKind(PhoneBookFolder::kAddressBook);
  root.SetName(LoadResourceString(kAddressBookStoreName));
  out.push_back(root);
  const size_t first = out.size();
  wabFolderDepth = 1;
  Path path;
  std::vector<Row> rows;
  ShownRows(EntryId(), path, &rows);
  for (const Row& row : rows)
    if (row.IsList()) AppendList(out, row, path);
  // Lists that only lists name, each inside another (a cycle), start from the first of them.
  std::vector<Row> all;
  ReadRows(EntryId(), &all);
  for (const Row& row : all)
    if (row.IsList() && !row.IsSearchResults() && !HasFolder(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), row.id))
      AppendList(out, row, path);
}

void WabPhoneBook::GetChildGroups(std::vector<PhoneBookFolder>& out, uint32_t length, const BYTE* container) {
  if (!wabAvailable) return;
  const EntryId id = IdOf(length, container);
  Path path = PathOf(id);
  std::vector<Row> rows;
  ShownRows(id, path, &rows);
  for (const Row& row : rows)
    if (row.IsList()) out.push_back(FolderOf(row));
}

std::vector<Contact> WabPhoneBook::GetContacts(uint32_t length, const BYTE* container) {
  std::vector<Contact> groups, contacts;
  const EntryId id = IdOf(length, container);
  Path path = PathOf(id);
  std::vector<Row> rows;
  if (!ShownRows(id, path, &rows)) return groups;
  for (const Row& row : rows) {
    if (row.IsList()) {
      groups.push_back(RecordOf(row));
      continue;
    }
    if (row.type != MAPI_MAILUSER) continue;
    // Read only: a listing never writes, so a book the user may only read still lists.
    CWKMailUser* user = addressBook().OpenEntry(SizeOf(row.id), EntryIdOf(row.id), MAPI_BEST_ACCESS);
    if (!user) continue;
    Contact record = RecordOf(row);
    record.SetCompany(user->GetCompanyName());
    record.SetFaxNumber(user->GetHomeFaxNumber());
    delete user;
    contacts.push_back(record);
  }
  groups.insert(groups.end(), contacts.begin(), contacts.end());
  return groups;
}

bool WabPhoneBook::IsNewInContainer(const Contact& contact, uint32_t length, const BYTE* container) {
  for (const Contact& entry : GetContacts(length, container))
    if (!entry.IsGroup() && entry.GetFaxNumber() == contact.GetFaxNumber() &&
        SameNameIgnoringCase(entry.GetName(), contact.GetName()))
      return false;
  return true;
}

bool WabPhoneBook::IsDuplicateAnywhere(const Contact& contact, bool otherIdOnly) {
  std::vector<PhoneBookFolder> folders;
  GetFolders(folders);
  for (const PhoneBookFolder& folder : folders) {
    if (folder.GetHidden()) continue;
    for (const Contact& entry : GetContacts(folder.GetEntryIdSize(), folder.GetEntryId())) {
      if (entry.IsGroup() || entry.GetFaxNumber() != contact.GetFaxNumber() ||
          !SameNameIgnoringCase(entry.GetName(), contact.GetName()))
        continue;
      if (!otherIdOnly || !SameStoreEntry(entry, contact)) return true;
    }
  }
  return false;
}

BYTE WabPhoneBook::AddContact(Contact& contact, uint32_t length, const BYTE* list) {
  if (!IsNewInContainer(contact, length, list)) {
    ShowDuplicateMessage();
    return 0;
  }
  IMAPIProp* entry = CreateFromTemplate(PR_DEF_CREATE_MAILUSER);
  if (!entry) return 0;
  IMailUser* mailUser = nullptr;
  entry->QueryInterface(IID_IMailUser, reinterpret_cast<void**>(&mailUser));
  entry->Release();
  if (!mailUser) return 0;
  CWKMailUser user(addressBook().GetWABObject(), mailUser);
  mailUser->Release();
  const bool written = user.SetDisplayName(contact.GetName()) && user.SetHomeFaxNumber(contact.GetFaxNumber()) &&
                       user.SetCompanyName(contact.GetCompany());
  ULONG size = 0;
  LPENTRYID made = user.GetEntryID(&size);
  const EntryId id = IdOf(size, reinterpret_cast<const BYTE*>(made));
  if (!written || id.empty()) {
    if (!id.empty()) DeleteFromBook(id);
    return 0;
  }
  EntryId recorded = id;
  if (const EntryId into = IdOf(length, list); !into.empty()) {
    recorded = LinkIntoList(into, id);
    if (recorded.empty()) {
      // Not in the list the user chose: the new entry does not stay behind in the root.
      DeleteFromBook(id);
      return 0;
    }
  }
  contact.SetEntryId(SizeOf(recorded), BytesOf(recorded));
  contact.SetOutlookEntry(FALSE);
  return 1;
}

BYTE WabPhoneBook::ModifyContact(Contact& contact, uint32_t length, const BYTE* container) {
  bool duplicate = false;
  if (length == kWholeAddressBook && !container) {
    duplicate = IsDuplicateAnywhere(contact, true);
  } else {
    for (const Contact& entry : GetContacts(length, container)) duplicate = duplicate || IsDuplicateEntry(contact, entry);
  }
  if (duplicate) {
    ShowDuplicateMessage();
    return 0;
  }
  CWKMailUser* user = addressBook().OpenEntry(contact.GetEntryIdSize(), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(contact.GetEntryId())),
                                              MAPI_BEST_ACCESS);
  if (!user) return 0;
  const bool written = user->SetCompanyName(contact.GetCompany()) && user->SetHomeFaxNumber(contact.GetFaxNumber()) &&
                       user->SetDisplayName(contact.GetName());
  delete user;
  return written ? 1 : 0;
}

BYTE WabPhoneBook::AddGroup(Contact& group, uint32_t length, const BYTE* parent) {
  std::vector<PhoneBookFolder> siblings;
  GetChildGroups(siblings, length, parent);
  for (const PhoneBookFolder& sibling : siblings)
    if (SameNameIgnoringCase(sibling.GetName(), group.GetName())) return 0;
  IMAPIProp* list = CreateFromTemplate(PR_DEF_CREATE_DL);
  if (!list) return 0;
  const EntryId id = WriteDisplayName(list, group.GetName()) ? BinaryProp(list, PR_ENTRYID) : EntryId();
  list->Release();
  if (id.empty()) return 0;
  if (const EntryId into = IdOf(length, parent); !into.empty() && LinkIntoList(into, id).empty()) {
    DeleteFromBook(id);
    return 0;
  }
  group.SetGroup(TRUE);
  group.SetOutlookEntry(FALSE);
  group.SetEntryId(SizeOf(id), BytesOf(id));
  return 1;
}

BYTE WabPhoneBook::RenameGroup(const PhoneBookFolder& parent, Contact& group) {
  std::vector<PhoneBookFolder> siblings;
  GetChildGroups(siblings, parent.GetEntryIdSize(), parent.GetEntryId());
  for (const PhoneBookFolder& sibling : siblings) {
    // The group itself may change the case of its own name.
    if (SameEntryId(sibling.GetEntryIdSize(), sibling.GetEntryId(), group.GetEntryIdSize(), group.GetEntryId())) continue;
    if (SameNameIgnoringCase(sibling.GetName(), group.GetName())) {
      ShowDuplicateMessage();
      return 0;
    }
  }
  const EntryId id = IdOf(group.GetEntryIdSize(), group.GetEntryId());
  IABContainer* root = addressBook().OpenPAB(MAPI_BEST_ACCESS);
  if (!root || id.empty()) {
    if (root) root->Release();
    return 0;
  }
  IUnknown* object = nullptr;
  ULONG type = 0;
  IDistList* list = nullptr;
  if (SUCCEEDED(root->OpenEntry(SizeOf(id), EntryIdOf(id), nullptr, MAPI_BEST_ACCESS, &type, &object)) && object) {
    object->QueryInterface(IID_IDistList, reinterpret_cast<void**>(&list));
    object->Release();
  }
  root->Release();
  if (!list) return 0;
  const bool written = WriteDisplayName(list, group.GetName());
  list->Release();
  return written ? 1 : 0;
}

BYTE WabPhoneBook::DeleteEntry(Contact& entry) {
  const EntryId id = IdOf(entry.GetEntryIdSize(), entry.GetEntryId());
  if (id.empty()) return 0;
  if (!entry.IsGroup()) return DeleteFromBook(id) ? 1 : 0;

  // Who names whom, over the whole book.
  std::vector<Row> book;
  if (!ReadRows(EntryId(), &book)) return 0;
  std::vector<std::pair<EntryId, std::vector<Row>>> members;
  for (const Row& row : book) {
    if (!row.IsList()) continue;
    std::vector<Row> rows;
    ReadRows(row.id, &rows);
    members.emplace_back(row.id, rows);
  }
  const std::vector<EntryId> lists = ListsToDelete(id, book, members);
  auto doomed = [&](const EntryId& list) { return std::find(lists.begin(), lists.end(), list) != lists.end(); };
  auto named_elsewhere = [&](const EntryId& member) {
    for (const auto& [list, rows] : members)
      if (!doomed(list) && std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.id == member; })) return true;
    return false;
  };
  bool ok = true;
  std::set<EntryId> gone;
  for (const auto& [list, rows] : members) {
    if (!doomed(list)) continue;
    for (const Row& row : rows)
      if (row.type == MAPI_MAILUSER && !named_elsewhere(row.id) && gone.insert(row.id).second) ok = DeleteFromBook(row.id) && ok;
  }
  // The innermost lists first, the group itself last.
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) ok = DeleteFromBook(*it) && ok;
  return ok ? 1 : 0;
}
