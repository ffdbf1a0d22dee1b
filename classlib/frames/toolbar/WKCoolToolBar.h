// The library's tool bar: a flat "cool" look, button texts chosen by a text type, drop-down
// arrows, per-state colours, a bar icon, drag and drop forwarders and drawing through a skin.
#pragma once

#include <map>
#include <utility>
#include <vector>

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

// The owner's notification before each customisation step (WM_NOTIFY, code WM_WKTB_CUSTOMIZE):
// a non-zero answer means the owner handled the command and the bar does nothing more.
#define WM_WKTB_CUSTOMIZE 0x8083
struct WKTBCUSTOMIZE {
  NMHDR hdr;
  DWORD dwCommand;
  DWORD dwParam;
};
// Customisation commands (WM_COMMAND to the bar); their menu texts share their numbers' strings.
#define ID_WKTB_SELECT 0x807C
#define ID_WKTB_DELETE 0x807D
#define ID_WKTB_OWNER 0x807E
#define ID_WKTB_HIDETEXT 0x807F
#define ID_WKTB_SHOWTEXT 0x8080
#define ID_WKTB_SEPARATORBEFORE 0x8081
#define ID_WKTB_SEPARATORAFTER 0x8082
#define IDS_WKTB_DELETE 26585
#define IDS_WKTB_OWNER 26586
#define IDS_WKTB_HIDETEXT 26587
#define IDS_WKTB_SHOWTEXT 26588
#define IDS_WKTB_SEPARATORBEFORE 26589
#define IDS_WKTB_SEPARATORAFTER 26590

// Colour value meaning "the system's colour for that part".
#define WK_TBCOLOR_DEFAULT 0xFF000000u

// Where a custom button's window shows (mode mask bits); elsewhere a plain button stands in.
#define WK_CBM_DOCKED_VERT 1
#define WK_CBM_DOCKED_HORZ 2
#define WK_CBM_FLOATING 4

