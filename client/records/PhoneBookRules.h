// What both phone book stores share: the setting that names the store in use, the comparison of
// names, the duplicate rule and the messages the stores show.
#pragma once

#include "client/records/Contact.h"
#include "platform/mfc/cstring.h"

// "PhoneBook" / "DefaultPhoneBookName" in the user's profile: the name of the store in use
// (string 57375 or 57348), or empty.
CString GetDefaultPhoneBookName();
void SetDefaultPhoneBookName(const CString& name);
// The name compared with a store's name (string 57375 or 57348) ignoring case.
BOOL IsOutlookStoreName(const CString& name);
BOOL IsAddressBookStoreName(const CString& name);

// Names compare ignoring case, beyond ASCII too ("Jörg" and "JÖRG" are one name).
BOOL SameNameIgnoringCase(const CString& a, const CString& b);
// Whether two records are one entry of their store: the Outlook item id, or the address book's
// entry identifier, compared exactly.
BOOL SameStoreEntry(const Contact& a, const Contact& b);
// `other` duplicates `candidate`: the same name ignoring case, the same fax number exactly, and
// another entry of the store.
BOOL IsDuplicateEntry(const Contact& candidate, const Contact& other);

// Caption 57381, text 57382, with the exclamation icon.
void ShowDuplicateMessage();
// Caption 57390, text 57389, with the exclamation icon.
void ShowChangeFailedMessage();
