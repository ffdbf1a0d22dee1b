// The light menu look: a tinted image strip, a framed hot item, raised hot images, flat popup
// frames joined to the tool bar button a menu drops from, and a soft 4-pixel shadow under every
// popup menu and under that button.
#pragma once

#include <map>

#include "classlib/frames/skins/WKMenuSkin.h"
#include "classlib/frames/skins/WKSkinXPComponent.h"

class CWKMenuSkinXP : public CWKSkinXPComponent<CWKMenuSkin> {
 public:
  using CWKSkinXPComponent::CWKSkinXPComponent;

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

  // The shadow 4 pixels right of and below `rc` (in the context's coordinates; `ptScreen` is its
  // top-left on the screen, where the desktop pixels are read). Points inside `rcExclude` are
  // left alone. With a cache, the first drawing records every written colour and later drawings
  // replay them, so that a shadow never darkens itself.
  static void DrawShadow(CDC* pDC, const CRect& rc, CPoint ptScreen, const CRect& rcExclude, CDWordArray* pCache);

 private:
  void PaintFrame(CDC* pDC, HWND hWnd, const CRect& rcWindow, CPoint ptScreen, CWKBitmapMenu* pMenu);

  CMap<HWND, HWND, CPoint, CPoint> m_mapPositions{10};
};
