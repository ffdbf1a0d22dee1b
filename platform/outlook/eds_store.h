// The desktop's contacts service (evolution-data-server) as the object model needs it: address
// books, their contacts and contact lists, read and written synchronously.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx::outlook {

struct EdsBook {
  std::string uid, name;
  bool removable = false;
};

struct EdsContact {
  std::string uid, full_name, company, home_fax;
  bool is_list = false;
  std::vector<std::string> members;  // of a list: the member contacts' uids
};

// One contact as the service keeps it (its vCard text) mapped as the store maps it; false when the
// text gives no contact.
bool ContactFromVcard(const std::string& vcard, EdsContact* out);

class EdsStore {
 public:
  ~EdsStore();
  // Connects to the service's address-book registry; null with a reason when it cannot.
  static std::unique_ptr<EdsStore> Connect(std::string* error);

  std::vector<EdsBook> Books();
  std::string DefaultBook();
  // A new address book; its uid, or "" with a reason.
  std::string CreateBook(const std::string& name, std::string* error);
  bool RenameBook(const std::string& uid, const std::string& name, std::string* error);
  bool RemoveBook(const std::string& uid, std::string* error);

  bool Contacts(const std::string& book, std::vector<EdsContact>* out, std::string* error);
  bool Get(const std::string& book, const std::string& uid, EdsContact* out, std::string* error);
  // A new contact (or list, without members); its uid, or "".
  std::string Add(const std::string& book, const EdsContact& contact, std::string* error);
  // Writes the name, company and fax number (for a list: the name and the members).
  bool Modify(const std::string& book, const EdsContact& contact, std::string* error);
  bool Remove(const std::string& book, const std::string& uid, std::string* error);

 private:
  struct Impl;
  explicit EdsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::outlook
