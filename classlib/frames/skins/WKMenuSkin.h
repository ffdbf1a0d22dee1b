// Menu skins: every part of a bitmap menu item, the frames and shadows of the process's popup
// menu windows and the window over the tool bar button a menu drops from are drawn by the
// current menu skin. The base holds what both looks share; the Classic look draws with system
// colours and edges.
#pragma once

#include "platform/mfc/mfc.h"

class CWKBitmapMenu;
struct MenuItemImage;

// Item state bits a bitmap menu adds to the owner-draw state.
#define WKMIS_HIDDEN 0x1000        // a rarely used item shown marked
#define WKMIS_HIDDEN_FIRST 0x2000  // hidden, the item above is not
#define WKMIS_HIDDEN_LAST 0x4000   // hidden, the item below is not

class CWKMenuSkin {
 public:
  virtual ~CWKMenuSkin() = default;

  virtual void DrawBackground(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcItem,
                              const CRect& rcButton, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawButton(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcButton, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText, const CRect& rcShortcut,
                        CWKBitmapMenu* pMenu) = 0;
  virtual void DrawSeparator(CDC* pDC, const CRect& rcItem, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawCustomizeFrame(CDC* pDC, const CRect& rcItem, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore, CWKBitmapMenu* pMenu) = 0;
  // rcItem, rcButton, rcImage, rcText, rcShortcut as DistributeSpace gave them.
  virtual void DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage,
                               const CRect* pRects, CWKBitmapMenu* pMenu) = 0;
  virtual void DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState, CWKBitmapMenu* pMenu) = 0;
  // The ten metrics m0..m9 of the look.
  virtual const int* GetMetrics() = 0;
  virtual LRESULT MenuWindowProc(WNDPROC pfnSaved, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void DrawPopupFrame(CWnd* pWnd) = 0;
  virtual void DrawShadowedItem(CWnd* pWnd) = 0;
  virtual void MeasureExpansionItem(UINT* pHeight, CWKBitmapMenu* pMenu) = 0;
  virtual void DistributeSpace(UINT nState, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton,
                               CRect* pImageRect, CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu) = 0;

  // Shared by both looks.
  // The image, text and shortcut rectangles; the button rectangle is the look's.
  static void DistributeCommon(const int* m, MenuItemImage* pImage, const CRect& rcItem, CRect* pImageRect,
                               CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu);
  // A 3-pixel band at the item's top (mark before it) or bottom, in the current pen.
  static void DrawInsertMarkBand(CDC* pDC, const CRect& rcItem, BOOL bBefore);
  // A symbol glyph ("8" submenu arrow, "6" expansion arrow) centred in the rectangle.
  static void DrawGlyph(CDC* pDC, const char* pszGlyph, const CRect& rc, COLORREF clr);
  // The text split at its first tab: the label at the text rectangle, the shortcut right-aligned
  // in its rectangle, both as DrawState prefix text with `nFlags`, transparent, in `clr`.
  static void DrawLabelAndShortcut(CDC* pDC, const CString& strText, const CRect& rcText, const CRect& rcShortcut,
                                   COLORREF clr, UINT nFlags);
  // The image's size in its list, (0, 0) without one.
  static CSize ImageSize(const MenuItemImage* pImage);
  // The index to draw: the selected image for a selected item that has one.
  static int ImageIndex(UINT nState, const MenuItemImage* pImage);
};

class CWKMenuSkinClassic : public CWKMenuSkin {
 public:
  void DrawBackground(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcItem, const CRect& rcButton,
                      CWKBitmapMenu* pMenu) override;
  void DrawButton(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcButton, CWKBitmapMenu* pMenu) override;
  void DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage, CWKBitmapMenu* pMenu) override;
  void DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText, const CRect& rcShortcut,
                CWKBitmapMenu* pMenu) override;
  void DrawSeparator(CDC* pDC, const CRect& rcItem, CWKBitmapMenu* pMenu) override;
  void DrawCustomizeFrame(CDC* pDC, const CRect& rcItem, CWKBitmapMenu* pMenu) override;
  void DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore, CWKBitmapMenu* pMenu) override;
  void DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage, const CRect* pRects,
                       CWKBitmapMenu* pMenu) override;
  void DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState, CWKBitmapMenu* pMenu) override;
  const int* GetMetrics() override;
  LRESULT MenuWindowProc(WNDPROC pfnSaved, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  void DrawPopupFrame(CWnd* pWnd) override;
  void DrawShadowedItem(CWnd* pWnd) override;
  void MeasureExpansionItem(UINT* pHeight, CWKBitmapMenu* pMenu) override;
  void DistributeSpace(UINT nState, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton, CRect* pImageRect,
                       CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu) override;

  // The 8x8 checkerboard of the menu colour and the highlight (rows 0xAA, 0x55); the caller
  // deletes it.
  static HBRUSH CreateCheckerBrush();
};
