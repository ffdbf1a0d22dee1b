/*
 * Reads and writes Outlook contacts through COM automation, with contacts folders serving as
 * groups. StartSession opens one connection for the process, shared by each OutlookPhoneBook, and
 * the folder and item lookups fail while it is closed. Contacts are found by two IDs, the item's
 * and its store's; folders by their entry ID alone. Additions and edits are saved first and then
 * compared with the folder's other entries, as Outlook may rewrite a fax number. A duplicate is
 * taken back out or its old texts are restored.
 */
#include "client/records/OutlookPhoneBook.h"

#include <string>

#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/mfc/winapp.h"
#include "platform/ole/afxole.h"
#include "platform/outlook/outlook.h"
#include "platform/registry/registry.h"

namespace {

// A counted reference that releases what it holds when replaced or destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Reset(); }
  // Takes over the caller's reference without adding one, so p must already be counted for this
  // object.
  void Reset(T* p = nullptr) {
    if (p_) p_->Release();
    p_ = p;
  }
  // For calls that return an interface through a pointer. What was held is released first, since
  // the call overwrites the pointer and the old reference would leak.
  T** Out() {
    Reset();
    return &p_;
  }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A BSTR argument or result, freed when it goes.
class Text {
 public:
  Text() = default;
  explicit Text(const CString& text) : b_(vx::com::MakeBstr(text.str())) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(b_); }
  // Frees the old string before a getter overwrites the pointer; SysFreeString accepts null.
  BSTR* Out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  BSTR Get() const { return b_; }
  CString Str() const { return CString(vx::com::Narrow(b_).c_str()); }

 private:
  BSTR b_ = nullptr;
};

// Process-wide: the running application and its namespace (released at exit, namespace first).
struct Session {
  Ref<_Application> outlookApplication;
  Ref<_NameSpace> outlookNamespace;
  ~Session() {
    outlookNamespace.Reset();
    outlookApplication.Reset();
  }
};
Session& session() {
  // Made on first use and shared by the whole process.
  static Session s;
  return s;
}
// Set once both the application and the namespace are held. The lookups test it before they use
// the namespace pointer, which is null without a session.
bool outlookSessionOpen = false;
// Keeps StartSession to a single try until SetStartAttempted clears it.
bool outlookStartAttempted = false;
bool outlookOffered = false;
bool outlookRegisteredKnown = false;
// The depth given to the next folder record; GetFolders and AppendSubFolders raise and lower it
// around the recursion.
int32_t outlookFolderDepth = 0;

constexpr char kProgId[] = "Outlook.Application";

VARIANT Omitted() {
  VARIANT v;
  VariantInit(&v);
  // This error code in a VARIANT is how COM automation marks an optional argument as left out.
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

template <typename T>
bool As(IUnknown* object, REFIID iid, Ref<T>* out) {
  // On success QueryInterface returns a counted reference, which out then owns. A null object
  // gives false.
  return object && SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(out->Out()))) && *out;
}

bool FolderFromId(const CString& id, Ref<MAPIFolder>* folder) {
  if (!outlookSessionOpen) return false;
  Text bstr(id);
  return SUCCEEDED(session().outlookNamespace->GetFolderFromID(bstr.Get(), Omitted(), folder->Out())) && *folder;
}

bool DefaultFolder(Ref<MAPIFolder>* folder) {
  if (!outlookSessionOpen) return false;
  return SUCCEEDED(session().outlookNamespace->GetDefaultFolder(olFolderContacts, folder->Out())) && *folder;
}

bool ItemFromIds(const Contact& contact, Ref<_ContactItem>* item) {
  if (!outlookSessionOpen) return false;
  Text id(contact.GetFirstOutlookId());
  VARIANT store;
  VariantInit(&store);
  store.vt = VT_BSTR;
  // The VARIANT owns this string, and VariantClear frees it after the call whether or not the item
  // was found.
  store.bstrVal = vx::com::MakeBstr(contact.GetSecondOutlookId().str());
  Ref<IUnknown> found;
  HRESULT hr = session().outlookNamespace->GetItemFromID(id.Get(), store, found.Out());
  VariantClear(&store);
  // An ID can belong to any kind of item, so the object found has to prove to be a contact.
  return SUCCEEDED(hr) && As(found.Get(), IID__ContactItem, item);
}

// A text property read through its getter; false when the call fails.
template <typename Object, typename Getter>
bool Read(Object* object, Getter getter, CString* out) {
  Text value;
  // On failure the caller's string keeps its value.
  if (FAILED((object->*getter)(value.Out()))) return false;
  *out = value.Str();
  return true;
}

