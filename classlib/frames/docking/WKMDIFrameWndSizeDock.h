// An MDI frame whose children may turn into docked bars: the docked child that is active takes
// the place of the MDI client's active child for commands, keys, titles and menus, and closing
// the frame first puts every docked view back into its child.
#pragma once

#include "classlib/frames/docking/WKSizeViewBar.h"
#include "platform/mfc/mfc.h"

class CWKMDIChildWndSizeDock;

class CWKMDIFrameWndSizeDock : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CWKMDIFrameWndSizeDock)

 public:
  // The docked active child, else the MDI client's; null when its window has gone.
  CMDIChildWnd* GetActiveChild(BOOL* pMaximized = nullptr) const override;
  void SetDockedActiveChild(CWKMDIChildWndSizeDock* pChild);
  void ActivateChild(CWKMDIChildWndSizeDock* pChild);
  // Every dockable child is told whether it is the active one; the active view follows.
  void RefreshActivation();
  // Every docked child takes its view back (without being shown).
  void UndockAllChildren();
  // The bar moves into an MDI float window at `pt` (client coordinates of the MDI client), or
  // back into an ordinary floating frame where that window was.
  BOOL ShowBarAsMDIChild(CFrameWnd* pMainFrame, CControlBar* pBar, CPoint pt, DWORD dwFloatStyle, BOOL bShow);
  BOOL ShowBarFloating(CFrameWnd* pMainFrame, CControlBar* pBar, CPoint pt, DWORD dwFloatStyle);

  CDockBar* NewDockBar() override;
  CMiniDockFrameWnd* CreateFloatingFrame(DWORD style) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle = TRUE) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL DestroyWindow() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // Help contexts of commands start here: a command's context is its id above it.
  static constexpr LPARAM kHelpCommandBase = 0x10000;

  CWKSizeControlBar* m_pActiveSizeBar = nullptr;
  UINT m_nIDTracking = 0;  // the menu command under the highlight, 0 when none
  CWKMDIChildWndSizeDock* m_pDockedActiveChild = nullptr;
  BOOL m_bClosing = FALSE;

 protected:
  void OnClose();
  void OnWindowNew();
  // The View menu's check of a bar by its id; FALSE when the frame has no such bar.
  BOOL OnSizeBarCheck(UINT nID);
  // Help on a command: the active window first, then the frame, then the application's help.
  LRESULT OnCommandHelp(LPARAM lContext);
  // The children of the MDI client that can dock.
  template <class F>
  void ForEachDockableChild(F&& f);
};

class CWKMDIChildWndSizeDock : public CMDIChildWnd {
  DECLARE_DYNCREATE(CWKMDIChildWndSizeDock)

 public:
  CWKMDIChildWndSizeDock();

  // The dock command: registered once, used as system command and as command identifier.
  static UINT DockCommand();

  BOOL IsFrameSizeDock() const;
  CWKMDIFrameWndSizeDock* GetSizeDockFrame() const;
  CMDIChildWnd* GetActiveChild(BOOL* pMaximized = nullptr) const;
  BOOL IsDocked() const { return m_bDocked; }
  // Docks or undocks the view; FALSE in a frame that cannot dock children.
  BOOL SetDocked(BOOL bDock);
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszTitle, DWORD dwStyle, const RECT& rect, CMDIFrameWnd* pParent,
              CCreateContext* pContext) override;
  virtual void AppendDockCommand(HMENU hSysMenu);
  virtual void AppendDockMenuItem(HMENU hMenu);
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void ActivateFrame(int nCmdShow = -1) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle = TRUE) override;
  BOOL DestroyWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Whether the document lets this window close, its view counted as this window's wherever it
  // is docked or floating (another window showing the document: yes; else the document asks).
  BOOL AskToClose();
  // Closes after the document agreed: the view comes home first, then the window or the document.
  void CloseWithoutAsking();

  BOOL m_bReactivate = FALSE;
  CWKSizeViewBar m_wndViewBar;
  BOOL m_bDocked = FALSE;
  CString m_strDockMenuText;
  DWORD m_dwDockSides = CBRS_ALIGN_ANY;
  BOOL m_bClosing = FALSE;

  // A popup menu with the dock command at `screen`.
  void ShowDockMenu(CPoint screen);

 protected:
  void OnClose();
};
