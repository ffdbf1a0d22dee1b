/*
 * Keeps skins in a map by name and deletes them on destruction, while the current skin is only a
 * borrowed pointer into that map. Choosing a skin looks it up, then pushes a size message and a
 * repaint through the main window's tree.
 */
#include "classlib/frames/skins/WKSkinnedApp.h"

IMPLEMENT_DYNCREATE(CWKSkinnedApp, CWinApp)

CWKSkinnedApp::CWKSkinnedApp() : CWinApp(nullptr) {
  AddSkin(new CWKSkinClassic);
  AddSkin(new CWKSkinXP);
  SetCurrentSkin("Office XP");
}

CWKSkinnedApp::~CWKSkinnedApp() {
  POSITION pos = m_mapSkins.GetStartPosition();
  while (pos) {
    CString name;
    void* skin = nullptr;
    m_mapSkins.GetNextAssoc(pos, name, skin);
    delete static_cast<CWKSkin*>(skin);
  }
  m_mapSkins.RemoveAll();
  m_pCurrentSkin = nullptr;
}

void CWKSkinnedApp::AddSkin(CWKSkin* pSkin) {
  CString name = pSkin->GetName();
  void* old = nullptr;
  if (m_mapSkins.Lookup(name, old) && old != pSkin) {
    // The current pointer moves to the replacement before the old skin is deleted, so it never
    // dangles; adding the same pointer again deletes nothing.
    if (m_pCurrentSkin == old) m_pCurrentSkin = pSkin;
    delete static_cast<CWKSkin*>(old);
  }
  m_mapSkins.SetAt(name, pSkin);
}

BOOL CWKSkinnedApp::SetCurrentSkin(LPCTSTR pszName) {
  void* skin = nullptr;
  BOOL found = m_mapSkins.Lookup(pszName, skin);
  m_pCurrentSkin = found ? static_cast<CWKSkin*>(skin) : nullptr;
  // The constructor's call stops short here, because m_pMainWnd is still null then.
  if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) RefreshWindowTree(m_pMainWnd);
  return found;
}

namespace {
void RefreshWindow(HWND hwnd) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  ::SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) RefreshWindow(child);
}
}  // namespace

void CWKSkinnedApp::RefreshWindowTree(CWnd* pWnd) {
  if (pWnd && pWnd->m_hWnd) RefreshWindow(pWnd->m_hWnd);
}
