// The windows that serve a bitmap menu: the customisation window (the menu shown as a plain
// window the user edits with the mouse), the window over the tool bar button a menu drops from,
// and the process-wide superclass of the popup menu window class that the menu skin paints.
#pragma once

#include <vector>

#include "classlib/frames/toolbar/WKSHBDropForwarders.h"
#include "platform/mfc/mfc.h"

class CWKBitmapMenu;

#define WKMENU_PRESS_TIMER 412

class CWKBitmapMenuPopupWnd : public CWnd {
  DECLARE_DYNAMIC(CWKBitmapMenuPopupWnd)

 public:
  explicit CWKBitmapMenuPopupWnd(CWKBitmapMenu* pMenu = nullptr) : m_pMenu(pMenu) { RebuildFont(); }

  virtual CWKBitmapMenu* GetBitmapMenu() { return m_pMenu; }
  // Items stacked from the top, each as high as the menu measures it and as wide as the widest.
  virtual void RecalcLayout();
  virtual DROPEFFECT OnDragEnter(SHBDropTargetAction* pAction);
  virtual void OnDragLeave(SHBDropTargetAction* pAction);
  virtual DROPEFFECT OnDragOver(SHBDropTargetAction* pAction);
  virtual BOOL OnDrop(SHBDropTargetAction* pAction);

  void RepaintItem(int nPos);
  const std::vector<CRect>& GetItemRects() const { return m_rects; }

  // Superclasses the popup menu window class once per process so every popup menu of the
  // process is painted through the current menu skin.
  static BOOL RegisterMenuWindowClass(HINSTANCE hInstance);
  static WNDPROC GetSavedMenuProc();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void RebuildFont();
  void OnPaint();
  int ItemAt(CPoint pt);
  bool Customizing();

  CWKBitmapMenu* m_pMenu;
  std::vector<CRect> m_rects;
  CFont m_font;
  UINT_PTR m_nPressTimer = 0;
};

// Covers the tool bar button a bitmap menu drops from; the menu skin paints it.
class CWKShadowedItemWnd : public CWnd {
 public:
  CWKShadowedItemWnd(int nButton, int nDirection) : m_nButton(nButton), m_nDirection(nDirection) {}
  int GetButton() const { return m_nButton; }
  // 1 down, 2 right, 4 left, 8 up.
  int GetDirection() const { return m_nDirection; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_nButton;
  int m_nDirection;
};
