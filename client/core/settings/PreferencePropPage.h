// The preferences page: which recent and deleted faxes the lists show, what lists and reports
// include, the automatic purge of old log entries, and the phone book store, which follows what
// this machine offers (a correction is stored at once, before OK).
#pragma once

#include "client/core/settings/SettingsPage.h"

inline constexpr UINT kPreferencePageTemplate = 153;
inline constexpr int kPreferenceStoreCombo = 1159;
inline constexpr int kPreferencePurgeCombo = 1160;
inline constexpr int kPreferenceIncludePath = 1156;
inline constexpr int kPreferenceIncludeFaxNum = 1094;
inline constexpr int kPreferenceDisplayDel = 1095;
inline constexpr int kPreferenceAutoDel = 1158;
inline constexpr int kPreferenceRecent0 = 1155;
inline constexpr int kPreferenceRecent1 = 1040;
inline constexpr int kPreferenceRecent2 = 1161;
inline constexpr UINT kAddressBookName = 57348;
inline constexpr UINT kOutlookName = 57375;
inline constexpr int kPreferenceTestStoreList = 253;
inline constexpr int kPreferenceTestPurgeList = 353;

class PreferencePropPage : public SettingsPage {
 public:
  PreferencePropPage();

  void LoadSettings();
  BOOL SaveSettings() override;
  BOOL OnInitDialog() override;

  BOOL IncludePath = TRUE;
  BOOL IncludeFaxNum = TRUE;
  BOOL DisplayDel = FALSE;
  BOOL AutoDel = TRUE;
  int RecentTime = 0;
  UINT DelTime = 32803;
  CString PhoneBookName;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void RefillStores();
  void StorePhoneBookName(const CString& name);
};
