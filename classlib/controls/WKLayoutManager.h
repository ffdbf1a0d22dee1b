// CWKLayoutManager: keeps the children of a dialog or form in place when it is resized. Each
// side of a child is tied to a side of the container or of another child, at a pixel offset or
// at a per-cent position; children may have minimum and maximum sizes. The manager subclasses
// the container and lays the children out again on every WM_SIZE, in one deferred move batch.
#pragma once

#include "platform/mfc/mfc.h"

// Sides, as a mask.
#define WKLM_TOP 1
#define WKLM_BOTTOM 2
#define WKLM_LEFT 4
#define WKLM_RIGHT 8

// Constraint types: from the base's same edge, from its opposite edge, per cent of its extent.
#define WKLM_SAME_EDGE 1
#define WKLM_OPPOSITE_EDGE 2
#define WKLM_PERCENT 3

// Marks in side values and computed positions.
#define WKLM_UNUSED 32767
#define WKLM_UNDER_WAY 32766

struct WKSideConstraint {
  UINT nBaseID = 0;  // 0: the container
  int nLow = WKLM_UNUSED;
  int nHigh = WKLM_UNUSED;
  int nPos = WKLM_UNUSED;
  int nBaseIndex = -1;
  BOOL IsFree() const { return nLow == WKLM_UNUSED && nHigh == WKLM_UNUSED; }
};

class CWKWndConstraint {
 public:
  explicit CWKWndConstraint(UINT id) : m_nID(id) {}
  UINT m_nID;
  BOOL m_bHasLimits = FALSE;
  int m_nMinWidth = 0, m_nMinHeight = 0, m_nMaxWidth = 0, m_nMaxHeight = 0;
  WKSideConstraint m_side[4];  // top, bottom, left, right
};

class CWKLayoutManager : public CObject {
  DECLARE_DYNCREATE(CWKLayoutManager)

 public:
  explicit CWKLayoutManager(CWnd* pContainer = nullptr);
  ~CWKLayoutManager() override;

  virtual void FixChildPosition(UINT nID);
  virtual BOOL UpdateLayout();
  virtual BOOL OnSize(int cx, int cy);

  // Refused (FALSE, nothing changed) while another window is subclassed by this manager.
  BOOL Attach(CWnd* pContainer);
  int AddChild(UINT nID, BOOL bFixPosition = FALSE);
  void RemoveAllChildren();
  BOOL SetConstraint(UINT nChildID, UINT nSides, int nType, int nOffset, UINT nBaseID = 0);
  BOOL SetMinMax(UINT nChildID, int nMinWidth, int nMinHeight, int nMaxWidth, int nMaxHeight);
  BOOL RemoveConstraint(UINT nChildID, UINT nSides);

  CWnd* m_pContainer = nullptr;
  int m_nBase = 100;
  int m_nLimitedChildren = 0;
  int m_nLayoutWidth = 0, m_nLayoutHeight = 0;
  int m_nLearnedMinWidth = -1, m_nLearnedMaxWidth = WKLM_UNUSED;
  int m_nLearnedMinHeight = -1, m_nLearnedMaxHeight = WKLM_UNUSED;
  CTypedPtrArray<CPtrArray, CWKWndConstraint*> m_children;
  HWND m_hWndSubclassed = nullptr;
  WNDPROC m_pPrevWndProc = nullptr;

  static LRESULT CALLBACK LayoutWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  int FindChild(UINT nID) const;
  void ResetLearnedLimits();
  int CalcSidePosition(int nEntry, int nSide);
  // 0: every child fits; 1: no layout; else the bits of the limits broken.
  int ComputeLayout();
  BOOL ChildRect(UINT nID, CRect& rect) const;
  void Release();
};
