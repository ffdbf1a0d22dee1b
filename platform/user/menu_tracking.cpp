// Menus worked with the pointer and the keys (see menu_tracking.h).
#include "platform/user/menu_tracking.h"

#include <cctype>
#include <string>

#include "platform/user/internal.h"
#include "platform/user/popup_menu.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

MENUITEMINFOA ItemInfo(HMENU menu, int pos) {
  MENUITEMINFOA mi = {};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  if (!GetMenuItemInfoA(menu, static_cast<UINT>(pos), TRUE, &mi)) mi.fType = MFT_SEPARATOR;
  return mi;
}

bool Grayed(const MENUITEMINFOA& mi) { return mi.fState & (MFS_GRAYED | MFS_DISABLED); }

int Mnemonic(HMENU menu, int pos) {
  char text[256] = "";
  GetMenuStringA(menu, static_cast<UINT>(pos), text, sizeof text, MF_BYPOSITION);
  return MnemonicOf(text);
}

bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }

thread_local MenuTracker* g_tracking = nullptr;  // the menu this thread's loop is working

}  // namespace

int MnemonicOf(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(p[1]));
  }
  return 0;
}

MenuTracker::MenuTracker(HWND owner, UINT flags, bool system) : owner_(owner), flags_(flags), system_(system) {}

MenuTracker::~MenuTracker() {
  CloseLevelsFrom(0);
  if (bar_) {
    SetMenuBarHighlight(bar_, -1);
    DrawMenuBar(owner_);
  }
}

std::vector<HWND> MenuTracker::popups() const {
  std::vector<HWND> out;
  for (const Level& l : levels_) out.push_back(l.window);
  return out;
}

void MenuTracker::StartBar(int item, bool open) {
  bar_ = GetMenu(owner_);
  if (!bar_) {
    done_ = true;
    return;
  }
  SelectBar(item);
  if (open && item >= 0) OpenBarPopup(false);
}

void MenuTracker::StartPopup(HMENU menu, POINT at) {
  Open(menu, 0, at, nullptr, flags_, false);
  if (levels_.empty()) done_ = true;
}

std::vector<RECT> MenuTracker::BarItems() const {
  std::vector<RECT> items;
  auto w = FindWindowObject(owner_);
  if (!w || !bar_) return items;
  items = LayOutMenuBar(bar_, MenuBarRect(*w));
  RECT at;
  GetWindowRect(owner_, &at);
  for (RECT& r : items)
    if (!IsRectEmpty(&r)) OffsetRect(&r, at.left, at.top);
  return items;
}

int MenuTracker::Hot(size_t level) const { return PopupMenuHot(levels_[level].window); }

void MenuTracker::SetHot(size_t level, int item) {
  SetPopupMenuHot(levels_[level].window, item);
  if (item < 0 || (flags_ & TPM_NONOTIFY)) return;
  MENUITEMINFOA mi = ItemInfo(levels_[level].menu, item);
  UINT flags = MF_HILITE | (mi.hSubMenu ? MF_POPUP : 0) | (Grayed(mi) ? MF_GRAYED | MF_DISABLED : 0) |
               ((mi.fState & MFS_CHECKED) ? MF_CHECKED : 0) | (system_ ? MF_SYSMENU : 0);
  UINT id = mi.hSubMenu ? static_cast<UINT>(item) : mi.wID;
  SendMessageW(owner_, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(levels_[level].menu));
}

void MenuTracker::SelectBar(int item) {
  if (item == bar_item_) return;
  bar_item_ = item;
  SetMenuBarHighlight(bar_, item);
  DrawMenuBar(owner_);
  if (item >= 0 && !(flags_ & TPM_NONOTIFY))
    SendMessageW(owner_, WM_MENUSELECT, MAKEWPARAM(item, MF_HILITE | (GetSubMenu(bar_, item) ? MF_POPUP : 0)),
                 reinterpret_cast<LPARAM>(bar_));
}

void MenuTracker::OpenBarPopup(bool select_first) {
  HMENU sub = bar_item_ >= 0 ? GetSubMenu(bar_, bar_item_) : nullptr;
  std::vector<RECT> items = BarItems();
  if (!sub || bar_item_ >= int(items.size())) return;
  RECT item = items[size_t(bar_item_)];
  Open(sub, bar_item_, {item.left, item.bottom}, &item, TPM_LEFTALIGN | TPM_VERTICAL, select_first);
}

