#include "client/records/UnreadableContactsNotice.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/wab/card_folder.h"

void TellOfUnreadableContactFiles() {
  // The address book's calls list only the cards they can read; which files they passed over
  // only the folder itself can say.
  static std::mutex lock;
  static std::set<std::string> told;  // paths, for the life of the process
  const std::string folder = vx::wab::DefaultBookFolder();
  std::vector<std::string> listed;
  {
    std::lock_guard<std::mutex> guard(lock);
    for (const vx::wab::UnreadableCard& card : vx::wab::CardFolder(folder).Unreadable()) {
      if (!told.insert(folder + "/" + card.file).second) continue;
      listed.push_back(card.file + " (" + card.why + ")");
    }
  }
  if (listed.empty()) return;
  std::string files;
  for (const std::string& line : listed) files += "\n" + line;
  CString text;
  text.Format(LoadResourceString(kUnreadableContactsText).GetString(), folder.c_str(), files.c_str());
  ShowMessageBoxText(kPhoneBookCaption, text, MB_ICONEXCLAMATION, 0);
}
