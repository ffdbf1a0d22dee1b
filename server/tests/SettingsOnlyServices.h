// Channel services for benchmarks of the channel alone: a fax list that only keeps settings (in
// memory) and a fax log that holds nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/ServerServices.h"

namespace vx::server::testing {

class SettingsOnly : public FaxListServices {
 public:
  void AddDevices(int) override {}
  bool CancelById(int32_t) override { return false; }
  bool ConfigureDevice(const shared::DeviceRecord&) override { return false; }
  std::string GetSetting(const std::string& key) override { return settings_[key]; }
  bool SetSetting(const std::string& key, const std::string& value) override {
    settings_[key] = value;
    return true;
  }
  std::vector<shared::DeviceRecord> ListDevices() override { return {}; }
  bool RemoveDevice(int) override { return false; }
  int32_t ScheduleFax(const shared::FaxSendRecord&) override { return 0; }

 private:
  std::map<std::string, std::string> settings_{{"RingCount", "3"}};
};

class NoLog : public FaxLogServices {
 public:
  bool Find(int32_t, shared::FaxSendRecord*) override { return false; }
  bool Delete(int32_t) override { return false; }
  bool Update(const shared::FaxSendRecord&) override { return false; }
  int32_t Count(int) override { return 0; }
  std::string Path() override { return {}; }
};

}  // namespace vx::server::testing
