// The object model over the contacts service. Folder ids: the store's top is kRootId, an address
// book is its source uid, a contact list "<book>/<list uid>"; a contact is "<book>/<contact uid>".
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/collation.h"
#include "platform/outlook/eds_store.h"
#include "platform/outlook/outlook.h"

namespace vx::outlook {
namespace {

using vx::com::Counted;
using vx::com::MakeBstr;
using vx::com::Narrow;

// Holds no slash, so GetFolderFromID can tell it from a list's id, and it is compared before an id
// is taken for a book's.
const std::string kRootId = "contacts-root";

// Shared by the application and the objects made from it. The connection therefore lasts until the
// last of them is released, even if the client lets go of the application first.
struct Session {
  std::unique_ptr<EdsStore> store;
};
using SessionRef = std::shared_ptr<Session>;

// Lists and contacts come by name as the user's language sorts names, as a contacts program
// shows them (the service gives them in an order of its own).
template <typename T, typename Name>
void SortByName(std::vector<T>* items, Name name) {
  // Names that differ in case alone compare equal, and the stable sort keeps those in the order
  // the service gave them.
  std::stable_sort(items->begin(), items->end(), [&](const T& a, const T& b) {
    return vx::kernel::Collate(name(a), name(b), vx::kernel::CollationStrength::IgnoreCase) < 0;
  });
}

// Compares byte by byte, so "Sales" equals "SALES" but not "Sales " with a trailing space. The
// casts matter: tolower must not be given a negative char, which bytes beyond ASCII can be.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// The caller owns the string it gets and frees it with SysFreeString.
HRESULT Out(BSTR* out, const std::string& text) {
  if (!out) return E_POINTER;
  *out = MakeBstr(text);
  return S_OK;
}

// A store id argument: left out, or the store's own.
bool StoreMatches(const VARIANT& store) {
  // Automation passes an optional argument that was left out as VT_ERROR, so that type counts as
  // no store given.
  if (store.vt == VT_ERROR || store.vt == VT_EMPTY) return true;
  return store.vt == VT_BSTR && Narrow(store.bstrVal) == kStoreId;
}

enum class Kind { Root, Book, List };

// Says where a folder is without holding anything of it. Book "b1" has the id "b1", and list "l7"
// in it has "b1/l7"; `list` stays empty for the other two kinds.
struct FolderRef {
  Kind kind;
  std::string book, list;  // book uid; list uid for a list
  std::string Id() const {
    if (kind == Kind::Root) return kRootId;
    return kind == Kind::Book ? book : book + "/" + list;
  }
};

// Declared ahead because the collections below create folders and items whose classes come later.
// Both return an object with one reference, which passes to the caller.
MAPIFolder* NewFolder(SessionRef session, FolderRef ref);
IUnknown* NewContactItem(SessionRef session, FolderRef parent, EdsContact contact, bool saved, bool via_list);

// Whether a folder is still there (a book in the registry, a list in its book).
bool Exists(Session& s, const FolderRef& ref) {
  // Asks the service afresh, since a folder object may outlive what it refers to. For a list the
  // uid must also still belong to a list, not to an ordinary contact.
  if (ref.kind == Kind::Root) return true;
  auto books = s.store->Books();
  bool book = std::any_of(books.begin(), books.end(), [&](const EdsBook& b) { return b.uid == ref.book; });
  if (!book || ref.kind == Kind::Book) return book;
  EdsContact list;
  std::string error;
  return s.store->Get(ref.book, ref.list, &list, &error) && list.is_list;
}

// Splits at the first slash: "b1/c9" gives "b1" and "c9". With no slash, or with nothing on one
// side of it, the result is false and the outputs are left alone.
bool SplitId(const std::string& id, std::string* book, std::string* rest) {
  size_t slash = id.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return false;
  *book = id.substr(0, slash);
  *rest = id.substr(slash + 1);
  return true;
}

// ---- collections ----

class Folders final : public Counted<_Folders> {
 public:
  // Takes a snapshot of the children, which Count, GetFirst and GetNext then use. Changes made
  // elsewhere show up after an Add here or in a new collection.
  Folders(SessionRef s, FolderRef owner) : s_(std::move(s)), owner_(std::move(owner)) { Refresh(); }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID__Folders)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(children_.size());
    return S_OK;
  }
  HRESULT GetFirst(MAPIFolder** folder) override {
    next_ = 0;
    return GetNext(folder);
  }
  HRESULT GetNext(MAPIFolder** folder) override {
    // The end is reported as S_OK with a null folder, not as an error, so callers loop until they
    // get null. The position stays at the end until GetFirst resets it.
    if (!folder) return E_POINTER;
    *folder = next_ < children_.size() ? NewFolder(s_, children_[next_++].ref) : nullptr;
    return S_OK;
  }
  HRESULT Add(BSTR name, VARIANT type, MAPIFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    // The type may be left out, or say contacts as a 16-bit or a 32-bit integer. Other kinds of
    // folder are refused.
    bool contacts = type.vt == VT_ERROR || (type.vt == VT_I2 && type.iVal == olFolderContacts) ||
                    (type.vt == VT_I4 && type.lVal == olFolderContacts);
    std::string text = Narrow(name);
    if (!contacts || text.empty()) return E_INVALIDARG;
    // The service keeps lists in books only: a list holds no folders.
    if (owner_.kind == Kind::List) return OL_E_REFUSED;
    if (!Exists(*s_, owner_)) return OL_E_NOT_FOUND;
    // The clash check has to run on current names, as the snapshot may be older than a folder made
    // elsewhere.
    Refresh();
    for (const Child& c : children_)
      if (SameName(c.name, text)) return OL_E_REFUSED;
    std::string error;
    FolderRef made;
    if (owner_.kind == Kind::Root) {
      std::string uid = s_->store->CreateBook(text, &error);
      // The reason in `error` goes no further: clients get an HRESULT alone.
      if (uid.empty()) return E_FAIL;
      made = {Kind::Book, uid, ""};
    } else {
      // Under a book a new folder is an empty contact list, stored as a contact of its own in that
      // book.
      EdsContact list;
      list.is_list = true;
      list.full_name = text;
      std::string uid = s_->store->Add(owner_.book, list, &error);
      if (uid.empty()) return E_FAIL;
      made = {Kind::List, owner_.book, uid};
    }
    // Brings the new folder into the snapshot, so Count includes it.
    Refresh();
    *folder = NewFolder(s_, made);
    return S_OK;
  }

