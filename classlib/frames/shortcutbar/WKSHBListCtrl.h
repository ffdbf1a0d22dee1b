// The content window the shortcut bar makes for a group: the list view keeps the items, this
// class places, paints, hit-tests and scrolls them itself (one column of large or small icons,
// small scroll buttons), tracks the hot, pressed and selected item, renames items in place and
// moves or copies them between lists by drag and drop. It also works alone, outside a bar.
#pragma once

#include <map>

#include "classlib/frames/shortcutbar/SHBDragBlock.h"
#include "classlib/frames/shortcutbar/WKSHBEdit.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"
#include "platform/mfc/mfc.h"
#include "platform/ole/afxole.h"

// Hit codes of the list's own (besides the list view's LVHT_ flags).
#define SHBLHT_ITEMAREA (-1)   // in an item's rectangle, off its image and text
#define SHBLHT_ITEMBOX (-2)    // inside the box around image and text, on neither
#define SHBLHT_SCROLLUP (-3)
#define SHBLHT_SCROLLDOWN (-4)

class CWKSHBListCtrl : public CListCtrl {
  DECLARE_DYNCREATE(CWKSHBListCtrl)

 public:
  CWKSHBListCtrl();
  ~CWKSHBListCtrl() override;

  static constexpr UINT_PTR kScrollTimer = 1;
  static constexpr UINT_PTR kHotTrackTimer = 275;

  int HitTest(CPoint point, int* pFlags, BOOL bIgnoreScrollButtons = FALSE) const;
  int SetSelectedItem(int nItem);
  int SetHotItem(int nItem);
  int GetHotItem() const { return m_nHotItem; }
  int GetLastHotItem() const { return m_nLastHotItem; }
  int GetPressedItem() const { return m_nPressedItem; }
  int GetSelectedItem() const { return m_nSelectedItem; }
  int GetInsertPosition() const { return m_nInsertPos; }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(int dx, int dy);
  CPoint GetOrigin() const { return m_ptOrigin; }
  CWKSHBEdit* EditLabel(int nItem);
  CImageList* CreateDragImage(int nItem);
  CRect GetItemRect(int nItem) const;  // client coordinates
  CRect GetScrollUpRect() const { return m_rectScrollUp; }
  CRect GetScrollDownRect() const { return m_rectScrollDown; }
  BOOL IsScrolling() const { return m_bScrollingUp || m_bScrollingDown; }
  UINT GetScrollPeriod() const;

  // The list's look and settings, from its bar's group or, alone, from its own window.
  DWORD GetBarStyle() const;
  int GetView() const;
  COLORREF GetListBkColor() const;
  COLORREF GetListTextColor() const;
  CWKShortcutBar* GetBar() const { return m_pBar; }
  HSHBGROUP GetGroup() const { return m_hGroup; }

  // The private drag format's number (registered once per process).
  static CLIPFORMAT GetItemFormat();
  // The common controls' version (major.minor), as the first list found it; 4.0 when unknown.
  static HRESULT GetComCtlVersion(LPDWORD pMajor, LPDWORD pMinor);
  static DWORD GetCachedComCtlVersion() { return s_dwComCtlVersion; }

  // Starts dragging an item (called when the mouse moved far enough with the button down).
  void SetDragItem(int nItem);

  void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
  virtual int SetPressedItem(int nItem);
  virtual void DrawScrollButtons(CDC* pDC);
  virtual void DrawInsertMark(CDC* pDC);
  virtual BOOL CreateEditControl();
  virtual void CalculateItemRects();
  virtual void CalculateScrollButtons();
  virtual COleDropSource* GetDropSource();
  virtual COleDropTarget* GetDropTarget();
  virtual void OnBeginDragItem(int nItem, COleDataSource* pSource);
  virtual BOOL OnDragEnter(SHBDropTargetAction* pAction);
  virtual BOOL OnDragOver(SHBDropTargetAction* pAction);
  virtual BOOL OnDragLeave(SHBDropTargetAction* pAction);
  virtual BOOL OnDrop(SHBDropTargetAction* pAction);

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

 private:
  LRESULT Notify(UINT code, int nItem, LPARAM lParam);
  BOOL OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  void Initialize();
  void Paint();
  void Repaint(int nItem);
  void RepaintMark(int nPos);
  CRect MarkArea(int nPos) const;
  void LayoutChanged(bool repaint);
  int FindNearest(const LVFINDINFOA* pFind, int nStart) const;
  void OnButtonDown(CPoint point);
  void OnButtonUp(CPoint point);
  void OnMouseMoveAt(CPoint point, UINT flags);
  void RetestHot();
  void StartScrolling(bool up, bool automatic);
  void StopScrolling();
  void ScrollStep();
  void OnEditEnded(BOOL keep);
  void AddMenuEntries(ShortcutBarMenuRecord* pRecord);
  CImageList* OwnImageList(int kind);
  void DrawFrame(CDC* pDC, const CRect& rect, bool hot, bool pressed);

  CWKShortcutBar* m_pBar = nullptr;
  HSHBGROUP m_hGroup = 0;
  int m_nPressedItem = -1;
  int m_nHotItem = -1;
  int m_nLastHotItem = -1;
  int m_nSelectedItem = -1;
  int m_nDragItem = -1;
  int m_nEditItem = -1;
  CWKSHBEdit m_edit;
  std::map<int, CRect> m_mapItemRects;   // content coordinates
  std::map<int, CRect> m_mapImageRects;  // relative to the item's top-left
  std::map<int, CRect> m_mapTextRects;   // relative to the item's top-left
  CRect m_rectScrollUp;
  CRect m_rectScrollDown;
  CPoint m_ptOrigin;
  CWKSHBDropSource m_dropSource;
  CWKSHBDropTarget m_dropTarget;
  CImageList m_imageListNormal;
  CImageList m_imageListSmall;
  BOOL m_bMouseOver = FALSE;
  BOOL m_bScrollingUp = FALSE;
  BOOL m_bScrollingDown = FALSE;
  BOOL m_bAutoScroll = FALSE;
  BOOL m_bDrawingDragImage = FALSE;
  CImageList* m_pDragImage = nullptr;
  CPoint m_ptDragHotSpot;
  CPoint m_ptButtonDown;
  int m_nDragCandidate = -1;
  BOOL m_bDragSource = FALSE;
  BOOL m_bDragOver = FALSE;
  int m_nInsertPos = -1;
  BOOL m_bInitialized = FALSE;

  static constexpr int kInset = 2;    // the client area is used inset by this at top and bottom
  static constexpr int kItemGap = 6;  // between two items

  static DWORD s_dwComCtlVersion;
  static bool s_bVersionCached;
};
