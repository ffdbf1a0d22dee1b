// A wizard of four pages, each showing its own step of the band with the buttons that step asks
// for: the band as the send wizard shows it, without the send wizard's pages.
#pragma once

#include "client/sending/VendrixWizard.h"

namespace vx::client::testing {

inline constexpr DWORD kStepButtons[kWizardStepCount] = {PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT,
                                                         PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_FINISH};

class StepPage : public CVendrixWizardPropertyPage {
 public:
  explicit StepPage(int step) : CVendrixWizardPropertyPage(136), step_(step) {}
  BOOL OnSetActive() override {
    ShowWizardStep(step_, kStepButtons[step_]);
    return CVendrixWizardPropertyPage::OnSetActive();
  }
  // The page's texts and buttons on the sheet's white, as the wizard's own pages show them.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) {
      ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    }
    return CVendrixWizardPropertyPage::WindowProc(message, wParam, lParam);
  }

 private:
  int step_;
};

}  // namespace vx::client::testing