 private:
  struct Child {
    FolderRef ref;
    std::string name;
  };
  void Refresh() {
    // A failed read of a book leaves the collection empty and reports nothing. A list has no
    // children, so neither branch runs for it.
    children_.clear();
    std::string error;
    if (owner_.kind == Kind::Root) {
      for (const EdsBook& b : s_->store->Books()) children_.push_back({{Kind::Book, b.uid, ""}, b.name});
    } else if (owner_.kind == Kind::Book) {
      std::vector<EdsContact> contacts;
      s_->store->Contacts(owner_.book, &contacts, &error);
      for (const EdsContact& c : contacts)
        if (c.is_list) children_.push_back({{Kind::List, owner_.book, c.uid}, c.full_name});
      SortByName(&children_, [](const Child& c) -> const std::string& { return c.name; });
    }
  }
  SessionRef s_;
  FolderRef owner_;
  std::vector<Child> children_;
  size_t next_ = 0;
};

// Snapshot of a folder's contacts, taken in the constructor and not renewed. An item made with Add
// joins the folder when it is saved and is seen by the next collection, not by this one.
class Items final : public Counted<_Items> {
 public:
  Items(SessionRef s, FolderRef owner) : s_(std::move(s)), owner_(std::move(owner)) {
    std::string error;
    // The top holds books and no contacts of its own.
    if (owner_.kind == Kind::Root) return;
    std::vector<EdsContact> all;
    s_->store->Contacts(owner_.book, &all, &error);
    if (owner_.kind == Kind::Book) {
      // The book's own items: contacts in none of its lists.
      std::vector<std::string> listed;
      // With contacts A, B and C and a list holding A and B, the book itself shows just C; A and B
      // appear in the list's items.
      for (const EdsContact& c : all)
        if (c.is_list) listed.insert(listed.end(), c.members.begin(), c.members.end());
      for (const EdsContact& c : all)
        if (!c.is_list && std::find(listed.begin(), listed.end(), c.uid) == listed.end()) items_.push_back(c);
    } else {
      auto list = std::find_if(all.begin(), all.end(), [&](const EdsContact& c) { return c.uid == owner_.list; });
      if (list == all.end()) return;
      for (const std::string& member : list->members) {
        // Members are stored as bare uids, so one may name a contact that is gone. Such members
        // are skipped, as are uids that name another list.
        auto it = std::find_if(all.begin(), all.end(), [&](const EdsContact& c) { return c.uid == member && !c.is_list; });
        if (it != all.end()) items_.push_back(*it);
      }
    }
    SortByName(&items_, [](const EdsContact& c) -> const std::string& { return c.full_name; });
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID__Items)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Add(VARIANT type, IUnknown** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    bool contact = type.vt == VT_ERROR || type.vt == VT_EMPTY || (type.vt == VT_I2 && type.iVal == olContactItem) ||
                   (type.vt == VT_I4 && type.lVal == olContactItem);
    if (!contact) return E_INVALIDARG;
    // A contact needs a book to live in, and the top is not one.
    if (owner_.kind == Kind::Root) return OL_E_REFUSED;
    *item = NewContactItem(s_, owner_, EdsContact{}, false, owner_.kind == Kind::List);
    return S_OK;
  }
  HRESULT GetFirst(IUnknown** item) override {
    next_ = 0;
    return GetNext(item);
  }
  HRESULT GetNext(IUnknown** item) override {
    // Each call makes a new object with its own copy of the contact, so edits to one do not show
    // in another until they are saved and read again. Null with S_OK marks the end.
    if (!item) return E_POINTER;
    *item = next_ < items_.size() ? NewContactItem(s_, owner_, items_[next_++], true, owner_.kind == Kind::List) : nullptr;
    return S_OK;
  }