bool MenuTracker::OpenSubmenu(bool select_first) {
  if (levels_.empty()) return false;
  const size_t l = levels_.size() - 1;
  const int hot = Hot(l);
  if (hot < 0) return false;
  MENUITEMINFOA mi = ItemInfo(levels_[l].menu, hot);
  if (!mi.hSubMenu || Grayed(mi)) return false;
  RECT item = PopupMenuItemRect(levels_[l].window, hot);
  Open(mi.hSubMenu, hot, {item.right, item.top}, &item, TPM_LEFTALIGN, select_first);
  return true;
}

void MenuTracker::Open(HMENU menu, int index, POINT at, const RECT* exclude, UINT flags, bool select_first) {
  // The owner brings the items up to date (grays, checks) before they are measured and shown.
  if (!(flags_ & TPM_NONOTIFY))
    SendMessageW(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, system_ ? 1 : 0));
  HWND window = OpenPopupMenuWindow(menu, owner_, flags, at.x, at.y, exclude);
  if (!window) return;
  levels_.push_back(Level{menu, window});
  if (select_first) SetHot(levels_.size() - 1, Step(levels_.size() - 1, -1, 1));
}

void MenuTracker::CloseLevelsFrom(size_t level) {
  while (levels_.size() > level) {
    DestroyWindow(levels_.back().window);
    levels_.pop_back();
  }
}

