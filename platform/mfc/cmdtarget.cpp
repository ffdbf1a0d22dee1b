/*
 * Finds and runs the handler of a command by searching message maps, and drives updates of menu
 * items and controls. FindEntry looks through an object's own table and then those of its bases;
 * OnCmdMsg hands the match to CallCommand, which casts the stored pointer back to the shape nSig
 * names. AfxUpdateMenuUI reuses one CCmdUI for a whole menu, and DoUpdate sends it through the
 * same OnCmdMsg with the update code, so the handler changes the item through the object it
 * receives.
 */
#include "platform/mfc/cmdtarget.h"

#include "platform/mfc/wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const VxMessageMap* CCmdTarget::GetThisMessageMap() {
  static const VxMapEntry entries[] = {{0, 0, 0, 0, kSigEnd, nullptr}};
  // The null base getter ends FindEntry's walk.
  static const VxMessageMap map = {nullptr, entries};
  return &map;
}

const VxMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const VxMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const VxMessageMap* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const VxMapEntry* e = map->lpEntries; e->nSig != kSigEnd; ++e) {
      if (e->nMessage == 0xC000) {  // a registered message: the entry holds its number's address
        if (*reinterpret_cast<const UINT*>(e->nSig) == message) return e;
        continue;
      }
      // Both ends of the id range count, and the first match wins, so an earlier entry hides a
      // later one that overlaps it.
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::CallCommand(const VxMapEntry* e, UINT id, void* extra) {
  switch (e->nSig) {
    case kSigVoid:
      (this->*e->pfn)();
      return TRUE;
    case kSigBool:
      return (this->*reinterpret_cast<BOOL (CCmdTarget::*)()>(e->pfn))();
    case kSigId:
      (this->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(e->pfn))(id);
      return TRUE;
    case kSigUpdateUi:
      (this->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(static_cast<CCmdUI*>(extra));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  const VxMapEntry* e = FindEntry(WM_COMMAND, UINT(nCode), nID);
  if (!e) return FALSE;
  if (pHandlerInfo) return TRUE;  // only asked whether a handler exists
  // The handler's answer is dropped: finding an entry is what counts as handled.
  CallCommand(e, nID, pExtra);
  return TRUE;
}

void CCmdUI::Enable(BOOL on) {
  m_bEnableChanged = TRUE;
  if (m_hMenu) {
    EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  } else if (m_pOther) {
    m_pOther->EnableWindow(on);
  }
}

void CCmdUI::SetCheck(int check) {
  if (m_hMenu) {
    CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    m_pOther->SendMessage(BM_SETCHECK, WPARAM(check), 0);
  }
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCSTR text) {
  if (m_hMenu) {
    // ModifyMenuA replaces the item's state, so the grayed and checked bits are read first and
    // passed back in.
    UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED | MF_DISABLED);
    ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disable_if_no_handler) {
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (!handled && disable_if_no_handler && !m_bEnableChanged) {
    int dummy = 0;
    // The non-null last argument makes this a query, so the command itself does not run.
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &dummy));
  }
  return handled;
}

void AfxUpdateMenuUI(HMENU menu, CCmdTarget* target, BOOL disable_if_no_handler) {
  CCmdUI ui;
  ui.m_hMenu = menu;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == UINT(-1)) continue;  // separators and sub-menus
    ui.m_nIndex = UINT(i);
    ui.m_nID = id;
    ui.DoUpdate(target, disable_if_no_handler);
  }
}
