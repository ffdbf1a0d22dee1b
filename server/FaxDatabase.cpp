#include "server/FaxDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"
#include "server/OldLogImport.h"
#include "shared/FaxLogRow.h"

namespace vx::server {

using shared::FaxSendRecord;
using shared::FaxText;
using shared::FaxTime;
namespace fsr = shared::fsr;

namespace {

// Bit number of a state (1 -> 0 ... 16 -> 4), or -1 for anything else.
int StateSlot(int state) {
  if (!shared::IsLogState(state)) return -1;
  int slot = 0;
  while ((1 << slot) != state) ++slot;
  return slot;
}

// A record the table can take: one log state, an ID, and every value within its column.
bool RecordFitsTable(const FaxSendRecord& r) {
  return shared::IsLogState(r.Get(fsr::kLog)) && r.Get(fsr::kID) > 0 && FaxDatabase::ValuesFit(r);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

bool FaxDatabase::ValuesFit(const FaxSendRecord& r) { return shared::faxlog::ValuesFitColumns(r); }

FaxDatabase::FaxDatabase() = default;

FaxDatabase::~FaxDatabase() { Close(); }

int FaxDatabase::Open(const std::string& path) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int r = OpenLocked(path);
  if (r != kDbOk) Close();
  return r;
}

int FaxDatabase::OpenLocked(const std::string& path) {
  if (data_ || cb_ready_) Close();
  if (code4init(&cb_) != 0) return kDbOpenFailed;
  cb_ready_ = true;
  code4dateFormatSet(&cb_, "MM/DD/YYYY");
  cb_.errOpen = 0;       // a missing table is not an error: it is created
  cb_.errOff = 1;        // never a dialog
  cb_.lockEnforce = 1;   // columns are written only into locked rows
  path_ = path;

  bool created = false;
  data_ = d4open(&cb_, path.c_str());
  if (!data_) {
    // The engine refuses to replace an existing file, so a damaged table is never overwritten.
    error4set(&cb_, 0);
    data_ = d4create(&cb_, path.c_str(), kFaxLogColumns, kFaxLogTags);
    created = data_ != nullptr;
  }
  if (!data_) return kDbOpenFailed;
  BindColumns();
  for (int i = 0; i < kFaxLogTagCount; ++i) {
    tags_[size_t(i)] = LookUpTag(data_, kFaxLogTags[i].name);
    if (!tags_[size_t(i)]) return kDbOpenFailed;
  }
  for (const auto& f : fields_)
    if (!f.IsBound()) return kDbOpenFailed;
  relate_ = relate4init(data_);
  if (!relate_) return kDbOpenFailed;

  counts_ = {};
  // A table without even its counter row was created by a server that died right after: it
  // is finished as a new one (the old log, not yet renamed, is imported then).
  if (created || d4recCount(data_) == 0) {
    if (AppendCounterRow() != kDbOk) return kDbOpenFailed;
    ImportOldLog();
    return kDbOk;
  }
  if (int r = RepairInterrupted(); r != kDbOk) return r;
  return RetireRowsWithoutJobAndCount();
}

void FaxDatabase::BindColumns() { shared::faxlog::BindFaxLogFields(&cb_, data_, &fields_); }

int FaxDatabase::IsOpen() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return data_ ? 0 : 1;
}

int FaxDatabase::Close() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int r = 0;
  if (relate_) relate4free(relate_, 0);
  relate_ = nullptr;
  if (cb_ready_) {
    r = code4close(&cb_);
    code4initUndo(&cb_);
    cb_ready_ = false;
  }
  data_ = nullptr;
  tags_ = {};
  fields_ = {};
  return r < 0 ? kDbEngineError : kDbOk;
}

int FaxDatabase::EngineError() {
  d4unlock(data_);
  return kDbEngineError;
}

void FaxDatabase::Adjust(int state, int delta) {
  int slot = StateSlot(state);
  if (slot >= 0) counts_[size_t(slot)] += delta;
}

int FaxDatabase::AppendCounterRow() {
  if (d4appendBlank(data_) != 0) return EngineError();
  fields_[kColID].AssignLong(0);
  fields_[kColLog].AssignLong(0);
  fields_[kColStrRev].AssignLong(0);
  fields_[kColStrSize].AssignLong(kCounterRowStrSize);
  fields_[kColDuration].AssignLong(1);
  if (d4flush(data_) != 0) return EngineError();
  d4unlock(data_);
  return kDbOk;
}

