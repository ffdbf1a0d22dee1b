// Each settings page on its own: what it preselects from the stored values, what OK stores and
// tells the server, and the developer dialog's one-page sheets with their lists open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "client/core/EventHandler.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/PreferencePropPage.h"
#include "client/core/settings/ReceivePropPage.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/core/settings/tests/SettingsFixture.h"
#include "shared/DeviceRecord.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

class SettingsPages : public SettingsFixture {
 protected:
  // Runs a one-page sheet; `drive` works on the page and answers whether to press OK.
  INT_PTR RunPage(SettingsPage& page, const std::function<bool(HWND sheet, HWND page)>& drive) {
    SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
    sheet.AddPage(&page);
    onModal = [&](HWND dlg) {
      if (IsMessageBox(dlg)) return IDOK;
      HWND window = ShowPage(dlg, 0);
      Press(dlg, drive(dlg, window) ? IDOK : IDCANCEL);
      return IDCANCEL;
    };
    return sheet.DoModal();
  }
};

// The developer dialog's sheets: one page in test mode, its list dropped down.
TEST_F(SettingsPages, TestSheetsShowTheirListOpen) {
  struct Case {
    int number;
    int combo;
  } cases[] = {{250, kModemLocationCombo}, {350, kModemSpeakerCombo},   {251, kSendingWaitCombo},
               {351, kSendingRetryCombo},  {253, kPreferenceStoreCombo}, {353, kPreferencePurgeCombo}};
  AddLocation(1, 11, "Home", "20");
  AddLocation(2, 12, "Office", "30");
  for (const Case& c : cases) {
    std::unique_ptr<SettingsPage> page;
    if (c.number % 100 == 50) page = std::make_unique<ModemDialingPropPage>();
    else if (c.number % 100 == 51) page = std::make_unique<SendingFaxPropPage>();
    else page = std::make_unique<PreferencePropPage>();
    page->SetTestMode(true);
    page->SetTestCase(c.number);
    RunPage(*page, [&](HWND sheet, HWND window) {
      vx::user::PumpPendingMessages();
      EXPECT_TRUE(SendDlgItemMessageA(window, c.combo, CB_GETDROPPEDSTATE, 0, 0)) << c.number;
      SaveArtefact(sheet, "dlg" + std::to_string(c.number) + "_headless.png");
      return false;
    });
  }
}

// Stored retries and wait → the entries preselected and what OK stores.
TEST_F(SettingsPages, SendingPagePreselectsTheStoredValues) {
  struct Case {
    int retry, wait;  // stored; -1 absent
    const char* retryShown;
    const char* waitShown;
    bool waitEnabled;
    int retrySaved, waitSaved;
  } cases[] = {
      {-1, -1, "3 retries", "3 minutes", true, 3, 3},
      {5, 10, "5 retries", "10 minutes", true, 5, 10},
      {9, 7, "3 retries", "4 minutes", true, 3, 4},  // nothing shows them: the fourth entries
      {0, 1, "No retries", "1 minute", false, 0, 1},
  };
  for (const Case& c : cases) {
    for (auto [key, value] : {std::pair{"Retry", c.retry}, std::pair{"Wait", c.wait}})
      if (value >= 0) app_.WriteProfileInt("Sending", key, value);
      else app_.WriteProfileString("Sending", key, nullptr);
    SendingFaxPropPage page;
    RunPage(page, [&](HWND, HWND window) {
      EXPECT_EQ(ComboSelection(window, kSendingRetryCombo), c.retryShown) << c.retry;
      EXPECT_EQ(ComboSelection(window, kSendingWaitCombo), c.waitShown) << c.wait;
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(window, kSendingWaitCombo))), c.waitEnabled) << c.retry;
      return true;
    });
    EXPECT_EQ(Stored("Sending", "Retry"), c.retrySaved) << c.retry;
    EXPECT_EQ(Stored("Sending", "Wait"), c.waitSaved) << c.wait;
  }
}

