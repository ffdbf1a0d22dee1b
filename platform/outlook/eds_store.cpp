#include "platform/outlook/eds_store.h"

#include <libebook/libebook.h>

#include <map>

namespace vx::outlook {
namespace {

// The parameter by which the service's contact lists name a member contact.
constexpr const char* kMemberUid = "X-EVOLUTION-DEST-CONTACT-UID";
// The service waits this long for a book to report itself connected; the local books never do,
// so the wait is short.
constexpr guint32 kConnectWait = 1;

std::string TakeError(GError* error) {
  std::string text = error ? error->message : "unknown failure";
  if (error) g_error_free(error);
  return text;
}

std::string Text(EContact* contact, EContactField field) {
  auto* value = static_cast<char*>(e_contact_get(contact, field));
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

EdsContact FromContact(EContact* contact) {
  EdsContact out;
  out.uid = Text(contact, E_CONTACT_UID);
  out.full_name = Text(contact, E_CONTACT_FULL_NAME);
  out.company = Text(contact, E_CONTACT_ORG);
  out.home_fax = Text(contact, E_CONTACT_PHONE_HOME_FAX);
  out.is_list = GPOINTER_TO_INT(e_contact_get(contact, E_CONTACT_IS_LIST)) != 0;
  if (out.is_list) {
    for (GList* a = e_vcard_get_attributes(E_VCARD(contact)); a; a = a->next) {
      auto* attr = static_cast<EVCardAttribute*>(a->data);
      if (g_ascii_strcasecmp(e_vcard_attribute_get_name(attr), EVC_EMAIL) != 0) continue;
      GList* values = e_vcard_attribute_get_param(attr, kMemberUid);
      if (values && values->data) out.members.push_back(static_cast<const char*>(values->data));
    }
  }
  return out;
}

void SetText(EContact* contact, EContactField field, const std::string& text) {
  e_contact_set(contact, field, text.empty() ? nullptr : text.c_str());
}

// Lays the members over a list contact's EMAIL lines.
void SetMembers(EContact* contact, const std::vector<std::string>& members) {
  std::vector<EVCardAttribute*> old;
  for (GList* a = e_vcard_get_attributes(E_VCARD(contact)); a; a = a->next) {
    auto* attr = static_cast<EVCardAttribute*>(a->data);
    if (g_ascii_strcasecmp(e_vcard_attribute_get_name(attr), EVC_EMAIL) == 0) old.push_back(attr);
  }
  for (EVCardAttribute* attr : old) e_vcard_remove_attribute(E_VCARD(contact), attr);
  for (const std::string& uid : members) {
    EVCardAttribute* attr = e_vcard_attribute_new(nullptr, EVC_EMAIL);
    e_vcard_attribute_add_param_with_value(attr, e_vcard_attribute_param_new(kMemberUid), uid.c_str());
    e_vcard_append_attribute_with_value(E_VCARD(contact), attr, "");
  }
}

}  // namespace

bool ContactFromVcard(const std::string& vcard, EdsContact* out) {
  EContact* contact = e_contact_new_from_vcard(vcard.c_str());
  if (!contact) return false;
  *out = FromContact(contact);
  g_object_unref(contact);
  return true;
}

struct EdsStore::Impl {
  ESourceRegistry* registry = nullptr;
  std::map<std::string, EBookClient*> clients;

  ~Impl() {
    for (auto& [uid, client] : clients) g_object_unref(client);
    if (registry) g_object_unref(registry);
  }

  EBookClient* Client(const std::string& book, std::string* error) {
    auto it = clients.find(book);
    if (it != clients.end()) return it->second;
    ESource* source = e_source_registry_ref_source(registry, book.c_str());
    if (!source || !e_source_has_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)) {
      if (source) g_object_unref(source);
      *error = "no address book " + book;
      return nullptr;
    }
    GError* failure = nullptr;
    EClient* client = e_book_client_connect_sync(source, kConnectWait, nullptr, &failure);
    g_object_unref(source);
    if (!client) {
      *error = TakeError(failure);
      return nullptr;
    }
    clients[book] = E_BOOK_CLIENT(client);
    return E_BOOK_CLIENT(client);
  }

