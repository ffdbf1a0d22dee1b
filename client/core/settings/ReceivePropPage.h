// The receiving page: automatic or manual answer, the rings before the server answers, the check
// of callers against the block list (with its size shown) and whether the client plays its event
// sounds.
#pragma once

#include "client/core/settings/SettingsPage.h"

inline constexpr UINT kReceivePageTemplate = 152;
inline constexpr int kReceiveAutomatic = 1146;
inline constexpr int kReceiveManual = 1040;
inline constexpr int kReceiveRingsCombo = 1147;
inline constexpr int kReceiveBlockCheck = 1150;
inline constexpr int kReceiveManageBlock = 1151;
inline constexpr int kReceiveSoundsOff = 1152;
inline constexpr int kReceiveSoundsOn = 1153;
inline constexpr int kReceiveSoundSettings = 1154;
inline constexpr int kReceiveBlockCount = 1162;
inline constexpr UINT kBlockCountFormat = 57407;
// The desktop's sound settings, started by the sound button.
// Shown when the sound settings cannot be started.
inline constexpr UINT kNoSoundSettingsProgram = 57452;
inline constexpr char kSoundSettingsCommand[] = "RUNDLL32.EXE SHELL32.DLL,Control_RunDLL mmsys.cpl,@1";

class ReceivePropPage : public SettingsPage {
 public:
  ReceivePropPage();

  void LoadSettings();
  BOOL SaveSettings() override;
  BOOL OnInitDialog() override;

  int Answer = 0;
  int Rings = 2;
  BOOL Block = FALSE;
  int Notification = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The entry whose item data is the ring count; -1 when none.
  int FindRings(int rings) const;
  void ShowBlockCount(int count);
};
