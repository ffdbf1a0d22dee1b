// What the client channel asks of the rest of the server: the port side of the fax list (devices,
// settings, scheduling and sessions) and the fax log. The channel knows them only through these
// interfaces, so it can be served and tested before, and apart from, the ports and sessions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

class FaxDatabase;

class FaxListServices {
 public:
  virtual ~FaxListServices() = default;
  // Starts modem detection on a port, or on every port for 0.
  virtual void AddDevices(int port) = 0;
  // Cancels the running session of a record; false when none runs it.
  virtual bool CancelById(int32_t record_id) = 0;
  // Configures the device of a port; false when refused.
  virtual bool ConfigureDevice(const shared::DeviceRecord& device) = 0;
  // A [FaxGeneral] setting ("" when absent).
  virtual std::string GetSetting(const std::string& key) = 0;
  virtual bool SetSetting(const std::string& key, const std::string& value) = 0;
  virtual std::vector<shared::DeviceRecord> ListDevices() = 0;
  virtual bool RemoveDevice(int port) = 0;
  // Queues a job; its new record ID, 0 when refused.
  virtual int32_t ScheduleFax(const shared::FaxSendRecord& record) = 0;
};

class FaxLogServices {
 public:
  virtual ~FaxLogServices() = default;
  virtual bool Find(int32_t id, shared::FaxSendRecord* record) = 0;
  // Deletes a record and its page files.
  virtual bool Delete(int32_t id) = 0;
  // Rewrites the stored record of the same ID; false when there is none.
  virtual bool Update(const shared::FaxSendRecord& record) = 0;
  // Records in one of the five states (0 for anything else).
  virtual int32_t Count(int state) = 0;
  virtual std::string Path() = 0;
};

// The fax log database behind the channel.
class FaxDatabaseServices : public FaxLogServices {
 public:
  explicit FaxDatabaseServices(FaxDatabase* database) : database_(database) {}
  bool Find(int32_t id, shared::FaxSendRecord* record) override;
  bool Delete(int32_t id) override;
  bool Update(const shared::FaxSendRecord& record) override;
  int32_t Count(int state) override;
  std::string Path() override;

 private:
  FaxDatabase* database_;
};

}  // namespace vx::server
