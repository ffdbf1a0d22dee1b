// The address book's phone book over cards of any bytes: the input is split into cards at each
// "\n--\n", written into the book's folder, and every folder is listed, its duplicates searched.
// Lists that name each other in any way must still list, once, and every walk must end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/records/WabPhoneBook.h"
#include "platform/kernel/system_root.h"
#include "platform/wab/provision.h"
#include "tools/testmain/fuzz_build_path.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  // A program that makes nothing: the book must already be there.
  if (!vx::wab::ProvisionAddressBook(vx::fuzz::BuildPath("modules/libvx_wab.so"), "/bin/true", &error)) std::abort();
  // The user's default book (the address book's own library is loaded at run time, so its code is
  // not linked in here a second time).
  g_folder = vx::kernel::RootDir(vx::kernel::RootArea::User) + "/contacts";
  std::filesystem::create_directories(g_folder);
  WabPhoneBook book;
  if (!IsWabPhoneBookAvailable()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_folder, ec)) std::filesystem::remove(entry.path(), ec);
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int n = 0; start <= input.size() && n < 16; ++n) {
    size_t end = input.find("\n--\n", start);
    if (end == std::string::npos) end = input.size();
    std::ofstream(g_folder + "/" + std::to_string(n) + ".vcf", std::ios::binary) << input.substr(start, end - start);
    start = end + 4;
  }
  WabPhoneBook book;
  std::vector<PhoneBookFolder> folders;
  book.GetFolders(folders);
  if (folders.empty()) std::abort();
  std::vector<std::string> shown;
  std::optional<Contact> shown_contact;
  for (const PhoneBookFolder& folder : folders) {
    const std::string id(reinterpret_cast<const char*>(folder.GetEntryId()), folder.GetEntryId() ? folder.GetEntryIdSize() : 0);
    // A list offered in the folder box is offered once.
    if (!folder.GetHidden() && std::find(shown.begin(), shown.end(), id) != shown.end()) std::abort();
    if (!folder.GetHidden()) shown.push_back(id);
    for (const Contact& entry : book.GetContacts(folder.GetEntryIdSize(), folder.GetEntryId())) {
      if (entry.GetEntryIdSize() == 0) std::abort();  // every entry can be found again
      if (!shown_contact && !folder.GetHidden() && !entry.IsGroup()) shown_contact = entry;
    }
  }
  // The duplicate search walks every folder of the book, the same walk whichever contact it looks
  // for: searched once an input, not once for each entry (which made an input quadratic in its
  // cards). A contact that a folder in the folder box lists is a duplicate of itself.
  if (shown_contact) {
    book.IsDuplicateAnywhere(*shown_contact, true);
    if (!book.IsDuplicateAnywhere(*shown_contact, false)) std::abort();
  }
  return 0;
}
