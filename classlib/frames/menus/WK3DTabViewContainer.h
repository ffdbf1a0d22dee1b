// A tab control whose tabs each stand for a page window: selecting a tab shows its page. A margin
// painted in the button face colour surrounds the client area; the tab strip is painted by the
// current tab skin.
#pragma once

#include "classlib/frames/controls/WKSkinnedSpinCtrl.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "platform/mfc/mfc.h"

class CWK3DTabViewContainer : public CTabCtrl {
  DECLARE_DYNAMIC(CWK3DTabViewContainer)

 public:
  CWK3DTabViewContainer() = default;
  ~CWK3DTabViewContainer() override;

  CWKTabSkin* GetTabSkin();

  // Adds a tab for the page (the container becomes its parent); the page is hidden until active.
  // Returns the tab's index, or -1.
  int AddPage(CWnd* pPage, LPCSTR pszTitle, int nImage = -1);
  CWnd* GetPage(int nIndex) const;
  int GetActivePageIndex() const { return m_nActivePage; }
  const CRect& GetPageRect() const { return m_rectPage; }
  int GetMargin() const { return m_nMargin; }
  void SetMargin(int nMargin);
  CWKSkinnedSpinCtrl* GetSkinnedSpin() { return &m_wndSpin; }

  // Removes the tab; with bDestroy the page window is destroyed too.
  virtual BOOL DeletePage(int nIndex, BOOL bDestroy);
  // Shows the page of that tab and hides the one shown before; -1 shows none.
  virtual void SetActivePageIndex(int nIndex);
  // Fits the active page into the tab control's display area.
  virtual void RecalcLayout();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  int m_nMargin = 4;
  int m_nActivePage = -1;
  BOOL m_bInNcPaint = FALSE;
  CRect m_rectPage;
  CWKTabSkin* m_pTabSkin = nullptr;
  CWKSkinnedSpinCtrl m_wndSpin;

 private:
  void OnNcPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
};
