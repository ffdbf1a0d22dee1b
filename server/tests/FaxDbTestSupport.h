// Jobs for the fax log tests, and a database opened in the test's system root.
#pragma once

#include <string>

#include "platform/kernel/system_root.h"
#include "server/FaxDatabase.h"
#include "shared/FaxSendRecord.h"

namespace vx::server::testing {

// The defaults make a Pending job that is due since 08:00, an hour before the fixture's clock
// starts, so a test names just the fields it cares about. The id has to be filled in before the
// job is stored.
struct JobSpec {
  int32_t id = 0;
  int log = shared::kLogPending;
  int queue = 0;
  int port = 0;
  int req_port = 0;
  int priority = 50;
  shared::FaxTime send{2026, 3, 10, 8, 0, 0};
  std::string file_list;
  std::string dest_name = "Someone";
};

// The casts keep bad values bad: a log of 40000 or a queue of -1 reaches the record unchanged, so
// tests can check that the database refuses it.
inline shared::FaxSendRecord MakeJob(const JobSpec& s) {
  namespace fsr = shared::fsr;
  shared::FaxSendRecord r;
  r.Set(fsr::kID, s.id);
  r.Set(fsr::kLog, uint16_t(s.log));
  r.Set(fsr::kQueue, int16_t(s.queue));
  r.Set(fsr::kPort, int16_t(s.port));
  r.Set(fsr::kReqPort, int16_t(s.req_port));
  r.Set(fsr::kPriority, uint16_t(s.priority));
  r.SetTime(fsr::kSendTime, s.send);
  r.SetText(shared::FaxText::kFileList, s.file_list);
  r.SetText(shared::FaxText::kDestName, s.dest_name);
  return r;
}

inline std::string TablePath() { return kernel::RootDir(kernel::RootArea::User) + "/faxlog32.dbf"; }

}  // namespace vx::server::testing
