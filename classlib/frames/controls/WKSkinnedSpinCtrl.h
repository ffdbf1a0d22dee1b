// A spin button painted by the current tab skin, with a hot look while the mouse is over it. One
// mouse hook of the thread serves every skinned spin: it tells a spin when the mouse has left it.
#pragma once

#include "classlib/frames/skins/WKSkinnedApp.h"
#include "platform/mfc/mfc.h"

class CWKSkinnedSpinCtrl : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CWKSkinnedSpinCtrl)

 public:
  CWKSkinnedSpinCtrl() = default;
  ~CWKSkinnedSpinCtrl() override;

  CWKTabSkin* GetTabSkin();

  // The hook's handle while any skinned spin of the process lives (for tests and diagnostics).
  static HHOOK GetMouseHook();

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Each spin that took a share of the hook gives it back once; the last one removes it.
  void ReleaseHook();

  CWKTabSkin* m_pTabSkin = nullptr;
  bool m_bHoldsHook = false;
};
