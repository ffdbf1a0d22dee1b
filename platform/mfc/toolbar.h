// Tool and status bars: control bars whose windows are the common tool bar and status bar
// controls. A tool bar lays its buttons out in rows for the edge it is docked on (one row along
// a horizontal edge, one button a row down a vertical one, the width last chosen when floating);
// borders and the gripper lie outside its control's client area.
#pragma once

#include <vector>

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/controlbar.h"

// Button styles of SetButtonInfo/GetButtonStyle: the control's style in the low word, its state
// in the high word (TBBS_DISABLED is the enabled state turned round).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

#define ID_SEPARATOR 0

// Pane styles of a status bar.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

// The standard keyboard indicator panes.
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  CToolBar();
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  // `ctrl_style`: the control's styles (TBSTYLE_FLAT, 0x0800, for flat buttons).
  BOOL CreateEx(CWnd* parent, DWORD ctrl_style = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);

  // The tool bar resource `id` (button size and commands) with the bitmap of the same id.
  BOOL LoadToolBar(UINT id);
  BOOL LoadBitmap(UINT id);
  // Commands in order, ID_SEPARATOR for a gap; images are taken in order by the buttons.
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  void SetHeight(int cy);

  int GetCount() const;
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT r) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  // A separator's `image` is its width.
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  BOOL SetButtonText(int index, LPCSTR text);
  CString GetButtonText(int index) const;
  // The control this bar's window is (an object of its own over the same window).
  CToolBarCtrl& GetToolBarCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
  }

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  CSize CalcDynamicLayout(int length, DWORD mode) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) override;

  CSize m_sizeButton;  // a button's size (the image's plus 7, or what its text needs)
  CSize m_sizeImage;

 protected:
  // The layout: the buttons' wrapping for `mode` (LM_ flags) and `length`, their size, and with
  // LM_COMMIT the wrapping given to the control. Derived bars replace any step.
  virtual CSize CalcLayout(DWORD mode, int length = -1);
  // The size the buttons take with their TBSTATE_WRAP flags as they are.
  virtual CSize CalcSize(TBBUTTON* buttons, int count);
  // Sets TBSTATE_WRAP so no row is wider than `width`; the number of rows.
  virtual int WrapToolBar(TBBUTTON* buttons, int count, int width);
  // Wraps for a vertical edge (a button a row) or, across, for the narrowest rows that keep the
  // height within `length`.
  virtual void SizeToolBar(TBBUTTON* buttons, int count, int length, BOOL vert = FALSE);
  std::vector<TBBUTTON> GetButtons() const;
  int ButtonWidth(const TBBUTTON& b) const;

  void OnPaint() { Default(); }
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  LRESULT OnNcCalcSize(WPARAM, LPARAM lParam);
  LRESULT OnNcPaint(WPARAM, LPARAM);
  LRESULT OnNcHitTest(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_bNcHorz = TRUE;  // the orientation the non-client area was last sized for
  mutable CToolBarCtrl m_ctrl;
  void SyncNonClient();
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // A pane for each id: its text the string resource of the id (sizing the pane), ID_SEPARATOR
  // for a pane that stretches over what the others leave.
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT r) const;
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  CStatusBarCtrl& GetStatusBarCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
  }

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) override;

 protected:
  struct Pane {
    UINT id;
    UINT style;
    int width;
    CString text;
  };
  std::vector<Pane> m_panes;
  mutable CStatusBarCtrl m_ctrl;
  // Gives the control its parts: fixed panes at their widths, the stretching pane the rest.
  void UpdateParts();
  void ShowPane(int index);
  void OnPaint() { Default(); }
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnSetText(WPARAM, LPARAM text);
  LRESULT OnGetText(WPARAM size, LPARAM buffer);
  LRESULT OnGetTextLength(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