  void Forget(const std::string& book) {
    auto it = clients.find(book);
    if (it == clients.end()) return;
    g_object_unref(it->second);
    clients.erase(it);
  }
};

EdsStore::EdsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EdsStore::~EdsStore() = default;

std::unique_ptr<EdsStore> EdsStore::Connect(std::string* error) {
  GError* failure = nullptr;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &failure);
  if (!registry) {
    *error = TakeError(failure);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->registry = registry;
  return std::unique_ptr<EdsStore>(new EdsStore(std::move(impl)));
}

std::vector<EdsBook> EdsStore::Books() {
  std::vector<EdsBook> books;
  GList* sources = e_source_registry_list_enabled(impl_->registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
  for (GList* s = sources; s; s = s->next) {
    auto* source = static_cast<ESource*>(s->data);
    books.push_back({e_source_get_uid(source), e_source_get_display_name(source), e_source_get_removable(source) != 0});
  }
  g_list_free_full(sources, g_object_unref);
  return books;
}

std::string EdsStore::DefaultBook() {
  ESource* source = e_source_registry_ref_default_address_book(impl_->registry);
  std::string uid = source ? e_source_get_uid(source) : "";
  if (source) g_object_unref(source);
  return uid;
}

std::string EdsStore::CreateBook(const std::string& name, std::string* error) {
  GError* failure = nullptr;
  ESource* source = e_source_new(nullptr, nullptr, &failure);
  if (!source) {
    *error = TakeError(failure);
    return std::string();
  }
  e_source_set_display_name(source, name.c_str());
  e_source_set_parent(source, "local-stub");
  e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)),
                                    "local");
  std::string uid;
  if (e_source_registry_commit_source_sync(impl_->registry, source, nullptr, &failure)) uid = e_source_get_uid(source);
  else *error = TakeError(failure);
  g_object_unref(source);
  return uid;
}

bool EdsStore::RenameBook(const std::string& uid, const std::string& name, std::string* error) {
  ESource* source = e_source_registry_ref_source(impl_->registry, uid.c_str());
  if (!source) {
    *error = "no address book " + uid;
    return false;
  }
  e_source_set_display_name(source, name.c_str());
  GError* failure = nullptr;
  bool ok = e_source_write_sync(source, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  g_object_unref(source);
  return ok;
}

bool EdsStore::RemoveBook(const std::string& uid, std::string* error) {
  ESource* source = e_source_registry_ref_source(impl_->registry, uid.c_str());
  if (!source) {
    *error = "no address book " + uid;
    return false;
  }
  GError* failure = nullptr;
  bool ok = e_source_get_removable(source) && e_source_remove_sync(source, nullptr, &failure);
  if (!ok) *error = failure ? TakeError(failure) : "the address book cannot be removed";
  g_object_unref(source);
  if (ok) impl_->Forget(uid);
  return ok;
}

bool EdsStore::Contacts(const std::string& book, std::vector<EdsContact>* out, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  GSList* contacts = nullptr;
  GError* failure = nullptr;
  if (!e_book_client_get_contacts_sync(client, "(contains \"x-evolution-any-field\" \"\")", &contacts, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  for (GSList* c = contacts; c; c = c->next) out->push_back(FromContact(E_CONTACT(c->data)));
  g_slist_free_full(contacts, g_object_unref);
  return true;
}

bool EdsStore::Get(const std::string& book, const std::string& uid, EdsContact* out, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  EContact* contact = nullptr;
  GError* failure = nullptr;
  if (!e_book_client_get_contact_sync(client, uid.c_str(), &contact, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  *out = FromContact(contact);
  g_object_unref(contact);
  return true;
}

std::string EdsStore::Add(const std::string& book, const EdsContact& contact, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return std::string();
  EContact* made = e_contact_new();
  SetText(made, E_CONTACT_FULL_NAME, contact.full_name);
  if (contact.is_list) {
    e_contact_set(made, E_CONTACT_IS_LIST, GINT_TO_POINTER(TRUE));
    SetMembers(made, contact.members);
  } else {
    SetText(made, E_CONTACT_ORG, contact.company);
    SetText(made, E_CONTACT_PHONE_HOME_FAX, contact.home_fax);
  }
  gchar* uid = nullptr;
  GError* failure = nullptr;
  std::string out;
  if (e_book_client_add_contact_sync(client, made, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, &failure)) out = uid ? uid : "";
  else *error = TakeError(failure);
  g_free(uid);
  g_object_unref(made);
  return out;
}

bool EdsStore::Modify(const std::string& book, const EdsContact& contact, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  EContact* current = nullptr;
  GError* failure = nullptr;
  if (!e_book_client_get_contact_sync(client, contact.uid.c_str(), &current, nullptr, &failure)) {
    *error = TakeError(failure);
    return false;
  }
  // Only the mapped fields change; whatever else the contact holds stays.
  SetText(current, E_CONTACT_FULL_NAME, contact.full_name);
  if (contact.is_list) {
    SetMembers(current, contact.members);
  } else {
    SetText(current, E_CONTACT_ORG, contact.company);
    SetText(current, E_CONTACT_PHONE_HOME_FAX, contact.home_fax);
  }
  bool ok = e_book_client_modify_contact_sync(client, current, E_BOOK_OPERATION_FLAG_NONE, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  g_object_unref(current);
  return ok;
}

bool EdsStore::Remove(const std::string& book, const std::string& uid, std::string* error) {
  EBookClient* client = impl_->Client(book, error);
  if (!client) return false;
  GError* failure = nullptr;
  bool ok = e_book_client_remove_contact_by_uid_sync(client, uid.c_str(), E_BOOK_OPERATION_FLAG_NONE, nullptr, &failure);
  if (!ok) *error = TakeError(failure);
  return ok;
}

}  // namespace vx::outlook