 private:
  SessionRef s_;
  FolderRef owner_;
  std::vector<EdsContact> items_;
  size_t next_ = 0;
};

// ---- folders ----

class Folder final : public Counted<MAPIFolder> {
 public:
  // Keeps just the reference and asks the store when a name or contents are wanted. An object
  // whose folder was deleted stays valid and answers those calls with OL_E_NOT_FOUND.
  Folder(SessionRef s, FolderRef ref) : s_(std::move(s)), ref_(std::move(ref)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_MAPIFolder)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT get_Parent(IUnknown** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (ref_.kind == Kind::Root) return OL_E_NOT_FOUND;
    // The hierarchy has three fixed levels, so the parent follows from the kind without asking the
    // service.
    FolderRef up = ref_.kind == Kind::Book ? FolderRef{Kind::Root, "", ""} : FolderRef{Kind::Book, ref_.book, ""};
    *parent = NewFolder(s_, up);
    return S_OK;
  }
  HRESULT get_DefaultItemType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = olContactItem;
    return S_OK;
  }
  // Built from the reference alone, so it works for a deleted folder too.
  HRESULT get_EntryID(BSTR* id) override { return Out(id, ref_.Id()); }
  HRESULT get_Folders(_Folders** folders) override {
    if (!folders) return E_POINTER;
    *folders = Exists(*s_, ref_) ? new Folders(s_, ref_) : nullptr;
    return *folders ? S_OK : OL_E_NOT_FOUND;
  }
  HRESULT get_Items(_Items** items) override {
    if (!items) return E_POINTER;
    *items = Exists(*s_, ref_) ? new Items(s_, ref_) : nullptr;
    return *items ? S_OK : OL_E_NOT_FOUND;
  }
  HRESULT get_Name(BSTR* name) override {
    std::string text;
    HRESULT hr = CurrentName(&text);
    return FAILED(hr) ? hr : Out(name, text);
  }
  HRESULT put_Name(BSTR name) override {
    std::string text = Narrow(name), error;
    // The top's name is fixed text in CurrentName, with nothing stored that could be changed.
    if (ref_.kind == Kind::Root || text.empty()) return OL_E_REFUSED;
    if (!Exists(*s_, ref_)) return OL_E_NOT_FOUND;
    // A sibling of that name refuses the change.
    auto* siblings = new Folders(s_, ref_.kind == Kind::Book ? FolderRef{Kind::Root, "", ""} : FolderRef{Kind::Book, ref_.book, ""});
    bool clash = SiblingNamed(*siblings, text);
    // The collection lives on the heap because Release deletes it; an object on the stack must not
    // be used this way.
    siblings->Release();
    if (clash) return OL_E_REFUSED;
    if (ref_.kind == Kind::Book) return s_->store->RenameBook(ref_.book, text, &error) ? S_OK : E_FAIL;
    EdsContact list;
    // The list is read first because Modify writes the members along with the name. A list filled
    // in with the new name alone would lose its members.
    if (!s_->store->Get(ref_.book, ref_.list, &list, &error)) return OL_E_NOT_FOUND;
    list.full_name = text;
    return s_->store->Modify(ref_.book, list, &error) ? S_OK : E_FAIL;
  }
  HRESULT get_StoreID(BSTR* id) override { return Out(id, kStoreId); }
  HRESULT Delete() override {
    std::string error;
    if (ref_.kind == Kind::Root) return OL_E_REFUSED;
    if (!Exists(*s_, ref_)) return OL_E_NOT_FOUND;
    if (ref_.kind == Kind::Book) {
      // The default book is what GetDefaultFolder returns, so it may not be deleted.
      if (ref_.book == s_->store->DefaultBook()) return OL_E_REFUSED;
      // Books the service marks as not removable fail here as well, hence the refusal code.
      return s_->store->RemoveBook(ref_.book, &error) ? S_OK : OL_E_REFUSED;
    }
    // The list goes; its members stay in the book.
    return s_->store->Remove(ref_.book, ref_.list, &error) ? S_OK : E_FAIL;
  }

 private:
  HRESULT CurrentName(std::string* text) {
    std::string error;
    if (ref_.kind == Kind::Root) {
      *text = "Address Books";
      return S_OK;
    }
    if (ref_.kind == Kind::Book) {
      for (const EdsBook& b : s_->store->Books())
        if (b.uid == ref_.book) {
          *text = b.name;
          return S_OK;
        }
      return OL_E_NOT_FOUND;
    }
    EdsContact list;
    // The uid could belong to an ordinary contact, whose name must not pass for a folder's.
    if (!s_->store->Get(ref_.book, ref_.list, &list, &error) || !list.is_list) return OL_E_NOT_FOUND;
    *text = list.full_name;
    return S_OK;
  }
  // Compares with the siblings but leaves out the folder itself, found by its id, so that "Sales"
  // can be renamed to "SALES".
  bool SiblingNamed(Folders& siblings, const std::string& name) {
    MAPIFolder* f = nullptr;
    for (siblings.GetFirst(&f); f; siblings.GetNext(&f)) {
      BSTR id = nullptr, other = nullptr;
      f->get_EntryID(&id);
      f->get_Name(&other);
      // If a sibling vanished since the snapshot, get_Name fails and `other` stays null. It then
      // reads as "" and cannot match, since put_Name refuses empty names.
      bool clash = Narrow(id) != ref_.Id() && SameName(Narrow(other), name);
      SysFreeString(id);
      SysFreeString(other);
      // GetFirst and GetNext hand over a reference, which is dropped before either way out of the
      // loop.
      f->Release();
      if (clash) return true;
    }
    return false;
  }
  SessionRef s_;
  FolderRef ref_;
};

