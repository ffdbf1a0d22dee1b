// The modem and dialing page: the modem the client uses (chosen through the modem selection),
// its speaker, whether the server keeps answering after the client closes, and the dialing
// location, whose change takes effect at once.
#pragma once

#include "client/core/settings/SettingsPage.h"
#include "faxservices/DialLocation.h"

inline constexpr UINT kModemPageTemplate = 150;
inline constexpr int kModemLocationCombo = 1138;
inline constexpr int kModemSpeakerCombo = 1010;
inline constexpr int kModemNameText = 1136;
inline constexpr int kModemExclusiveCheck = 1137;
inline constexpr int kModemSelectButton = 1140;
inline constexpr int kModemDialingButton = 1139;
inline constexpr int kModemTestLocationList = 250;
inline constexpr int kModemTestSpeakerList = 350;
// How long the server gets to take the modem back after the selection.
inline constexpr DWORD kModemReclaimPause = 2500;

class ModemDialingPropPage : public SettingsPage {
 public:
  ModemDialingPropPage();

  void LoadSettings();
  // FALSE when a changed speaker could not be applied to the fax device: the stored speaker is
  // put back and the user told.
  BOOL SaveSettings() override;
  BOOL OnInitDialog() override;
  // "M0" to "M3" for the stored choice; empty for a value that is none of the four.
  static CString GetSpeakerCommand();

  CString ModemName;
  BOOL Exclusive = FALSE;
  UINT Speaker = 0;
  UINT SpeakerAtLoad = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillLocations();
  void SelectModem();
  void ShowDialingProperties();

  vx::server::DialLocationList Locations;
};
