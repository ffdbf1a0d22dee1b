/*
 * Maps menu handles to CMenu objects through two tables under one lock. Attach enters an object in
 * the permanent table, which does not own it; FromHandle looks there first and otherwise makes an
 * object that the temporary table owns until DeleteTempMenus. The permanent entry also decides
 * ownership: DestroyMenu, which the destructor calls, destroys the handle only if that entry names
 * the same object. Owner-draw messages reach permanent objects only.
 */
#include "platform/mfc/menu.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

std::mutex& Lock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<HMENU, CMenu*>& Permanent() {
  static auto* m = new std::map<HMENU, CMenu*>;
  return *m;
}
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary() {
  static auto* m = new std::map<HMENU, std::unique_ptr<CMenu>>;
  return *m;
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Permanent().find(menu);
  return it == Permanent().end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  // This lookup takes and releases the lock itself, so it must come before the guard below.
  if (CMenu* m = FromHandlePermanent(menu)) return m;
  std::lock_guard<std::mutex> g(Lock());
  auto& slot = Temporary()[menu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = menu;
  }
  return slot.get();
}

void vx::mfc::DeleteTempMenus() {
  std::map<HMENU, std::unique_ptr<CMenu>> doomed;
  {
    std::lock_guard<std::mutex> g(Lock());
    // Moved out under the lock and freed at the end of the function; pointers that FromHandle gave
    // out are invalid from then on.
    doomed.swap(Temporary());
  }
  for (auto& [h, m] : doomed) m->m_hMenu = nullptr;  // a temporary object never destroys its menu
}

BOOL CMenu::Attach(HMENU menu) {
  // Refuses null, so a failed load or create comes back as FALSE, and refuses to replace a handle
  // already held.
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  std::lock_guard<std::mutex> g(Lock());
  Permanent()[menu] = this;
  Temporary().erase(menu);
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  if (menu) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Permanent().find(menu);
    // Another object may have attached the same handle since; its entry stays.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  return menu;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Asked before Detach, which removes the entry. An object that does not own its handle just lets
  // go and returns TRUE.
  bool owned = FromHandlePermanent(m_hMenu) == this;
  HMENU menu = Detach();
  return owned ? ::DestroyMenu(menu) : TRUE;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEA(id)); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenuA(AfxGetResourceHandle(), name)); }

int CMenu::GetMenuString(UINT item, CString& out, UINT flags) const {
  // The first call only measures; the second fills a buffer with room for the closing zero.
  int n = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
  if (n <= 0) {
    out.Empty();
    return 0;
  }
  std::string text(size_t(n) + 1, '\0');
  n = ::GetMenuStringA(m_hMenu, item, text.data(), n + 1, flags);
  out = text.c_str();
  return n;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

bool vx::mfc::DispatchMenuOwnerDraw(UINT message, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (d->CtlType != ODT_MENU) return false;
    // For a menu item, hwndItem carries the menu's handle.
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(d->hwndItem));
    if (!menu) return false;
    menu->DrawItem(d);
    return true;
  }
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (m->CtlType != ODT_MENU) return false;
  // The request does not name the item's menu: the first menu object holding an item of that id.
  CMenu* owner = nullptr;
  {
    std::lock_guard<std::mutex> g(Lock());
    for (auto& [h, menu] : Permanent()) {
      if (::GetMenuState(h, m->itemID, MF_BYCOMMAND) != UINT(-1)) {
        owner = menu;
        break;
      }
    }
  }
  if (!owner) return false;
  // Called after the lock is released, so an override may look up menus itself.
  owner->MeasureItem(m);
  return true;
}
