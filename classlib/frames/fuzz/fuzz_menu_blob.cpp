// Reads arbitrary bytes as a stored menu ("MenuItems" with its own length as "MenuDataSize"). A
// blob is either refused or loads into items that store back to the same bytes and rebuild a
// menu with the same items.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "classlib/frames/menus/WKMenuBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> blob(data, data + size);  // exact size, so ASan sees any overread
  std::vector<vx::frames::StoredMenuItem> items;
  if (!vx::frames::DecodeMenuItems(blob.data(), blob.size(), blob.size(), &items)) return 0;
  std::vector<BYTE> again = vx::frames::EncodeMenuItems(items);
  std::vector<vx::frames::StoredMenuItem> reread;
  if (!vx::frames::DecodeMenuItems(again.data(), again.size(), again.size(), &reread) ||
      vx::frames::EncodeMenuItems(reread) != again)
    abort();
  HMENU menu = ::CreatePopupMenu();
  vx::frames::RebuildMenu(menu, items);
  if (::GetMenuItemCount(menu) != static_cast<int>(items.size())) abort();
  ::DestroyMenu(menu);
  return 0;
}