template <typename Object, typename Setter>
bool Write(Object* object, Setter setter, const CString& text) {
  Text value(text);
  return SUCCEEDED((object->*setter)(value.Get()));
}

struct ItemTexts {
  CString name, company, fax;
};

bool ReadTexts(_ContactItem* item, ItemTexts* out) {
  // Stops at the first property that fails, so the texts may be partly filled when this returns
  // false.
  return Read(item, &_ContactItem::get_FullName, &out->name) && Read(item, &_ContactItem::get_CompanyName, &out->company) &&
         Read(item, &_ContactItem::get_HomeFaxNumber, &out->fax);
}

bool WriteTexts(_ContactItem* item, const ItemTexts& texts) {
  // The texts change on the open item alone; the store gets them with the caller's Save.
  return Write(item, &_ContactItem::put_FullName, texts.name) && Write(item, &_ContactItem::put_CompanyName, texts.company) &&
         Write(item, &_ContactItem::put_HomeFaxNumber, texts.fax);
}

bool IsContactsFolder(MAPIFolder* folder) {
  LONG type = 0;
  return SUCCEEDED(folder->get_DefaultItemType(&type)) && type == olContactItem;
}

PhoneBookFolder FolderRecord(const CString& name, const CString& id) {
  PhoneBookFolder record;
  record.SetStoreKind(PhoneBookFolder::kOutlook);
  record.SetName(name);
  record.SetOutlookFolderId(id);
  // The depth comes from the shared counter, so callers set it before they build a record.
  record.SetDepth(static_cast<uint32_t>(outlookFolderDepth));
  return record;
}

// Lists depth first, each folder ahead of its own sub-folders. A folder that holds no contacts, or
// cannot be read, is skipped together with everything below it.
void AppendSubFolders(MAPIFolder* folder, std::vector<PhoneBookFolder>& out) {
  Ref<_Folders> folders;
  LONG count = 0;
  if (FAILED(folder->get_Folders(folders.Out())) || !folders || FAILED(folders->get_Count(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    Ref<MAPIFolder> sub;
    // The collection object remembers the position between GetFirst and GetNext, so the whole walk
    // has to use the same one.
    HRESULT hr = i == 0 ? folders->GetFirst(sub.Out()) : folders->GetNext(sub.Out());
    if (FAILED(hr) || !sub || !IsContactsFolder(sub.Get())) continue;
    CString name, id;
    if (!Read(sub.Get(), &MAPIFolder::get_Name, &name) || !Read(sub.Get(), &MAPIFolder::get_EntryID, &id)) continue;
    out.push_back(FolderRecord(name, id));
    // Raised for the children alone: below the root at 0, a folder gets 1 and its sub-folder 2,
    // and the next sibling gets 1 again.
    ++outlookFolderDepth;
    AppendSubFolders(sub.Get(), out);
    --outlookFolderDepth;
  }
}

// Whether the folder's entries hold one that the record duplicates.
bool HasDuplicate(OutlookPhoneBook& store, const Contact& record, const CString& folderId) {
  // GetContacts also returns the sub-folders as groups, so the record is compared with these too.
  // A folder that cannot be read gives an empty list and so no duplicate.
  for (const Contact& entry : store.GetContacts(folderId))
    if (IsDuplicateEntry(record, entry)) return true;
  return false;
}

}  // namespace

BOOL IsOutlookPhoneBookOpen() { return outlookSessionOpen; }

Contact OutlookContactRecord(const CString& fullName, const CString& companyName, const CString& homeFaxNumber,
                             const CString& itemId, const CString& storeId) {
  Contact record;
  record.SetOutlookEntry(TRUE);
  record.SetName(fullName);
  record.SetCompany(companyName);
  record.SetFaxNumber(homeFaxNumber);
  // The item's ID goes first and the store's second, the order in which ItemFromIds reads them.
  record.SetFirstOutlookId(itemId);
  record.SetSecondOutlookId(storeId);
  return record;
}

BOOL IsOutlookRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Contacts", 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  const CString wanted = LoadResourceString(kOutlookStoreName);
  BOOL found = FALSE;
  for (DWORD index = 0; !found; ++index) {
    char name[128] = {};
    // Reset on each turn, because RegEnumKeyEx replaces the buffer size with the length of the
    // name.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is passed over and the search goes on; any other error ends
    // it.
    if (rc == ERROR_NO_MORE_ITEMS || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)) break;
    if (rc == ERROR_SUCCESS && SameNameIgnoringCase(CString(name), wanted)) found = TRUE;
  }
  RegCloseKey(key);
  return found;
}

