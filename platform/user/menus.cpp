// Menus as data, window menus, the system menu and popup menu tracking through the modal rule.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/user/internal.h"
#include "platform/user/menu_template.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/popup_menu.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

// One entry of a menu. The A and W entry points share this record: W text is converted to UTF-8 on
// the way in and back to UTF-16 on the way out, while A text is stored byte for byte.
struct MenuItem {
  UINT type = MFT_STRING;  // MFT_* (string, separator, bitmap, owner draw, breaks, radio check)
  UINT state = 0;          // MFS_* (grayed/disabled, checked, hilite, default)
  UINT id = 0;
  // A handle rather than a pointer, so once the sub-menu is destroyed a lookup through Get gives
  // null instead of freed memory.
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP checked = nullptr, unchecked = nullptr, bitmap = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
  int bar_highlight = -1;  // of a menu bar: the item a person selected
};

// All menus of the process by handle. Handles come from a counter, not from addresses: the first
// menu gets 0x20000, the next 0x20001. Destroying a menu does not give its number back, so a stale
// handle finds nothing rather than somebody else's menu.
struct MenuTable {
  std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
  uintptr_t next = 0x20000;
};
// The table is allocated once and never deleted, so it can still be used while static objects are
// being destroyed at exit.
MenuTable& T() {
  static MenuTable* t = new MenuTable;
  return *t;
}

// Call with Lock() held, and use the pointer only until the lock is released, since DestroyMenu
// frees the object. A null or unknown handle gives null.
Menu* Get(HMENU h) {
  auto it = T().menus.find(reinterpret_cast<uintptr_t>(h));
  return it == T().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  Guard g(Lock());
  uintptr_t h = T().next++;
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  T().menus[h] = std::move(m);
  return reinterpret_cast<HMENU>(h);
}

// An item by position, or by command anywhere in the menu and its sub-menus.
MenuItem* Find(HMENU h, UINT item, bool by_position, Menu** owner = nullptr, size_t* index = nullptr) {
  // The result points into the menu's item vector, so the caller holds Lock() and must not use it
  // after an insert or erase. `owner` and `index` are written only on success, and name the menu
  // that directly holds the item, which may be a nested one.
  Menu* m = Get(h);
  if (!m) return nullptr;
  if (by_position) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  // By command the search is depth first in item order, and the first match wins. Separators
  // cannot be found this way, whatever their id.
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (!it.sub && it.id == item && !(it.type & MFT_SEPARATOR)) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
    if (it.sub) {
      // The contents of a sub-menu come before the popup item's own id. If a popup item has id 7
      // and a command inside it also has id 7, the inner command is returned.
      if (MenuItem* found = Find(it.sub, item, false, owner, index)) return found;
      if (it.id == item) {  // a popup item may be named by its own id
        if (owner) *owner = m;
        if (index) *index = i;
        return &it;
      }
    }
  }
  return nullptr;
}

// Builds a complete item from the MF_* flags of the older menu calls. `raw` is the caller's
// untouched last argument, which is a bitmap handle or owner data depending on the flags; `text`
// is the same argument already converted, and counts only for plain string items.
MenuItem FromFlags(UINT flags, UINT_PTR id, const std::string* text, LPCSTR raw) {
  MenuItem it;
  if (flags & MF_SEPARATOR) {
    it.type = MFT_SEPARATOR;
    // An owner-drawn separator keeps its item data for the owner that measures and draws it.
    if (flags & MF_OWNERDRAW) it.type |= MFT_OWNERDRAW, it.data = reinterpret_cast<ULONG_PTR>(raw);
  } else {
    if (flags & MF_BITMAP) it.type = MFT_BITMAP, it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(raw));
    if (flags & MF_OWNERDRAW) it.type = MFT_OWNERDRAW, it.data = reinterpret_cast<ULONG_PTR>(raw);
    if (!(flags & (MF_BITMAP | MF_OWNERDRAW)) && text) it.text = *text;
  }
  // Added after the kind is chosen, because the branches above assign `type` outright and would
  // wipe these bits.
  it.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  // MF_ENABLED and MF_UNCHECKED are zero, so an item with none of these flags is enabled and
  // unchecked.
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  if (flags & MF_POPUP) {
    // With MF_POPUP the id argument carries the sub-menu's handle. Its low 32 bits also become the
    // item's id, so Find can locate the popup item by that value.
    it.sub = reinterpret_cast<HMENU>(id);
    it.id = static_cast<UINT>(id);
  } else {
    it.id = static_cast<UINT>(id);
  }
  return it;
}