// Jobs a killed server left Sending: their session is gone, so they are retried when retries are
// left and failed otherwise, both marked as interrupted.
int FaxDatabase::RepairInterrupted() {
  std::vector<LONG> rows;
  d4tagSelect(data_, tags_[kTagSending]);
  for (int r = d4top(data_); r == 0; r = d4skip(data_, 1)) rows.push_back(d4recNo(data_));
  for (LONG recno : rows) {
    if (d4go(data_, recno) != 0 || d4lock(data_, recno) != 0) return EngineError();
    if (fields_[kColLog].AsLong() != shared::kLogSending) {  // moved on meanwhile
      d4unlock(data_);
      continue;
    }
    LONG retries = fields_[kColRetries].AsLong();
    LONG used = fields_[kColRetryCount].AsLong();
    fields_[kColFs].AssignLong(0);
    fields_[kColFe].AssignLong(shared::kFeInterrupted);
    if (retries != 0 && used < retries) {
      fields_[kColRetryCount].AssignLong(used + 1);
      fields_[kColLog].AssignLong(shared::kLogPending);
    } else {
      fields_[kColLog].AssignLong(shared::kLogFailed);
    }
    if (d4flush(data_) != 0) return EngineError();
    d4unlock(data_);
  }
  return kDbOk;
}

// One pass over the rows in table order, under one read lock, both counts the jobs per state and
// finds rows that hold no job. Every server start makes it, so it reads each row straight from the
// table: walking the ID tag instead located every row in the index again, and a lock taken for
// each step cost more than the row itself (on a log of 20,000 jobs the two walks this replaces
// took half a second). A job counts as the ID tag lists it: live, with an ID, and once for its
// ID (the tag keeps the first row of an ID, which a rebuild takes in table order too).
//
// Rows that hold no job: a server of an earlier version killed between adding a row and writing
// its job left it counted and blank, and readers list it as a fax. Each becomes a deleted row
// under an ID of its own (the Deleted tag keeps IDs unique), which the next stored job re-uses.
// They are not counted, as before.
int FaxDatabase::RetireRowsWithoutJobAndCount() {
  counts_ = {};
  std::vector<LONG> rows;
  {
    shared::DbReadHold hold(data_);
    if (hold.code() != 0) return EngineError();
    std::unordered_set<LONG> ids;
    d4tagSelect(data_, nullptr);
    for (int r = d4top(data_); r == 0; r = d4skip(data_, 1)) {
      if (d4recNo(data_) <= 1 || d4deleted(data_)) continue;
      LONG id = fields_[kColID].AsLong();
      if (id <= 0) rows.push_back(d4recNo(data_));
      else if (ids.insert(id).second) Adjust(int(fields_[kColLog].AsLong()), 1);
    }
  }
  for (LONG recno : rows) {
    int32_t id = 0;
    if (NewIDLocked(&id) != kDbOk) return kDbEngineError;
    if (d4go(data_, recno) != 0 || d4lock(data_, recno) != 0) return EngineError();
    fields_[kColID].AssignLong(id);
    d4delete(data_);
    if (d4flush(data_) != 0) return EngineError();
    d4unlock(data_);
  }
  return kDbOk;
}

int FaxDatabase::NewID(int32_t* id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return kDbNotOpen;
  return NewIDLocked(id);
}

int FaxDatabase::NewIDLocked(int32_t* id) {
  d4tagSelect(data_, nullptr);
  if (d4top(data_) != 0 || d4lock(data_, d4recNo(data_)) != 0) return EngineError();
  LONG next = fields_[kColDuration].AsLong();
  if (next < 1) next = 1;
  fields_[kColDuration].AssignLong(next + 1);
  if (d4flush(data_) != 0) return EngineError();
  d4unlock(data_);
  if (id) *id = int32_t(next);
  return kDbOk;
}

bool FaxDatabase::SeekID(int32_t id) {
  if (id <= 0) return false;
  d4tagSelect(data_, tags_[kTagID]);
  return d4seekDouble(data_, double(id)) == 0;
}

int FaxDatabase::Store(const FaxSendRecord& record) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return kDbNotOpen;
  return StoreLocked(record, true);
}

int FaxDatabase::Update(const FaxSendRecord& record) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return kDbNotOpen;
  return StoreLocked(record, false);
}