OutlookPhoneBook::OutlookPhoneBook() {
  // The registry is searched once per process, by the first object made.
  if (!outlookRegisteredKnown) {
    outlookOffered = IsOutlookRegistered();
    outlookRegisteredKnown = true;
  }
  // Runs for each object, but StartSession returns at once after the first attempt, so short-lived
  // objects cost little.
  if (IsOutlookStoreName(GetDefaultPhoneBookName())) StartSession();
}

BOOL OutlookPhoneBook::IsOffered() { return outlookOffered; }

// Passing false lets the next StartSession try again.
void OutlookPhoneBook::SetStartAttempted(bool attempted) { outlookStartAttempted = attempted; }

// Returns 1 when this very call opened the session. A later call returns 0 even while the session
// is open; IsOutlookPhoneBookOpen tells the current state.
BYTE OutlookPhoneBook::StartSession() {
  if (outlookStartAttempted) return 0;
  outlookStartAttempted = true;
  outlookSessionOpen = false;
  BYTE result = 0;
  CLSID clsid{};
  // Widens the ASCII name character by character. The - 1 leaves out the terminating zero: the
  // array has 20 bytes, the name 19 characters.
  std::u16string progId(kProgId, kProgId + sizeof kProgId - 1);
  if (SUCCEEDED(CLSIDFromProgID(progId.c_str(), &clsid))) {
    // A GUID in braces has 38 characters, plus the terminating zero.
    OLECHAR braced[39] = {};
    StringFromGUID2(clsid, braced, 39);
    const std::string keyPath = "CLSID\\" + vx::com::Narrow(braced) + "\\LocalServer32";
    HKEY key = nullptr;
    char server[255] = {};
    // One byte less than the buffer, so the last byte stays zero and ends the text even if the
    // stored value has no terminator.
    DWORD size = sizeof server - 1;
    bool registered = RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
    if (registered) {
      // Reads the key's default value. An empty server path counts as not registered, and no start
      // is tried.
      registered = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(server), &size) == ERROR_SUCCESS &&
                   server[0] != '\0';
      RegCloseKey(key);
    }
    if (registered) {
      CWaitCursor wait;
      COleMessageFilter filter;
      // The filter deals with calls that Outlook rejects or delays while it is busy starting. It
      // is revoked below only if it was registered.
      const BOOL filtering = filter.Register();
      // References from an earlier session go before the new ones are fetched, the namespace ahead
      // of the application it came from.
      session().outlookNamespace.Reset();
      session().outlookApplication.Reset();
      Ref<IUnknown> unknown;
      // Each step needs the one before: create the object, bring it to the running state, then ask
      // it for the application interface.
      bool running = SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                                IID_IUnknown, reinterpret_cast<void**>(unknown.Out()))) &&
                     unknown && SUCCEEDED(OleRun(unknown.Get())) &&
                     As(unknown.Get(), IID__Application, &session().outlookApplication);
      unknown.Reset();
      if (filtering) filter.Revoke();
      if (running) {
        // Outlook's GetNamespace takes the kind of data source by name, and MAPI is the one it
        // supports.
        Text mapi(CString("MAPI"));
        if (SUCCEEDED(session().outlookApplication->GetNamespace(mapi.Get(), session().outlookNamespace.Out())) &&
            session().outlookNamespace) {
          outlookSessionOpen = true;
          result = 1;
        }
      }
    }
  }
  // Tried once: the pickers stop offering the start.
  outlookOffered = false;
  return result;
}

void OutlookPhoneBook::GetFolders(std::vector<PhoneBookFolder>& out, int) {
  Ref<MAPIFolder> contacts;
  if (!DefaultFolder(&contacts)) return;
  Ref<IUnknown> parent;
  Ref<MAPIFolder> root;
  // The parent of the default contacts folder serves as the root, so contacts folders beside the
  // default one are found as well.
  if (FAILED(contacts->get_Parent(parent.Out())) || !As(parent.Get(), IID_MAPIFolder, &root)) return;
  CString rootId;
  if (!Read(root.Get(), &MAPIFolder::get_EntryID, &rootId)) return;
  // The root is listed at depth 0 under the store's own name, without the test for contacts that
  // its sub-folders have to pass.
  outlookFolderDepth = 0;
  out.push_back(FolderRecord(LoadResourceString(kOutlookStoreName), rootId));
  ++outlookFolderDepth;
  AppendSubFolders(root.Get(), out);
  --outlookFolderDepth;
}

