// The warning shown at start-up when the screen has fewer colours or pixels than the client
// needs; its check box spares the user the warning from then on ("Settings"/"DisplayWarning").
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"

inline constexpr UINT kDisplayWarningTemplate = 129;
inline constexpr int kDisplayWarningCheck = 1000;
inline constexpr int kDisplayWarningHeadline = 1263;

class DisplaySettingsWarning : public CDialog {
 public:
  explicit DisplaySettingsWarning(CWnd* parent = nullptr) : CDialog(kDisplayWarningTemplate, parent) {}

  BOOL OnInitDialog() override;
  // Stores whether the box is ticked; Cancel stores nothing.
  void OnOK() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CFont BoldFont;
};
