// The phone book in the address book: contacts are its mail users, groups its distribution lists
// (which may nest), the root is the personal address book. Every WabPhoneBook shares one session,
// opened by the first construction in the process.
#pragma once

#include <cstdint>
#include <vector>

#include "client/records/Contact.h"
#include "client/records/PhoneBookFolder.h"

// The container argument of ModifyContact that means "no folder known: check the whole book".
inline constexpr uint32_t kWholeAddressBook = 4095;

// Whether the address book can be used; opens it first when nothing has yet.
BOOL IsWabPhoneBookAvailable();
// The address-book program: HKLM "SOFTWARE\Classes\certificate_wab_auto_file\DefaultIcon" without
// its ",N" icon index; "" when it is not registered.
CString GetWabProgramPath();
// Whether a record of `contacts` has this entry identifier.
bool ContainsEntryId(const std::vector<Contact>& contacts, uint32_t length, const BYTE* bytes);

class WabPhoneBook {
 public:
  WabPhoneBook();

  // The root (named by string 57348) and the lists below it, depth first; nothing when the book
  // is not available.
  void GetFolders(std::vector<PhoneBookFolder>& out);
  // The lists directly inside a container (none: the root).
  void GetChildGroups(std::vector<PhoneBookFolder>& out, uint32_t length, const BYTE* container);
  // A container's groups, then its contacts; members of its sub-lists are left out, so the root
  // holds the entries that belong to no list.
  std::vector<Contact> GetContacts(uint32_t length, const BYTE* container);
  // A new contact in the root, linked into the list when one is given.
  BYTE AddContact(Contact& contact, uint32_t length, const BYTE* list);
  // `length` kWholeAddressBook without bytes checks for duplicates in every folder.
  BYTE ModifyContact(Contact& contact, uint32_t length, const BYTE* container);
  BYTE AddGroup(Contact& group, uint32_t length, const BYTE* parent);
  BYTE RenameGroup(const PhoneBookFolder& parent, Contact& group);
  // A contact leaves the book. A group goes with its nested lists and the contacts in them,
  // except entries that a list outside the deleted ones still names.
  BYTE DeleteEntry(Contact& entry);

  bool IsDuplicateAnywhere(const Contact& contact, bool otherIdOnly);
  bool IsNewInContainer(const Contact& contact, uint32_t length, const BYTE* container);
};
