// CMenu: a menu handle as an object. Menus loaded or created through an object are destroyed
// with it unless detached; FromHandle gives a temporary object for any other menu (kept until
// the thread's idle time). Owner-drawn items of a menu an object owns are drawn and measured by
// its DrawItem and MeasureItem.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

class CWnd;

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }  // NOLINT
  HMENU GetSafeHmenu() const { return m_hMenu; }

  static CMenu* FromHandle(HMENU menu);
  static CMenu* FromHandlePermanent(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCSTR name);
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR item = nullptr) { return ::AppendMenuA(m_hMenu, flags, id, item); }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR item = nullptr) {
    return ::InsertMenuA(m_hMenu, position, flags, id, item);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR item = nullptr) {
    return ::ModifyMenuA(m_hMenu, position, flags, id, item);
  }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  UINT EnableMenuItem(UINT item, UINT enable) { return UINT(::EnableMenuItem(m_hMenu, item, enable)); }
  UINT CheckMenuItem(UINT item, UINT check) { return UINT(::CheckMenuItem(m_hMenu, item, check)); }
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
  }
  BOOL SetMenuDefaultItem(UINT item, BOOL by_position = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, by_position); }
  UINT GetMenuDefaultItem(UINT flags, BOOL by_position = FALSE) const { return ::GetMenuDefaultItem(m_hMenu, by_position, flags); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
  UINT GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  int GetMenuString(UINT item, CString& out, UINT flags) const;
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFOA info, BOOL by_position = FALSE) const {
    return ::GetMenuItemInfoA(m_hMenu, item, by_position, info);
  }
  BOOL SetMenuItemInfo(UINT item, LPCMENUITEMINFOA info, BOOL by_position = FALSE) {
    return ::SetMenuItemInfoA(m_hMenu, item, by_position, info);
  }
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  // Shows the popup; with TPM_RETURNCMD the chosen command comes back (0 for none), otherwise it
  // is sent to `owner` as WM_COMMAND.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
};

namespace vx::mfc {
// WM_DRAWITEM or WM_MEASUREITEM of a menu item: handled by the menu's object when it has one.
bool DispatchMenuOwnerDraw(UINT message, LPARAM lParam);
// Forgets the temporary objects CMenu::FromHandle made (with the windows' ones at idle time).
void DeleteTempMenus();
}  // namespace vx::mfc
