// What the tests that drive a faxdesk process share: the client's texts by id, the folder of
// pictures kept for review, and the first shown window of the process that a test accepts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "client/core/DataFolders.h"
#include "platform/kernel/resources.h"
#include "platform/registry/registry.h"
#include "tools/uidrive/UiDriveClient.h"
#include "tools/uidrive/tests/FaxdeskRun.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

inline std::string String(UINT id) {
  static HMODULE resources = LoadLibraryA("Halvyn");
  char text[1024] = {};
  LoadStringA(resources, id, text, sizeof text);
  return text;
}

inline std::string ArtefactDir(const std::string& sub) {
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts/" + sub;
  std::filesystem::create_directories(dir);
  return dir;
}

// The key of a section of the client's settings in the user's profile.
inline std::string ClientProfileKey(const char* section) {
  return std::string("Software\\VendrixFax\\Brindle\\") + section;
}

// An integer setting of the client in the user's profile, where the client keeps it. False when
// it could not be written.
inline bool WriteClientProfileInt(const char* section, const char* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, ClientProfileKey(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool written =
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

// A text setting of the client in the user's profile ("" when there is none).
inline std::string ReadClientProfileText(const char* section, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ClientProfileKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[256] = {};
  DWORD size = sizeof value - 1, type = 0;
  const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

// The user has run the client before: no first-run questions. False when the setting could not
// be written.
inline bool MarkFirstRunDone() { return WriteClientProfileInt("Settings", "FirstTime", 0); }

// The stock cover pages in the user's cover page folder of the test's root, as an installed
// client has them.
inline void InstallStockCoverPages() {
  const char* root = std::getenv("VENDRIX_ROOT");
  if (!root) return;
  const std::filesystem::path folder = std::filesystem::path(root) / "user" / "Application Data" / kDataRootName / "coverpgs";
  std::filesystem::create_directories(folder);
  for (const auto& page : std::filesystem::directory_iterator(vx::test::BuildPath("coverpgs")))
    std::filesystem::copy_file(page.path(), folder / page.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

inline vx::uidrive::TopWindow ShownWindow(const vx::uidrive::testing::FaxdeskRun& run,
                                          const std::function<bool(const vx::uidrive::TopWindow&)>& match,
                                          int timeoutMs = 30000) {
  return vx::uidrive::WaitForWindow(
      [&](const vx::uidrive::TopWindow& w) { return w.pid == run.pid() && w.visible && match(w); }, timeoutMs);
}

}  // namespace vx::client::testing
