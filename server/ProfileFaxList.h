// The fax list as far as it exists without ports: the [FaxGeneral] settings of the server's
// profile, and no devices or sessions. Clients can read and write settings and see an empty
// device list; detection, scheduling and device changes are refused until the port side is there.
#pragma once

#include <functional>
#include <string>

#include "server/ServerServices.h"

namespace vx::server {

class ProfileFaxList : public FaxListServices {
 public:
  // `on_setting_changed` gets key and value after a setting was stored.
  ProfileFaxList(std::string profile_path,
                 std::function<void(const std::string&, const std::string&)> on_setting_changed);

  void DetectModems(int) override {}
  bool CancelSession(int32_t) override { return false; }
  bool ConfigureDevice(const shared::DeviceRecord&) override { return false; }
  std::string GetSetting(const std::string& key) override;
  bool WriteSetting(const std::string& key, const std::string& value) override;
  std::vector<shared::DeviceRecord> Devices() override { return {}; }
  bool RemoveDevice(int) override { return false; }
  int32_t ScheduleFax(const shared::FaxSendRecord&) override { return 0; }

  // No session runs and no detection job waits.
  bool IsIdle() const { return true; }
  // Stops every session and joins every worker thread (none yet).
  void StopAll() {}

 private:
  std::string profile_path_;
  std::function<void(const std::string&, const std::string&)> on_setting_changed_;
};

}  // namespace vx::server