// Puts a copy of `it` into the menu. It fails only on an unknown menu handle; a position or
// command that does not exist falls back to the end of the menu.
bool InsertItem(HMENU menu, UINT position, bool by_position, const MenuItem& it) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  if (it.sub) {
    // A menu made by CreateMenu becomes a popup as soon as it hangs under another menu.
    if (Menu* sub = Get(it.sub)) sub->popup = true;
  }
  if (by_position) {
    // Both -1 and a position past the end append. With three items, position 1 inserts before the
    // second item, and position 7 is cut to 3, which is the end.
    size_t at = position == static_cast<UINT>(-1) ? m->items.size() : std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), it);
    return true;
  }
  Menu* owner;
  size_t index;
  if (!Find(menu, position, false, &owner, &index)) {
    m->items.push_back(it);  // no such command: the item goes at the end
    return true;
  }
  // The new item goes just before the one found and into the same menu, so naming a command of a
  // sub-menu inserts into that sub-menu and not into `menu`.
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), it);
  return true;
}

bool Insert(HMENU menu, UINT position, UINT flags, UINT_PTR id, const std::string* text, LPCSTR raw) {
  return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, FromFlags(flags, id, text, raw));
}

// The item is replaced as a whole: state, data and check mark bitmaps not expressed by the flags
// return to their defaults. SetMenuItemInfo is the way to change single fields.
bool Modify(HMENU menu, UINT position, UINT flags, UINT_PTR id, const std::string* text, LPCSTR raw) {
  Guard g(Lock());
  MenuItem* it = Find(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!it) {
    SetError(ERROR_NOT_FOUND);
    return false;
  }
  *it = FromFlags(flags, id, text, raw);
  return true;
}

bool Remove(HMENU menu, UINT position, UINT flags, bool destroy_sub) {
  HMENU sub = nullptr;
  {
    Guard g(Lock());
    Menu* owner;
    size_t index;
    MenuItem* it = Find(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &index);
    if (!it) {
      SetError(ERROR_NOT_FOUND);
      return false;
    }
    // Copied before the erase, which destroys the item that holds it.
    sub = it->sub;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Done after the guard's block has ended, as DestroyMenu takes the lock itself. RemoveMenu
  // passes false, so the detached sub-menu stays alive and the caller can use it elsewhere.
  if (destroy_sub && sub) DestroyMenu(sub);
  return true;
}

// Writes one line per item, indented two spaces per level, with the lock held by the caller. A
// checked "Bold" with id 5 one level down becomes "  Bold = 5 [x]". A popup item shows no id and
// is followed by its own items.
void Describe(HMENU menu, int depth, std::string& out) {
  Menu* m = Get(menu);
  if (!m) return;
  for (const MenuItem& it : m->items) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (it.type & MFT_SEPARATOR) {
      out += "-\n";
      continue;
    }
    out += (it.type & MFT_OWNERDRAW) ? "(owner draw)" : (it.type & MFT_BITMAP) ? "(bitmap)" : it.text;
    if (!it.sub) out += " = " + std::to_string(it.id);
    if (it.state & MF_CHECKED) out += " [x]";
    if (it.state & (MF_GRAYED | MF_DISABLED)) out += " (grayed)";
    if (it.state & MF_DEFAULT) out += " (default)";
    out += "\n";
    if (it.sub) Describe(it.sub, depth + 1, out);
  }
}

// Copies just the fields named in fMask, so the same code fills a new item and changes part of an
// existing one. Everything not named keeps its value.
template <class Info>
bool SetFromInfo(MenuItem& it, const Info& info, bool unicode) {
  if (info.fMask & MIIM_STATE) it.state = info.fState;
  if (info.fMask & MIIM_ID) it.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) it.sub = info.hSubMenu;
  if (info.fMask & MIIM_DATA) it.data = info.dwItemData;
  if (info.fMask & MIIM_CHECKMARKS) it.checked = info.hbmpChecked, it.unchecked = info.hbmpUnchecked;
  if (info.fMask & MIIM_BITMAP) it.bitmap = info.hbmpItem;
  // The type must be stored before the text is looked at, because the test below uses the item's
  // resulting type. With MIIM_STRING alone that is the type the item already had.
  if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info.fType;
  if (info.fMask & (MIIM_TYPE | MIIM_STRING)) {
    bool is_string = !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
    // For a separator, bitmap or owner-drawn item dwTypeData is not a string and is not read. A
    // null pointer leaves the old text in place.
    if (is_string && info.dwTypeData) {
      if (unicode)
        it.text = ToUtf8(reinterpret_cast<LPCWSTR>(info.dwTypeData));
      else
        it.text = reinterpret_cast<LPCSTR>(info.dwTypeData);
    }
  }
  return true;
}

