// The fax log beside SQLite (WAL, synchronous=OFF: neither side syncs), both holding 100,000 jobs
// of the log's shape with the same indexes: storing new jobs (a new ID from the counter row, then
// the row) and the scheduler's next-sendable question for one port (its three queries).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common/InTurn.h"
#include "server/FaxDatabase.h"
#include "server/FaxLogSchema.h"

namespace {

namespace fsr = vx::shared::fsr;
using vx::shared::FaxSendRecord;
using vx::shared::FaxText;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// The list must not be empty. With an even count this takes the upper of the two middle values:
// the ten store batches give index 5 of the sorted list.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 1% Pending over ten ports and queues (a few not due yet), the rest finished.
FaxSendRecord MakeJob(std::mt19937& rng) {
  FaxSendRecord r;
  // One draw from 0 to 99 picks the state: 0 gives Log 1, 1 to 59 give 4, 60 to 79 give 8 and 80
  // to 99 give 16, so about 1, 59, 20 and 20 percent.
  int kind = int(rng() % 100);
  r.Set(fsr::kLog, uint16_t(kind == 0 ? 1 : kind < 60 ? 4 : kind < 80 ? 8 : 16));
  r.Set(fsr::kPort, int16_t(1 + rng() % 10));
  // About half the jobs ask for no port, and about two thirds have no queue by the next line, so
  // roughly a third have neither and can be found by the third query alone.
  r.Set(fsr::kReqPort, int16_t(rng() % 2 ? 1 + rng() % 10 : 0));
  r.Set(fsr::kQueue, int16_t(rng() % 3 ? 0 : 1 + rng() % 10));
  r.Set(fsr::kPriority, uint16_t(rng() % 3 * 25 + 25));
  // Days stop at 28, so the date exists in every month.
  r.SetTime(fsr::kSendTime, {int16_t(2000 + rng() % 40), int16_t(1 + rng() % 12), int16_t(1 + rng() % 28),
                             int16_t(rng() % 24), int16_t(rng() % 60), int16_t(rng() % 60)});
  r.SetTime(fsr::kSentTime, r.GetTime(fsr::kSendTime));
  r.SetChars(fsr::kAppName, "bench");
  r.SetText(FaxText::kDestName, "Recipient");
  r.SetText(FaxText::kDestFax, "+49 30 555 0100");
  r.SetText(FaxText::kFileList, "/var/fax/page001.txf+/var/fax/page002.txf");
  r.SetText(FaxText::kOptionText, "1,0,0,0,,0,0");
  return r;
}

// Owns the connection and five prepared statements, which are built once so that the timed calls
// only bind and step. A failure in set-up or in storing ends the whole program, so no rate is
// reported for work that wasn't done.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    // The WAL and shared-memory files go too: a leftover log beside a new database file must not
    // be taken for its own.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::exit(1);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");
    std::string cols, marks;
    // The table ends at the entry with a null name. Column names and parameter marks grow in the
    // same pass, so the insert has one mark for each column, in the table's order.
    for (const FIELD4INFO* f = vx::server::kFaxLogColumns; f->name; ++f) {
      cols += std::string(cols.empty() ? "" : ", ") + f->name + (f->type == 'N' ? " INTEGER" : f->type == 'M' ? " BLOB" : " TEXT");
      marks += std::string(marks.empty() ? "?" : ",?");
    }
    Exec("CREATE TABLE log (" + cols + ", deleted INTEGER NOT NULL DEFAULT 0)");
    // The condition ID > 0 keeps the counter row, whose ID is 0, out of this index.
    Exec("CREATE UNIQUE INDEX tag_id ON log(ID) WHERE deleted = 0 AND ID > 0");
    Exec("CREATE UNIQUE INDEX tag_deleted ON log(ID) WHERE deleted = 1");
    // Each state's index holds only rows of that state, so the pending ones cover about 1,000 of
    // the 100,000 jobs, and storing a finished job doesn't touch them.
    Exec("CREATE INDEX tag_pending ON log(Queue, SendDate, SendTime, Priority) WHERE Log = 1 AND deleted = 0");
    Exec("CREATE INDEX tag_sending ON log(SendDate, SendTime) WHERE Log = 2 AND deleted = 0");
    Exec("CREATE INDEX tag_completed ON log(SentDate, SentTime) WHERE Log = 4 AND deleted = 0");
    Exec("CREATE INDEX tag_failed ON log(SentDate, SentTime) WHERE Log = 8 AND deleted = 0");
    Exec("CREATE INDEX tag_received ON log(SentDate, SentTime) WHERE Log = 16 AND deleted = 0");
    Exec("CREATE INDEX tag_sendable ON log(Queue, Port, Priority) WHERE Log = 1 AND deleted = 0");
    // As the first row of a new table this gets rowid 1, where the next statement looks for it.
    // Its Duration column holds the next free ID, starting at 1.
    Exec("INSERT INTO log(ID, Log, F_STR_REV, F_STR_SIZE, Duration) VALUES (0, 0, 0, 246, 1)");
    // RETURNING sees the row after the update, hence the minus one: with 1 in the counter, the row
    // becomes 2 and the caller gets 1.
    Prepare(&new_id_, "UPDATE log SET Duration = Duration + 1 WHERE rowid = 1 RETURNING Duration - 1");
    Prepare(&insert_, ("INSERT INTO log VALUES (" + marks + ", 0)").c_str());
    // A job is due when its date is past, or when its date has come and its time of day has too.
    // One dated yesterday at 23:00 is due at 08:00 today by the date alone. The comparisons are on
    // text, which works because dates and times are stored zero-padded at a fixed width.
    const char* due = " AND (SendDate < ?2 OR (SendDate <= ?2 AND SendTime <= ?3)) ORDER BY Queue, Port, Priority LIMIT 1";
    Prepare(&by_port_, (std::string("SELECT * FROM log WHERE Log = 1 AND deleted = 0 AND ReqPort = ?1") + due).c_str());
    Prepare(&by_queue_, (std::string("SELECT * FROM log WHERE Log = 1 AND deleted = 0 AND Queue = ?1") + due).c_str());
    // The test ?1 = ?1 holds for the bound 0 and is there to give this statement a first
    // parameter, so that all three queries can be bound by the same code.
    Prepare(&by_none_, (std::string("SELECT * FROM log WHERE Log = 1 AND deleted = 0 AND ReqPort = 0 AND Queue = 0 AND ?1 = ?1") + due).c_str());
  }
  ~Sqlite() {
    // The statements must be finalized before the close, since sqlite3_close refuses a connection
    // that still has some.
    for (auto* s : {new_id_, insert_, by_port_, by_queue_, by_none_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  // Takes the next ID from the counter row, then inserts the job under it and returns it. No
  // transaction is opened around the two, so each statement commits by itself.
  long Store(const FaxSendRecord& r) {
    sqlite3_reset(new_id_);
    if (sqlite3_step(new_id_) != SQLITE_ROW) std::exit(1);
    long id = long(sqlite3_column_int64(new_id_, 0));
    // Steps the update to its end, so that it is finished and committed before the insert begins.
    while (sqlite3_step(new_id_) == SQLITE_ROW) {}
    // A statement that has run must be reset before new values can be bound to it.
    sqlite3_reset(insert_);
    char date[32], time[32];
    auto t = r.GetTime(fsr::kSendTime);
    std::snprintf(date, sizeof date, "%4d%02d%02d", t.year, t.month, t.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::string memo;
    // The five long texts share one memo column, each closed by a zero byte, so an empty text
    // still keeps its place.
    for (FaxText x : {FaxText::kFileList, FaxText::kBannerText, FaxText::kCoverFile, FaxText::kCoverText, FaxText::kOptionText})
      memo += std::string(r.Text(x)) + '\0';
    // Each bind advances i, so the calls below must follow the column order of the table exactly;
    // a call moved or left out shifts every value after it.
    int i = 1;
    auto num = [&](long v) { sqlite3_bind_int64(insert_, i++, v); };
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because most of the strings
    // passed here are temporaries, gone before the insert is stepped.
    auto text = [&](const std::string& v) { sqlite3_bind_text(insert_, i++, v.c_str(), -1, SQLITE_TRANSIENT); };
    num(1); num(long(r.Size())); text(r.GetChars(fsr::kLocalID)); num(r.Get(fsr::kRetries)); num(r.Get(fsr::kRetryDelay));
    text(date); text(time); text("L"); text(r.GetChars(fsr::kAppName)); text(r.GetChars(fsr::kRemoteID));
    num(r.Get(fsr::kSpeed)); text("L"); num(r.Get(fsr::kTotalPages)); num(r.Get(fsr::kPagesSent)); num(id);
    num(r.Get(fsr::kHangCode)); num(r.Get(fsr::kPort)); num(r.Get(fsr::kReqPort)); num(r.Get(fsr::kRetryCount));
    text(date); text(time); num(r.Get(fsr::kDuration)); num(r.Get(fsr::kFaxClass)); num(r.Get(fsr::kLog));
    num(0); num(r.Get(fsr::kFe)); num(r.Get(fsr::kPriority)); num(r.Get(fsr::kQueue));
    for (FaxText x : {FaxText::kDestName, FaxText::kDestFax, FaxText::kSubject, FaxText::kFromLine,
                      FaxText::kFromComp, FaxText::kToCompany, FaxText::kFromFax, FaxText::kFromPhon})
      text(std::string(r.Text(x)));
    // Bound with its length, because the zero bytes inside would end a C string after the first
    // text.
    sqlite3_bind_blob(insert_, i++, memo.data(), int(memo.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert_) != SQLITE_DONE) std::exit(1);
    return id;
  }

  // The row's ID, or 0; the whole row is read, as the server turns it into a record.
  long NextSendable(int queue, int port, const std::string& today, const std::string& now) {
    // Asks for the port first, then the queue, then jobs with neither, and the first hit wins.
    // Queue 0 means no queue, so its null statement is skipped and only two queries run.
    for (auto [stmt, value] : {std::pair{by_port_, port}, std::pair{queue ? by_queue_ : nullptr, queue}, std::pair{by_none_, 0}}) {
      if (!stmt) continue;
      sqlite3_reset(stmt);
      sqlite3_bind_int(stmt, 1, value);
      sqlite3_bind_text(stmt, 2, today.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, now.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) {
        long sum = 0;
        // Asking for the length of each column makes SQLite fetch it, long texts included. The sum
        // is used in the return value, so the reads can't be dropped as dead code.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) sum += sqlite3_column_bytes(stmt, c);
        // The server's column number fits here because the table was created from the same column
        // list and SELECT * keeps that order.
        long id = long(sqlite3_column_int64(stmt, vx::server::kColID));
        return sum > 0 ? id : 0;
      }
    }
    return 0;
  }

 private:
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), err);
      std::exit(1);
    }
  }
  void Prepare(sqlite3_stmt** s, const char* sql) {
    if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *new_id_ = nullptr, *insert_ = nullptr, *by_port_ = nullptr, *by_queue_ = nullptr, *by_none_ = nullptr;
};

