/*
 * Reads and writes the desktop's address books through libebook, whose functions are reached
 * through a table filled on first use. EdsStore::Connect checks that the table loaded and opens
 * the source registry, and the other store methods rely on both having succeeded. Book methods
 * work on the registry, while contact methods first get a connection to the book from
 * Impl::Client, which keeps it for later calls. FromContact turns the library's contacts into
 * EdsContact, and SetText and SetMembers write the fields back. Failures come back as a false,
 * empty or null result with the reason in the error string.
 */
#include "platform/outlook/eds_store.h"

#include <libebook/libebook.h>

#include <map>
#include <string>

#include "platform/kernel/lazy_library.h"

namespace vx::outlook {
namespace {

// The service's client library and the dozens it needs in turn (the GLib stack, ICU, NSS, an HTTP
// client, phone-number parsing) are loaded on the first use of the contacts, not linked: loading
// and relocating them at start took a large share of every client start, and most starts never
// open the contacts. Each call the store makes is looked up by name once.
#define VX_EDS_CALLS(X)                                                                                        \
  X(g_error_free) X(g_free) X(g_object_unref) X(g_ascii_strcasecmp) X(g_list_free_full) X(g_slist_free_full)   \
  X(e_contact_get) X(e_contact_set) X(e_contact_new) X(e_contact_new_from_vcard) X(e_vcard_get_attributes)     \
  X(e_vcard_attribute_get_name) X(e_vcard_attribute_get_param) X(e_vcard_remove_attribute)                     \
  X(e_vcard_attribute_new) X(e_vcard_attribute_add_param_with_value) X(e_vcard_attribute_param_new)            \
  X(e_vcard_append_attribute_with_value) X(e_source_registry_ref_source) X(e_source_has_extension)             \
  X(e_book_client_connect_sync) X(e_source_registry_new_sync) X(e_source_registry_list_enabled)                \
  X(e_source_get_uid) X(e_source_get_display_name) X(e_source_get_removable)                                   \
  X(e_source_registry_ref_default_address_book) X(e_source_new) X(e_source_set_display_name)                   \
  X(e_source_set_parent) X(e_source_backend_set_backend_name) X(e_source_get_extension)                        \
  X(e_source_registry_commit_source_sync) X(e_source_write_sync) X(e_source_remove_sync)                       \
  X(e_book_client_get_contacts_sync) X(e_book_client_get_contact_sync) X(e_book_client_add_contact_sync)      \
  X(e_book_client_modify_contact_sync) X(e_book_client_remove_contact_by_uid_sync)

struct EdsCalls {
  // The same list declares the members here and names the slots in LoadEdsCalls, so a function
  // added to VX_EDS_CALLS reaches both places.
  VX_EDS_CALLS(VX_LAZY_MEMBER)
  std::string missing;  // why the library could not be used ("" when it can)
};

EdsCalls LoadEdsCalls() {
  EdsCalls calls;
  calls.missing = vx::kernel::LoadLazyCalls(VX_EBOOK_LIBRARY, {VX_EDS_CALLS(VX_LAZY_SLOT)});
  return calls;
}

// The calls, loaded on the first use; the entry points check `missing` before any other use.
const EdsCalls& Eds() {
  // Initialised once, even with several threads calling. A failed load is kept too, so `missing`
  // stays set until the process ends.
  static const EdsCalls calls = LoadEdsCalls();
  return calls;
}

// The parameter by which the service's contact lists name a member contact.
constexpr const char* kMemberUid = "X-EVOLUTION-DEST-CONTACT-UID";
// The service waits this long for a book to report itself connected; the local books never do,
// so the wait is short.
constexpr guint32 kConnectWait = 1;

// Takes ownership of the error and frees it, so callers must not touch it afterwards. Null is
// accepted and gives a general text.
std::string TakeError(GError* error) {
  std::string text = error ? error->message : "unknown failure";
  if (error) Eds().g_error_free(error);
  return text;
}

std::string Text(EContact* contact, EContactField field) {
  // For string fields e_contact_get returns a copy that the caller frees, or null when the field
  // is absent. Absent and empty therefore both read as "".
  auto* value = static_cast<char*>(Eds().e_contact_get(contact, field));
  std::string text = value ? value : "";
  Eds().g_free(value);
  return text;
}

EdsContact FromContact(EContact* contact) {
  EdsContact out;
  out.uid = Text(contact, E_CONTACT_UID);
  out.full_name = Text(contact, E_CONTACT_FULL_NAME);
  out.company = Text(contact, E_CONTACT_ORG);
  out.home_fax = Text(contact, E_CONTACT_PHONE_HOME_FAX);
  // A boolean field comes back packed in the pointer itself, so there is nothing to free here.
  out.is_list = GPOINTER_TO_INT(Eds().e_contact_get(contact, E_CONTACT_IS_LIST)) != 0;
  if (out.is_list) {
    // A list keeps its members as EMAIL attributes, with the member's uid in a parameter. An EMAIL
    // attribute without that parameter adds no member. The attributes and the parameter values
    // belong to the contact and are not freed.
    for (GList* a = Eds().e_vcard_get_attributes(reinterpret_cast<EVCard*>(contact)); a; a = a->next) {
      auto* attr = static_cast<EVCardAttribute*>(a->data);
      if (Eds().g_ascii_strcasecmp(Eds().e_vcard_attribute_get_name(attr), EVC_EMAIL) != 0) continue;
      GList* values = Eds().e_vcard_attribute_get_param(attr, kMemberUid);
      if (values && values->data) out.members.push_back(static_cast<const char*>(values->data));
    }
  }
  return out;
}

void SetText(EContact* contact, EContactField field, const std::string& text) {
  // Passing null removes the field from the contact, so an empty text leaves no blank line in the
  // vCard.
  Eds().e_contact_set(contact, field, text.empty() ? nullptr : text.c_str());
}

// Lays the members over a list contact's EMAIL lines.
void SetMembers(EContact* contact, const std::vector<std::string>& members) {
  // The attributes are collected first because removing one changes the very list being walked.
  std::vector<EVCardAttribute*> old;
  for (GList* a = Eds().e_vcard_get_attributes(reinterpret_cast<EVCard*>(contact)); a; a = a->next) {
    auto* attr = static_cast<EVCardAttribute*>(a->data);
    if (Eds().g_ascii_strcasecmp(Eds().e_vcard_attribute_get_name(attr), EVC_EMAIL) == 0) old.push_back(attr);
  }
  for (EVCardAttribute* attr : old) Eds().e_vcard_remove_attribute(reinterpret_cast<EVCard*>(contact), attr);
  for (const std::string& uid : members) {
    EVCardAttribute* attr = Eds().e_vcard_attribute_new(nullptr, EVC_EMAIL);
    // The uid in the parameter is what FromContact reads back, so the attribute's own value can
    // stay empty. Appending hands the attribute over to the contact.
    Eds().e_vcard_attribute_add_param_with_value(attr, Eds().e_vcard_attribute_param_new(kMemberUid), uid.c_str());
    Eds().e_vcard_append_attribute_with_value(reinterpret_cast<EVCard*>(contact), attr, "");
  }
}

}  // namespace

bool ContactFromVcard(const std::string& vcard, EdsContact* out) {
  // This can be called without a store, so it has to check the library itself instead of relying
  // on Connect.
  if (!Eds().missing.empty()) return false;
  EContact* contact = Eds().e_contact_new_from_vcard(vcard.c_str());
  if (!contact) return false;
  *out = FromContact(contact);
  Eds().g_object_unref(contact);
  return true;
}

// Holds the library objects out of the header. It owns one reference to the registry and one to
// each book connection, keyed by the book's uid.
struct EdsStore::Impl {
  ESourceRegistry* registry = nullptr;
  std::map<std::string, EBookClient*> clients;

