// A vertical stack of groups, each a header bar and a content window, one group expanded at a
// time. The owner hears of every step the user starts (WM_NOTIFY) and may refuse it.
#pragma once

#include <map>

#include "classlib/frames/shortcutbar/WKSHBEdit.h"
#include "classlib/frames/skins/WKShortcutBarSkin.h"
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"
#include "platform/mfc/mfc.h"

class CWKSHBListCtrl;

typedef UINT_PTR HSHBGROUP;

// Fields of a group record.
#define SHBGIF_TEXT 0x10000
#define SHBGIF_IMAGE 0x20000
#define SHBGIF_IMAGEEXPANDED 0x40000
#define SHBGIF_USERVALUE 0x80000
#define SHBGIF_ORDER 0x100000
#define SHBGIF_VIEW 0x200000
#define SHBGIF_DESCRIPTOR 0x400000
#define SHBGIF_CHILDWND 0x800000
#define SHBGIF_ALL 0xFF0000

// Orders that place a new group.
#define SHBORDER_FIRST (-1)
#define SHBORDER_LAST (-2)
#define SHBORDER_SORTED (-3)

// Views of a group's list.
#define SHBVIEW_LARGEICON 1
#define SHBVIEW_SMALLICON 2

// Fields of a descriptor.
#define SHBDF_BKCOLOR 0x1
#define SHBDF_TEXTCOLOR 0x2
#define SHBDF_HEADERBKCOLOR 0x4
#define SHBDF_HEADERTEXTCOLOR 0x8
#define SHBDF_HEADERFORMAT 0x10
#define SHBDF_TEXTFONT 0x20
#define SHBDF_HEADERFONT 0x40
#define SHBDF_HEADERHEIGHT 0x80

// Bar styles (the bar's and its lists').
#define SHBS_NODRAGOUT 0x1
#define SHBS_NODROP 0x2
#define SHBS_EDITHEADERS 0x4
#define SHBS_EDITITEMS 0x8
#define SHBS_INFOTIP 0x10
#define SHBS_NOSCROLLBUTTONS 0x20
#define SHBS_BOLDEXPANDED 0x40
#define SHBS_UNDERLINEHOT 0x80
#define SHBS_PRESSSELECTED 0x100
#define SHBS_NOHEADERDRAG 0x200
#define SHBS_HEADERDRAGIMAGE 0x400
#define SHBS_ITEMDRAGIMAGE 0x800
#define SHBS_HOVERSCROLL 0x1000
#define SHBS_ANIMATEEXPAND 0x2000
#define SHBS_HOVEREXPAND 0x4000
#define SHBS_BUTTONHEADERS 0x8000
#define SHBS_SUBCLASSED 0x20F

// Notifications (WM_NOTIFY with a ShortcutBarNotify).
#define SHBN_DRAGENTER 0x80A4
#define SHBN_DRAGLEAVE 0x80A5
#define SHBN_DRAGOVER 0x80A6
#define SHBN_DROP 0x80A8
#define SHBN_DRAGGROUPCHANGED 0x80D0
#define SHBN_BEGINHEADEREDIT 0x80D1
#define SHBN_DELETEGROUP 0x80D2
#define SHBN_ENDHEADEREDIT 0x80D3
#define SHBN_GETHEADERTIP 0x80D4
#define SHBN_GROUPEXPANDED 0x80D5
#define SHBN_EXPANDGROUP 0x80D7
#define SHBN_DRAWHEADER 0x80D8
#define SHBN_DROPHEADER 0x80D9
#define SHBN_INSERTGROUP 0x80DA
#define SHBN_BEGINITEMDRAG 0x80DB
#define SHBN_BEGINITEMEDIT 0x80DC
#define SHBN_DELETEALLITEMS 0x80DD
#define SHBN_DELETEITEM 0x80DE
#define SHBN_ENDITEMEDIT 0x80DF
#define SHBN_GETITEMTIP 0x80E0
#define SHBN_ITEMINSERTED 0x80E1
#define SHBN_PRESSEDITEMCHANGING 0x80E2
#define SHBN_SELECTEDITEMCHANGING 0x80E3
#define SHBN_HOTITEMCHANGING 0x80E4
#define SHBN_DRAWITEM 0x80E5
#define SHBN_GETDROPTARGET 0x80E6
#define SHBN_GETDROPSOURCE 0x80E7
#define SHBN_STARTITEMDRAG 0x80E8
#define SHBN_GETEXTRADRAGDATA 0x80E9
#define SHBN_DROPPEDEXTRADATA 0x80EA
#define SHBN_DRAGENDED 0x80EB
#define SHBN_CONTEXTMENU 0x80EC

