// A frame's menu shown as a cool tool bar: one text button per top-level item (button i carries
// command i + 1), each dropping its submenu as a bitmap menu when the main window has an
// organizer; with a maximised MDI child, the child's icon (its system menu) and its minimise,
// restore and close buttons. It keeps track of the open menu so that moving between menus,
// clicking the open menu's button again and keyboard activation behave like a menu bar, and it
// stores a customised menu in the profile.
//
// Keyboard: the frame passes its messages through PreTranslateFrameMessage. Alt pressed and
// released alone, or F10, activates the bar (focus on the bar, first button hot, the frame told
// it is in its menu loop); Alt with a mnemonic (the character after "&" in a top-level text, in
// any case) opens that menu at once. While the bar is active: Left and Right move the hot button
// (wrapping), Down, Return or Space open the hot menu, a mnemonic opens its menu, Escape, Alt or
// F10 give the focus back. A menu opened from the keyboard returns the bar to keyboard activation
// on its button when it closes.
#pragma once

#include "classlib/frames/toolbar/WKCoolToolBar.h"

class CDocTemplate;

// Opens the top-level menu of the index in wParam; only the last queued one counts.
#define WM_OPENMENU 0x808D
// Sent to the frame after a menu was stored: wParam the menu, lParam the section name.
#define WM_MENUSTATESAVED 0x8073

// During customisation a menu is not tracked: the owner gets this customisation notification
// (code WM_WKTB_CUSTOMIZE, command 32910) with where the menu would open, to show it itself.
#define WKMB_CUSTOMIZE_OPENMENU 32910
struct WKMBOPENMENU {
  WKTBCUSTOMIZE notify;  // dwCommand WKMB_CUSTOMIZE_OPENMENU
  HMENU hMenu;
  UINT nFlags;  // TPM_ alignment
  int x, y;
  int nDirection;  // 1 down, 2 right, 4 left, 8 up
};

// Hit codes of the maximised MDI child's elements.
#define WKMB_HIT_ICON (-5)
#define WKMB_HIT_CLOSE (-4)
#define WKMB_HIT_RESTORE (-3)
#define WKMB_HIT_MINIMIZE (-2)
#define WKMB_HIT_NONE (-1)

class CWKMenuBar : public CWKCoolToolBar {
  DECLARE_DYNAMIC(CWKMenuBar)

 public:
  CWKMenuBar();
  ~CWKMenuBar() override;

  // Shows `hMenu` (one button per top-level item) for `pFrame`.
  BOOL SetMenu(HMENU hMenu, CFrameWnd* pFrame);
  HMENU GetMenu() const { return m_hMenu; }
  CString GetItemText(int nIndex) const;

  void TrackMenu(int nIndex);
  void EndTracking();
  BOOL SetKeyboardActive(BOOL bOn, int nIndex);
  BOOL IsKeyboardActive() const { return m_bKeyboardActive; }
  void UpdateMDIIcon(BOOL bRedraw);
  void UpdateMenuFont(BOOL bRedraw);
  // mode 0 client, 1 screen, 2 window coordinates; a button index or a WKMB_HIT_ code.
  int HitTest(CPoint pt, int nMode);
  int GetOpenMenu() const { return m_nOpenMenu; }
  int GetPressedMDIElement() const { return m_nPressedMDIElement; }
  HICON GetMDIIcon() const { return m_hMDIIcon; }
  // Close, restore and minimise, window coordinates.
  const CRect* GetMDIButtonRects() const { return m_rcMDIButtons; }

  BOOL SaveMenuState(HMENU hMenu, LPCSTR pszName);
  // Replaces the items of `hMenu` by the stored ones; FALSE (the menu as it was) when nothing is
  // stored or the stored bytes are not one whole menu of the stored size.
  BOOL LoadMenuState(HMENU hMenu, LPCSTR pszName);
  void SaveChangedMenu();
  void SetMenuTemplate(HMENU hMenu, CDocTemplate* pTemplate) { m_mapTemplates.SetAt(hMenu, pTemplate); }
  void MarkMenuChanged(HMENU hMenu) { m_mapChanged.SetAt(hMenu, TRUE); }

  // Alt, F10 and mnemonics for the frame (see above); TRUE when the message was used.
  BOOL PreTranslateFrameMessage(MSG* pMsg);

  // Bars alive in the process (they share one mouse hook).
  static int GetHookUsers();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  CSize CalcLayout(DWORD dwMode, int nLength = -1) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void OnDropDown(int nIndex);
  int FindMnemonic(TCHAR ch) const;
  void PlaceMDIElements();
  CMDIChildWnd* MaximizedChild() const;

  HMENU m_hMenu = nullptr;
  int m_nOpenMenu = -1;
  int m_nNextMenu = -1;
  int m_nClosedByOwnButton = -1;
  BOOL m_bKeyboardTracking = FALSE;
  CFrameWnd* m_pFrame = nullptr;
  HICON m_hMDIIcon = nullptr;
  CRect m_rcMDIIcon{0, 0, 0, 0};
  CRect m_rcMDIButtons[3];
  int m_nPressedMDIElement = -1;
  BOOL m_bKeyboardActive = FALSE;
  CFont m_fontMenu;
  CMap<HMENU, HMENU, CDocTemplate*, CDocTemplate*> m_mapTemplates{10};
  CMap<HMENU, HMENU, BOOL, BOOL> m_mapChanged{10};
  UINT_PTR m_nPressTimer = 0;
  int m_nDragButton = -1;
  BOOL m_bClicksBetweenButtons = FALSE;
  BOOL m_bAltDown = FALSE;  // Alt went down with nothing after it yet
};
