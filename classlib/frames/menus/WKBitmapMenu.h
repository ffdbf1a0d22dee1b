// A popup menu drawn by the current menu skin: an image beside each command, a text column and a
// shortcut column, rarely used ("hidden") items marked, and customisation by the user (select,
// delete, separate, hide or show items, drop menus on it). Menus are prepared and kept by the
// main frame's organizer.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "classlib/controls/WKToolTipCtrl.h"
#include "classlib/frames/skins/WKMenuSkin.h"
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"
#include "platform/mfc/mfc.h"

class CWKCoolToolBar;
class CWKBitmapMenuPopupWnd;
class CWKBitmapMenuOrganizer;
class CWKShadowedItemWnd;

// The command of the item that shows the hidden items.
#define ID_WKMENU_EXPANSION 0xFF56

// Customisation notification: WM_NOTIFY with this code, followed by the command value. A
// non-zero reply means the owner did the work.
#define WM_WKMENU_CUSTOMIZE 32882
#define WKMENU_SELCHANGED 32873
#define WKMENU_INSERTMARK 32876
#define WKMENU_DELETE 32877
#define WKMENU_COMMAND 32878
#define WKMENU_SEPARATORBEFORE 32879
#define WKMENU_SEPARATORAFTER 32880
#define WKMENU_TOGGLEHIDDEN 32881

// Strings of the customisation context menu.
#define IDS_WKMENU_DELETE 26531
#define IDS_WKMENU_COMMAND 26532
#define IDS_WKMENU_HIDDEN 26533
#define IDS_WKMENU_SEPARATORBEFORE 26534
#define IDS_WKMENU_SEPARATORAFTER 26535

struct WKMENUCUSTOMIZE {
  NMHDR hdr;
  DWORD dwCommand;
};

struct MenuItemImage {
  CImageList* pImageList = nullptr;
  int nIndex = 0;
  BOOL bCheckOnly = FALSE;  // the image stands for the check mark
  int nSelectedIndex = -1;
};

class CWKItemInfo {
 public:
  MenuItemImage* m_pImage = nullptr;
  CString m_strText;
};

// An open popup window of a bitmap menu and the desktop colours under its shadow.
struct WKPOPUPWND {
  HWND hWnd = nullptr;
  CDWordArray arrColors;
};

class CWKPopupWndStack : public CTypedPtrList<CPtrList, WKPOPUPWND*> {
 public:
  CWKPopupWndStack() : CTypedPtrList<CPtrList, WKPOPUPWND*>(10) {}
  ~CWKPopupWndStack() override;
  WKPOPUPWND* Find(HWND hWnd) const;
};

