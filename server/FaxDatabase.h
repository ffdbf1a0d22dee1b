// The fax log database "faxlog32.dbf": one row per fax job (queued, running, sent, failed or
// received), shared on disk with the client library. It hands out job IDs, stores, finds and
// deletes jobs, answers the scheduler's question for the next due job, keeps counts per state,
// repairs jobs left Sending by an interrupted server (and rows a killed one left without a job)
// and imports the previous log once.
//
// Every operation runs under one lock: the scheduler, channel commands and session threads all
// use the same open table and its current row.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/rqsdb/rqsdb.h"
#include "server/DbField.h"
#include "server/FaxLogSchema.h"
#include "shared/FaxLogRow.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

// Results of the operations (0 success).
enum FaxDbResult : int {
  kDbOk = 0,
  kDbNotFound = 1,      // no live row with that ID
  kDbNotOpen = -1,
  kDbOpenFailed = -2,   // the table could neither be opened nor created
  kDbEngineError = -3,  // the engine refused a read or write (its code is on the code base)
  kDbBadRecord = -4,    // a record whose values the table cannot hold (Log not a state, ...)
};

class FaxDatabase {
 public:
  FaxDatabase();
  ~FaxDatabase();
  FaxDatabase(const FaxDatabase&) = delete;
  FaxDatabase& operator=(const FaxDatabase&) = delete;

  // Opens the table, or creates it (then imports an old log "faxlog32." beside it). An existing
  // table first has its interrupted jobs repaired, then its rows counted.
  int Open(const std::string& path);
  int IsOpen() const;  // 0 when open
  int Close();

  int NewID(int32_t* id);
  // Writes a record, adding a row when its ID is not stored (re-using the deleted row with the
  // lowest ID before growing the table).
  int Store(const shared::FaxSendRecord& record);
  // Rewrites the row of the record's ID; kDbNotFound (and nothing written) when absent.
  int Update(const shared::FaxSendRecord& record);
  int Find(int32_t id, shared::FaxSendRecord* record);
  // Deletes the row and the page files the job owns (see DeleteOwnedPageFiles).
  int Delete(int32_t id);
  // Rows in one state; any other value (and a negative one) counts 0.
  int Count(int state, int32_t* count);
  int Path(std::string* path);
  // The next job a port may send now: first the jobs that asked for this port, then those of its
  // queue (when it has one), then those that asked for no port and no queue; within each, the
  // lowest queue, port and priority. `found` tells whether there was one.
  int NextSendable(shared::FaxSendRecord* record, bool* found, int queue, int port);
  // 1 when some live row is Pending.
  int AnyPending();

  // Whether every value of a record fits its column, checked before anything is written: numbers
  // within their columns' widths (and not negative where they count), dates real or unset (all
  // three parts 0), times of day real, texts valid UTF-8. Log and ID are the caller's to set.
  static bool ValuesFit(const shared::FaxSendRecord& record);

  // The engine's code base (for its last error) and the open table, for tools and checks.
  CODE4* Code4() { return &cb_; }
  DATA4* Table() { return data_; }

 private:
  int OpenLocked(const std::string& path);
  void BindColumns();
  int RepairInterrupted();
  int RetireRowsWithoutJobAndCount();
  int AppendCounterRow();
  int NewIDLocked(int32_t* id);
  int StoreLocked(const shared::FaxSendRecord& record, bool add_when_absent);
  int WriteRow(const shared::FaxSendRecord& record);
  shared::FaxSendRecord ReadRow();
  bool SeekID(int32_t id);
  int NextMatch(const char* condition, shared::FaxSendRecord* record);
  void Adjust(int state, int delta);
  int EngineError();
  void DeleteOwnedPageFiles(const std::string& file_list);
  void ImportOldLog();

  mutable std::recursive_mutex lock_;
  CODE4 cb_{};
  bool cb_ready_ = false;
  DATA4* data_ = nullptr;
  RELATE4* relate_ = nullptr;
  std::array<TAG4*, kFaxLogTagCount> tags_{};
  shared::faxlog::FaxLogFields fields_;
  std::string path_;
  // Rows per state, by the state's bit number (1 -> 0 ... 16 -> 4).
  std::array<int32_t, 5> counts_{};
};

}  // namespace vx::server