int FaxDatabase::StoreLocked(const FaxSendRecord& record, bool add_when_absent) {
  if (!RecordFitsTable(record)) return kDbBadRecord;
  int new_state = record.Get(fsr::kLog);
  int old_state = 0;
  bool found = SeekID(record.Get(fsr::kID));
  if (found) {
    old_state = int(fields_[kColLog].AsLong());
    if (d4lock(data_, d4recNo(data_)) != 0) return EngineError();
  } else {
    if (!add_when_absent) return kDbNotFound;
    d4tagSelect(data_, tags_[kTagDeleted]);
    // A deleted row comes back: the job's own one when it was deleted (a session that ends after
    // its job was deleted stores it again; a second deleted row with its ID could never join the
    // unique Deleted tag, so the job could not be deleted again), else the one with the lowest
    // ID. It is undeleted by the same flush that writes the job into it, so a crash never revives
    // the old job.
    if (d4seekDouble(data_, double(record.Get(fsr::kID))) == 0 || d4top(data_) == 0) {
      if (d4lock(data_, d4recNo(data_)) != 0) return EngineError();
      d4recall(data_);
    } else if (d4appendBlank(data_) != 0) {
      return EngineError();
    }
  }
  if (WriteRow(record) != kDbOk || d4flush(data_) != 0) return EngineError();
  d4unlock(data_);
  if (!found) {
    Adjust(new_state, 1);
  } else if (old_state != new_state) {
    Adjust(old_state, -1);
    Adjust(new_state, 1);
  }
  return kDbOk;
}

int FaxDatabase::WriteRow(const FaxSendRecord& r) {
  return shared::faxlog::WriteFaxLogRow(fields_, r) ? kDbOk : kDbEngineError;
}

FaxSendRecord FaxDatabase::ReadRow() { return shared::faxlog::ReadFaxLogRow(fields_); }

int FaxDatabase::Find(int32_t id, FaxSendRecord* record) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return kDbNotOpen;
  if (!SeekID(id)) return kDbNotFound;
  if (record) *record = ReadRow();
  return kDbOk;
}

int FaxDatabase::Delete(int32_t id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return kDbNotOpen;
  if (!SeekID(id)) return kDbNotFound;
  FaxSendRecord record = ReadRow();
  if (d4lock(data_, d4recNo(data_)) != 0) return EngineError();
  d4delete(data_);
  if (d4flush(data_) != 0) return EngineError();
  d4unlock(data_);
  Adjust(record.Get(fsr::kLog), -1);
  DeleteOwnedPageFiles(std::string(record.Text(FaxText::kFileList)));
  return kDbOk;
}

// A job owns the ".TXF" page files its list names. They are removed only when they lie inside
// the system's own folders (or the table's folder): a list is data a client wrote, and must never
// make the server delete a file elsewhere. Symbolic links are resolved before the check.
void FaxDatabase::DeleteOwnedPageFiles(const std::string& file_list) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path table_dir = fs::path(path_).parent_path();
  std::vector<fs::path> roots;
  for (const fs::path& root : {fs::path(kernel::RootDir(kernel::RootArea::User)),
                               fs::path(kernel::RootDir(kernel::RootArea::Tmp)),
                               fs::path(kernel::RootDir(kernel::RootArea::Machine)), table_dir}) {
    fs::path canonical = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (!ec && !canonical.empty()) roots.push_back(canonical);
  }
  auto inside = [&](const fs::path& p) {
    for (const auto& root : roots) {
      auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
      if (r == root.end() && q != p.end()) return true;
    }
    return false;
  };
  size_t start = 0;
  while (start <= file_list.size()) {
    size_t end = file_list.find('+', start);
    if (end == std::string::npos) end = file_list.size();
    std::string name = file_list.substr(start, end - start);
    start = end + 1;
    // The upper-cased copy is only for matching; the file is removed by its own name.
    if (name.empty() || Upper(fs::path(name).filename().string()).find(".TXF") == std::string::npos) continue;
    fs::path p(name);
    if (p.is_relative()) p = table_dir / p;
    fs::path canonical = fs::weakly_canonical(p, ec);
    if (ec || !inside(canonical) || !fs::is_regular_file(fs::symlink_status(canonical, ec))) continue;
    DeleteFileA(canonical.c_str());
  }
}

int FaxDatabase::Count(int state, int32_t* count) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int slot = StateSlot(state);
  if (count) *count = slot < 0 ? 0 : counts_[size_t(slot)];
  return kDbOk;
}

int FaxDatabase::Path(std::string* path) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (path) *path = path_;
  return kDbOk;
}