TEST_F(SettingsPages, NoRetriesDisablesTheWaitButItIsStillSaved) {
  SendingFaxPropPage page;
  RunPage(page, [&](HWND, HWND window) {
    PickEntry(window, kSendingWaitCombo, "5 minutes");
    PickEntry(window, kSendingRetryCombo, "No retries");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kSendingWaitCombo)));
    return true;
  });
  EXPECT_EQ(Stored("Sending", "Retry"), 0);
  EXPECT_EQ(Stored("Sending", "Wait"), 5);
}

// Stored rings → the entry shown, what OK stores and what the server is told.
TEST_F(SettingsPages, ReceivingPageStoresRingsByItemData) {
  struct Case {
    int stored;
    const char* pick;  // nullptr: leave
    const char* shown;
    int saved;
    std::vector<std::string> sent;
  } cases[] = {
      {7, nullptr, "3 rings", 3, {"3"}},  // outside 1..5
      {2, nullptr, "2 rings", 2, {}},     // unchanged: nothing sent
      {4, "2 rings", "4 rings", 2, {"2"}},  // the entry's data, not the number its text starts with
      {1, "5 rings", "1 ring", 5, {"5"}},
  };
  for (const Case& c : cases) {
    app_.WriteProfileInt("Receiving", "Rings", c.stored);
    const size_t before = ConfigSent("RingCount").size();
    ReceivePropPage page;
    RunPage(page, [&](HWND, HWND window) {
      EXPECT_EQ(ComboSelection(window, kReceiveRingsCombo), c.shown) << c.stored;
      if (c.pick) PickEntry(window, kReceiveRingsCombo, c.pick);
      return true;
    });
    EXPECT_EQ(Stored("Receiving", "Rings"), c.saved) << c.stored;
    const std::vector<std::string> all = ConfigSent("RingCount");
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.sent) << c.stored;
  }
}

TEST_F(SettingsPages, ReceivingPageShowsTheBlockListAndAnswerMode) {
  struct Case {
    bool withList;
    int count;
    int answer;
    int block;
  } cases[] = {{false, 0, 0, 0}, {true, 5, 1, 1}};
  for (const Case& c : cases) {
    if (c.withList) SetBlockListCountSeam([&] { return c.count; });
    else SetBlockListCountSeam(nullptr);
    app_.WriteProfileInt("Receiving", "Answer", c.answer);
    app_.WriteProfileInt("Receiving", "Block", c.block);
    ReceivePropPage page;
    RunPage(page, [&](HWND sheet, HWND window) {
      EXPECT_EQ(ItemText(window, kReceiveBlockCount), "Numbers in the block list: " + std::to_string(c.count));
      EXPECT_EQ(IsDlgButtonChecked(window, c.answer ? kReceiveManual : kReceiveAutomatic), BST_CHECKED);
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(window, kReceiveRingsCombo))), c.answer == 0);
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(window, kReceiveManageBlock))), c.block == 1);
      Press(window, kReceiveBlockCheck);
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(window, kReceiveManageBlock))), c.block == 0);
      if (c.withList) SaveArtefact(sheet, "dlg152_block_list_headless.png");
      return true;
    });
    EXPECT_EQ(Stored("Receiving", "Block"), c.block ? 0 : 1);
  }
}