MAPIFolder* NewFolder(SessionRef session, FolderRef ref) { return new Folder(std::move(session), std::move(ref)); }

// ---- contact items ----

class ContactItem final : public Counted<_ContactItem> {
 public:
  // Works on its own copy: the put methods change contact_ in memory, and Save carries the changes
  // to the service.
  ContactItem(SessionRef s, FolderRef parent, EdsContact contact, bool saved, bool via_list)
      : s_(std::move(s)), parent_(std::move(parent)), contact_(std::move(contact)), saved_(saved), via_list_(via_list) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID__ContactItem)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // An unsaved contact has no uid yet, so its id is "". The id names the book even for an item
  // reached through a list, because that is where the contact is stored.
  HRESULT get_EntryID(BSTR* id) override { return Out(id, saved_ ? parent_.book + "/" + contact_.uid : ""); }
  HRESULT get_Parent(IUnknown** folder) override {
    if (!folder) return E_POINTER;
    *folder = NewFolder(s_, parent_);
    return S_OK;
  }
  HRESULT get_FullName(BSTR* text) override { return Out(text, contact_.full_name); }
  HRESULT put_FullName(BSTR text) override { return Put(&contact_.full_name, text); }
  HRESULT get_CompanyName(BSTR* text) override { return Out(text, contact_.company); }
  HRESULT put_CompanyName(BSTR text) override { return Put(&contact_.company, text); }
  HRESULT get_HomeFaxNumber(BSTR* text) override { return Out(text, contact_.home_fax); }
  HRESULT put_HomeFaxNumber(BSTR text) override { return Put(&contact_.home_fax, text); }
  HRESULT Save() override {
    std::string error;
    if (saved_) {
      EdsContact current;
      // What is read into `current` is not used. The call tells a contact that is gone,
      // OL_E_NOT_FOUND, from a write that fails, E_FAIL.
      if (!s_->store->Get(parent_.book, contact_.uid, &current, &error)) return OL_E_NOT_FOUND;
      if (!s_->store->Modify(parent_.book, contact_, &error)) return E_FAIL;
      return Reread();
    }
    // Items::Add does not check that its folder still exists, so the check is made here, before
    // anything is stored.
    if (!Exists(*s_, parent_)) return OL_E_NOT_FOUND;
    std::string uid = s_->store->Add(parent_.book, contact_, &error);
    if (uid.empty()) return E_FAIL;
    // Set as soon as the contact exists. Should the list step below fail, another Save changes
    // this contact and does not add a second one.
    contact_.uid = uid;
    saved_ = true;
    if (parent_.kind == Kind::List) {
      // Made in a list: the contact lives in the book and joins the list.
      EdsContact list;
      if (!s_->store->Get(parent_.book, parent_.list, &list, &error)) return OL_E_NOT_FOUND;
      // The uid is added to the members just read, since Modify replaces the whole member list.
      list.members.push_back(uid);
      if (!s_->store->Modify(parent_.book, list, &error)) return E_FAIL;
    }
    return Reread();
  }
  HRESULT Delete() override {
    std::string error;
    // Nothing has been stored yet, so there is nothing to remove.
    if (!saved_) return S_OK;
    if (via_list_) {
      // Deleted from a list, the contact leaves the list and stays in the book.
      EdsContact list;
      if (!s_->store->Get(parent_.book, parent_.list, &list, &error)) return OL_E_NOT_FOUND;
      auto& m = list.members;
      if (std::find(m.begin(), m.end(), contact_.uid) == m.end()) return OL_E_NOT_FOUND;
      // Takes out repeated entries of the uid as well, so the contact is really gone from the
      // list.
      m.erase(std::remove(m.begin(), m.end(), contact_.uid), m.end());
      return s_->store->Modify(parent_.book, list, &error) ? S_OK : E_FAIL;
    }
    return s_->store->Remove(parent_.book, contact_.uid, &error) ? S_OK : OL_E_NOT_FOUND;
  }

 private:
  // After a save the item reads what the service keeps (it trims numbers and names, for one).
  HRESULT Reread() {
    std::string error;
    EdsContact stored;
    if (!s_->store->Get(parent_.book, contact_.uid, &stored, &error)) return OL_E_NOT_FOUND;
    // Replaces the whole copy, so the getters return what was stored and not what was put.
    contact_ = stored;
    return S_OK;
  }
  static HRESULT Put(std::string* field, BSTR text) {
    *field = Narrow(text);
    return S_OK;
  }
  SessionRef s_;
  FolderRef parent_;
  EdsContact contact_;
  // While this is false contact_.uid is empty. It decides whether Save adds or modifies and
  // whether Delete has anything to do.
  bool saved_;
  bool via_list_;  // reached through a list's items
};