// Messages to a group's content window.
#define SHBM_ADDMENUENTRIES 0x80EE
#define SHBM_SETGROUP 0x80EF
#define SHBM_GROUPCHANGED 0x80F0
#define SHBM_UPDATESCROLL 0x80F1
#define SHBM_GROUPDELETED 0x80F2
#define SHBM_RETESTHOT 0x80F3
#define SHBM_BEGINDRAGITEM 0x80F4

// Context menu commands.
#define ID_SHB_LARGEICONS 0x80F6
#define ID_SHB_SMALLICONS 0x80F7
#define ID_SHB_NEWGROUP 0x80F8
#define ID_SHB_DELETEGROUP 0x80F9
#define ID_SHB_RENAMEGROUP 0x80FA
#define ID_SHB_DELETEITEM 0x80FB
#define ID_SHB_RENAMEITEM 0x80FC
#define IDS_SHB_FIRST 26840

struct _tagSHB_DESCRIPTOR {
  COLORREF clrBk = 0;
  COLORREF clrText = 0;
  COLORREF clrHeaderBk = 0;
  COLORREF clrHeaderText = 0;
  UINT uHeaderFormat = 0;
  LOGFONTA lfText = {};
  LOGFONTA lfHeader = {};
  int nHeaderHeight = 0;
  UINT mask = 0;
};

struct _tagSHB_GROUPINFO {
  LPSTR pszText = nullptr;  // exactly nTextLength bytes, no terminating zero
  int nTextLength = 0;
  int nImage = -1;
  int nImageExpanded = -1;
  DWORD dwUserValue = 0;
  int nOrder = SHBORDER_LAST;
  int nView = SHBVIEW_LARGEICON;
  _tagSHB_DESCRIPTOR* pDescriptor = nullptr;
  HWND hwndChild = nullptr;
  UINT mask = 0;
  BOOL bOwnsText = FALSE;
};

struct ShortcutBarNotify {
  NMHDR hdr;
  HSHBGROUP hGroup;
  int iItem;
  LPARAM lParam;
};

struct ShortcutBarTipRecord {
  LPSTR pszText;
  char szText[80];
  HINSTANCE hInstance;
};

struct ShortcutBarMenuRecord {
  CMenu* pMenu;
  CWKShortcutBar* pBar;
  HSHBGROUP hGroup;
  POINT point;  // screen coordinates
};

// Where a point lies (HitTest).
#define SHBHT_HEADER 1
#define SHBHT_CONTENT 2
#define SHBHT_NOWHERE 3

class CWKShortcutBar : public CWnd {
  DECLARE_DYNCREATE(CWKShortcutBar)

 public:
  CWKShortcutBar();
  ~CWKShortcutBar() override;

  // Makes the bar as a new child window with the given bar style; runs the same initialisation
  // as subclassing an existing window does.
  BOOL Create(DWORD dwWindowStyle, const RECT& rect, CWnd* pParent, UINT nID, DWORD dwBarStyle = 0);
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  void SetBarStyle(DWORD dwStyle);
  // The bar only reads the list; the caller keeps it.
  void SetImageList(CImageList* pImageList) { m_pImageList = pImageList; }
  CImageList* GetImageList() const { return m_pImageList; }

  // Groups.
  HSHBGROUP InsertGroup(const _tagSHB_GROUPINFO* pInfo);
  BOOL DeleteGroup(HSHBGROUP hGroup);
  BOOL DeleteAllGroups();
  HSHBGROUP ExpandGroup(HSHBGROUP hGroup);
  HSHBGROUP GetExpandedGroup() const { return m_hExpandedGroup; }
  int GetGroupCount() const { return int(m_mapGroups.size()); }
  // FALSE when a field fails its check; the fields before it stay copied.
  BOOL SetGroupInfo(HSHBGROUP hGroup, const _tagSHB_GROUPINFO* pInfo, BOOL bReplace);
  const _tagSHB_GROUPINFO* GetGroupInfo(HSHBGROUP hGroup) const;

