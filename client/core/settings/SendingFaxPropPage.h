// The sending page: how often and how long apart a failed fax is tried again, whether a header
// line is sent, and the way to the sender information, cover page, graphics and scanner settings.
#pragma once

#include "client/core/settings/SettingsPage.h"

inline constexpr UINT kSendingPageTemplate = 151;
inline constexpr int kSendingWaitCombo = 1011;
inline constexpr int kSendingRetryCombo = 1010;
inline constexpr int kSendingHeaderCheck = 1142;
inline constexpr int kSendingSenderButton = 1141;
inline constexpr int kSendingCoverButton = 1145;
inline constexpr int kSendingGraphicsButton = 1144;
inline constexpr int kSendingScannerButton = 1279;
inline constexpr int kSendingTestWaitList = 251;
inline constexpr int kSendingTestRetryList = 351;

class SendingFaxPropPage : public SettingsPage {
 public:
  SendingFaxPropPage();

  void LoadSettings();
  // Writes only what the page window showed: a page never opened writes nothing.
  BOOL SaveSettings() override;
  BOOL OnInitDialog() override;

  BOOL Header = TRUE;
  // The stored retry count and minutes between tries, as loaded.
  int Retry = 3;
  int Wait = 3;
  CString RetryText;
  CString WaitText;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateWaitState();
  // Selects the entry of the stored value, or the fourth when none shows it; its text.
  CString Preselect(int combo, int stored);
};
