// What the settings tests stand on: the recording server library, dialing locations in the
// test's registry, and ways to reach a running sheet's pages and controls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/SettingsSeams.h"
#include "client/core/tests/RecordFixture.h"
#include "faxservices/DialLocation.h"
#include "platform/comctl/propsheet.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/registry/registry.h"
#include "shared/DeviceRecord.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {

inline std::string ItemText(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

inline std::string ComboSelection(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  const int index = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (index < 0) return "(none)";
  char text[256] = {};
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// As the user picks an entry: the selection, then the notification the page acts on.
inline void PickEntry(HWND page, int id, const std::string& text) {
  HWND combo = GetDlgItem(page, id);
  const int index = int(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
  ASSERT_GE(index, 0) << text;
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

inline void Press(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

// Shows the page at `index` of a running sheet; its window.
inline HWND ShowPage(HWND sheet, int index) {
  SendMessageA(sheet, PSM_SETCURSEL, WPARAM(index), 0);
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// The window's picture, drawn whole anew first so that an open list of a combo box is in it too.
inline void SaveArtefact(HWND top, const std::string& name) {
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vx::xtest::SaveArtefact(top, name);
}

// A dialing location in the telephony store, numbered by its place in the list.
inline void AddLocation(int number, DWORD id, const std::string& name, const std::string& area) {
  const std::string key = "Software\\Vendrix\\Telephony\\Locations\\" + std::to_string(number);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, "ID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
  RegSetValueExA(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), DWORD(name.size() + 1));
  RegSetValueExA(k, "AreaCode", 0, REG_SZ, reinterpret_cast<const BYTE*>(area.c_str()), DWORD(area.size() + 1));
  const DWORD country = 44;
  RegSetValueExA(k, "CountryCode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&country), sizeof country);
  RegCloseKey(k);
}
inline void MakeCurrent(DWORD id) {
  HKEY k = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vendrix\\Telephony\\Locations", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &k, nullptr);
  RegSetValueExA(k, "CurrentID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
  RegCloseKey(k);
}

class SettingsFixture : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    fake_.answers["_FaxEnumDevices@4"] = 1;
    fake_.answers["_FaxConfigureDevice@8"] = 1;
    SetPauseSeam([this](DWORD ms) { pauses_.push_back(ms); });
  }
  void TearDown() override {
    SetPauseSeam(nullptr);
    SetBlockListCountSeam(nullptr);
    SetPhoneBookStoresSeam(nullptr);
    RecordFixture::TearDown();
  }

  static std::string CurrentLocation() {
    vx::server::DialLocationList list;
    return list.GetCurrentLocation().GetName().GetString();
  }

  // A modem chosen earlier (port and flags stored): the device a speaker change is sent to.
  void StoreChosenModem() {
    app_.WriteProfileInt("Modem", "Port", 2);
    app_.WriteProfileInt("Modem", "wFlags", vx::shared::kDeviceSendEnabled | vx::shared::kDeviceReceiveEnabled);
  }

  int Stored(const char* section, const char* key) { return int(app_.GetProfileInt(section, key, -1)); }
  std::string StoredText(const char* section, const char* key) {
    return app_.GetProfileString(section, key, "(absent)").GetString();
  }
  // The values given to the server for one configuration key, in order.
  std::vector<std::string> ConfigSent(const std::string& key) const {
    std::vector<std::string> out;
    for (const FakeCall& c : fake_.Calls())
      if (c.name == "_FaxSetConfig@12" && c.texts.size() >= 2 && c.texts[c.texts.size() - 2] == key)
        out.push_back(c.texts.back());
    return out;
  }
  bool IsMessageBox(HWND dlg) const { return GetDlgItem(dlg, 1006) && GetDlgItem(dlg, 1007); }

  std::vector<DWORD> pauses_;
};

}  // namespace vx::client::testing
