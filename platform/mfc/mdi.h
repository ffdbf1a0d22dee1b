// Multiple-document frames: the MDI frame holds an MDI client window, whose children are the
// document frames (CMDIChildWnd, WS_EX_MDICHILD). The client keeps the children in the order
// they were made, one of them active; maximising the active child maximises the next one
// activated. Commands reach the active child (its view and document) before the frame.
#pragma once

#include <vector>

#include "platform/mfc/docview.h"

#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_MDIREFRESHMENU 0x0234
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE136
#define VX_MDICLIENT_CLASS "MDIClient"

struct MDICREATESTRUCTA {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
};
struct CLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
};

// Ctrl+F6 and Ctrl+Tab activate the next child (with Shift the previous one), Ctrl+F4 closes the
// active one. TRUE when the key was taken.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)

 public:
  // The MDI client fills the frame's pane area; `window_menu` receives the children's names.
  virtual BOOL CreateClient(LPCREATESTRUCT cs, HMENU window_menu);
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  // The active child, with whether it is maximised.
  CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
  // The child that commands, menus and new windows go to: the active one, unless a frame keeps
  // children of its own kind active outside the client.
  virtual CMDIChildWnd* GetActiveChild(BOOL* maximized = nullptr) const { return MDIGetActive(maximized); }
  void MDIActivate(CWnd* child) { ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0); }
  void MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
  void MDIPrev() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
  void MDIMaximize(CWnd* child) { ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0); }
  void MDIRestore(CWnd* child) { ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0); }
  void MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
  void MDITile(int how = MDITILE_HORIZONTAL) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, WPARAM(how), 0); }
  HMENU MDISetMenu(HMENU frame_menu, HMENU window_menu);
  CFrameWnd* GetActiveFrame() override;
  void OnUpdateFrameTitle(BOOL add_to_title = TRUE) override;
  // The menu of the active child's template, or the frame's own.
  virtual void OnUpdateFrameMenu(HMENU alt_menu);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnWindowNew();
  void OnWindowArrange(UINT id);

  HWND m_hWndMDIClient = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)

 public:
  // Made through the client (WM_MDICREATE) under the frame `parent` (the main window when null).
  virtual BOOL Create(LPCSTR class_name, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                      const RECT& rect = CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), CMDIFrameWnd* parent = nullptr,
                      CCreateContext* context = nullptr);
  BOOL LoadFrame(UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
  BOOL DestroyWindow() override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIDestroy() { DestroyWindow(); }
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void ActivateFrame(int cmd_show = -1) override;
  void OnUpdateFrameTitle(BOOL add_to_title = TRUE) override;
  LRESULT OnMDIActivate(WPARAM deactivated, LPARAM activated);
  // The child's (its template's) accelerators act for the MDI frame.
  BOOL PreTranslateMessage(MSG* msg) override;

  HMENU m_hMenuShared = nullptr;  // the frame's menu while this child is active (the template's)

 protected:
  DECLARE_MESSAGE_MAP()
};
