/*
 * Puts the Outlook and address book classes behind one interface, so that callers need not know
 * which store they use. PhoneBookStoreOf picks an adapter from a record or folder; the adapter
 * translates the arguments into that store's identifiers, a folder id string for Outlook or a
 * sized entry identifier for the address book. The adapters hold no data: their operations build a
 * temporary store object inside Guarded, which turns an exception into an empty list or 0.
 */
#include "client/records/PhoneBookStore.h"

#include <exception>

#include "client/records/OutlookPhoneBook.h"
#include "client/records/WabPhoneBook.h"

namespace {

// Runs a store operation; whatever it throws (memory running out) is a failure of the call.
template <typename Result, typename Call>
Result Guarded(Call call, Result failed) {
  // The call runs before Guarded returns, which is why the lambdas below may capture their
  // arguments by reference.
  try {
    return call();
  } catch (...) {
    return failed;
  }
}

class OutlookStoreAdapter final : public PhoneBookStoreIF {
 public:
  BOOL IsUsable() override { return IsOutlookPhoneBookOpen(); }
  void GetFolders(std::vector<PhoneBookFolder>& out) override {
    // Guarded has to return something, so the lambda yields a 0 that nobody reads. After a
    // failure, out holds whatever was added before it.
    Guarded([&] { OutlookPhoneBook().GetFolders(out); return 0; }, 0);
  }
  std::vector<Contact> GetContacts(const PhoneBookFolder& folder) override {
    return Guarded([&] { return OutlookPhoneBook().GetContacts(folder.GetOutlookFolderId()); }, std::vector<Contact>());
  }
  std::vector<Contact> GetMembers(const Contact& group) override {
    // An Outlook group is read like a folder, with the group's own id in place of the folder id.
    return Guarded([&] { return OutlookPhoneBook().GetContacts(group.GetFirstOutlookId()); }, std::vector<Contact>());
  }
  BYTE AddContact(Contact& contact, const PhoneBookFolder& folder) override {
    // The failure value fixes the result type of Guarded; a bare 0 would make it int instead of
    // BYTE.
    return Guarded([&] { return OutlookPhoneBook().AddContact(contact, folder.GetOutlookFolderId()); }, BYTE(0));
  }
  // The folder the contact is shown in has no effect for Outlook; only the address book adapter
  // uses it.
  BYTE ModifyContact(Contact& contact, const PhoneBookFolder*) override {
    return Guarded([&] { return OutlookPhoneBook().ModifyContact(contact); }, BYTE(0));
  }
  BYTE DeleteContact(Contact& contact) override {
    return Guarded([&] { return OutlookPhoneBook().DeleteContact(contact); }, BYTE(0));
  }
  BYTE AddGroup(Contact& group, const PhoneBookFolder& parent) override {
    return Guarded([&] { return OutlookPhoneBook().AddGroup(group, parent.GetOutlookFolderId()); }, BYTE(0));
  }
  // Outlook finds the group from its own record, so the parent goes unused here, while the address
  // book adapter passes it on.
  BYTE RenameGroup(const PhoneBookFolder&, Contact& group) override {
    return Guarded([&] { return OutlookPhoneBook().RenameGroup(group); }, BYTE(0));
  }
  BYTE DeleteGroup(Contact& group) override {
    return Guarded([&] { return OutlookPhoneBook().DeleteGroup(group); }, BYTE(0));
  }
};

class AddressBookStoreAdapter final : public PhoneBookStoreIF {
 public:
  BOOL IsUsable() override { return IsWabPhoneBookAvailable(); }
  void GetFolders(std::vector<PhoneBookFolder>& out) override {
    Guarded([&] { WabPhoneBook().GetFolders(out); return 0; }, 0);
  }
  std::vector<Contact> GetContacts(const PhoneBookFolder& folder) override {
    return Guarded([&] { return WabPhoneBook().GetContacts(folder.GetEntryIdSize(), folder.GetEntryId()); },
                   std::vector<Contact>());
  }
  std::vector<Contact> GetMembers(const Contact& group) override {
    return Guarded([&] { return WabPhoneBook().GetContacts(group.GetEntryIdSize(), group.GetEntryId()); },
                   std::vector<Contact>());
  }
  BYTE AddContact(Contact& contact, const PhoneBookFolder& folder) override {
    return Guarded([&] { return WabPhoneBook().AddContact(contact, folder.GetEntryIdSize(), folder.GetEntryId()); }, BYTE(0));
  }
  BYTE ModifyContact(Contact& contact, const PhoneBookFolder* shown) override {
    return Guarded(
        [&] {
          // Without a shown folder, kWholeAddressBook takes the place of the identifier's length
          // and there are no bytes to pass.
          return shown ? WabPhoneBook().ModifyContact(contact, shown->GetEntryIdSize(), shown->GetEntryId())
                       : WabPhoneBook().ModifyContact(contact, kWholeAddressBook, nullptr);
        },
        BYTE(0));
  }
  BYTE DeleteContact(Contact& contact) override {
    // Contacts and groups are both entries to the address book, so DeleteGroup ends in the same
    // call.
    return Guarded([&] { return WabPhoneBook().DeleteEntry(contact); }, BYTE(0));
  }
  BYTE AddGroup(Contact& group, const PhoneBookFolder& parent) override {
    return Guarded([&] { return WabPhoneBook().AddGroup(group, parent.GetEntryIdSize(), parent.GetEntryId()); }, BYTE(0));
  }
  BYTE RenameGroup(const PhoneBookFolder& parent, Contact& group) override {
    return Guarded([&] { return WabPhoneBook().RenameGroup(parent, group); }, BYTE(0));
  }
  BYTE DeleteGroup(Contact& group) override {
    return Guarded([&] { return WabPhoneBook().DeleteEntry(group); }, BYTE(0));
  }
};

}  // namespace

PhoneBookStoreIF& OutlookStore() {
  // Created on the first call and kept until the program ends; callers get a reference and must
  // not delete it.
  static OutlookStoreAdapter store;
  return store;
}

PhoneBookStoreIF& AddressBookStore() {
  static AddressBookStoreAdapter store;
  return store;
}

PhoneBookStoreIF& PhoneBookStoreOf(const Contact& record) {
  // The Outlook flag decides alone: a record without it goes to the address book.
  return record.IsOutlookEntry() ? OutlookStore() : AddressBookStore();
}

PhoneBookStoreIF& PhoneBookStoreOf(const PhoneBookFolder& folder) {
  // As with records, the address book is the fallback for a store kind other than kOutlook.
  return folder.GetStoreKind() == PhoneBookFolder::kOutlook ? OutlookStore() : AddressBookStore();
}