// The reading counterpart of SetFromInfo. `Char` selects the encoding of the text handed back, and
// lengths are counted in units of `Char`, without the terminator.
template <class Info, class Char>
bool GetToInfo(const MenuItem& it, Info* info) {
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_CHECKMARKS) info->hbmpChecked = it.checked, info->hbmpUnchecked = it.unchecked;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) {
      if (info->fMask & MIIM_TYPE) info->cch = 0;
      return true;
    }
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 2)
      text = ToUtf16(it.text);
    else
      text = it.text;
    // Text is cut to fit and always terminated here; the test for a positive cch also keeps cch -
    // 1 from wrapping. For "Open" and cch 3, n is min(4, 2) = 2, so the buffer gets "Op" and a
    // zero.
    if (info->dwTypeData && info->cch > 0) {
      size_t n = std::min<size_t>(text.size(), info->cch - 1);
      memcpy(info->dwTypeData, text.data(), n * sizeof(Char));
      info->dwTypeData[n] = 0;
    }
    // The full length is reported even when the copy was cut or there was no buffer. A caller can
    // therefore ask with a null dwTypeData first, then allocate one unit more than cch and ask
    // again.
    info->cch = static_cast<UINT>(text.size());
  }
  return true;
}

ModalHook& TheModalHook() {
  static ModalHook* hook = new ModalHook;
  return *hook;
}

}  // namespace

// The menu bar is destroyed only for windows that are not children: for a WS_CHILD window the menu
// slot holds the control's id, not a menu.
void ForgetWindowMenus(Window& w) {
  if (w.system_menu) DestroyMenu(w.system_menu);
  w.system_menu = nullptr;
  // A window's menu bar goes with it.
  if (w.menu && !(w.style & WS_CHILD)) DestroyMenu(w.menu);
  w.menu = nullptr;
}

// Gives -1 both when nothing is selected and when the handle is unknown.
int MenuBarHighlight(HMENU menu) {
  Guard g(Lock());
  Menu* m = Get(menu);
  return m ? m->bar_highlight : -1;
}

void SetMenuBarHighlight(HMENU menu, int item) {
  Guard g(Lock());
  if (Menu* m = Get(menu)) m->bar_highlight = item;
}

std::string DescribeMenu(HMENU menu) {
  Guard g(Lock());
  std::string out;
  Describe(menu, 0, out);
  return out;
}

void SetModalTestHook(ModalHook hook) {
  Guard g(Lock());
  TheModalHook() = std::move(hook);
}

bool ModalHookSet() {
  Guard g(Lock());
  return bool(TheModalHook());
}

// The hook has priority over the display: while one is set, modal requests go to it through
// RunModal even if an X display is active.
bool ModalAnsweredOnScreen() {
  {
    Guard g(Lock());
    if (TheModalHook()) return false;
  }
  return X11DisplayActive();
}

// Answers a modal request without a person: from the hook if there is one, else with the request's
// default answer, which is also logged to stderr.
int RunModal(const ModalRequest& request) {
  // Indexed by ModalRequest::Kind, so the order here must follow that enum, and a new kind needs a
  // name here.
  static const char* kinds[] = {"menu", "message box", "dialog", "file dialog"};
  const char* kind = kinds[static_cast<int>(request.kind)];
  ModalHook hook;
  {
    Guard g(Lock());
    // The hook is copied out and called without the lock, so it can take its time and call menu
    // functions, which lock for themselves.
    hook = TheModalHook();
  }
  if (hook) {
    std::optional<int> answer = hook(request);
    // No answer means the hook did not expect this request. The process aborts after printing it,
    // so that an unplanned modal shows up at once.
    if (!answer) {
      fprintf(stderr, "unexpected modal %s:\n%s\n", kind, request.text.c_str());
      fflush(stderr);
      abort();
    }
    return *answer;
  }
  fprintf(stderr, "modal %s with no display, taking the default answer %d:\n%s\n", kind,
          request.default_answer, request.text.c_str());
  return request.default_answer;
}

}  // namespace vx::user

