// The address book's store: a folder of vCards, one .vcf file an entry, as vdir-style tools keep
// it. FN is the display name, ORG the company, a TEL with the type fax the home fax number (the one
// also typed home when a card has several), UID the entry's identity; a KIND:group card is a distribution list whose MEMBER lines
// name its members by UID. Writes replace whole files (a temporary file renamed over the old), so
// a reader never sees half a card. A card file is read in what it was written in (card_text.h).
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/wab/vcard.h"

namespace vx::wab {

struct StoredCard {
  std::string file;  // name within the folder
  std::string uid;   // the entry's identity ("file:<name>" for a card without UID)
  Vcard card;
  bool IsList() const;
};

// Fields of a card the address book maps.
enum class CardField { DisplayName, Company, HomeFax };
std::string GetField(const Vcard& card, CardField field);
// An empty text removes the line (the display name stays, empty).
void SetField(Vcard* card, CardField field, const std::string& text);

// MEMBER references, and whether one names a UID ("urn:uuid:X" and "X" name the same card).
std::vector<std::string> Members(const Vcard& card);
bool SameUid(const std::string& reference, const std::string& uid);
std::string MemberReference(const std::string& uid);
// A fresh "urn:uuid:..." identity.
std::string NewUid();

// The folder an empty file name opens: our registry's value, else contacts/ in the user area.
std::string DefaultBookFolder();
// Where the registry keeps that value (HKEY_CURRENT_USER).
inline constexpr const char* kBookKey = "Software\\VendrixFax\\Address Book";
inline constexpr const char* kBookFolderValue = "Folder";

// A card file that holds no card this book can read (empty, cut off before its end, no card at
// all, or not readable), and why. It is left as it is.
struct UnreadableCard {
  std::string file;  // name within the folder
  std::string why;
};

class CardFolder {
 public:
  explicit CardFolder(std::string dir) : dir_(std::move(dir)) {}
  const std::string& Dir() const { return dir_; }

  bool Exists() const;
  // Every card by file name; of two cards with one UID the first is the entry. Files that hold no
  // card are passed over (and left alone).
  std::vector<StoredCard> Load() const;
  // The card files Load passes over, by file name.
  std::vector<UnreadableCard> Unreadable() const;
  // The entry with this identity, or false.
  bool Find(const std::string& uid, StoredCard* out) const;

  // A folder or card without write permission is read-only (also for a privileged user, who
  // could write it anyway: the user marked it so).
  bool FolderReadOnly() const;
  bool CardReadOnly(const std::string& file) const;

  // Results: S_OK, MAPI_E_NO_ACCESS, MAPI_E_NOT_FOUND (no folder), MAPI_E_DISK_ERROR.
  HRESULT Write(const std::string& file, const Vcard& card) const;
  HRESULT Remove(const std::string& file) const;
  // A file name for a new card that no card has yet.
  std::string NewFileName(const std::string& uid) const;

 private:
  // The names of the folder's card files, sorted.
  std::vector<std::string> CardFiles() const;

  std::string dir_;
};

}  // namespace vx::wab
