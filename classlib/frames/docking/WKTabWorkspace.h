// A strip of tabs over an MDI client: one tab for each visible document window with its title
// and small icon, the active window's tab selected; a click activates a window, a double click
// maximises or restores it. MdiClientTabHook takes over the MDI client's window, keeps the strip
// and turns the client's own messages into updates of the strip.
#pragma once

#include <vector>

#include "classlib/frames/skins/WKTabSkin.h"
#include "platform/mfc/mfc.h"

class MdiClientTabHook;

#define WKTAB_TIMER 333
#define WKTAB_PERIOD 500

class CWKTabWorkspace : public CTabCtrl {
  DECLARE_DYNAMIC(CWKTabWorkspace)

 public:
  struct TabEntry {
    CString strText;       // the title as the window had it
    CString strClassName;  // tells a reused window handle apart
    CWnd* pWnd = nullptr;
    int nMade = 1;
  };

  // Tabs for new windows (bAddNew), icons brought up to date (bUpdateIcons).
  void UpdateTabs(BOOL bAddNew, BOOL bUpdateIcons);
  int FindTab(HWND hWnd) const;
  BOOL InsertTab(int nIndex, CWnd* pChild, BOOL bRecalc, BOOL bOnlyVisible);
  BOOL RemoveTab(CWnd* pChild, BOOL bRecalc);
  virtual void GetTabText(CString& strText, CWnd* pWnd);
  int GetIconImage(HICON hIcon);
  static HICON GetWindowIcon(HWND hWnd);
  CWKTabSkin* GetTabSkin();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  ~CWKTabWorkspace() override;

  std::vector<TabEntry> m_arrTabs;
  std::vector<HICON> m_arrIcons;
  CImageList m_imageList;
  MdiClientTabHook* m_pHook = nullptr;
  int m_nMargin = 2;
  CWKTabSkin* m_pOwnedSkin = nullptr;

 protected:
  static CString ClassNameOf(HWND hWnd);
  CMDIFrameWnd* Frame() const;
  void RecalcFrame();
};

class MdiClientTabHook : public CWnd {
 public:
  static constexpr int kStripHeight = 26;

  ~MdiClientTabHook() override;
  // Takes over the frame's MDI client and makes the strip above its children.
  BOOL Install(CMDIFrameWnd* pFrame);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CWKTabSkin* GetTabSkin();

  CWKTabWorkspace m_wndTabs;
  CMDIFrameWnd* m_pFrame = nullptr;
  BOOL m_bLayoutDirty = FALSE;
  CWKTabSkin* m_pOwnedSkin = nullptr;

 protected:
  // The strip covers the band the client keeps free at its top.
  void PlaceStrip();
  void PostUpdate();
};