// The sound button starts the desktop's sound settings (a stand-in of it on the path records the
// start); with none installed the user is told so.
TEST_F(SettingsPages, TheSoundButtonStartsTheDesktopsSoundSettings) {
  const std::string savedPath = std::getenv("PATH");
  const std::string bin = vx::test::Root() + "/desktop-bin";
  const std::string record = vx::test::Root() + "/sound-settings.txt";
  std::filesystem::create_directories(bin);
  const std::string told = LoadResourceString(kNoSoundSettingsProgram).GetString();
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed);
    if (installed) {
      std::ofstream(bin + "/pavucontrol") << "#!/bin/sh\necho started > '" << record << "'\n";
      std::filesystem::permissions(bin + "/pavucontrol", std::filesystem::perms::owner_all);
    } else {
      std::filesystem::remove(bin + "/pavucontrol");
    }
    shown_.clear();
    setenv("PATH", bin.c_str(), 1);
    ReceivePropPage page;
    RunPage(page, [&](HWND, HWND window) {
      Press(window, kReceiveSoundSettings);
      return false;
    });
    setenv("PATH", savedPath.c_str(), 1);
    const bool messaged = std::any_of(shown_.begin(), shown_.end(), [&](const ShownMessage& m) { return m.text == told; });
    EXPECT_EQ(messaged, !installed);
    if (installed) {
      for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) ::Sleep(25);
      EXPECT_TRUE(std::filesystem::exists(record)) << "the stand-in was not started";
    }
  }
}

// Which stores the machine offers and the stored name → the store list and the name stored at
// once, before OK.
TEST_F(SettingsPages, PreferencesFollowTheAvailableStores) {
  const std::string book = LoadResourceString(kAddressBookName).GetString();
  const std::string contacts = LoadResourceString(kOutlookName).GetString();
  struct Case {
    PhoneBookStores stores;
    std::string stored;
    bool enabled;
    std::string shown;
    std::string written;
  } cases[] = {
      {{false, 0, false}, "", false, "(none)", ""},
      {{true, 0, false}, "", true, book, book},
      {{false, 1, false}, "", true, contacts, contacts},
      {{false, 0, true}, "", true, contacts, contacts},
      {{false, 1, false}, book, true, contacts, contacts},   // the address book went away
      {{true, 0, false}, contacts, true, book, book},        // contacts not registered
      {{true, 1, false}, contacts, true, contacts, contacts},
  };
  for (const Case& c : cases) {
    app_.WriteProfileString("PhoneBook", "DefaultPhoneBookName", c.stored.c_str());
    SetPhoneBookStoresSeam([&] { return c.stores; });
    PreferencePropPage page;
    RunPage(page, [&](HWND, HWND window) {
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(window, kPreferenceStoreCombo))), c.enabled) << c.stored;
      EXPECT_EQ(ComboSelection(window, kPreferenceStoreCombo), c.shown) << c.stored;
      EXPECT_EQ(StoredText("PhoneBook", "DefaultPhoneBookName"), c.written) << c.stored;
      return false;
    });
  }
}

// The store list is refilled when it drops down (a store opened meanwhile is offered), and the
// open list holds the mouse until it closes.
TEST_F(SettingsPages, TheStoreListRefillsAndHoldsTheMouseWhileOpen) {
  PhoneBookStores stores{true, 0, false};
  SetPhoneBookStoresSeam([&] { return stores; });
  PreferencePropPage page;
  RunPage(page, [&](HWND, HWND window) {
    HWND combo = GetDlgItem(window, kPreferenceStoreCombo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    stores.outlookOpen = true;
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboSelection(window, kPreferenceStoreCombo), LoadResourceString(kAddressBookName).GetString());
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kPreferenceStoreCombo, CBN_SETFOCUS), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(GetCapture(), combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_NE(GetCapture(), combo);
    return false;
  });
}

TEST_F(SettingsPages, PreferencesStoreChoicesAndKeepThePurgeAgeWhenOff) {
  app_.WriteProfileInt("Preference", "AutoDel", 1);
  app_.WriteProfileInt("Preference", "DelTime", 40000);
  PreferencePropPage page;
  RunPage(page, [&](HWND, HWND window) {
    EXPECT_EQ(ComboSelection(window, kPreferencePurgeCombo), "(none)");
    PickEntry(window, kPreferencePurgeCombo, LoadResourceString(32804).GetString());
    Press(window, kPreferenceAutoDel);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kPreferencePurgeCombo)));
    Press(window, kPreferenceRecent2);
    Press(window, kPreferenceDisplayDel);
    return true;
  });
  EXPECT_EQ(Stored("Preference", "AutoDel"), 0);
  EXPECT_EQ(Stored("Preference", "DelTime"), 32804);
  EXPECT_EQ(Stored("Preference", "RecentTime"), 2);
  EXPECT_EQ(Stored("Preference", "DisplayDel"), 1);
}

