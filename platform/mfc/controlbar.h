// Control bars: windows docked along a frame's edges (or floating in a small frame of their own)
// that the frame lays out around its pane. A frame that enables docking gets four dock bars, one
// an edge; each holds its bars in rows (m_arrBars: a null starts the array and ends every row; a
// number below 0x10000 in place of a bar keeps the place of a bar that floats or is hidden, so it
// docks back where it was). Layout runs through WM_SIZEPARENT: each bar takes its strip from
// what is left of the frame's client area.
#pragma once

#include <vector>

#include "platform/mfc/docview.h"
#include "platform/mfc/dockstate.h"

// Bar styles (m_dwStyle).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Layout modes of CalcDynamicLayout.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F

// Styles of the floating frame.
#define MFS_SYNCACTIVE 0x00000100L
#define MFS_4THICKFRAME 0x00000200L
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L
#define MFS_BLOCKSYSMENU 0x00001000L

// RepositionBars' modes.
#define reposDefault 0
#define reposQuery 1
#define reposExtra 2

struct AFX_SIZEPARENTPARAMS {
  HDWP hDWP;      // null while only asking how much room the bars take
  RECT rect;      // what is left for the others
  SIZE sizeTotal;  // the room the bars took
  BOOL bStretch;  // bars stretch to the frame's width or height
};

class CDockBar;
class CDockContext;
class CMiniDockFrameWnd;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  CControlBar();
  ~CControlBar() override;

  // A bar window in `parent` (its dock site when a frame) with the CBRS_ styles.
  BOOL CreateBar(CWnd* parent, DWORD style, UINT id, SIZE content);
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style);
  // The sides it may dock on (CBRS_ALIGN_...); 0 keeps it where it is.
  void EnableDocking(DWORD sides);
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
  virtual CSize CalcDynamicLayout(int length, DWORD mode);
  // The client rectangle less the borders and the gripper.
  virtual void CalcInsideRect(CRect& rect, BOOL horz) const;
  virtual void DrawBorders(CDC* dc, CRect& rect);
  virtual void DrawGripper(CDC* dc, const CRect& rect);
  virtual void DoPaint(CDC* dc);
  // Idle time: the bar's items ask their update handlers (the target is the frame).
  virtual void OnUpdateCmdUI(CFrameWnd*, BOOL) {}
  virtual BOOL IsDockBar() const { return FALSE; }
  BOOL IsVisible() const;
  BOOL IsFloating() const;
  CFrameWnd* GetDockingFrame() const;
  int GetCount() const { return 0; }

  LRESULT OnSizeParent(WPARAM, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM disable_if_no_handler, LPARAM);
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void PostNcDestroy() override;
  // A command from a control on the bar that the bar does not take goes to the bar's owner (its
  // frame), as the control's own window would have sent it there.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  CFrameWnd* m_pDockSite = nullptr;
  CDockBar* m_pDockBar = nullptr;
  CDockContext* m_pDockContext = nullptr;
  BOOL m_bAutoDelete = FALSE;
  int m_cxLeftBorder = 6, m_cxRightBorder = 2, m_cyTopBorder = 2, m_cyBottomBorder = 2;
  CSize m_sizeContent;  // the items' room (without borders)
  int m_nMRUWidth = 32767;

 protected:
  DECLARE_MESSAGE_MAP()
};

// One edge's bars, in rows; also the inside of a floating frame.
class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)

 public:
  explicit CDockBar(BOOL floating = FALSE) : m_bFloating(floating) { m_arrBars.push_back(nullptr); }
  // The bars it still holds forget it (a floating frame goes before the bars it held).
  ~CDockBar() override;
  BOOL IsDockBar() const override { return TRUE; }
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  CSize CalcDynamicLayout(int length, DWORD mode) override;
  void DoPaint(CDC*) override {}
  // Puts `bar` in a row: at `rect` (screen) when given, in the row it overlaps (or a new row at
  // that end), else in the place it held before (its placeholder), else a new last row.
  void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
  // Takes the bar out; with `keep_place` its id holds its place for a later return.
  BOOL RemoveControlBar(CControlBar* bar, BOOL keep_place = FALSE);
  int GetDockedCount() const;
  int GetDockedVisibleCount() const;
  CControlBar* GetDockedControlBar(int index) const;  // over the array's slots; null for gaps
  int FindBar(CControlBar* bar) const;
  static bool IsPlaceholder(void* slot) { return slot && reinterpret_cast<UINT_PTR>(slot) < 0x10000; }

  std::vector<void*> m_arrBars;
  BOOL m_bFloating;
  BOOL m_bLayoutQuery = FALSE;
};

// Dragging a bar: the outline shows where it would dock or float; a double click toggles.
class CDockContext {
 public:
  explicit CDockContext(CControlBar* bar) : m_pBar(bar) {}
  virtual ~CDockContext() = default;
  // `point` in screen coordinates: runs the drag as a modal mouse loop (Escape cancels).
  virtual void StartDrag(CPoint point);
  virtual void ToggleDocking();
  // The dock bar a bar of this context would dock on with its frame at `rect` (screen), or null.
  CDockBar* CanDock(const CRect& rect, DWORD style) const;

  CControlBar* m_pBar;
  CFrameWnd* m_pDockSite = nullptr;
  CRect m_rectDragHorz, m_rectDragVert;
  CRect m_rectFrameDragHorz, m_rectFrameDragVert;
  CRect m_rectMRUDockPos;
  UINT m_uMRUDockID = 0;
  DWORD m_dwMRUFloatStyle = CBRS_ALIGN_TOP;
  CPoint m_ptMRUFloatPos = CPoint(-1, -1);
  DWORD m_dwOverDockStyle = 0;
  BOOL m_bForceFrame = FALSE;
  BOOL m_bFlip = FALSE;
  // Set while StartDrag's mouse loop runs; a bar that is moved meanwhile may clear it.
  BOOL m_bDragging = FALSE;
};

// The small frame of a floating bar: it holds one dock bar, sizes itself to it, hides the bar
// when closed and docks it back on a double click of its caption.
class CMiniDockFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)

 public:
  CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}
  virtual BOOL Create(CWnd* parent, DWORD bar_style);
  void RecalcLayout(BOOL notify = TRUE) override;
  void OnClose();
  void OnNcLButtonDblClk(UINT hit, CPoint point);
  LRESULT OnNcHitTest(WPARAM, LPARAM point);
  CDockBar m_wndDockBar;

 protected:
  BOOL m_bInRecalc = FALSE;
  DECLARE_MESSAGE_MAP()
};

// Sends `message` to every descendant window of `parent` (deep first when `deep`).
void AfxSendMessageToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep = TRUE);
