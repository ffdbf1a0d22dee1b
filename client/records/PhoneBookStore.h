// The one set of operations the phone book windows call on either store. A record goes to the
// store its store flag names, a folder to the store of its kind. Failures come back as results:
// nothing is thrown across this interface.
#pragma once

#include <vector>

#include "client/records/Contact.h"
#include "client/records/PhoneBookFolder.h"

class PhoneBookStoreIF {
 public:
  virtual ~PhoneBookStoreIF() = default;
  virtual BOOL IsUsable() = 0;
  // The store's root and its folders below it, depth first.
  virtual void GetFolders(std::vector<PhoneBookFolder>& out) = 0;
  // A folder's groups, then its contacts.
  virtual std::vector<Contact> GetContacts(const PhoneBookFolder& folder) = 0;
  // A group's members.
  virtual std::vector<Contact> GetMembers(const Contact& group) = 0;
  virtual BYTE AddContact(Contact& contact, const PhoneBookFolder& folder) = 0;
  // `shown` is the folder the contact is shown in; none: the whole store is checked for a
  // duplicate.
  virtual BYTE ModifyContact(Contact& contact, const PhoneBookFolder* shown) = 0;
  virtual BYTE DeleteContact(Contact& contact) = 0;
  virtual BYTE AddGroup(Contact& group, const PhoneBookFolder& parent) = 0;
  virtual BYTE RenameGroup(const PhoneBookFolder& parent, Contact& group) = 0;
  virtual BYTE DeleteGroup(Contact& group) = 0;
};

// The store that holds the record (its store flag) or the folder (its store kind).
PhoneBookStoreIF& PhoneBookStoreOf(const Contact& record);
PhoneBookStoreIF& PhoneBookStoreOf(const PhoneBookFolder& folder);
PhoneBookStoreIF& OutlookStore();
PhoneBookStoreIF& AddressBookStore();