using namespace vx::user;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Destroys the menu and everything below it. The sub-menu handles are collected and the menu
// erased under the lock, then each sub-menu is destroyed by a call that locks anew. As the parent
// is gone first, a sub-menu listed twice just fails quietly the second time, and the outer call
// still returns TRUE.
BOOL DestroyMenu(HMENU menu) {
  std::vector<HMENU> subs;
  {
    Guard g(Lock());
    Menu* m = Get(menu);
    if (!m) {
      SetError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    for (const MenuItem& it : m->items)
      if (it.sub) subs.push_back(it.sub);
    T().menus.erase(reinterpret_cast<uintptr_t>(menu));
  }
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Guard g(Lock());
  return Get(menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
  // The argument is read as a string only when no flag says otherwise. With MF_BITMAP or
  // MF_OWNERDRAW it is a handle or the owner's value, and reading it as text could crash.
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? item : "";
  // Position -1 together with MF_BYPOSITION is what InsertItem takes as "at the end".
  return Insert(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, &text, item);
}
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) {
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? ToUtf8(item) : "";
  return Insert(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, &text, reinterpret_cast<LPCSTR>(item));
}
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? item : "";
  return Insert(menu, position, flags, id, &text, item);
}
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) {
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? ToUtf8(item) : "";
  return Insert(menu, position, flags, id, &text, reinterpret_cast<LPCSTR>(item));
}
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? item : "";
  return Modify(menu, position, flags, id, &text, item);
}
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) {
  std::string text = (item && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? ToUtf8(item) : "";
  return Modify(menu, position, flags, id, &text, reinterpret_cast<LPCSTR>(item));
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  if (!info) return FALSE;
  MenuItem it;
  SetFromInfo(it, *info, false);
  return InsertItem(menu, item, by_position != 0, it);
}
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) {
  if (!info) return FALSE;
  // The two structures differ only in the character type of the text pointer, so the bytes are
  // copied over and the pointer replaced by UTF-8 text. `text` has to live until InsertMenuItemA
  // returns; the item keeps its own copy.
  MENUITEMINFOA a;
  static_assert(sizeof a == sizeof *info);
  memcpy(&a, info, sizeof a);
  std::string text;
  if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && info->dwTypeData &&
      !(info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
    text = ToUtf8(info->dwTypeData);
    a.dwTypeData = text.data();
  }
  return InsertMenuItemA(menu, item, by_position, &a);
}
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, by_position);
  if (!it || !info) {
    SetError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return SetFromInfo(*it, *info, false);
}
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, by_position);
  if (!it || !info) {
    SetError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return SetFromInfo(*it, *info, true);
}
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, by_position);
  if (!it || !info) {
    SetError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return GetToInfo<MENUITEMINFOA, char>(*it, info);
}
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOW info) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, by_position);
  if (!it || !info) {
    SetError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return GetToInfo<MENUITEMINFOW, char16_t>(*it, info);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

// Returns the previous check bit, or -1 when there is no such item. Other state bits are left
// alone.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  Guard g(Lock());
  MenuItem* it = Find(menu, id, (check & MF_BYPOSITION) != 0);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

// Works on the items of this menu only and does not descend into sub-menus. With first 10, last 12
// and check 11, items 10 and 12 lose their check and 11 gains one drawn as a radio mark. If
// `check` is not in the range, the range ends up unchecked and the result is FALSE.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  bool by_pos = (flags & MF_BYPOSITION) != 0;
  bool found = false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    UINT key = by_pos ? static_cast<UINT>(i) : it.id;
    if (key < first || key > last || (it.type & MFT_SEPARATOR)) continue;
    if (key == check) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return found;
}

// The return value is the old gray and disabled bits, so 0 means the item was enabled, and -1
// means it was not found. MF_ENABLED is zero and clears both bits.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  Guard g(Lock());
  MenuItem* it = Find(menu, id, (enable & MF_BYPOSITION) != 0);
  if (!it) return -1;
  UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  Guard g(Lock());
  MenuItem* it = Find(menu, id, (flags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->state | (it->type & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK));
  if (it->sub) {
    Menu* s = Get(it->sub);
    // For a popup item the sub-menu's item count sits above the low byte, so the state is cut to 8
    // bits to make room. A grayed popup with three items gives 0x300 | 0x01 | 0x10 = 0x311.
    return (static_cast<UINT>(s ? s->items.size() : 0) << 8) | (state & 0xFF) | MF_POPUP;
  }
  return state;
}