TEST_F(SettingsPages, SpeakerOutsideTheChoicesSelectsNothingAndGivesNoCommand) {
  struct Case {
    int stored;
    const char* command;
  } cases[] = {{32797, "M0"}, {32800, "M3"}, {32796, ""}, {32801, ""}, {0, ""}};
  for (const Case& c : cases) {
    app_.WriteProfileInt("Modem", "Speaker", c.stored);
    EXPECT_EQ(ModemDialingPropPage::GetSpeakerCommand(), c.command) << c.stored;
    ModemDialingPropPage page;
    RunPage(page, [&](HWND, HWND window) {
      const bool choice = c.command[0] != 0;
      EXPECT_EQ(ComboSelection(window, kModemSpeakerCombo) == "(none)", !choice) << c.stored;
      return false;
    });
  }
}

// The server answers calls again after the modem choice, whether it ended with OK or Cancel,
// and gets its time to take the modem back.
TEST_F(SettingsPages, AutoReceiveIsOnAgainAfterTheModemChoice) {
  for (int answer : {IDCANCEL, IDOK}) {
    const size_t before = ConfigSent("AutoReceive").size();
    const int detections = fake_.Count("_FaxAddDevice@8");
    pauses_.clear();
    ModemDialingPropPage page;
    int modemDialogs = 0;
    SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
    sheet.AddPage(&page);
    onModal = [&](HWND dlg) {
      if (IsMessageBox(dlg)) return IDOK;
      if (GetDlgItem(dlg, 1002) && !GetDlgItem(dlg, kModemSelectButton) && !ShowPage(dlg, 0)) {
        ++modemDialogs;
        EXPECT_EQ(ConfigSent("AutoReceive").back(), "off");
        EXPECT_EQ(fake_.Count("_FaxAddDevice@8"), detections + 1) << "the dialog waits for a detection nobody asked for";
        Press(dlg, answer);
        return answer;
      }
      HWND window = ShowPage(dlg, 0);
      Press(window, kModemSelectButton);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kModemSelectButton)));
      Press(dlg, IDCANCEL);
      return IDCANCEL;
    };
    sheet.DoModal();
    EXPECT_EQ(modemDialogs, 1);
    const std::vector<std::string> sent = ConfigSent("AutoReceive");
    ASSERT_GT(sent.size(), before);
    EXPECT_EQ(sent.back(), "on") << answer;
    EXPECT_EQ(pauses_, std::vector<DWORD>{kModemReclaimPause});
  }
}

