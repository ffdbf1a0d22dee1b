// The settings sheet: the modem and dialing, sending, receiving and preferences pages, with OK and
// Cancel standing where Cancel and Apply would be and no Apply. OK saves the modem page first; when
// its change cannot be applied nothing else is stored and the sheet stays open. Cancel puts back
// the dialing location that was current when the sheet opened (the page makes a pick current at
// once).
#pragma once

#include "platform/mfc/propsheet.h"

inline constexpr UINT kSettingsSheetCaption = 32909;
// The button texts for right-to-left systems.
inline constexpr UINT kSheetOkRtl = 300;
inline constexpr UINT kSheetCancelRtl = 301;
inline constexpr UINT kSheetHelpRtl = 302;
inline constexpr int kSheetApplyButton = 12321;

class SetupSettingsPropertySheet : public CPropertySheet {
 public:
  SetupSettingsPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

  INT_PTR DoModal() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ArrangeButtons();
  // TRUE when every page was saved and the sheet may close.
  BOOL SaveAll();

  CString LocationAtOpen;
};