int GetMenuItemCount(HMENU menu) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  Guard g(Lock());
  Menu* m = Get(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge index.
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[position];
  // A popup item has no command, so it reports -1, the same as a bad position.
  return it.sub ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[position].sub;
}

// Without a buffer the result is the full length; with one it is the number of characters copied.
// "Open" with max_count 3 stores "Op" and returns 2, unlike GetMenuItemInfo, which would report 4.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return 0;
  if (!buffer || max_count <= 0) return static_cast<int>(it->text.size());
  size_t n = std::min(it->text.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, it->text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int max_count, UINT flags) {
  Guard g(Lock());
  MenuItem* it = Find(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return 0;
  std::u16string t = ToUtf16(it->text);
  if (!buffer || max_count <= 0) return static_cast<int>(t.size());
  size_t n = std::min(t.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, t.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

// Passing -1 for `item` just removes the current default.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  MenuItem* it = nullptr;
  if (item != static_cast<UINT>(-1)) {
    it = Find(menu, item, by_position != 0);
    // Only an item of this menu itself can be its default; a refusal changes nothing.
    if (!it || std::none_of(m->items.begin(), m->items.end(), [&](const MenuItem& x) { return &x == it; })) {
      SetError(ERROR_NOT_FOUND);
      return FALSE;
    }
  }
  // Cleared on all items first, so that at most one item carries the mark afterwards.
  for (MenuItem& x : m->items) x.state &= ~MF_DEFAULT;
  if (it) it->state |= MF_DEFAULT;
  return TRUE;
}

// Looks at this menu's own items and returns a position or an id as asked, or -1 when none is
// marked.
UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT) {
  Guard g(Lock());
  Menu* m = Get(menu);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MF_DEFAULT) return by_position ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

HMENU GetMenu(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// A null menu takes the bar away. The previous menu is not destroyed and remains the caller's to
// free or set again.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  auto w = FindWindowObject(hwnd);
  if (!w || (w->style & WS_CHILD)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    Guard g(Lock());
    w->menu = menu;
  }
  // Nothing moves or resizes; SWP_FRAMECHANGED makes the window recalculate its frame, since
  // gaining or losing a bar changes the client area. The lock is released before this, because
  // window procedures can run during the call.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

// The menu is built on first request and then kept on the window, so changes a program makes to it
// last. `revert` throws it away and returns null; the next plain call builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  auto w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  if (revert) {
    HMENU old;
    {
      Guard g(Lock());
      old = w->system_menu;
      w->system_menu = nullptr;
    }
    if (old) DestroyMenu(old);
    return nullptr;
  }
  if (w->system_menu) return w->system_menu;
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  SetMenuDefaultItem(m, SC_CLOSE, FALSE);
  Guard g(Lock());
  w->system_menu = m;
  return m;
}