// A busy modem found while the choice starts: the user is told, no device is changed, the server
// keeps answering, and events arriving after the page closed reach no dialog.
TEST_F(SettingsPages, ABusyModemChangesNoDevice) {
  EventHandler events;
  ASSERT_TRUE(events.Create());
  SetEventHandler(&events);
  UnloadFaxServerLibrary();
  ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events.GetSafeHwnd()));
  auto device = [&](int port, uint16_t flags) {
    shared::DeviceRecord r;
    r.SetPort(port);
    r.SetQueue(int16_t(port));
    r.SetFlags(flags);
    events.SendMessage(WM_FAXSERVER_NOTIFY, 6, reinterpret_cast<LPARAM>(r.Data()));
  };
  fake_.onCall = [&](const FakeCall& c) {
    if (c.name != "_FaxEnumDevices@4") return;
    device(1, shared::kDeviceSendEnabled);
    device(2, shared::kDeviceSendEnabled | shared::kDeviceBusySending);
  };
  std::vector<std::string> messages;
  {
    ModemDialingPropPage page;
    SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
    sheet.AddPage(&page);
    onModal = [&](HWND dlg) {
      if (IsMessageBox(dlg)) {
        messages.push_back(ItemText(dlg, 1006));
        return IDOK;
      }
      EXPECT_EQ(GetDlgItem(dlg, 1002), nullptr) << "the modem choice was shown";
      HWND window = ShowPage(dlg, 0);
      Press(window, kModemSelectButton);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kModemSelectButton)));
      Press(dlg, IDCANCEL);
      return IDCANCEL;
    };
    sheet.DoModal();
  }
  EXPECT_EQ(messages, std::vector<std::string>{LoadResourceString(57418).GetString()});
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0);
  EXPECT_TRUE(ConfigSent("AutoReceive").empty());
  fake_.onCall = nullptr;
  device(1, shared::kDeviceSendEnabled);
  events.SendMessage(WM_FAXSERVER_NOTIFY, 8, 0);
  EXPECT_EQ(fake_.Count("_FaxConfigureDevice@8"), 0);
  UnloadFaxServerLibrary();
  SetEventHandler(nullptr);
  events.DestroyWindow();
}

// What a user sees of the modem page: the controls inside both groups are drawn (a group box
// draws its frame only), and the modem's name sits in a sunken box even while it is empty.
TEST_F(SettingsPages, ModemPageShowsEveryControlInsideItsGroups) {
  ModemDialingPropPage page;
  RunPage(page, [&](HWND sheet, HWND window) {
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT top;
    GetWindowRect(sheet, &top);
    // Pixels of a control's window rectangle that are not the dialog's face colour.
    auto drawn = [&](HWND control) {
      RECT r;
      GetWindowRect(control, &r);
      OffsetRect(&r, -top.left, -top.top);
      std::vector<uint32_t> px;
      if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(sheet), &r, &px)) return -1;
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      const uint32_t face_rgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
      int n = 0;
      for (uint32_t p : px) n += (p & 0xFFFFFF) != face_rgb;
      return n;
    };
    HWND label = nullptr;
    int groups = 0;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char text[64] = {};
      GetWindowTextA(c, text, sizeof text);
      if (std::string(text) == "&Location:") label = c;
      // A group box painted again on its own (as when the sheet shows the page once more)
      // leaves what lies inside it.
      if ((GetWindowLongA(c, GWL_STYLE) & 0x0F) == BS_GROUPBOX && GetDlgCtrlID(c) == -1 && ++groups)
        RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    EXPECT_EQ(groups, 2);
    EXPECT_NE(label, nullptr);
    if (label) EXPECT_GT(drawn(label), 20) << "the location label";
    EXPECT_GT(drawn(GetDlgItem(window, kModemLocationCombo)), 500) << "the location list";
    EXPECT_GT(drawn(GetDlgItem(window, kModemDialingButton)), 200) << "the dialing properties button";
    EXPECT_GT(drawn(GetDlgItem(window, kModemSpeakerCombo)), 500) << "the speaker list";
    // The empty name box: its sunken edge, grey above and white below.
    RECT name;
    GetWindowRect(GetDlgItem(window, kModemNameText), &name);
    OffsetRect(&name, -top.left, -top.top);
    RECT corner = {name.left + 5, name.top, name.left + 6, name.bottom};
    std::vector<uint32_t> column;
    vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(sheet), &corner, &column);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_FALSE(column.empty());
    if (!column.empty()) {
      EXPECT_EQ(column.front() & 0xFFFFFF, uint32_t((GetRValue(shadow) << 16) | (GetGValue(shadow) << 8) | GetBValue(shadow)));
      EXPECT_EQ(column.back() & 0xFFFFFF, uint32_t((GetRValue(light) << 16) | (GetGValue(light) << 8) | GetBValue(light)));
    }
    SaveArtefact(sheet, "modem_page_groups.png");
    return false;
  });
}

}  // namespace
}  // namespace vx::client::testing
