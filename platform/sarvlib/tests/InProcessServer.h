// The server's own channel code on a thread of the test: its ServerComm answers the library from
// the real fax log (the server's database code) and a fax list kept in memory that records what
// the requests asked for.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/FaxDatabase.h"
#include "server/LogSink.h"
#include "server/ServerComm.h"
#include "server/ServerServices.h"

namespace vx::sarvlib::testing {

class RecordingFaxList : public server::FaxListServices {
 public:
  void AddDevices(int port) override { detected.push_back(port); }
  bool CancelById(int32_t id) override {
    cancelled.push_back(id);
    return false;
  }
  bool ConfigureDevice(const shared::DeviceRecord& d) override {
    configured.push_back(d);
    return true;
  }
  std::string GetSetting(const std::string& key) override { return settings[key]; }
  bool SetSetting(const std::string& key, const std::string& value) override {
    settings[key] = value;
    return key != "Refused";
  }
  std::vector<shared::DeviceRecord> ListDevices() override { return devices; }
  bool RemoveDevice(int port) override {
    return std::erase_if(devices, [port](const shared::DeviceRecord& d) { return d.Port() == port; }) > 0;
  }
  int32_t ScheduleFax(const shared::FaxSendRecord& r) override {
    scheduled.push_back(r);
    return r.Text(shared::FaxText::kDestFax).empty() ? 0 : 700 + int32_t(scheduled.size());
  }

  std::vector<int> detected;
  std::vector<int32_t> cancelled;
  std::vector<shared::DeviceRecord> configured;
  std::vector<shared::DeviceRecord> devices;
  std::map<std::string, std::string> settings;
  std::vector<shared::FaxSendRecord> scheduled;
};

class RecordingFaxLog : public server::FaxDatabaseServices {
 public:
  using FaxDatabaseServices::FaxDatabaseServices;
  int32_t Count(int state) override {
    counted.push_back(state);
    return FaxDatabaseServices::Count(state);
  }
  bool Delete(int32_t id) override {
    deleted.push_back(id);
    return FaxDatabaseServices::Delete(id);
  }
  std::vector<int> counted;
  std::vector<int32_t> deleted;
};

class InProcessServer {
 public:
  InProcessServer(server::FaxListServices* list, server::FaxLogServices* log);
  ~InProcessServer();
  // Queues an event as the server's sessions do.
  void PostEvent(int16_t list, int16_t operation, const void* data, size_t size);
  void Stop();
  // The clients connected to it now.
  size_t Connections() { return comm_->ConnectionCount(); }

 private:
  std::unique_ptr<server::ServerComm> comm_;
  server::LogTextSink sink_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::thread thread_;
};

}  // namespace vx::sarvlib::testing
