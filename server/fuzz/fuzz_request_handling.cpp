// What the server does with a client's decoded request, beyond decoding it: a job scheduled into
// the fax log (its record's texts and numbers as the client sent them), a log update rewriting a
// stored row, and a setting written into the server's profile. The first byte's low bit points a
// log update at the row stored when the target starts; the rest is the request frame. A job the
// server takes is in the log, pending, and every row this run added is removed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "server/FaxDatabase.h"
#include "server/FaxList.h"
#include "server/ImagingFilters.h"
#include "server/LogSink.h"
#include "server/ServerMessages.h"
#include "server/ServerServices.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace {

using namespace vx::server;
namespace fsr = vx::shared::fsr;

// No session is ever started: the target never polls the scheduler and configures no port.
class NoSessions : public FaxSessionFactory {
 public:
  std::unique_ptr<FaxSession> Create(int, vx::engine::LogSink*) override { abort(); }
  void SetRingCount(int) override {}
  void SetAnswerMode(int) override {}
};

struct Server {
  FaxDatabase database;
  FaxDatabaseServices log_services{&database};
  ImportFilter no_filter;  // not loaded: a job's page files are never opened
  LogTextSink log;
  NoSessions sessions;
  std::unique_ptr<FaxList> list;
  int32_t stored_id = 0;
  int rows_added = 0;

  Server() {
    const std::string folder = vx::fuzz::ScratchFolder();
    list = std::make_unique<FaxList>(folder + "/sarvane.INI", &database, &no_filter, &log,
                                     [](int16_t, int16_t, const void*, size_t) {}, [] {}, &sessions, folder);
    Renew();
  }
  // A fresh table with one stored job: deleted rows stay in the table's file, which would grow
  // with every job taken.
  void Renew() {
    const std::string table = vx::fuzz::ScratchFolder() + "/faxlog32";
    database.Close();
    for (const char* extension : {".dbf", ".fpt", ".cdx"}) std::remove((table + extension).c_str());
    if (database.Open(table + ".dbf") != kDbOk) abort();
    vx::shared::FaxSendRecord job;
    job.SetText(vx::shared::FaxText::kDestName, "Someone");
    stored_id = list->ScheduleFax(job);
    if (stored_id <= 0) abort();
    rows_added = 0;
  }
};

Server* server = nullptr;  // lives for the process, as the server's do

}  // namespace

// The table and the fax list are made once: making them is slower than any request.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = new Server;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ChannelRequest request;
  if (DecodeRequest(data + 1, size - 1, &request) != RequestStatus::kOk) return 0;
  switch (request.command) {
    case kCmdSchedule: {
      const int32_t id = server->list->ScheduleFax(request.record);
      if (id <= 0) break;
      vx::shared::FaxSendRecord stored;
      if (server->database.Find(id, &stored) != kDbOk || stored.Get(fsr::kLog) != vx::shared::kLogPending) abort();
      if (server->database.Delete(id) != kDbOk) abort();
      if (++server->rows_added == 500) server->Renew();
      break;
    }
    case kCmdLogUpdate:
      if (data[0] & 1) request.record.Set(fsr::kID, server->stored_id);
      server->log_services.Update(request.record);
      break;
    case kCmdSetSetting:
      server->list->SetSetting(request.key, request.value);
      break;
    case kCmdGetSetting:
      server->list->GetSetting(request.key);
      break;
    default:
      break;
  }
  server->log.Clear();
  return 0;
}