IUnknown* NewContactItem(SessionRef session, FolderRef parent, EdsContact contact, bool saved, bool via_list) {
  return static_cast<_ContactItem*>(new ContactItem(std::move(session), std::move(parent), std::move(contact), saved, via_list));
}

// ---- namespace and application ----

class NameSpace final : public Counted<_NameSpace> {
 public:
  explicit NameSpace(SessionRef s) : s_(std::move(s)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID__NameSpace)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetDefaultFolder(LONG folder_type, MAPIFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    if (folder_type != olFolderContacts) return E_INVALIDARG;
    // The default is asked for on each call, so a change of the user's default book is followed.
    // An empty uid means there is none.
    std::string book = s_->store->DefaultBook();
    if (book.empty()) return OL_E_NOT_FOUND;
    *folder = NewFolder(s_, {Kind::Book, book, ""});
    return S_OK;
  }
  HRESULT GetFolderFromID(BSTR entry_id, VARIANT store_id, MAPIFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    if (!StoreMatches(store_id)) return OL_E_NOT_FOUND;
    std::string id = Narrow(entry_id), book, list;
    FolderRef ref;
    // The form of the id decides the kind: the fixed root id, then two parts around a slash for a
    // list, and otherwise a book's uid.
    if (id == kRootId) ref = {Kind::Root, "", ""};
    else if (SplitId(id, &book, &list)) ref = {Kind::List, book, list};
    else ref = {Kind::Book, id, ""};
    // An id that merely has the right form is not enough; the folder must exist now. A contact's
    // id has the form of a list's and is turned away by the is_list test in Exists.
    if (id.empty() || !Exists(*s_, ref)) return OL_E_NOT_FOUND;
    *folder = NewFolder(s_, ref);
    return S_OK;
  }
  HRESULT GetItemFromID(BSTR entry_id, VARIANT store_id, IUnknown** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    std::string book, uid, error;
    if (!StoreMatches(store_id) || !SplitId(Narrow(entry_id), &book, &uid)) return OL_E_NOT_FOUND;
    std::vector<EdsContact> all;
    // One read of the book supplies both the contact and the lists searched for its parent below.
    if (!s_->store->Contacts(book, &all, &error)) return OL_E_NOT_FOUND;
    // Lists are folders in this model, so a list's uid gives no item here.
    auto it = std::find_if(all.begin(), all.end(), [&](const EdsContact& c) { return c.uid == uid && !c.is_list; });
    if (it == all.end()) return OL_E_NOT_FOUND;
    // Its folder: the first list that holds it, else the book.
    FolderRef parent{Kind::Book, book, ""};
    // `all` is in the service's order, not sorted by name. If c9 is in l2 and l5 and l2 comes
    // first, the parent is "b1/l2", while the item's own id stays "b1/c9".
    for (const EdsContact& c : all)
      if (c.is_list && std::find(c.members.begin(), c.members.end(), uid) != c.members.end()) {
        parent = {Kind::List, book, c.uid};
        break;
      }
    // Reached by id, not through a list: deleting it deletes the contact.
    *item = NewContactItem(s_, parent, *it, true, false);
    return S_OK;
  }