  CString GetGroupText(HSHBGROUP hGroup) const;
  BOOL SetGroupText(HSHBGROUP hGroup, LPCSTR pszText);
  int GetGroupImage(HSHBGROUP hGroup) const;
  int GetGroupImageExpanded(HSHBGROUP hGroup) const;
  int GetGroupOrder(HSHBGROUP hGroup) const;
  // The group that had the new order takes the group's old one.
  BOOL SetGroupOrder(HSHBGROUP hGroup, int nOrder);
  int GetGroupView(HSHBGROUP hGroup) const;
  BOOL SetGroupView(HSHBGROUP hGroup, int nView);  // group 0: every group
  BOOL SetGroupDescriptor(HSHBGROUP hGroup, const _tagSHB_DESCRIPTOR* pDescriptor);  // group 0: every group
  COLORREF GetGroupBkColor(HSHBGROUP hGroup);
  BOOL SetGroupBkColor(HSHBGROUP hGroup, COLORREF clr);
  COLORREF GetGroupTextColor(HSHBGROUP hGroup);
  BOOL SetGroupTextColor(HSHBGROUP hGroup, COLORREF clr);
  COLORREF GetGroupHeaderBkColor(HSHBGROUP hGroup) const;
  COLORREF GetGroupHeaderTextColor(HSHBGROUP hGroup) const;
  UINT GetGroupHeaderTextFormat(HSHBGROUP hGroup) const;
  void GetGroupTextFont(HSHBGROUP hGroup, LOGFONTA* pFont) const;
  void GetGroupHeaderTextFont(HSHBGROUP hGroup, LOGFONTA* pFont) const;
  int GetGroupHeaderHeight(HSHBGROUP hGroup) const;
  CWnd* GetGroupChildWnd(HSHBGROUP hGroup) const;
  CWKSHBListCtrl* GetGroupListCtrl(HSHBGROUP hGroup) const;
  CRect GetGroupHeaderRect(HSHBGROUP hGroup) const;
  CRect GetContentRect() const { return m_rectContent; }

  HSHBGROUP FindGroup(const _tagSHB_GROUPINFO* pPattern);
  HSHBGROUP FindGroupByOrder(int nOrder);
  BOOL VerifyGroupInfo(const _tagSHB_GROUPINFO* pInfo) const;
  typedef int(CALLBACK* PFNSHBCOMPARE)(HSHBGROUP, HSHBGROUP, LPARAM);
  BOOL SortGroups(int nDirection);
  BOOL SortGroupsCB(PFNSHBCOMPARE pfnCompare, LPARAM lParamSort, int nDirection);
  HSHBGROUP HitTest(CPoint point, UINT* pCode = nullptr) const;

  CWKSHBEdit* EditGroupHeader(HSHBGROUP hGroup);
  CWKSHBEdit* EditItemLabel(HSHBGROUP hGroup, int nItem);
  BOOL IsEditing() const { return m_edit.IsEditing(); }

  // One image of a list as a one-image masked image list in archive form, on the heap (the
  // caller frees it with delete[]); null when the image does not exist.
  static BYTE* CopyImageToBuffer(CImageList* pList, int nImage, UINT* pSize);
  // Adds the image held by such a buffer (as an icon); -1 when the buffer holds no valid list.
  static int AddImageFromBuffer(CImageList* pList, const BYTE* pBuffer, UINT nSize);

  // The context menu text of a command (from the resource module).
  static CString GetCommandText(UINT id);
  // Puts a tip record's text (its pointer, else its buffer) into a tool tip's request.
  static void FillTipText(NMHDR* pNotify, const ShortcutBarTipRecord& record, bool wide);

  // The skin's parts of the look.
  CWKShortcutBarSkin* GetSkin();
  // Sends a notification to the owner (else the parent) as from the bar.
  LRESULT Notify(UINT code, HSHBGROUP hGroup, int nItem, LPARAM lParam);
  // The same from any window: to its owner, else its parent.
  static LRESULT SendNotify(HWND hwndFrom, UINT code, HSHBGROUP hGroup, int nItem, LPARAM lParam);
  HSHBGROUP GetDraggedGroup() const { return m_hDraggedGroup; }
  HSHBGROUP GetDropTargetGroup() const { return m_hDropTargetGroup; }
  HSHBGROUP GetHotGroup() const { return m_hHotGroup; }
  HSHBGROUP GetPressedGroup() const { return m_hPressedGroup; }

  // Settings the lists of the bar read.
  CSize m_sizeScrollButton{16, 16};
  UINT m_nScrollPeriod = 200;
  UINT m_nAutoScrollPeriod = 400;
  UINT m_nHoverExpandDelay = 800;

  // Timers.
  static constexpr UINT_PTR kDragWaitTimer = 2;
  static constexpr UINT_PTR kHoverExpandTimer = 3;
  static constexpr UINT_PTR kHotTrackTimer = 4;