// Takes the record by value because the new ID is written into it; the caller's job stays as it
// was for the SQLite side. Both sides store the same jobs in the same order, and comparing answers
// by ID later relies on both handing out the same numbers.
long StoreOurs(vx::server::FaxDatabase& db, FaxSendRecord r) {
  int32_t id = 0;
  if (db.NewID(&id) != 0) std::exit(1);
  r.Set(fsr::kID, id);
  if (db.Store(r) != 0) {
    std::fprintf(stderr, "store failed\n");
    std::exit(1);
  }
  return id;
}

}  // namespace

int main() {
  const char* root = std::getenv("VENDRIX_ROOT");
  std::string dir = std::string(root ? root : "/tmp") + "/tmp/faxdb";
  // Both logs must start empty, or the IDs of the two sides would no longer match.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  vx::server::FaxDatabase db;
  if (db.Open(dir + "/faxlog32.dbf") != 0) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  Sqlite sqlite(dir + "/faxlog.sqlite");
  // The fixed seed gives the same sequence of jobs on each run.
  std::mt19937 rng(2005);
  const int kJobs = 100000, kBatch = 10000;
  std::vector<double> store_ratio, ours_store;
  for (int start = 0; start < kJobs; start += kBatch) {
    std::vector<FaxSendRecord> jobs;
    // The batch is built before the clock starts, so making the jobs counts for neither side.
    for (int i = 0; i < kBatch; ++i) jobs.push_back(MakeJob(rng));
    bool ours_first = (start / kBatch) % 2 == 0;  // interleaved, alternating who goes first
    double ours = 0, theirs = 0;
    for (int pass = 0; pass < 2; ++pass) {
      auto t0 = Clock::now();
      // True when this pass is our turn. In the second batch ours_first is false, so pass 0 goes
      // to SQLite and pass 1 to our log.
      if ((pass == 0) == ours_first) {
        for (const auto& j : jobs) StoreOurs(db, j);
        ours = kBatch / Seconds(t0, Clock::now());
      } else {
        for (const auto& j : jobs) sqlite.Store(j);
        theirs = kBatch / Seconds(t0, Clock::now());
      }
    }
    store_ratio.push_back(ours / theirs);
    ours_store.push_back(ours);
    std::printf("store jobs %6d-%6d: faxdb %8.0f jobs/s, sqlite %8.0f jobs/s\n", start + 1, start + kBatch, ours, theirs);
  }

  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[16], clock_text[16];
  // The same text forms as the stored date and time columns, which the due test needs. They are
  // taken once, so SQLite is asked about the same moment in all rounds.
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  std::strftime(clock_text, sizeof clock_text, "%H:%M:%S", &tm);
  // Each round asks both the same 200 questions, the side that goes first alternating; every
  // answer (the job's ID, or 0 for none) must be the same on both sides.
  constexpr int kQuestions = 200;
  std::vector<double> next_ratio, ours_next_us;
  for (int round = 0; round < 7; ++round) {
    std::vector<long> ours_ids(kQuestions), their_ids(kQuestions);
    auto ask_ours = [&] {
      const auto t0 = Clock::now();
      for (int i = 0; i < kQuestions; ++i) {
        FaxSendRecord r;
        bool found = false;
        // Queues run from 0 to 10 and ports from 1 to 10. As 11 and 10 share no factor, the first
        // 110 questions cover every pair once and the other 90 repeat some.
        db.NextSendable(&r, &found, i % 11, 1 + i % 10);
        ours_ids[i] = found ? r.Get(fsr::kID) : 0;
      }
      return Seconds(t0, Clock::now()) / kQuestions * 1e6;
    };
    auto ask_theirs = [&] {
      const auto t0 = Clock::now();
      for (int i = 0; i < kQuestions; ++i) their_ids[i] = sqlite.NextSendable(i % 11, 1 + i % 10, today, clock_text);
      return Seconds(t0, Clock::now()) / kQuestions * 1e6;
    };
    double ours_us = 0, theirs_us = 0;
    vx::bench::InTurn(round, [&] { ours_us = ask_ours(); }, [&] { theirs_us = ask_theirs(); });
    // Compared after both sides have been timed, so the check costs neither of them. One differing
    // answer fails the benchmark, whatever the speeds.
    for (int i = 0; i < kQuestions; ++i)
      if (ours_ids[i] != their_ids[i]) {
        std::printf("FAIL faxdb: next sendable for queue %d, port %d: the fax log answers job %ld, sqlite job %ld\n",
                    i % 11, 1 + i % 10, ours_ids[i], their_ids[i]);
        return 1;
      }
    ours_next_us.push_back(ours_us);
    // These are times, so theirs is divided by ours, while the store figures are rates and go the
    // other way round; in both, above 1 means our log is faster. SQLite at 20 us against our 10 us
    // gives 2.0.
    next_ratio.push_back(theirs_us / ours_us);
    std::printf("next sendable round %d: faxdb %7.1f us, sqlite %7.1f us\n", round, ours_us, theirs_us);
  }
  const double s = Median(store_ratio), n = Median(next_ratio);
  const double store_rate = Median(ours_store), next_us = Median(ours_next_us);
  // The rates alone are shown, not judged: on a loaded machine they move with the load, which
  // the ratio to SQLite in the same rounds does not.
  std::printf("faxdb alone: store %.0f jobs/s, next sendable %.1f us (medians)\n", store_rate, next_us);
  // Both limits must hold: the question at least 1.2 times as fast as SQLite, and storing at no
  // less than half its rate.
  const bool pass = n >= 1.2 && s >= 0.5;
  std::printf("%s faxdb: next-sendable %.2fx, store %.2fx of sqlite (>= 1.2, >= 0.5); %.0f jobs/s, %.1f us\n",
              pass ? "PASS" : "FAIL", n, s, store_rate, next_us);
  return pass ? 0 : 1;
}
