// The about box: the program's name and version.
#pragma once

#include "platform/mfc/dialog.h"

inline constexpr UINT kAboutTemplate = 100;
inline constexpr int kAboutVersionText = 1281;
inline constexpr const char* kClientVersion = "1.0.4.0";

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(kAboutTemplate, parent) {}
  // The text of 1281 is the pattern the version is formatted into.
  BOOL OnInitDialog() override;
};