class CWKBitmapMenu : public CMenu {
 public:
  CWKBitmapMenu();
  ~CWKBitmapMenu() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
  virtual BOOL IsCustomizable() { return m_bCustomizable; }
  virtual int ShowCustomizeMenu(int nPos, CPoint ptScreen);
  virtual CWKSHBDropSource* GetDropSource(CWnd* pOwner);
  virtual CWKSHBDropTarget* GetDropTarget() { return &m_dropTarget; }
  virtual CWKBitmapMenuPopupWnd* GetPopupWnd() { return m_pPopupWnd; }
  virtual void BeginDragItem(int nPos);
  virtual void DistributeSpace(UINT nState, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton,
                               CRect* pImage2, CRect* pText, CRect* pShortcut);
  virtual void DrawBackground(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcItem, const CRect& rcButton);
  virtual void DrawButton(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcButton);
  virtual void DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage);
  virtual void DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText, const CRect& rcShortcut);
  virtual void DrawSeparator(CDC* pDC, const CRect& rcItem);
  virtual void DrawCustomizeFrame(CDC* pDC, const CRect& rcItem);
  virtual void DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore);
  virtual void DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage, const CRect* pRects);
  virtual void DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState);
  virtual DROPEFFECT OnDragEnter(SHBDropTargetAction* pAction);
  virtual DROPEFFECT OnDragOver(SHBDropTargetAction* pAction);
  virtual void OnDragLeave(SHBDropTargetAction* pAction);
  virtual BOOL OnDrop(SHBDropTargetAction* pAction);
  // Builds items from a dropped item stream; the cursor advances over what was read. FALSE when
  // the stream ends inside a record (what was read so far stays).
  virtual BOOL InsertItemsFromData(const BYTE*& pData, const BYTE* pEnd, HMENU hMenu, int nPos);
  virtual void DeleteSelectedItem();
  virtual void OnCustomizeCommand();
  virtual void InsertSeparatorBefore();
  virtual void InsertSeparatorAfter();
  virtual void ToggleItemHidden();

  static CWKMenuSkin* GetMenuSkin();
  static CWKBitmapMenuOrganizer* GetOrganizer(HWND hMainWnd = nullptr);
  static CWKBitmapMenu* FromHandleBitmap(HMENU hMenu);
  // The owner-draw id of an item (a submenu item's is its submenu handle) and its item data.
  static UINT OwnerDrawItem(HMENU hMenu, int nPos, ULONG_PTR* pData);

  int HitTestItem(CPoint pt, BOOL* pUpperHalf = nullptr);
  int SelectCustomizeItem(int nPos);
  int GetCustomizeItem() const { return m_nCustomizeItem; }
  int SetInsertMark(int nPos);
  int GetInsertMark() const { return m_nInsertMark; }
  BOOL IsPopupItem(UINT nID);
  void Refresh();
  BOOL TrackPopupMenu(CWKCoolToolBar* pBar, CWnd* pOwner, const RECT* pExclude = nullptr);
  CSize CalcMenuSize();
  CPoint CalcPopupPosition(const CRect& rcButton, DWORD dwBarStyle, UINT* pFlags, int* pDirection);
  // Sends the customisation notification; the owner's reply.
  LRESULT Notify(DWORD dwCommand);

  void SetCustomizable(BOOL b) { m_bCustomizable = b; }
  void SetCustomizeMode(BOOL b) { m_bCustomizeMode = b; }
  BOOL IsCustomizeMode() const { return m_bCustomizeMode; }
  void SetCustomizeOwner(CWnd* pWnd) { m_pCustomizeOwner = pWnd; }
  void SetPopupWnd(CWKBitmapMenuPopupWnd* pWnd) { m_pPopupWnd = pWnd; }
  // An item record the menu owns; its data for an owner-drawn item.
  CWKItemInfo* AddItemInfo(const CString& strText, MenuItemImage* pImage);
  const CRect& GetOpenButtonRect() const { return m_rcOpenButton; }
  CWKPopupWndStack& GetPopupWndStack() { return m_popupStack; }

  // The thread's menu being tracked (the popup window procedure paints for it).
  static CWKBitmapMenu* GetTrackingMenu();

  CMap<TCHAR, TCHAR, int, int> m_mapMnemonics{10};
  int m_nImageColumnWidth = 0;
  int m_nTextHeight = 0;
  int m_nShortcutColumnWidth = 0;
  int m_nTextColumnWidth = 0;

 protected:
  CTypedPtrList<CPtrList, CWKItemInfo*> m_listItems{10};
  BOOL m_bCustomizable = FALSE;
  int m_nCustomizeItem = -1;
  BOOL m_bCustomizeMode = FALSE;
  CWnd* m_pCustomizeOwner = nullptr;
  CWKSHBDropSource m_dropSource;
  CWKSHBDropTarget m_dropTarget;
  BOOL m_bDrag = FALSE;
  BOOL m_bDragOver = FALSE;
  CWKBitmapMenuPopupWnd* m_pPopupWnd = nullptr;
  int m_nInsertMark = -1;
  CRect m_rcOpenButton{0, 0, 0, 0};
  CWKPopupWndStack m_popupStack;
  CWKToolTipCtrl m_toolTip;

 private:
  UINT ItemState(int nPos, UINT nState);
  void RepaintItem(int nPos);
  UINT MeasureHeight(int nPos);
};

// The per-frame keeper of bitmap menus: hidden items and the menus and popups it made. It
// registers itself for the main window it serves.
class CWKBitmapMenuOrganizer {
 public:
  explicit CWKBitmapMenuOrganizer(HWND hMainWnd);
  virtual ~CWKBitmapMenuOrganizer();

  // Makes the menu handle a bitmap menu (owned here) and prepares it.
  virtual CWKBitmapMenu* ConvertMenu(HMENU hMenu);
  // Makes every item owner-drawn with an item record and sets the menu's extents.
  virtual void PrepareMenu(CWKBitmapMenu* pMenu, BOOL bNew);
  virtual void HideCommand(UINT nID) { m_hiddenCommands.insert(nID); }
  virtual void HideSubmenu(HMENU hMenu) { m_hiddenSubmenus.insert(hMenu); }
  virtual void ShowCommand(UINT nID) { m_hiddenCommands.erase(nID); }
  virtual void ShowSubmenu(HMENU hMenu) { m_hiddenSubmenus.erase(hMenu); }

  BOOL IsHidden(UINT nID, HMENU hSub) const;
  void AddCreatedPopup(HMENU hMenu) { m_arrPopups.Add(hMenu); }
  void AdoptMenu(CWKBitmapMenu* pMenu) { m_listMenus.AddTail(pMenu); }
  // Images by command, for PrepareMenu; the menus point at the records kept here.
  void SetImage(UINT nID, const MenuItemImage& image) { m_images[nID] = image; }

  BOOL m_bMarkHidden = FALSE;

 protected:
  HWND m_hMainWnd;
  std::set<UINT> m_hiddenCommands;
  std::set<HMENU> m_hiddenSubmenus;
  CTypedPtrList<CPtrList, CWKBitmapMenu*> m_listMenus{10};
  CTypedPtrArray<CPtrArray, HMENU> m_arrPopups;
  std::map<UINT, MenuItemImage> m_images;
  // The check mark of items without an image of their own, shown only while checked.
  CImageList m_checkMark;
  MenuItemImage m_checkImage;
  MenuItemImage* CheckMarkImage();
};