// A window hosted on a separator place of a bar. The object that owns the window is the
// customisation's; the layout only reads the descriptor.
class CWKCustomButton;
struct _tagWKCUSTOMBUTTONDESCRIPTOR {
  CWKCustomButton* pButton = nullptr;
  UINT nControlID = 0;     // the window's id and the command id of its place
  int nPlaceWidth = -1;    // the separator place's width while the window shows
  int nWindowWidth = -1;   // the window's width when above 0
  UINT nModeMask = WK_CBM_DOCKED_VERT | WK_CBM_DOCKED_HORZ | WK_CBM_FLOATING;
  int nSubstituteImage = -1;  // the plain button's image where the window does not show
};
typedef _tagWKCUSTOMBUTTONDESCRIPTOR WKCUSTOMBUTTONDESCRIPTOR;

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

  // Redraws the bar: with bRecalcLayout the docking frame lays out again first; bFrameChanged
  // has the non-client area computed and drawn again.
  void RedrawToolBar(BOOL bRecalcLayout = TRUE, BOOL bFrameChanged = TRUE);
  void RedrawButton(int nIndex);
  void SetBarIcon(HICON hIcon);
  HICON GetBarIcon() const { return m_hBarIcon; }
  const CRect& GetBarIconRect() const { return m_rectBarIcon; }

  virtual BOOL DeleteButton(int nIndex) { return BOOL(SendMessage(TB_DELETEBUTTON, WPARAM(nIndex))); }

  // ---- Customisation (who may change the bar, and how) ----
  BOOL IsCustomizable(BOOL bAdvanced) const;
  void SetCustomizable(BOOL bCustomizable, BOOL bAdvanced);
  // The commands the customise dialog offers; without them the bar is never customisable.
  void SetCustomizeCommands(const UINT* pIDs, int nCount);
  void SetCustomizeMode(BOOL bOn) { m_bCustomizeMode = bOn; }
  BOOL GetCustomizeMode() const { return m_bCustomizeMode; }
  // Where customisation notifications go; null: the parent.
  void SetNotifyWnd(CWnd* pWnd) { m_pNotifyWnd = pWnd; }
  // Selects a button for customisation (-1: none); returns the index selected before.
  int SelectCustomizedButton(int nIndex);
  int GetCustomizedButton() const { return m_nCustomizedButton; }
  // The context menu of the customisation commands for a button; the caller destroys it.
  HMENU BuildCustomizeMenu(int nIndex);
  void ShowCustomizeMenu(int nIndex, int x, int y);
  // A text hidden from its button, kept by command id.
  CString GetHiddenText(UINT nID) const;

  // ---- Custom buttons ----
  BOOL InsertCustomButton(int nIndex, int nRegIndex, DWORD dwStyle, CWnd* pParent = nullptr,
                          LPCSTR pszClass = nullptr, LPCSTR pszName = nullptr);
  void PlaceCustomButton(int nIndex);
  void PlaceCustomButtons(int nFirst = 0, int nLast = -1);
  int FindCustomButton(UINT nCtrlID) const;
  BOOL IsCustomButton(UINT nCtrlID) const { return FindCustomButton(nCtrlID) >= 0; }
  // The descriptor at a button index, or null.
  const WKCUSTOMBUTTONDESCRIPTOR* GetCustomButton(int nIndex) const;

  // ---- Persistence ----
  virtual BOOL SaveBarState(LPCSTR pszSection, LPCSTR pszName, BOOL bProperties);
  virtual BOOL LoadBarState(LPCSTR pszSection, LPCSTR pszName, BOOL bProperties);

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
  // Texts hidden by the user, by command id, and hosted windows, by button index: both filled
  // only through customisation.
  CMap<UINT, UINT, CString, const CString&> m_mapHiddenTexts;
  CMap<int, int, WKCUSTOMBUTTONDESCRIPTOR*, WKCUSTOMBUTTONDESCRIPTOR*> m_mapCustomButtons;

 protected:
  CSize CalcLayout(DWORD dwMode, int nLength = -1) override;
  int WrapToolBar(TBBUTTON* pData, int nCount, int nWidth) override;
  CSize CalcSize(TBBUTTON* pData, int nCount) override;
  void CalcInsideRect(CRect& rect, BOOL bHorz) const override;
  void DrawGripper(CDC* pDC, const CRect& rect) override;
  virtual void DrawBarIcon(CDC* pDC, const CRect& rect);
  // Room a derived bar keeps round its buttons (amounts per side); nHorz is 2 for a horizontal bar.
  virtual void GetExtraMargins(CRect& rectMargins, int nHorz) const { (void)rectMargins, (void)nHorz; }
  virtual void DrawNonClientExtra(CDC* pDC, const CRect& rect) { (void)pDC, (void)rect; }
  virtual void OnFloatingStateChanged(int nFloating);
  virtual void OnAlignmentChanged(DWORD dwAlignment);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CWKSHBDropSource m_dropSource;
  CWKSHBDropTarget m_dropTarget;
  CWKToolbarSkin* m_pOwnSkin = nullptr;
  CRect m_rectBarIcon{0, 0, 0, 0};
  int m_nFloatingState = 3;    // not known yet
  DWORD m_dwAlignment = DWORD(-1);
  BOOL m_bRecalcLayout = FALSE;  // the docking frame lays out at the bar's request
  UINT m_nDeferred = 0;          // kDeferRedraw | kDeferPlace, done at idle time
  enum { kDeferRedraw = 1, kDeferPlace = 2 };


  // Customisation state.
  int m_nCustomizedButton = -1;
  BOOL m_bAdvancedCustomizable = FALSE;
  BOOL m_bCustomizeMode = FALSE;
  CWnd* m_pNotifyWnd = nullptr;
  std::vector<UINT> m_customizeCommands;
  BOOL m_bDragging = FALSE;
  int m_nDropIndex = -1;
  BOOL m_bRestoring = FALSE;   // the bar itself inserts, deletes or restores buttons

  // The customisation side of the window procedure and of reflected notifications; TRUE when
  // the message was handled (*pResult holds the answer).
  BOOL CustomizeWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL OnCustomizeNotify(NMHDR* pHdr, LRESULT* pResult);
  // Asks the owner first; TRUE when it handled the command.
  BOOL NotifyOwner(DWORD dwCommand, DWORD dwParam = 0);
  void RedrawWithLayout();

 private:
  int LayoutWidth(const TBBUTTON& b, int index) const;
  void PaintNonClient();
  // WM_PAINT with tool bar controls older than 4.71; false when the usual painting applies.
  bool PaintWithOldControls();
  BOOL IsHorizontalNow() const { return (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING); }
  // Lays custom buttons not shown in this mode out as their plain stand-ins; undone by the caller.
  std::vector<std::pair<int, TBBUTTON>> SubstituteHiddenCustomButtons(DWORD dwMode);
  void AfterInsert(int nIndex);
  void AfterDelete(int nIndex);
  void AfterMove(int nFrom, int nTo);
  BOOL IsPlainSeparator(int nIndex) const;
  void OnCustomizeCommand(UINT nID);
  int HitCustomizeIndex(CPoint point);
  void ApplyTextType();
  // The hosted windows' descriptors by index, in index order, and putting such a set back (the
  // descriptors stay allocated; the bar owns them).
  std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> CustomButtonsByIndex() const;
  void SetCustomButtons(const std::map<int, WKCUSTOMBUTTONDESCRIPTOR*>& byIndex);
  BOOL HostsCustomButton(int nIndex) const;
  void FreeCustomButtons();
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