namespace vx::user {
// Enables the standard commands to match the window's present state. A maximized window with both
// boxes gets Restore and Minimize, while Move, Size and Maximize are grayed. Close is not in the
// table and keeps its state, and a command the program has removed is passed over because
// EnableMenuItem merely returns -1.
void PrepareSystemMenu(HWND hwnd, HMENU menu) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const bool minimized = style & WS_MINIMIZE, maximized = style & WS_MAXIMIZE;
  const struct {
    UINT command;
    bool allowed;
  } items[] = {
      {SC_RESTORE, minimized || maximized},
      {SC_MOVE, !maximized},
      {SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized},
      {SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized},
      {SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized},
  };
  for (const auto& item : items)
    EnableMenuItem(menu, item.command, MF_BYCOMMAND | (item.allowed ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}
}  // namespace vx::user

// Runs a popup menu to its end. The owner is told of the loop's start, the choice comes either
// from a person through MenuTracker or from RunModal, and the answer is checked against the menu
// before it is returned or posted.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
  if (!IsMenu(menu)) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  auto w = FindWindowObject(owner);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool notify = !(flags & TPM_NONOTIFY);
  // The owner prepares the menu (update handlers enable, check and gray items) before it shows.
  if (notify) {
    SendImpl(owner, WM_ENTERMENULOOP, TRUE, 0, w->unicode);
    SendImpl(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0, w->unicode);
  }
  int answer = 0;
  if (ModalAnsweredOnScreen()) {
    // A person works the menu on the display.
    MenuTracker tracker(owner, flags);
    tracker.StartPopup(menu, {x, y});
    // StartPopup can finish the tracker at once; the loop is then skipped and its command taken
    // directly.
    answer = static_cast<int>(tracker.done() ? tracker.command() : RunMenuLoop(tracker));
  } else {
    // The tracker sends this message and the closing WM_MENUSELECT on its own, so they are sent by
    // hand only in this branch.
    if (notify) SendImpl(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0, w->unicode);
    ModalRequest req;
    req.kind = ModalRequest::Kind::Menu;
    req.owner = owner;
    req.menu = menu;
    req.where = {x, y};
    req.flags = flags;
    // Taken after WM_INITMENUPOPUP, so the description shows the checks and graying the owner has
    // just applied.
    req.text = DescribeMenu(menu);
    req.default_answer = 0;
    // The menu shows in its own window while the modal loop runs (a hook may look at it).
    req.window = OpenPopupMenuWindow(menu, owner, flags, x, y);
    answer = RunModal(req);
    if (req.window) DestroyWindow(req.window);
    if (notify) SendImpl(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, w->unicode);
  }
  // A command the user could not have chosen (missing, grayed, a separator) dismisses the menu.
  UINT cmd = 0;
  // The command is looked up again because the owner's handlers may have changed or destroyed the
  // menu meanwhile; a menu that is gone finds nothing, and the result is 0.
  if (answer > 0) {
    Guard g(Lock());
    MenuItem* it = Find(menu, static_cast<UINT>(answer), false);
    if (it && !it->sub && !(it->type & MFT_SEPARATOR) && !(it->state & (MF_GRAYED | MF_DISABLED)))
      cmd = static_cast<UINT>(answer);
  }
  if (notify) SendImpl(owner, WM_EXITMENULOOP, TRUE, 0, w->unicode);
  // With TPM_RETURNCMD the caller gets the command itself, 0 for none, and no WM_COMMAND follows.
  // Otherwise the result is TRUE even if the menu was dismissed, and the command is posted, to be
  // handled after this call returns.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  if (cmd && !(flags & TPM_NONOTIFY)) PostImpl(owner, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
  EndMenuTracking();
  return TRUE;
}

// ---- Menus from templates -------------------------------------------------------------------
namespace vx::user {
namespace {
// Adds the parsed items in order, filling each sub-menu before its item is attached. The lock is
// taken only for the final push, since CreatePopupMenu and the nested Build take it themselves.
// False means a menu handle stopped being valid on the way.
bool Build(HMENU menu, const std::vector<TemplateItem>& items) {
  for (const TemplateItem& t : items) {
    MenuItem it;
    it.type = t.type;
    it.state = t.state;
    it.id = t.id;
    it.text = t.text;
    if (t.popup) {
      it.sub = CreatePopupMenu();
      if (!Build(it.sub, t.children)) return false;
    }
    Guard g(Lock());
    Menu* m = Get(menu);
    if (!m) return false;
    m->items.push_back(std::move(it));
  }
  return true;
}
}  // namespace

// A template is accepted or refused as a whole: parsing ends before the first menu is created. The
// top level is a plain menu and the nested ones are popups.
HMENU MenuFromTemplate(const void* data, size_t size) {
  std::vector<TemplateItem> items;
  std::string why;
  if (!ParseMenuTemplate(static_cast<const uint8_t*>(data), size, &items, &why)) {
    fprintf(stderr, "menu template refused: %s\n", why.c_str());
    SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  if (!Build(menu, items)) {
    // Also takes down the sub-menus already attached.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

}  // namespace vx::user

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  // Each step runs only if the one before succeeded, so a failure at any of them ends in the same
  // null data and the same error.
  HRSRC res = FindResourceA(instance, name, MAKEINTRESOURCEA(4));
  HGLOBAL g = res ? LoadResource(instance, res) : nullptr;
  const void* data = g ? LockResource(g) : nullptr;
  if (!data) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The resource's own size goes along as the limit for the parser.
  return vx::user::MenuFromTemplate(data, SizeofResource(instance, res));
}
// Only the lookup by name differs from LoadMenuA; the template data is handled the same way.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, MAKEINTRESOURCEW(4));
  HGLOBAL g = res ? LoadResource(instance, res) : nullptr;
  const void* data = g ? LockResource(g) : nullptr;
  if (!data) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return vx::user::MenuFromTemplate(data, SizeofResource(instance, res));
}
