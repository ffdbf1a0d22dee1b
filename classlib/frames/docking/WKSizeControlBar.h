// A control bar whose size the user sets: one size for each placement (floating, docked in a
// horizontal row, docked in a vertical column), a caption strip with a gripper, a close and a
// maximise button while docked, a right-click menu, and the focus look of the bar that holds the
// keyboard.
#pragma once

#include "classlib/frames/skins/WKDockbarSkin.h"
#include "platform/mfc/mfc.h"

// Size bar styles.
#define SIZEBAR_DESTROYONCLOSE 0x01   // closing its floating frame destroys and deletes the bar
#define SIZEBAR_AUTODELETE 0x02       // destroyed and deleted with its frame
#define SIZEBAR_CONTEXTMENU 0x04      // a right click shows the bar's menu
#define SIZEBAR_MDICHILDMENU 0x10     // the menu offers showing the bar as an MDI child
#define SIZEBAR_NOGRIPPER 0x20        // no caption strip while docked
#define SIZEBAR_NOCLOSEBUTTON 0x40
#define SIZEBAR_NOMAXIMIZEBUTTON 0x80
#define SIZEBAR_NOTITLE 0x100
#define SIZEBAR_SOLIDCAPTION 0x200    // the strip is a filled caption in the (in)active colour

// The bar menu's commands (their texts are string resources of the same number).
#define ID_SIZEBAR_ALLOWDOCKING 26431
#define ID_SIZEBAR_HIDE 26432
#define ID_SIZEBAR_MDICHILD 26433

// Private messages: append the bar menu's items to the menu in wParam; a bar was just floated.
#define WKM_APPENDBARMENU 0x80CC
#define WKM_BARFLOATED 0x80CD

// The pressed caption button.
#define SIZEBAR_HIT_NONE (-1)
#define SIZEBAR_HIT_MAXIMIZE (-2)
#define SIZEBAR_HIT_CLOSE (-3)

class CWKSizeControlBar : public CControlBar {
  DECLARE_DYNAMIC(CWKSizeControlBar)

 public:
  static constexpr int kEdge = 5;     // the non-client border on every side
  static constexpr int kStrip = 11;   // the caption strip's thickness and a caption button's side

  explicit CWKSizeControlBar(UINT nSizeBarStyle = 0);
  ~CWKSizeControlBar() override;

  BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
              const RECT& rect = CFrameWnd::rectDefault);
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
              void* pContext = nullptr) override;
  // The sides it may dock on; the bar drags with its own dock context.
  void EnableDocking(DWORD dwDockStyle);

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcDynamicLayout(int, DWORD mode) override { return CalcFixedLayout(FALSE, (mode & LM_HORZ) != 0); }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual BOOL CanMaximizeInRow();
  virtual void DrawNonClient();
  virtual void OnSizeChanged(int /*cx*/, int /*cy*/, BOOL /*bFloating*/, int /*nFlags*/) {}
  using CControlBar::DrawGripper;
  virtual void DrawGripper(CDC* pDC);
  virtual void DrawCloseButton(CDC* pDC);
  virtual void DrawMaximizeButton(CDC* pDC);

  void SetActive(BOOL bActive, BOOL bDeactivateOthers);
  // TRUE while the bar is docked and shows its caption strip.
  BOOL HasCaptionStrip() const;
  BOOL IsDocked() const { return m_pDockBar && !(m_dwStyle & CBRS_FLOATING) && !IsFloating(); }
  // Client to window coordinates of this bar.
  CPoint WindowOffset() const;
  CWKDockbarSkin* GetDockbarSkin();
  // The docked size for the direction of a dock bar with style `dwDockBarStyle`.
  CSize& DockedSizeFor(DWORD dwDockBarStyle) {
    return (dwDockBarStyle & CBRS_ORIENT_HORZ) ? m_sizeHorzDocked : m_sizeVertDocked;
  }
  // Destroys the auto-deleted bars whose top-level frame is pFrame, forgets dead ones.
  static void DestroyAutoDeleteBars(CFrameWnd* pFrame);
  // Number of live auto-deleted bars and of windows holding the bars' mouse hook (for checks).
  static int AutoDeleteCount();
  static BOOL IsMouseHookSet();
  // The caption buttons' rectangles, laid out again from the window rectangle.
  void LayoutCaption();
  void RedrawCaptionPart(const CRect& rect);
  // The bar menu's items, appended to `menu`.
  void AppendBarMenu(HMENU menu);
  // The mouse went elsewhere: the caption buttons are drawn again without a hot look.
  void OnMouseLeft();

  CSize m_sizeFloat, m_sizeHorzDocked, m_sizeVertDocked, m_sizeBeforeMaximize;
  DWORD m_dwSavedDockStyle = 0;
  UINT m_nSizeBarStyle;
  int m_cxLast = 65535, m_cyLast = 65535;
  int m_nLastFloating = 3;
  CRect m_rectCaption, m_rectCloseButton, m_rectMaximizeButton;
  BOOL m_bCaptionDirty = FALSE;
  int m_nPressedButton = SIZEBAR_HIT_NONE;
  BOOL m_bMaximized = FALSE;
  BOOL m_bActive = FALSE;
  CWKDockbarSkin* m_pOwnedSkin = nullptr;

 protected:
  int HitCaptionButton(CPoint client);
  int m_nDownButton = SIZEBAR_HIT_NONE;  // the button the press began on
  void OnWindowPosChanged();
  void OnCaptionMouse(UINT message, CPoint point);
  void OnBarCommand(UINT id);
  void ShowContextMenu(CPoint screen);
};