  ~Impl() {
    // The connections go before the registry their sources came from.
    for (auto& [uid, client] : clients) Eds().g_object_unref(client);
    if (registry) Eds().g_object_unref(registry);
  }

  // Returns a borrowed connection that the map owns, so callers must not release it. A failed
  // connection is not stored, which means the next call tries again.
  EBookClient* Client(const std::string& book, std::string* error) {
    auto it = clients.find(book);
    if (it != clients.end()) return it->second;
    ESource* source = Eds().e_source_registry_ref_source(registry, book.c_str());
    // The registry holds other kinds of source too, such as calendars and mail accounts, so a
    // known uid is not enough. The source was returned with a reference, which has to be dropped
    // on this path as well.
    if (!source || !Eds().e_source_has_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)) {
      if (source) Eds().g_object_unref(source);
      *error = "no address book " + book;
      return nullptr;
    }
    GError* failure = nullptr;
    EClient* client = Eds().e_book_client_connect_sync(source, kConnectWait, nullptr, &failure);
    Eds().g_object_unref(source);
    if (!client) {
      *error = TakeError(failure);
      return nullptr;
    }
    clients[book] = reinterpret_cast<EBookClient*>(client);
    return reinterpret_cast<EBookClient*>(client);
  }

  // Without this a removed book's connection would stay in the map, and Client would go on handing
  // it out for that uid.
  void Forget(const std::string& book) {
    auto it = clients.find(book);
    if (it == clients.end()) return;
    Eds().g_object_unref(it->second);
    clients.erase(it);
  }
};