// Returns the sub-folders as groups first, then the folder's own contacts. An ID that cannot be
// opened gives an empty list.
std::vector<Contact> OutlookPhoneBook::GetContacts(const CString& folderId) {
  std::vector<Contact> groups, contacts;
  Ref<MAPIFolder> folder;
  if (!FolderFromId(folderId, &folder)) return groups;
  Ref<_Folders> folders;
  LONG count = 0;
  if (SUCCEEDED(folder->get_Folders(folders.Out())) && folders && SUCCEEDED(folders->get_Count(&count))) {
    for (LONG i = 0; i < count; ++i) {
      Ref<MAPIFolder> sub;
      HRESULT hr = i == 0 ? folders->GetFirst(sub.Out()) : folders->GetNext(sub.Out());
      if (FAILED(hr) || !sub || !IsContactsFolder(sub.Get())) continue;
      Contact group;
      CString name, id, store;
      if (!Read(sub.Get(), &MAPIFolder::get_Name, &name) || !Read(sub.Get(), &MAPIFolder::get_EntryID, &id) ||
          !Read(sub.Get(), &MAPIFolder::get_StoreID, &store))
        continue;
      group.SetGroup(TRUE);
      group.SetOutlookEntry(TRUE);
      group.SetName(name);
      group.SetFirstOutlookId(id);
      group.SetSecondOutlookId(store);
      groups.push_back(group);
    }
  }
  CString storeId;
  Ref<_Items> items;
  // When the folder's store ID or items cannot be had, the groups found so far are dropped too and
  // the result is empty.
  if (!Read(folder.Get(), &MAPIFolder::get_StoreID, &storeId) || FAILED(folder->get_Items(items.Out())) || !items) return {};
  Ref<IUnknown> item;
  // The walk ends at the first null item or failed call. Out releases the previous item before the
  // next one is fetched.
  for (HRESULT hr = items->GetFirst(item.Out()); SUCCEEDED(hr) && item; hr = items->GetNext(item.Out())) {
    Ref<_ContactItem> contactItem;
    if (!As(item.Get(), IID__ContactItem, &contactItem)) continue;  // lists and other items are passed over
    ItemTexts texts;
    CString id;
    // A contact that cannot be read ends the walk; those read before it are still returned.
    if (!ReadTexts(contactItem.Get(), &texts) || !Read(contactItem.Get(), &_ContactItem::get_EntryID, &id)) break;
    contacts.push_back(OutlookContactRecord(texts.name, texts.company, texts.fax, id, storeId));
  }
  groups.insert(groups.end(), contacts.begin(), contacts.end());
  return groups;
}

BYTE OutlookPhoneBook::AddContact(Contact& contact, const CString& folderId) {
  Ref<MAPIFolder> folder;
  CString id = folderId;
  // An empty ID means the default contacts folder. Its real ID is read into id, because the
  // duplicate check below needs it.
  if (id.IsEmpty()) {
    if (!DefaultFolder(&folder) || !Read(folder.Get(), &MAPIFolder::get_EntryID, &id)) return 0;
  } else if (!FolderFromId(id, &folder)) {
    return 0;
  }
  Ref<_Items> items;
  Ref<IUnknown> made;
  Ref<_ContactItem> item;
  if (FAILED(folder->get_Items(items.Out())) || !items || FAILED(items->Add(Omitted(), made.Out())) ||
      !As(made.Get(), IID__ContactItem, &item))
    return 0;
  CString itemId, storeId, storedFax;
  // Saved before the reading, as Outlook gives a new item its entry ID on the first save.
  if (!WriteTexts(item.Get(), {contact.GetName(), contact.GetCompany(), contact.GetFaxNumber()}) || FAILED(item->Save()) ||
      !Read(item.Get(), &_ContactItem::get_EntryID, &itemId) || !Read(folder.Get(), &MAPIFolder::get_StoreID, &storeId) ||
      !Read(item.Get(), &_ContactItem::get_HomeFaxNumber, &storedFax))
    return 0;
  // The folder already holds the new item, so the record gets its IDs before it is compared with
  // the folder's entries.
  contact.SetFirstOutlookId(itemId);
  contact.SetSecondOutlookId(storeId);
  contact.SetOutlookEntry(TRUE);
  // Compared as the store holds the number, which may differ from what was typed.
  Contact stored = contact;
  stored.SetFaxNumber(storedFax);
  if (HasDuplicate(*this, stored, id)) {
    ShowDuplicateMessage();
    // By its ids, so the contact itself goes even when it was made in a sub-folder.
    Ref<_ContactItem> again;
    if (ItemFromIds(contact, &again)) again->Delete();
    // The item is gone, so the contact must not keep IDs that lead to it.
    contact.SetFirstOutlookId(CString());
    contact.SetSecondOutlookId(CString());
    return 0;
  }
  return 1;
}

