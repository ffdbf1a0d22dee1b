/*
 * Turns a menu with its submenus into bytes and back. CollectMenuItems reads a live menu into a
 * tree of StoredMenuItem and EncodeMenuItems writes that tree; DecodeMenuItems checks and reads
 * the bytes, and RebuildMenu fills a menu from the result. Writer and reader must keep the same
 * field order.
 */
#include "classlib/frames/menus/WKMenuBlob.h"

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "classlib/frames/toolbar/WKBarStateBlobs.h"

namespace vx::frames {
namespace {
// The smallest item: type, flag, id and an empty text.
constexpr size_t kMinItem = 4 + 4 + 4 + 1;
// The top level has depth 0, so 17 nested levels are accepted; this bounds the recursion on stored
// data.
constexpr int kMaxDepth = 16;
constexpr int kMaxText = 1024;

// Writes the item count, then type, submenu flag, id and text per item, with a submenu's own block
// directly after its item. A submenu has no id of its own and gets all ones.
void WriteBlock(CArchive& ar, const std::vector<StoredMenuItem>& items) {
  ar << DWORD(items.size());
  for (const StoredMenuItem& it : items) {
    ar << DWORD(it.nType) << DWORD(it.bSubmenu ? 1 : 0) << DWORD(it.bSubmenu ? 0xFFFFFFFFu : it.nID) << it.strText;
    if (it.bSubmenu) WriteBlock(ar, it.children);
  }
}

bool ReadBlock(CArchive& ar, size_t size, int depth, std::vector<StoredMenuItem>* items) {
  if (depth > kMaxDepth) return false;
  DWORD count = 0;
  ar >> count;
  // An item takes at least 13 bytes, so a blob of 130 bytes can hold no more than 10; a count of
  // 11 is refused before anything is read for it.
  if (count > size / kMinItem) return false;
  for (DWORD i = 0; i < count; ++i) {
    StoredMenuItem it;
    DWORD type = 0, sub = 0, id = 0;
    ar >> type >> sub >> id >> it.strText;
    if (sub > 1 || it.strText.GetLength() > kMaxText) return false;
    it.nType = type;
    it.bSubmenu = sub == 1;
    it.nID = id;
    if (it.bSubmenu && !ReadBlock(ar, size, depth + 1, &it.children)) return false;
    items->push_back(std::move(it));
  }
  return true;
}
}  // namespace

CString MenuStateSection(LPCSTR pszName) {
  CString name = pszName ? pszName : "";
  return name.IsEmpty() ? CString("Menu_Default~!@#$#$%^") : "Menu_" + name;
}

std::vector<StoredMenuItem> CollectMenuItems(HMENU hMenu) {
  std::vector<StoredMenuItem> items;
  int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    // 1024 characters and the terminator, matching kMaxText, so a text read here passes the length
    // check when it is loaded. Checked and grayed states are not requested and therefore not
    // stored.
    char text[1025] = {};
    MENUITEMINFOA mi = {};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
    mi.dwTypeData = text;
    mi.cch = sizeof(text);
    ::GetMenuItemInfoA(hMenu, static_cast<UINT>(i), TRUE, &mi);
    StoredMenuItem it;
    // A bitmap menu keeps its items' texts in their records and draws them itself.
    it.nType = mi.fType & ~MFT_OWNERDRAW;
    it.nID = mi.wID;
    it.strText = (mi.fType & MFT_OWNERDRAW) && mi.dwItemData
                     ? reinterpret_cast<CWKItemInfo*>(mi.dwItemData)->m_strText
                     : CString(text);
    if (mi.fType & MFT_SEPARATOR) it.strText.Empty();
    if (mi.hSubMenu) {
      it.bSubmenu = true;
      it.children = CollectMenuItems(mi.hSubMenu);
    }
    items.push_back(std::move(it));
  }
  return items;
}

std::vector<BYTE> EncodeMenuItems(const std::vector<StoredMenuItem>& items) {
  return ArchiveBytes([&](CArchive& ar) { WriteBlock(ar, items); });
}

BOOL DecodeMenuItems(const BYTE* data, size_t size, size_t declared, std::vector<StoredMenuItem>* out) {
  std::vector<StoredMenuItem> items;
  BOOL ok = ReadArchiveWhole(data, size, declared, [&](CArchive& ar) { return ReadBlock(ar, size, 0, &items); });
  // The caller's list changes only after the whole blob was accepted.
  if (ok) out->swap(items);
  return ok;
}

// Empties the menu and fills it again under the same handle, so whoever holds the handle can go on
// using it. DeleteMenu also destroys the submenus of the removed items.
void RebuildMenu(HMENU hMenu, const std::vector<StoredMenuItem>& items) {
  while (::GetMenuItemCount(hMenu) > 0) ::DeleteMenu(hMenu, 0, MF_BYPOSITION);
  for (const StoredMenuItem& it : items) {
    if (it.bSubmenu) {
      // Filled first and then appended; from then on the parent menu owns it and destroys it with
      // itself.
      HMENU sub = ::CreatePopupMenu();
      RebuildMenu(sub, it.children);
      ::AppendMenuA(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), it.strText);
    } else if (it.nType & MFT_SEPARATOR) {
      ::AppendMenuA(hMenu, MF_SEPARATOR, it.nID, nullptr);
    } else {
      ::AppendMenuA(hMenu, MF_STRING | (it.nType & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY)), it.nID, it.strText);
    }
  }
}

}  // namespace vx::frames