EdsStore::EdsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
EdsStore::~EdsStore() = default;

std::unique_ptr<EdsStore> EdsStore::Connect(std::string* error) {
  // Comes before any library call: with the library missing, the function pointers cannot be used.
  if (!Eds().missing.empty()) {
    *error = Eds().missing;
    return nullptr;
  }
  GError* failure = nullptr;
  ESourceRegistry* registry = Eds().e_source_registry_new_sync(nullptr, &failure);
  if (!registry) {
    *error = TakeError(failure);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->registry = registry;
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<EdsStore>(new EdsStore(std::move(impl)));
}

std::vector<EdsBook> EdsStore::Books() {
  std::vector<EdsBook> books;
  // Lists enabled sources, so a disabled book does not show up. The list and a reference to each
  // source belong to the caller and are released together below.
  GList* sources = Eds().e_source_registry_list_enabled(impl_->registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
  for (GList* s = sources; s; s = s->next) {
    auto* source = static_cast<ESource*>(s->data);
    books.push_back({Eds().e_source_get_uid(source), Eds().e_source_get_display_name(source), Eds().e_source_get_removable(source) != 0});
  }
  Eds().g_list_free_full(sources, Eds().g_object_unref);
  return books;
}

std::string EdsStore::DefaultBook() {
  ESource* source = Eds().e_source_registry_ref_default_address_book(impl_->registry);
  // The uid belongs to the source, so it is copied into the string before the source is released.
  // With no default book the result is "".
  std::string uid = source ? Eds().e_source_get_uid(source) : "";
  if (source) Eds().g_object_unref(source);
  return uid;
}

std::string EdsStore::CreateBook(const std::string& name, std::string* error) {
  GError* failure = nullptr;
  // With no uid given the library makes one up, and it is read back once the commit has succeeded.
  ESource* source = Eds().e_source_new(nullptr, nullptr, &failure);
  if (!source) {
    *error = TakeError(failure);
    return std::string();
  }
  Eds().e_source_set_display_name(source, name.c_str());
  // Parent and backend place the book among the ones stored on this computer. Both must be set
  // before the commit, which hands the description to the service.
  Eds().e_source_set_parent(source, "local-stub");
  Eds().e_source_backend_set_backend_name(static_cast<ESourceBackend*>(Eds().e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)),
                                    "local");
  std::string uid;
  if (Eds().e_source_registry_commit_source_sync(impl_->registry, source, nullptr, &failure)) uid = Eds().e_source_get_uid(source);
  else *error = TakeError(failure);
  Eds().g_object_unref(source);
  return uid;
}

bool EdsStore::RenameBook(const std::string& uid, const std::string& name, std::string* error) {
  ESource* source = Eds().e_source_registry_ref_source(impl_->registry, uid.c_str());
  if (!source) {
    *error = "no address book " + uid;
    return false;
  }
  Eds().e_source_set_display_name(source, name.c_str());
  GError* failure = nullptr;
  bool ok = Eds().e_source_write_sync(source, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  Eds().g_object_unref(source);
  return ok;
}

bool EdsStore::RemoveBook(const std::string& uid, std::string* error) {
  ESource* source = Eds().e_source_registry_ref_source(impl_->registry, uid.c_str());
  if (!source) {
    *error = "no address book " + uid;
    return false;
  }
  GError* failure = nullptr;
  bool ok = Eds().e_source_get_removable(source) && Eds().e_source_remove_sync(source, nullptr, &failure);
  // A book marked as not removable skips the service call and leaves `failure` null; that case
  // gets the fixed text.
  if (!ok) *error = failure ? TakeError(failure) : "the address book cannot be removed";
  Eds().g_object_unref(source);
  // The connection is dropped after a successful removal; when removal fails the book is still
  // there and its connection stays usable.
  if (ok) impl_->Forget(uid);
  return ok;
}

bool EdsStore::Contacts(const std::string& book, std::vector<EdsContact>* out, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  GSList* contacts = nullptr;
  GError* failure = nullptr;
  // The query asks for contacts with any field containing the empty text, which matches the whole
  // book, lists included.
  if (!Eds().e_book_client_get_contacts_sync(client, "(contains \"x-evolution-any-field\" \"\")", &contacts, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  // Results are appended, so `out` should come in empty. On failure nothing has been added.
  for (GSList* c = contacts; c; c = c->next) out->push_back(FromContact(static_cast<EContact*>(c->data)));
  Eds().g_slist_free_full(contacts, Eds().g_object_unref);
  return true;
}

bool EdsStore::Get(const std::string& book, const std::string& uid, EdsContact* out, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  EContact* contact = nullptr;
  GError* failure = nullptr;
  if (!Eds().e_book_client_get_contact_sync(client, uid.c_str(), &contact, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  *out = FromContact(contact);
  Eds().g_object_unref(contact);
  return true;
}

std::string EdsStore::Add(const std::string& book, const EdsContact& contact, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return std::string();
  EContact* made = Eds().e_contact_new();
  SetText(made, E_CONTACT_FULL_NAME, contact.full_name);
  // A list has neither company nor fax number; those two fields are ignored when is_list is set.
  if (contact.is_list) {
    Eds().e_contact_set(made, E_CONTACT_IS_LIST, GINT_TO_POINTER(TRUE));
    SetMembers(made, contact.members);
  } else {
    SetText(made, E_CONTACT_ORG, contact.company);
    SetText(made, E_CONTACT_PHONE_HOME_FAX, contact.home_fax);
  }
  gchar* uid = nullptr;
  GError* failure = nullptr;
  std::string out;
  // The service assigns the uid and returns it as a copy to free. A failed call leaves it null,
  // which g_free accepts.
  if (Eds().e_book_client_add_contact_sync(client, made, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, &failure)) out = uid ? uid : "";
  else *error = TakeError(failure);
  Eds().g_free(uid);
  Eds().g_object_unref(made);
  return out;
}

bool EdsStore::Modify(const std::string& book, const EdsContact& contact, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  EContact* current = nullptr;
  GError* failure = nullptr;
  // The stored contact is fetched first so that the change is laid over it. Writing a freshly made
  // contact instead would drop its addresses, notes and other unmapped fields.
  if (!Eds().e_book_client_get_contact_sync(client, contact.uid.c_str(), &current, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  // Only the mapped fields change; whatever else the contact holds stays.
  SetText(current, E_CONTACT_FULL_NAME, contact.full_name);
  // The caller's is_list decides which fields are written, so it must agree with the stored
  // contact; passing on what Get returned ensures that.
  if (contact.is_list) {
    SetMembers(current, contact.members);
  } else {
    SetText(current, E_CONTACT_ORG, contact.company);
    SetText(current, E_CONTACT_PHONE_HOME_FAX, contact.home_fax);
  }
  bool ok = Eds().e_book_client_modify_contact_sync(client, current, E_BOOK_OPERATION_FLAG_NONE, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  Eds().g_object_unref(current);
  return ok;
}

// Lists in the book that name this uid are not edited here.
bool EdsStore::Remove(const std::string& book, const std::string& uid, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  GError* failure = nullptr;
  bool ok = Eds().e_book_client_remove_contact_by_uid_sync(client, uid.c_str(), E_BOOK_OPERATION_FLAG_NONE, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  return ok;
}

}  // namespace vx::outlook