void MenuTracker::Finish(UINT command) {
  command_ = command;
  done_ = true;
  CloseLevelsFrom(0);
  if (bar_) {
    SetMenuBarHighlight(bar_, -1);
    DrawMenuBar(owner_);
  }
  if (!(flags_ & TPM_NONOTIFY)) SendMessageW(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

void MenuTracker::Activate(int item, bool by_keys) {
  if (levels_.empty() || item < 0) return;
  MENUITEMINFOA mi = ItemInfo(levels_.back().menu, item);
  if ((mi.fType & MFT_SEPARATOR) || Grayed(mi)) return;
  if (mi.hSubMenu) {
    SetHot(levels_.size() - 1, item);
    OpenSubmenu(by_keys);
    return;
  }
  Finish(mi.wID);
}

int MenuTracker::Step(size_t level, int from, int delta) const {
  HMENU menu = levels_[level].menu;
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return -1;
  int i = from < 0 ? (delta > 0 ? count - 1 : 0) : from;
  for (int k = 0; k < count; ++k) {
    i = ((i + delta) % count + count) % count;
    if (!(ItemInfo(menu, i).fType & MFT_SEPARATOR)) return i;
  }
  return from;
}

int MenuTracker::BarStep(int from, int delta) const {
  std::vector<RECT> items = BarItems();
  const int count = int(items.size());
  if (count == 0) return -1;
  int i = from < 0 ? (delta > 0 ? count - 1 : 0) : from;
  for (int k = 0; k < count; ++k) {
    i = ((i + delta) % count + count) % count;
    if (!IsRectEmpty(&items[size_t(i)])) return i;
  }
  return from;
}

void MenuTracker::Mouse(UINT message, POINT pt) {
  if (done_) return;
  // The innermost open popup under the pointer.
  for (size_t l = levels_.size(); l-- > 0;) {
    RECT frame;
    GetWindowRect(levels_[l].window, &frame);
    if (!PtInRect(&frame, pt)) continue;
    const int item = PopupMenuItemAt(levels_[l].window, pt);
    if (item < 0) return;
    if (message == WM_MOUSEMOVE) {
      if (item == Hot(l)) return;
      CloseLevelsFrom(l + 1);
      SetHot(l, item);
      MENUITEMINFOA mi = ItemInfo(levels_[l].menu, item);
      if (mi.hSubMenu && !Grayed(mi)) OpenSubmenu(false);
    } else if (IsButtonUp(message)) {
      CloseLevelsFrom(l + 1);
      SetHot(l, item);
      Activate(item, false);
    }
    return;
  }
  if (bar_) {
    std::vector<RECT> items = BarItems();
    for (int i = 0; i < int(items.size()); ++i) {
      if (!PtInRect(&items[size_t(i)], pt)) continue;
      if (message == WM_MOUSEMOVE) {
        // A hover moves between the bar's menus while one of them is open.
        if (i == bar_item_) return;
        const bool was_open = open();
        CloseLevelsFrom(0);
        SelectBar(i);
        if (was_open) OpenBarPopup(false);
      } else if (message == WM_LBUTTONDOWN) {
        if (i == bar_item_ && open()) {
          Finish(0);  // a click on the open menu's title closes it
          return;
        }
        CloseLevelsFrom(0);
        SelectBar(i);
        if (GetSubMenu(bar_, i)) OpenBarPopup(false);
        else if (!Grayed(ItemInfo(bar_, i))) Finish(GetMenuItemID(bar_, i));
      }
      return;
    }
  }
  // A press anywhere else closes the menu without acting.
  if (IsButtonDown(message)) Finish(0);
}

bool MenuTracker::PassesOn(UINT message, POINT pt) const {
  if (done_ || !bar_ || open() || !IsButtonDown(message)) return false;
  for (const RECT& item : BarItems())
    if (PtInRect(&item, pt)) return false;
  return true;
}

bool MenuTracker::Key(UINT vk) {
  if (done_) return true;
  const bool was_open = open();
  const size_t last = was_open ? levels_.size() - 1 : 0;
  auto switch_bar = [&](int delta) {
    if (!bar_) return;
    CloseLevelsFrom(0);
    SelectBar(BarStep(bar_item_, delta));
    if (was_open) OpenBarPopup(true);
  };
  switch (vk) {
    case VK_ESCAPE:
      // One level at a time; the bar stays selected when its menu closes.
      if (levels_.size() > 1 || (bar_ && was_open)) CloseLevelsFrom(last);
      else Finish(0);
      return true;
    case VK_MENU: return true;  // let go alone, it leaves the menu (RunMenuLoop)
    case VK_F10: Finish(0); return true;
    case VK_UP:
    case VK_DOWN:
      if (!was_open) {
        if (bar_ && bar_item_ >= 0) OpenBarPopup(true);
        return true;
      }
      SetHot(last, Step(last, Hot(last), vk == VK_DOWN ? 1 : -1));
      return true;
    case VK_LEFT:
      if (levels_.size() > 1) CloseLevelsFrom(last);
      else switch_bar(-1);
      return true;
    case VK_RIGHT:
      if (!OpenSubmenu(true)) switch_bar(1);
      return true;
    case VK_RETURN:
      if (!was_open) {
        if (bar_ && bar_item_ >= 0) OpenBarPopup(true);
        return true;
      }
      Activate(Hot(last), true);
      return true;
    default: return false;
  }
}

void MenuTracker::Char(int ch) {
  if (done_) return;
  ch = std::tolower(ch & 0xFF);
  if (!open()) {
    if (!bar_) return;
    for (int i = 0, n = GetMenuItemCount(bar_); i < n; ++i) {
      if (Mnemonic(bar_, i) != ch) continue;
      SelectBar(i);
      if (GetSubMenu(bar_, i)) OpenBarPopup(false);
      else if (!Grayed(ItemInfo(bar_, i))) Finish(GetMenuItemID(bar_, i));
      return;
    }
    return;
  }
  // Inside a popup: one item with the mnemonic acts; several take turns being selected.
  const size_t last = levels_.size() - 1;
  HMENU menu = levels_[last].menu;
  std::vector<int> matches;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (Mnemonic(menu, i) == ch) matches.push_back(i);
  if (matches.size() == 1) {
    SetHot(last, matches[0]);
    Activate(matches[0], true);
  } else if (!matches.empty()) {
    const int hot = Hot(last);
    int next = matches[0];
    for (int m : matches)
      if (m > hot) {
        next = m;
        break;
      }
    SetHot(last, next);
  }
}

namespace {

// A mouse message of either kind as the tracker takes it: the client kind, a double click as a
// press, at a screen point; false for any other message.
bool TrackerMouse(const MSG& m, UINT* kind, POINT* screen) {
  if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) {
    *kind = m.message;
    *screen = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(m.hwnd, screen);
  } else if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) {
    *kind = m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
    *screen = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  } else {
    return false;
  }
  if (*kind == WM_LBUTTONDBLCLK || *kind == WM_RBUTTONDBLCLK || *kind == WM_MBUTTONDBLCLK) --*kind;
  return true;
}

}  // namespace