BYTE OutlookPhoneBook::ModifyContact(Contact& contact) {
  Ref<_ContactItem> item;
  if (!ItemFromIds(contact, &item)) return 0;
  // The old texts are read before anything is written, since both failure paths below put them
  // back.
  ItemTexts old;
  if (!ReadTexts(item.Get(), &old)) return 0;
  auto restore = [&] {
    WriteTexts(item.Get(), old);
    item->Save();
  };
  CString storedFax, parentId;
  // The folder to search for duplicates is taken from the item itself, as the caller passes none.
  Ref<IUnknown> parent;
  Ref<MAPIFolder> folder;
  bool ok = WriteTexts(item.Get(), {contact.GetName(), contact.GetCompany(), contact.GetFaxNumber()}) &&
            SUCCEEDED(item->Save()) && Read(item.Get(), &_ContactItem::get_HomeFaxNumber, &storedFax) &&
            SUCCEEDED(item->get_Parent(parent.Out())) && As(parent.Get(), IID_MAPIFolder, &folder) &&
            Read(folder.Get(), &MAPIFolder::get_EntryID, &parentId);
  if (!ok) {
    restore();
    ShowChangeFailedMessage();
    return 0;
  }
  Contact stored = contact;
  stored.SetFaxNumber(storedFax);
  if (HasDuplicate(*this, stored, parentId)) {
    restore();
    ShowDuplicateMessage();
    return 0;
  }
  // The caller gets the number as Outlook stored it; on the failure paths the contact stays as
  // passed in.
  contact.SetFaxNumber(storedFax);
  return 1;
}

BYTE OutlookPhoneBook::DeleteContact(Contact& contact) {
  Ref<_ContactItem> item;
  return ItemFromIds(contact, &item) && SUCCEEDED(item->Delete()) ? 1 : 0;
}

BYTE OutlookPhoneBook::AddGroup(Contact& group, const CString& parentFolderId) {
  // Cleared at the start, so after a failure the group carries no folder ID left from before.
  group.SetFirstOutlookId(CString());
  Ref<MAPIFolder> parent;
  Ref<_Folders> folders;
  if (!FolderFromId(parentFolderId, &parent) || FAILED(parent->get_Folders(folders.Out())) || !folders) return 0;
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I2;
  // Makes the new folder one for contacts, which IsContactsFolder requires before it is listed as
  // a group.
  type.iVal = olFolderContacts;
  Text name(group.GetName());
  Ref<MAPIFolder> made;
  CString id, store;
  if (FAILED(folders->Add(name.Get(), type, made.Out())) || !made || !Read(made.Get(), &MAPIFolder::get_EntryID, &id) ||
      !Read(made.Get(), &MAPIFolder::get_StoreID, &store))
    return 0;
  group.SetGroup(TRUE);
  group.SetOutlookEntry(TRUE);
  group.SetFirstOutlookId(id);
  group.SetSecondOutlookId(store);
  return 1;
}

BYTE OutlookPhoneBook::RenameGroup(Contact& group) {
  Ref<MAPIFolder> folder;
  CString old;
  if (!FolderFromId(group.GetFirstOutlookId(), &folder) || !Read(folder.Get(), &MAPIFolder::get_Name, &old)) return 0;
  // A refused name is reported as a duplicate, after the old name has been written back.
  if (Write(folder.Get(), &MAPIFolder::put_Name, group.GetName())) return 1;
  Write(folder.Get(), &MAPIFolder::put_Name, old);
  ShowDuplicateMessage();
  return 0;
}

BYTE OutlookPhoneBook::DeleteGroup(Contact& group) {
  Ref<MAPIFolder> folder;
  // The group is a folder, so the contacts in it go with it.
  return FolderFromId(group.GetFirstOutlookId(), &folder) && SUCCEEDED(folder->Delete()) ? 1 : 0;
}

CString OutlookPhoneBook::GetDefaultFolderId() {
  Ref<MAPIFolder> folder;
  CString id;
  // Without a session the result is empty, which AddContact in turn takes to mean the default
  // folder.
  return DefaultFolder(&folder) && Read(folder.Get(), &MAPIFolder::get_EntryID, &id) ? id : CString();
}

CString OutlookPhoneBook::GetDefaultFolderName() {
  Ref<MAPIFolder> folder;
  CString name;
  return DefaultFolder(&folder) && Read(folder.Get(), &MAPIFolder::get_Name, &name) ? name : CString();
}
