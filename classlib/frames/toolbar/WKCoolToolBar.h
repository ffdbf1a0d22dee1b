// The library's tool bar: a flat "cool" look, button texts chosen by a text type, drop-down
// arrows, per-state colours, a bar icon, drag and drop forwarders and drawing through a skin.
#pragma once

#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"
#include "platform/mfc/mfc.h"

// A thin base that makes CreateEx overridable.
class CMFCToolBar : public CToolBar {
 public:
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
    return CToolBar::CreateEx(pParentWnd, dwCtrlStyle, dwStyle, rcBorders, nID);
  }
};

// Button texts by SetButtonsText.
enum {
  WK_TBTEXT_PROMPT = 0,   // the command string up to its first newline
  WK_TBTEXT_TOOLTIP = 1,  // the part after the first newline
  WK_TBTEXT_MENU = 2,     // the command's text in the main window's menu
  WK_TBTEXT_CUSTOM = 3,   // texts set by the program
  WK_TBTEXT_NONE = 4,
};

// Colour value meaning "the system's colour for that part".
#define WK_TBCOLOR_DEFAULT 0xFF000000u

class CWKCoolToolBar : public CMFCToolBar {
 public:
  CWKCoolToolBar();
  ~CWKCoolToolBar() override;

  // The common controls' version (major << 16 | minor) for every bar of the process, read once;
  // 4.0 when it cannot be read.
  static DWORD GetComCtlVersion();
  static bool HasComCtl471() { return GetComCtlVersion() >= 0x40047; }

  void SetButtonsText(UINT nFirstID, UINT nLastID, int nTextType);
  int GetTextType() const { return m_nTextType; }
  void SetDropDownArrow(BOOL bDropDownArrow);
  BOOL GetDropDownArrow() const;
  int GetDropDownArrowWidth() const { return m_nDropDownArrowWidth; }
  CWKToolbarSkin* GetToolbarSkin();

  virtual CWKSHBDropSource* GetDropSource() {
    m_dropSource.m_pOwner = this;
    return &m_dropSource;
  }
  virtual CWKSHBDropTarget* GetDropTarget() { return &m_dropTarget; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

  BOOL m_bNT;
  int m_nDropDownArrowWidth;
  int m_nTextType = WK_TBTEXT_CUSTOM;
  BOOL m_bCool = FALSE;
  BOOL m_bDrawSeparators = TRUE;
  BOOL m_bDropDownArrows = FALSE;  // the setting's only store with common controls before 4.71
  int m_nIndent = 0;
  int m_nMinButtonWidth = -1;
  int m_nMaxButtonWidth = -1;
  // Text, background and border colour for the states default, hot, selected and checked.
  COLORREF m_clrColors[12];
  HICON m_hBarIcon = nullptr;
  UINT m_nDroppedButton = 0;  // the command whose drop-down list is open, till the skin draws it

 protected:
  CSize CalcLayout(DWORD dwMode, int nLength = -1) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CWKSHBDropSource m_dropSource;
  CWKSHBDropTarget m_dropTarget;
  CWKToolbarSkin* m_pOwnSkin = nullptr;
};

// Updates one tool bar button's state byte, sending TB_SETSTATE only on a change.
class CWKCoolToolBarCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;

 private:
  void SetState(BYTE state);
  BYTE GetState() const;
};
