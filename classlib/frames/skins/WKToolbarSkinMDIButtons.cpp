// The maximised MDI child's close, restore and minimise buttons on the menu bar.
#include "classlib/frames/menus/WKMenuBar.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/skins/WKToolbarSkin.h"

namespace {
struct MDIButton {
  UINT nGlyph;     // DFCS_CAPTION... of the Classic look
  UINT nFlatGlyph;  // the flat look's caption glyph
  DWORD dwNeeds;   // the child's style that makes the button active (0: always)
};
// In the order of the menu bar's rectangles: close, restore, minimise.
constexpr MDIButton kMDIButtons[3] = {
    {DFCS_CAPTIONCLOSE, 0, 0}, {DFCS_CAPTIONRESTORE, 3, WS_MAXIMIZEBOX}, {DFCS_CAPTIONMIN, 1, WS_MINIMIZEBOX}};

// The bar's maximised active child, or null.
CWnd* MaximisedChild(CWKMenuBar* bar) {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(bar->GetParentFrame());
  BOOL maximised = FALSE;
  CWnd* child = frame ? frame->MDIGetActive(&maximised) : nullptr;
  return child && maximised ? child : nullptr;
}
}  // namespace

void CWKToolbarSkinClassic::DrawMDIButtons(CDC* pDC, CWnd* pMenuBar) {
  auto* bar = dynamic_cast<CWKMenuBar*>(pMenuBar);
  CWnd* child = bar ? MaximisedChild(bar) : nullptr;
  if (!child) return;
  DWORD style = child->GetStyle();
  for (int i = 0; i < 3; ++i) {
    CRect r = bar->GetMDIButtonRects()[i];
    if (r.IsRectEmpty()) continue;
    UINT state = kMDIButtons[i].nGlyph;
    if (kMDIButtons[i].dwNeeds && !(style & kMDIButtons[i].dwNeeds)) state |= DFCS_INACTIVE;
    if (bar->GetPressedMDIElement() == WKMB_HIT_CLOSE + i) state |= DFCS_PUSHED;
    ::DrawFrameControl(pDC->m_hDC, &r, DFC_CAPTION, state);
  }
}

void CWKToolbarSkinXP::DrawMDIButtons(CDC* pDC, CWnd* pMenuBar) {
  auto* bar = dynamic_cast<CWKMenuBar*>(pMenuBar);
  if (!bar || !MaximisedChild(bar)) return;
  for (int i = 0; i < 3; ++i) {
    const CRect& r = bar->GetMDIButtonRects()[i];
    if (!r.IsRectEmpty())
      m_pSkin->DrawCaptionButton(pDC, &r, kMDIButtons[i].nFlatGlyph, FALSE, FALSE, ::GetSysColor(COLOR_3DFACE), pMenuBar);
  }
}
