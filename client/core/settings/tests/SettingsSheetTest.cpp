// The settings sheet as the main window builds it: where its buttons stand, what OK saves of
// pages never opened, and a modem change the device refuses.
#include <gtest/gtest.h>

#include <memory>

#include "client/core/ModemSpeaker.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/PreferencePropPage.h"
#include "client/core/settings/ReceivePropPage.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/core/settings/tests/SettingsFixture.h"
#include "engine/DialString.h"
#include "platform/kernel/kernel.h"
#include "platform/tapi/dialing_dialog.h"
#include "server/LocationDialing.h"

namespace vx::client::testing {
namespace {

struct FourPages {
  ModemDialingPropPage modem;
  SendingFaxPropPage sending;
  ReceivePropPage receiving;
  PreferencePropPage preferences;
  SetupSettingsPropertySheet sheet{LoadResourceString(kSettingsSheetCaption)};
  FourPages() {
    sheet.AddPage(&modem);
    sheet.AddPage(&sending);
    sheet.AddPage(&receiving);
    sheet.AddPage(&preferences);
  }
};

RECT RectIn(HWND sheet, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(sheet, id), &r);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Distinct colours in a part of the window's picture.
int Colours(HWND top, const RECT& r) {
  HDC dc = GetDC(top);
  std::vector<COLORREF> seen;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
  ReleaseDC(top, dc);
  return int(seen.size());
}

using SettingsSheet = SettingsFixture;

// OK stands where Cancel would, Cancel where Apply would; Apply is gone and the place OK left is
// empty. Only a Hebrew (or Arabic) system gets the right-to-left button texts.
TEST_F(SettingsSheet, ButtonsTakeTheirNeighboursPlacesAndApplyIsHidden) {
  struct Case {
    LANGID language;
    bool rightToLeft;
  } cases[] = {{0x0409, false}, {0x040D, true}, {0x0407, false}};
  for (const Case& c : cases) {
    vx::kernel::SetLanguageForTesting(c.language);
    FourPages pages;
    onModal = [&](HWND sheet) {
      vx::user::PumpPendingMessages();
      const RECT ok = RectIn(sheet, IDOK), cancel = RectIn(sheet, IDCANCEL), apply = RectIn(sheet, kSheetApplyButton);
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, kSheetApplyButton)));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, IDOK)));
      EXPECT_EQ(cancel.left, apply.left);
      EXPECT_EQ(cancel.top, apply.top);
      EXPECT_EQ(ok.top, cancel.top);
      EXPECT_LT(ok.right, cancel.left);
      // Nothing is drawn where OK stood before.
      const int step = cancel.left - ok.left;
      RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      EXPECT_EQ(Colours(sheet, {ok.left - step, ok.top, ok.right - step, ok.bottom}), 1);
      EXPECT_GT(Colours(sheet, ok), 1);
      if (c.rightToLeft) {
        EXPECT_EQ(ItemText(sheet, IDOK), LoadResourceString(kSheetOkRtl).GetString());
        EXPECT_EQ(ItemText(sheet, IDCANCEL), LoadResourceString(kSheetCancelRtl).GetString());
      } else {
        EXPECT_EQ(ItemText(sheet, IDOK), "OK");
        EXPECT_EQ(ItemText(sheet, IDCANCEL), "Cancel");
      }
      if (c.language == 0x0409) {
        const char* names[] = {"dlg150_headless.png", "dlg151_headless.png", "dlg152_headless.png", "dlg153_headless.png"};
        for (int k = 0; k < 4; ++k) {
          ShowPage(sheet, k);
          SaveArtefact(sheet, names[k]);
        }
      }
      Press(sheet, IDCANCEL);
      return IDCANCEL;
    };
    EXPECT_EQ(pages.sheet.DoModal(), IDCANCEL) << c.language;
  }
  vx::kernel::SetLanguageForTesting(0);
}