// The Sendable tag orders jobs by its text key STR(Queue,3,0)+STR(Port,3,0)+STR(Priority,2,0).
// Queues and ports of four digits do not fit three characters: "***" sorts after "999"'s blank
// and before "100", so the first match in key order is not always the lowest job. Every key after
// a match whose queue and port fit is larger in (Queue, Port, Priority) too (a later "***" stands
// for a larger number), so the walk ends there with the lowest of the matches seen so far.
int FaxDatabase::NextMatch(const char* condition, FaxSendRecord* record) {
  if (relate4querySet(relate_, condition) != 0) return EngineError();
  using Key = std::tuple<LONG, LONG, LONG>;
  bool have = false;
  Key best{};
  LONG best_row = 0;
  int r = relate4top(relate_);
  for (; r == 0; r = relate4skip(relate_, 1)) {
    Key key{fields_[kColQueue].AsLong(), fields_[kColPort].AsLong(), fields_[kColPriority].AsLong()};
    if (!have || key < best) {
      have = true;
      best = key;
      best_row = d4recNo(data_);
    }
    auto fits = [](LONG v) { return v >= 0 && v < 1000; };
    if (fits(std::get<0>(key)) && fits(std::get<1>(key))) break;
  }
  relate4querySet(relate_, nullptr);
  if (r < 0) return EngineError();
  if (!have) return kDbNotFound;
  if (d4recNo(data_) != best_row && d4go(data_, best_row) != 0) return EngineError();
  *record = ReadRow();
  return kDbOk;
}

int FaxDatabase::NextSendable(FaxSendRecord* record, bool* found, int queue, int port) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (found) *found = false;
  if (!data_) return kDbNotOpen;
  static const char kDue[] =
      "((SendDate < DATE()) .OR. (SendDate <= DATE() .AND. SendTime <= TIME()))";
  char query[256];
  d4tagSelect(data_, tags_[kTagSendable]);
  // Up to three queries and the row they find under one read lock: the scheduler asks this for
  // every idle port on every pass, and a lock taken and released by each call cost as much as
  // the queries themselves.
  shared::DbReadHold hold(data_);
  if (hold.code() != 0) return EngineError();
  FaxSendRecord candidate;
  int r = kDbNotFound;
  std::snprintf(query, sizeof query, "ReqPort = %d .AND. %s", port, kDue);
  r = NextMatch(query, &candidate);
  if (r == kDbNotFound && queue != 0) {
    std::snprintf(query, sizeof query, "Queue = %d .AND. %s", queue, kDue);
    r = NextMatch(query, &candidate);
  }
  if (r == kDbNotFound) {
    std::snprintf(query, sizeof query, "ReqPort = 0 .AND. Queue = 0 .AND. %s", kDue);
    r = NextMatch(query, &candidate);
  }
  if (r == kDbNotFound) return kDbOk;
  if (r != kDbOk) return r;
  if (record) *record = std::move(candidate);
  if (found) *found = true;
  return kDbOk;
}

int FaxDatabase::AnyPending() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!data_) return 0;
  d4tagSelect(data_, nullptr);
  // Deleted rows keep their Log: only live ones count.
  int r = relate4querySet(relate_, "Log = 1 .AND. .NOT. DELETED()") == 0 && relate4top(relate_) == 0;
  relate4querySet(relate_, nullptr);
  return r ? 1 : 0;
}

// The previous generation's log, "faxlog32." beside the table, is imported once, into a table
// just created: renamed "faxlog32.old" first, so a failed import is never repeated over the
// jobs it already stored. Jobs that were Sending are dropped (their session is gone).
void FaxDatabase::ImportOldLog() {
  std::filesystem::path dir = std::filesystem::path(path_).parent_path();
  std::string old_name = (dir / "faxlog32.").string();
  std::string new_name = old_name + "old";
  if (GetFileAttributesA(old_name.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (!MoveFileA(old_name.c_str(), new_name.c_str())) return;
  for (FaxSendRecord& record : ReadOldLog(new_name)) {
    int state = record.Get(fsr::kLog);
    if (state == shared::kLogSending || !shared::IsLogState(state)) continue;
    // A port number the table cannot hold names no port: the job is kept without it.
    if (record.Get(fsr::kPort) < 0 || record.Get(fsr::kPort) > 9999) record.Set(fsr::kPort, int16_t(0));
    // A date that names no day is kept as unset.
    for (shared::TimeField field : {fsr::kSendTime, fsr::kSentTime})
      if (!shared::faxlog::FitsDateColumns(record.GetTime(field))) record.SetTime(field, FaxTime{});
    int32_t id = 0;
    if (NewIDLocked(&id) != kDbOk) return;
    record.Set(fsr::kID, id);
    StoreLocked(record, true);
  }
}

}  // namespace vx::server
