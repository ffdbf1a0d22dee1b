// An application that owns every skin and a current one. Skinned controls find their look
// through it; without one (a plain CWinApp) each control keeps a Classic component of its own.
#pragma once

#include "classlib/frames/skins/WKSkin.h"
#include "platform/mfc/mfc.h"

class CWKSkinnedApp : public CWinApp {
  DECLARE_DYNCREATE(CWKSkinnedApp)

 public:
  // Starts with "Classic" and "Office XP", the latter current.
  CWKSkinnedApp();
  ~CWKSkinnedApp() override;

  // Keeps the skin under its name; a skin of the same name that it replaces is deleted.
  void AddSkin(CWKSkin* pSkin);
  CWKSkin* GetCurrentSkin() const { return m_pCurrentSkin; }
  // TRUE when a skin of that name exists; otherwise no skin is current. The main window's tree
  // is then laid out and repainted so every control picks up the new look.
  BOOL SetCurrentSkin(LPCTSTR pszName);
  // Sends the window and all its descendants, parents first, a size pass and a full redraw.
  static void RefreshWindowTree(CWnd* pWnd);

 protected:
  CMapStringToPtr m_mapSkins{10};
  CWKSkin* m_pCurrentSkin = nullptr;
};

namespace vx::frames {
// The one lookup rule of every skinned control: the current skin's component when the
// application is skinned and has a current skin, else the control's own Classic component,
// created on first need and owned (deleted) by the control.
template <class Classic, class Component>
Component* LookupSkinComponent(Component*& own, Component* (CWKSkin::*getter)() const) {
  if (auto* app = DYNAMIC_DOWNCAST(CWKSkinnedApp, AfxGetApp())) {
    if (CWKSkin* skin = app->GetCurrentSkin()) return (skin->*getter)();
  }
  if (!own) own = new Classic;
  return own;
}
}  // namespace vx::frames