// Pages never opened save what their constructors loaded, the sending page nothing; the purge runs.
TEST_F(SettingsSheet, OkWithOnlyTheFirstPageOpenedSavesTheLoadedValues) {
  app_.WriteProfileInt("Receiving", "Answer", 1);
  app_.WriteProfileInt("Preference", "AutoDel", 1);
  app_.WriteProfileInt("Preference", "DelTime", 32801);
  FourPages pages;
  onModal = [&](HWND sheet) {
    Press(sheet, IDOK);
    return IDOK;
  };
  EXPECT_EQ(pages.sheet.DoModal(), IDOK);
  EXPECT_EQ(Stored("Receiving", "Answer"), 1);
  EXPECT_EQ(Stored("Receiving", "Block"), 0);
  EXPECT_EQ(Stored("Receiving", "Notification"), 0);
  EXPECT_EQ(Stored("Preference", "IncludeFaxNum"), 1);
  EXPECT_EQ(Stored("Preference", "DelTime"), 32801);
  EXPECT_EQ(Stored("Preference", "RecentTime"), 0);
  EXPECT_EQ(StoredText("Sending", "Retry"), "(absent)");
  EXPECT_EQ(StoredText("Sending", "Wait"), "(absent)");
  EXPECT_EQ(StoredText("Sending", "Header"), "(absent)");
  EXPECT_GT(fake_.Count("_FaxLogQuery@8"), 0);
  // The rings did not change: the server is not told.
  EXPECT_TRUE(ConfigSent("RingCount").empty());
}

// A speaker change the device refuses keeps the sheet open with nothing else stored and no
// purge; Cancel then leaves the profile and the dialing location as they were.
TEST_F(SettingsSheet, RefusedSpeakerChangeStoresNothingAndCancelRestoresTheLocation) {
  AddLocation(1, 11, "Home", "20");
  AddLocation(2, 12, "Office", "30");
  MakeCurrent(11);
  app_.WriteProfileInt("Modem", "Speaker", kSpeakerUntilConnected);
  app_.WriteProfileInt("Modem", "Exclusive", 0);
  app_.WriteProfileInt("Preference", "AutoDel", 1);
  fake_.answers["_FaxConfigureDevice@8"] = 0;
  StoreChosenModem();
  FourPages pages;
  int messages = 0;
  bool stillOpen = false;
  onModal = [&](HWND dlg) {
    if (IsMessageBox(dlg)) {
      ++messages;
      EXPECT_EQ(ItemText(dlg, 1006), LoadResourceString(57417).GetString());
      return IDOK;
    }
    HWND modem = ShowPage(dlg, 0);
    ShowPage(dlg, 2);
    HWND receiving = ShowPage(dlg, 2);
    PickEntry(receiving, kReceiveRingsCombo, "5 rings");
    modem = ShowPage(dlg, 0);
    PickEntry(modem, kModemSpeakerCombo, LoadResourceString(kSpeakerAlwaysOn).GetString());
    Press(modem, kModemExclusiveCheck);
    PickEntry(modem, kModemLocationCombo, "Office");
    EXPECT_EQ(CurrentLocation(), "Office");  // at once, not on OK
    Press(dlg, IDOK);
    stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
    EXPECT_EQ(Stored("Modem", "Speaker"), int(kSpeakerUntilConnected));
    EXPECT_EQ(Stored("Modem", "Exclusive"), 0);
    EXPECT_EQ(Stored("Receiving", "Rings"), -1);
    EXPECT_EQ(Stored("Preference", "DelTime"), -1);
    EXPECT_EQ(fake_.Count("_FaxLogQuery@8"), 0);
    Press(dlg, IDCANCEL);
    return IDCANCEL;
  };
  EXPECT_EQ(pages.sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 1);  // the device itself refused
  EXPECT_EQ(Stored("Modem", "Speaker"), int(kSpeakerUntilConnected));
  EXPECT_EQ(Stored("Receiving", "Rings"), -1);
  EXPECT_TRUE(ConfigSent("RingCount").empty());
  EXPECT_EQ(CurrentLocation(), "Home");
}

