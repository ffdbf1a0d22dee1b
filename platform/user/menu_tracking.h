// A menu as a person works it with the pointer and the keys: a window's menu bar, or a popup menu
// at a point (TrackPopupMenu, the system menu), each popup and sub-menu in a window of its own.
//
// The owner hears what it expects along the way: WM_INITMENU once, WM_INITMENUPOPUP before each
// popup shows (so it can gray and check items), WM_MENUSELECT as the selection moves and with
// 0xFFFF when the menu closes. What was chosen is the tracker's command(); the caller sends it.
#pragma once

#include <vector>

#include "platform/user/user.h"

namespace vx::user {

class MenuTracker {
 public:
  // `system`: the commands are the system menu's (WM_SYSCOMMAND rather than WM_COMMAND).
  MenuTracker(HWND owner, UINT flags, bool system = false);
  MenuTracker(const MenuTracker&) = delete;
  MenuTracker& operator=(const MenuTracker&) = delete;
  ~MenuTracker();  // closes whatever is still open

  // On the owner's menu bar: `item` selected (-1: none) and its popup opened when `open`.
  void StartBar(int item, bool open);
  // A popup menu at a screen point, as TrackPopupMenu's flags place it.
  void StartPopup(HMENU menu, POINT at);

  // A mouse message of the client kind (WM_MOUSEMOVE, WM_LBUTTONDOWN ... WM_MBUTTONUP) at a
  // screen point.
  void Mouse(UINT message, POINT screen);
  // Whether a mouse message belongs to the window under the pointer rather than to the menu: with
  // the bar selected for the keys and none of its menus open, a press off its items ends the menu
  // and acts where it lands.
  bool PassesOn(UINT message, POINT screen) const;
  // A key going down; false when it means nothing to the menu (a character key: its WM_CHAR
  // comes to Char).
  bool Key(UINT vk);
  // A typed character: the mnemonic of an item of the innermost open menu.
  void Char(int ch);

  // Closes the menu without a command (EndMenu).
  void Cancel() { Finish(0); }
  bool done() const { return done_; }
  // Whether a popup or a menu of the bar is open.
  bool open() const { return !levels_.empty(); }
  UINT command() const { return command_; }
  bool system() const { return system_; }
  HWND owner() const { return owner_; }
  // What is open, for tests: the popup windows from the outermost, the bar's selected item.
  std::vector<HWND> popups() const;
  int bar_item() const { return bar_item_; }

 private:
  struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
  };
  int Hot(size_t level) const;
  void SetHot(size_t level, int item);
  void SelectBar(int item);
  void OpenBarPopup(bool select_first);
  // Opens the sub-menu of the innermost level's hot item; false when it has none.
  bool OpenSubmenu(bool select_first);
  void Open(HMENU menu, int index, POINT at, const RECT* exclude, UINT flags, bool select_first);
  void CloseLevelsFrom(size_t level);
  void Finish(UINT command);
  // Acts on an item of the innermost level: opens its sub-menu or chooses its command.
  void Activate(int item, bool by_keys);
  int Step(size_t level, int from, int delta) const;
  int BarStep(int from, int delta) const;
  std::vector<RECT> BarItems() const;  // on the screen

  HWND owner_;
  UINT flags_;
  bool system_;
  HMENU bar_ = nullptr;
  int bar_item_ = -1;
  std::vector<Level> levels_;
  bool done_ = false;
  UINT command_ = 0;
};

// Runs the tracker's modal loop on the calling thread until the menu closes; the messages that are
// not the menu's are dispatched as usual, and a press the menu passes on stays queued for the
// caller's loop. While a menu is open the mouse is captured by the owner (and the X pointer
// grabbed on a display). Returns the chosen command (0: none).
UINT RunMenuLoop(MenuTracker& tracker);
// Closes the menu the calling thread is working, if any.
void EndMenuTracking();

// The menu bar of `window` worked from a WM_SYSCOMMAND: SC_MOUSEMENU with the pointer at `where`
// (screen), SC_KEYMENU with the typed character `key` (0: the bar selected without a popup; ' ':
// the system menu). The chosen command is posted as WM_COMMAND (WM_SYSCOMMAND for the system menu).
void TrackMenuBar(HWND window, UINT kind, LPARAM where_or_key);

}  // namespace vx::user
