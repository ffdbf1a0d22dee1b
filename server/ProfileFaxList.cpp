/*
 * Reads and writes one section of a private profile file and reports stored values to a callback.
 * The class keeps no copy of a value, so a read goes through the profile call again.
 */
#include "server/ProfileFaxList.h"

#include "platform/kernel/kernel.h"
#include "server/ServerMessages.h"

namespace vx::server {

namespace {
constexpr char kGeneralSection[] = "FaxGeneral";
}

ProfileFaxList::ProfileFaxList(std::string profile_path,
                               std::function<void(const std::string&, const std::string&)> on_setting_changed)
    : profile_path_(std::move(profile_path)), on_setting_changed_(std::move(on_setting_changed)) {}

std::string ProfileFaxList::GetSetting(const std::string& key) {
  char value[kSettingKeyBuffer] = {};
  GetPrivateProfileStringA(kGeneralSection, key.c_str(), "", value, sizeof value, profile_path_.c_str());
  return value;
}

bool ProfileFaxList::WriteSetting(const std::string& key, const std::string& value) {
  // The callback runs only after the write succeeded, so a listener never acts on a value that was
  // not stored.
  if (!WritePrivateProfileStringA(kGeneralSection, key.c_str(), value.c_str(), profile_path_.c_str())) return false;
  if (on_setting_changed_) on_setting_changed_(key, value);
  return true;
}

}  // namespace vx::server
