/*
 * Gives a wizard page's headings, links and labels their shared appearance, and routes the
 * registered messages those links send back to one handler on the page.
 */
#include "client/sending/WizardPageLook.h"

#include "client/core/LinkMessages.h"

void MakeWizardHeading(CWnd& page, CWKStatic& heading) {
  LOGFONTA font = {};
  // A page with no font set leaves the structure zeroed, so the heading then asks for nothing but
  // the height and weight below.
  if (HFONT dialogFont = reinterpret_cast<HFONT>(page.SendMessage(WM_GETFONT))) ::GetObjectA(dialogFont, sizeof font, &font);
  font.lfHeight = 20;
  font.lfWeight = 700;
  heading.SetTextLogFont(&font, FALSE);
  MakeTransparentLabel(heading);
  heading.SetFitToText(TRUE);
}

void MakeWizardLink(CWKStaticHyperLink& link, UINT message, HWND target) {
  link.SetAction(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, message, target);
  link.SetVisitedColor(kWizardLinkColour, FALSE);
  link.SetUnvisitedColor(kWizardLinkColour, FALSE);
  link.SetBkColor(RGB(255, 255, 255), FALSE);
  link.SetShowToolTip(FALSE);
}

void MakeTransparentLabel(CWKStatic& label) { label.m_nBackEffect = int(WKSTATIC_NO_BACKGROUND); }

bool DispatchLinkMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, std::span<const UINT> messages,
                         std::span<const int> controls, const std::function<void(int control)>& run, LRESULT& result) {
  for (size_t i = 0; i < messages.size() && i < controls.size(); ++i) {
    if (message != messages[i]) continue;
    result = 0;
    // A listed message aimed at another window still counts as handled: the caller gets true with
    // a result of 0, and run is not called.
    if (!IsLinkMessageForWindow(page, wParam, lParam)) return true;
    run(controls[i]);
    result = 1;
    return true;
  }
  return false;
}