 protected:
  virtual CImageList* CreateGroupDragImage(HSHBGROUP hGroup);
  virtual void DrawGroupHeader(LPDRAWITEMSTRUCT pDrawItem);
  virtual void FillBackground(CDC* pDC);
  virtual BOOL CreateEditControl();
  virtual BOOL CreateListControl(HSHBGROUP hGroup);
  virtual CWKSHBListCtrl* NewListControl();
  virtual void CalculateBoundRects();
  virtual HSHBGROUP GetUniqueGroupHandle();
  virtual BOOL CompareGroups(const _tagSHB_GROUPINFO* pPattern, const _tagSHB_GROUPINFO* pGroup) const;
  virtual COleDropTarget* GetDropTarget();
  virtual BOOL OnDragOver(SHBDropTargetAction* pAction);
  virtual BOOL OnDragLeave(SHBDropTargetAction* pAction);

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

 private:
  friend class CWKSHBListCtrl;
  void Initialize();
  _tagSHB_GROUPINFO* Group(HSHBGROUP hGroup) const;
  // Copies the fields of `from` named by its mask into `to`; FALSE at the first that fails.
  BOOL CopyGroupFields(_tagSHB_GROUPINFO* to, const _tagSHB_GROUPINFO* from);
  void SetText(_tagSHB_GROUPINFO* group, LPCSTR text, int length);
  void FreeGroup(_tagSHB_GROUPINFO* group);
  _tagSHB_DESCRIPTOR* NewDescriptor(const _tagSHB_DESCRIPTOR* from);
  void FreeDescriptor(_tagSHB_DESCRIPTOR* descriptor);
  void ShowContent(BOOL bRepaint);
  void AnimateExpand(HSHBGROUP hOld, HSHBGROUP hNew);
  void Paint();
  void DrawDropMarker(CDC* pDC, const CRect& rect, COLORREF headerColour, bool above);
  void BarFont(LOGFONTA* pFont) const;
  void RepaintHeader(HSHBGROUP hGroup);

  // Mouse and timers.
  void OnButtonDown(CPoint point);
  void OnButtonUp(CPoint point);
  void OnMouseMoveAt(CPoint point, UINT flags);
  void OnTimerTick(UINT_PTR id);
  void TrackHot(CPoint point, bool cursorInBar);
  void EndPressedIfReleased();
  void BeginHeaderDrag(CPoint point);
  void TrackHeaderDrag(CPoint point);
  void EndHeaderDrag();
  void ShowContextMenu(CPoint screen);
  void OnContextCommand(UINT id);
  void OnHeaderEditEnded(BOOL keep);
  void OnToolTipText(NMHDR* pNotify, bool wide);

  CImageList* m_pImageList = nullptr;
  HSHBGROUP m_hDropTargetGroup = 0;
  HSHBGROUP m_hExpandedGroup = 0;
  HSHBGROUP m_hEditedGroup = 0;
  HSHBGROUP m_hMenuGroup = 0;
  HSHBGROUP m_hDraggedGroup = 0;
  HSHBGROUP m_hPressedGroup = 0;
  int m_nLastSortDirection = 0;
  DWORD m_dwBarStyle = 0;
  CWKSHBEdit m_edit;
  std::map<HSHBGROUP, _tagSHB_GROUPINFO*> m_mapGroups;
  std::map<_tagSHB_DESCRIPTOR*, int> m_mapDescriptors;
  std::map<HSHBGROUP, CWKSHBListCtrl*> m_mapLists;
  std::map<HSHBGROUP, CRect> m_mapHeaderRects;
  CRect m_rectContent;
  int m_nGap = 0;
  CRect m_rectMargins{5, 5, 5, 5};
  CWKSHBDropTarget m_dropTarget;
  HSHBGROUP m_nHandleCounter = 0;
  CFont m_font;
  BOOL m_bDrawingDragImage = FALSE;
  CImageList* m_pDragImage = nullptr;
  CPoint m_ptDragHotSpot;
  HSHBGROUP m_hDragWaitGroup = 0;
  BOOL m_bDragWaitExpired = FALSE;
  HSHBGROUP m_hHoverGroup = 0;
  HSHBGROUP m_hHotGroup = 0;
  CWKShortcutBarSkin* m_pOwnSkin = nullptr;
  BOOL m_bInitialized = FALSE;
  BOOL m_bCreating = FALSE;
};
