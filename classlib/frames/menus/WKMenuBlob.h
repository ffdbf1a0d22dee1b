// A customised menu as the menu bar stores it in the profile: section "Menu_" + the menu's name
// ("Menu_Default~!@#$#$%^" for an empty name), binary value "MenuItems" and its byte length in
// "MenuDataSize". One block per menu: the item count, then per item its type bits, a submenu
// flag, its command id (0xFFFFFFFF for a submenu), its text (archived string) and, for a
// submenu, the submenu's own block.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/mfc/mfc.h"

namespace vx::frames {

struct StoredMenuItem {
  UINT nType = 0;  // MFT_* bits; 0x800 a separator
  UINT nID = 0;
  CString strText;
  bool bSubmenu = false;
  std::vector<StoredMenuItem> children;
};

CString MenuStateSection(LPCSTR pszName);

// The items of `hMenu` (texts of owner-drawn items from their bitmap menu records).
std::vector<StoredMenuItem> CollectMenuItems(HMENU hMenu);
std::vector<BYTE> EncodeMenuItems(const std::vector<StoredMenuItem>& items);
// FALSE, and `out` untouched, unless the bytes are exactly one menu block of `declared` bytes
// (the stored "MenuDataSize"): counts that the bytes cannot hold, texts longer than 1024
// characters or running past the end, submenus nested deeper than 16, bytes left over.
BOOL DecodeMenuItems(const BYTE* data, size_t size, size_t declared, std::vector<StoredMenuItem>* out);
// Replaces the items of `hMenu` by `items` (submenus are new popup menus).
void RebuildMenu(HMENU hMenu, const std::vector<StoredMenuItem>& items);

}  // namespace vx::frames
