/*
 * Holds the rules both stores apply to names and entries, along with the stored choice of store
 * and two notices. Name checks go through SameNameIgnoringCase, which folds both texts with
 * Folded; IsDuplicateEntry combines that with the fax number and SameStoreEntry.
 */
#include "client/records/PhoneBookRules.h"

#include <locale>

#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr char kSection[] = "PhoneBook";
constexpr char kEntry[] = "DefaultPhoneBookName";

// Simple case folding through the UTF-8 locale; ASCII folding when that locale is missing.
CStringW Folded(const CString& text) {
  // Built on the first call and reused. Constructing a named locale throws when the system lacks
  // it.
  static const std::locale utf8 = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  CStringW wide(text);
  std::u16string out;
  // Folding works unit by unit and keeps the length, so "Straße" and "STRASSE" remain different
  // names.
  for (char16_t unit : wide.str()) {
    // Surrogate halves stay as they are: letters with case are all in the basic plane.
    if (unit >= 0xD800 && unit <= 0xDFFF) out += unit;
    else out += static_cast<char16_t>(std::tolower(static_cast<wchar_t>(unit), utf8));
  }
  return CStringW(out);
}

}  // namespace

CString GetDefaultPhoneBookName() {
  CWinApp* app = AfxGetApp();
  // Without an application object the name is empty, the same answer as for a setting not yet
  // written.
  return app ? app->GetProfileString(kSection, kEntry, "") : CString();
}

void SetDefaultPhoneBookName(const CString& name) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kSection, kEntry, name);
}

BOOL IsOutlookStoreName(const CString& name) { return SameNameIgnoringCase(name, LoadResourceString(kOutlookStoreName)); }

BOOL IsAddressBookStoreName(const CString& name) {
  return SameNameIgnoringCase(name, LoadResourceString(kAddressBookStoreName));
}

BOOL SameNameIgnoringCase(const CString& a, const CString& b) {
  if (a == b) return TRUE;
  return Folded(a) == Folded(b);
}

BOOL SameStoreEntry(const Contact& a, const Contact& b) {
  // One Outlook record is enough to take this branch, so records of different stores do not count
  // as the same entry.
  if (a.IsOutlookEntry() || b.IsOutlookEntry())
    return a.IsOutlookEntry() && b.IsOutlookEntry() && a.GetFirstOutlookId() == b.GetFirstOutlookId();
  return SameEntryId(a.GetEntryIdSize(), a.GetEntryId(), b.GetEntryIdSize(), b.GetEntryId());
}

BOOL IsDuplicateEntry(const Contact& candidate, const Contact& other) {
  // Groups are no duplicates of a contact. The last test lets an entry be saved unchanged without
  // clashing with its own stored record.
  return !other.IsGroup() && candidate.GetFaxNumber() == other.GetFaxNumber() &&
         SameNameIgnoringCase(candidate.GetName(), other.GetName()) && !SameStoreEntry(candidate, other);
}

void ShowDuplicateMessage() { ShowMessageBox(kDuplicateCaption, kDuplicateText, MB_ICONEXCLAMATION, 0); }

void ShowChangeFailedMessage() { ShowMessageBox(kChangeFailedCaption, kChangeFailedText, MB_ICONEXCLAMATION, 0); }
