// The phone book in the desktop's contacts through their object model: the contacts folders are
// the folders, a contacts sub-folder is a group whose members are its items, a contact item is a
// contact. Every OutlookPhoneBook shares one session, started at most once unless a picker
// re-arms the start.
#pragma once

#include <vector>

#include "client/records/Contact.h"
#include "client/records/PhoneBookFolder.h"

// The session is open (the namespace was obtained).
BOOL IsOutlookPhoneBookOpen();
// A contacts client named like string 57375 is registered under HKLM "SOFTWARE\Clients\Contacts".
BOOL IsOutlookRegistered();

// A contact item as a record: its three texts, its item id and the id of the store listed.
Contact OutlookContactRecord(const CString& fullName, const CString& companyName, const CString& homeFaxNumber,
                             const CString& itemId, const CString& storeId);

class OutlookPhoneBook {
 public:
  // The first construction learns whether the store is offered; every construction starts the
  // session when the setting names this store.
  OutlookPhoneBook();

  // 1 when the session is open after this call; 0 after a first attempt unless re-armed.
  BYTE StartSession();
  // Registered and not tried yet: a picker may offer to start it.
  BOOL IsOffered();
  void SetStartAttempted(bool attempted);

  // The store's root (named by string 57375) and its contacts folders, depth first.
  void GetFolders(std::vector<PhoneBookFolder>& out, int unused = 0);
  // A folder's groups (its contacts sub-folders), then its contact items.
  std::vector<Contact> GetContacts(const CString& folderId);
  // Into the folder (empty: the default contacts folder); refused as a duplicate after the store
  // saved it, compared as the store holds it.
  BYTE AddContact(Contact& contact, const CString& folderId);
  // Takes the number back as the store holds it; a duplicate or a failure restores the old texts.
  BYTE ModifyContact(Contact& contact);
  BYTE DeleteContact(Contact& contact);
  BYTE AddGroup(Contact& group, const CString& parentFolderId);
  BYTE RenameGroup(Contact& group);
  BYTE DeleteGroup(Contact& group);
  CString GetDefaultFolderId();
  CString GetDefaultFolderName();
};