// How the server dials a London number from where it is now.
std::string ServerDials(const char* number) {
  vx::server::LocationDialing dialing = vx::server::LocationDialing::Current();
  std::string dial, error;
  EXPECT_TRUE(vx::engine::BuildDialString(number, &dialing, &dial, &error)) << error;
  return dial;
}

// The location picked is the one the server dials from after OK, and an accepted speaker change
// reaches the device with its command.
TEST_F(SettingsSheet, OkKeepsThePickedLocationAndConfiguresTheNewSpeaker) {
  AddLocation(1, 11, "Home", "20");
  AddLocation(2, 12, "Office", "30");
  MakeCurrent(11);
  StoreChosenModem();
  const std::string fromHome = ServerDials("+44 (20) 79460000");
  EXPECT_EQ(fromHome, "T79460000");
  FourPages pages;
  onModal = [&](HWND sheet) {
    HWND modem = ShowPage(sheet, 0);
    EXPECT_EQ(ComboSelection(modem, kModemLocationCombo), "Home");
    PickEntry(modem, kModemLocationCombo, "Office");
    PickEntry(modem, kModemSpeakerCombo, LoadResourceString(kSpeakerOff).GetString());
    Press(sheet, IDOK);
    return IDOK;
  };
  EXPECT_EQ(pages.sheet.DoModal(), IDOK);
  EXPECT_EQ(CurrentLocation(), "Office");
  // From the other area the server dials the area code too.
  const std::string fromOffice = ServerDials("+44 (20) 79460000");
  EXPECT_NE(fromOffice, fromHome);
  EXPECT_NE(fromOffice.find("2079460000"), std::string::npos) << fromOffice;
  EXPECT_EQ(Stored("Modem", "Speaker"), int(kSpeakerOff));
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 1);
  EXPECT_EQ(ModemDialingPropPage::GetSpeakerCommand(), "M0");
}

// With no modem chosen yet, a speaker change is kept without a device to send it to: OK closes
// the sheet, and the speaker goes to the modem chosen later with its initialisation.
TEST_F(SettingsSheet, WithoutAChosenModemTheSpeakerIsKeptAndNothingIsSent) {
  FourPages pages;
  int messages = 0;
  onModal = [&](HWND sheet) {
    if (IsMessageBox(sheet)) {
      ++messages;
      return IDOK;
    }
    HWND modem = ShowPage(sheet, 0);
    PickEntry(modem, kModemSpeakerCombo, LoadResourceString(kSpeakerOff).GetString());
    Press(sheet, IDOK);
    return IsWindow(sheet) && IsWindowVisible(sheet) ? IDCANCEL : IDOK;
  };
  EXPECT_EQ(pages.sheet.DoModal(), IDOK);
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(Stored("Modem", "Speaker"), int(kSpeakerOff));
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0);
}

// A location added in the dialing properties is listed when the dialog closes, selected as the
// new current one.
TEST_F(SettingsSheet, DialingPropertiesRefillTheLocations) {
  AddLocation(1, 11, "Home", "20");
  MakeCurrent(11);
  FourPages pages;
  onModal = [&](HWND dlg) {
    if (GetDlgItem(dlg, vx::tapi::kDialingList)) {
      Press(dlg, vx::tapi::kDialingNew);
      SetDlgItemTextA(dlg, vx::tapi::kDialingName, "Airport");
      Press(dlg, vx::tapi::kDialingMakeCurrent);
      Press(dlg, IDOK);
      return IDOK;
    }
    HWND modem = ShowPage(dlg, 0);
    Press(modem, kModemDialingButton);
    EXPECT_EQ(SendDlgItemMessageA(modem, kModemLocationCombo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboSelection(modem, kModemLocationCombo), "Airport");
    Press(dlg, IDOK);
    return IDOK;
  };
  EXPECT_EQ(pages.sheet.DoModal(), IDOK);
  EXPECT_EQ(CurrentLocation(), "Airport");
}

}  // namespace
}  // namespace vx::client::testing