 private:
  SessionRef s_;
};

// Starts out unconnected: creating it does not contact the service, Run does.
class Application final : public Counted<_Application> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID__Application)) return Give(object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetNamespace(BSTR type, _NameSpace** name_space) override {
    if (!name_space) return E_POINTER;
    *name_space = nullptr;
    // No session means Run has not succeeded yet, so a client must call OleRun before this.
    if (!session_) return CO_E_SERVER_EXEC_FAILURE;
    // The name is compared exactly, case included.
    if (Narrow(type) != "MAPI") return E_INVALIDARG;
    *name_space = new NameSpace(session_);
    return S_OK;
  }
  HRESULT Run() {
    // Running twice keeps the existing session and the objects that share it.
    if (session_) return S_OK;
    std::string error;
    auto store = EdsStore::Connect(&error);
    if (!store) return CO_E_SERVER_EXEC_FAILURE;
    // Set after the connection has succeeded, so a failed Run leaves the object unconnected and
    // can be repeated.
    session_ = std::make_shared<Session>();
    session_->store = std::move(store);
    return S_OK;
  }

 private:
  SessionRef session_;
};

}  // namespace

IUnknown* NewApplication() { return static_cast<_Application*>(new Application()); }

HRESULT RunApplication(IUnknown* object) {
  _Application* app = nullptr;
  // Run is not part of the interface, so the object must be cast to the class. Asking for
  // IID__Application first turns away other objects, for which the cast would be invalid.
  if (FAILED(object->QueryInterface(IID__Application, reinterpret_cast<void**>(&app)))) return E_NOINTERFACE;
  HRESULT hr = static_cast<Application*>(app)->Run();
  // Gives back the reference QueryInterface added; the caller's own keeps the object alive.
  app->Release();
  return hr;
}

}  // namespace vx::outlook