UINT RunMenuLoop(MenuTracker& t) {
  HWND owner = t.owner();
  HWND top = GetAncestor(owner, GA_ROOT);
  MenuTracker* outer = g_tracking;
  g_tracking = &t;
  // While a menu is open every click comes to it, outside the program's windows too: a click
  // outside closes it. The bar alone, selected for the keys, holds neither: a click elsewhere
  // reaches the window under the pointer, which is what a person meant by it.
  bool holding = false;
  auto hold = [&](bool on) {
    if (on && GetCapture() != owner) SetCapture(owner);
    if (on == holding) return;
    holding = on;
    if (!on && GetCapture() == owner) ReleaseCapture();
    X11GrabPointer(VxHandleToUlong(top), on);
  };
  // The bar's keyboard selection lasts while its window has the keyboard.
  const bool was_active = GetActiveWindow() == top;
  // Alt pressed and let go with no other key between leaves the menu, as it entered it; Alt held
  // for Alt+F4 does not.
  bool alt_alone = false;
  while (!t.done()) {
    hold(t.open());
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) break;  // for the loop that waits outside the menu
    UINT kind;
    POINT at;
    const bool mouse = TrackerMouse(m, &kind, &at);
    if (mouse && t.PassesOn(kind, at)) {
      t.Cancel();
      break;  // the press stays queued for the window it was aimed at
    }
    // Taken off the queue by its number: a press that came in meanwhile waits for its own turn.
    if (!PeekMessageW(&m, m.hwnd, m.message, m.message, PM_REMOVE)) continue;
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (mouse) {
      t.Mouse(kind, at);
    } else if ((m.message == WM_SYSKEYDOWN && m.wParam == VK_F4) ||
               (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE)) {
      // Alt+F4 or the window manager's close: an open menu closes and its window stays. With no
      // menu open (the bar alone selected, as Escape leaves it) there is only the window to close.
      const bool menu_open = t.open();
      t.Cancel();
      if (!menu_open) PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      alt_alone = m.wParam == VK_MENU && (!(m.lParam & (1 << 30)) || alt_alone);
      if (!t.Key(static_cast<UINT>(m.wParam))) TranslateMessage(&m);
    } else if ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && m.wParam == VK_MENU) {
      if (alt_alone) t.Cancel();
      alt_alone = false;
    } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      t.Char(static_cast<int>(m.wParam));
    } else if (m.message != WM_KEYUP && m.message != WM_SYSKEYUP && m.message != WM_MOUSEWHEEL) {
      DispatchMessageW(&m);
    }
    if (!IsWindow(owner)) break;
    if (was_active && !t.open() && GetActiveWindow() != top) t.Cancel();
  }
  g_tracking = outer;
  hold(false);
  return t.done() ? t.command() : 0;
}

void EndMenuTracking() {
  if (g_tracking) g_tracking->Cancel();
}

void TrackMenuBar(HWND window, UINT kind, LPARAM where_or_key) {
  // A person works menus on a display; without one (or with a test hook answering modal windows)
  // nobody could close a menu opened here.
  if (!ModalAnsweredOnScreen()) return;
  const bool system_menu = kind == SC_KEYMENU && where_or_key == ' ';
  if (!system_menu && !GetMenu(window)) return;
  MenuTracker t(window, 0, system_menu);
  SendMessageW(window, WM_ENTERMENULOOP, FALSE, 0);
  if (system_menu) {
    HMENU menu = GetSystemMenu(window, FALSE);
    PrepareSystemMenu(window, menu);
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    RECT frame;
    GetWindowRect(window, &frame);
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    t.StartPopup(menu, {frame.left, client.y});
  } else {
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
    if (kind == SC_MOUSEMENU) {
      t.StartBar(-1, false);
      t.Mouse(WM_LBUTTONDOWN, POINT{GET_X_LPARAM(where_or_key), GET_Y_LPARAM(where_or_key)});
    } else if (where_or_key == 0) {
      t.StartBar(0, false);
    } else {
      t.StartBar(-1, false);
      t.Char(static_cast<int>(where_or_key));
      if (t.bar_item() < 0) t.Key(VK_ESCAPE);  // no menu has that letter
    }
  }
  UINT command = t.done() ? t.command() : RunMenuLoop(t);
  SendMessageW(window, WM_EXITMENULOOP, FALSE, 0);
  if (command) PostMessageW(window, system_menu ? WM_SYSCOMMAND : WM_COMMAND, command, 0);
}

}  // namespace vx::user
