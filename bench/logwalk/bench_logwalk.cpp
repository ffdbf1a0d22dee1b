// The client library's log walk beside SQLite, both over the same 100,000 jobs of the fax log's
// shape: the purge's "SentDate <= CTOD(...) .AND. Log = 4" through _FaxLogQuery and _FaxLogNext
// (every record handed out and freed, as a client does), against the same question to SQLite with
// indexes like the log's tags, reading every column of each row. Each round runs both, the side
// that goes first alternating. Two figures: the median of SQLite's time over ours (target >= 1.0),
// and the first walk of each, which a client makes right after it starts: ours within twice
// SQLite's.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/sarvlib/sarvlib.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "server/FaxDatabase.h"
#include "shared/FaxLogSchema.h"

namespace {

namespace fsr = vx::shared::fsr;
namespace faxlog = vx::shared::faxlog;
using vx::shared::FaxSendRecord;
using vx::shared::FaxText;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// The vector comes by value, so sorting leaves the caller's order alone. It must not be empty.
// Index size / 2 is the middle of an odd count: 7 ratios give index 3, the fourth smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every choice is drawn from the caller's generator, so the order of the draws fixes the data: an
// added or moved rng() call changes all jobs after it.
FaxSendRecord MakeJob(std::mt19937& rng, int32_t id) {
  FaxSendRecord r;
  int kind = int(rng() % 100);
  r.Set(fsr::kID, id);
  // One draw of 0 to 99 picks the state: 0 gives 1, 1 to 59 give 4, 60 to 79 give 8, and 80 to 99
  // give 16. About 59 jobs in 100 can therefore match the query's Log = 4.
  r.Set(fsr::kLog, uint16_t(kind == 0 ? 1 : kind < 60 ? 4 : kind < 80 ? 8 : 16));
  r.Set(fsr::kPort, int16_t(1 + rng() % 10));
  r.Set(fsr::kPriority, uint16_t(50));
  // Days stop at 28, so the date exists in every month. Braces evaluate left to right, which keeps
  // the draws in a fixed order.
  vx::shared::FaxTime t{int16_t(2020 + rng() % 6), int16_t(1 + rng() % 12), int16_t(1 + rng() % 28),
                        int16_t(rng() % 24), int16_t(rng() % 60), int16_t(rng() % 60)};
  r.SetTime(fsr::kSendTime, t);
  r.SetTime(fsr::kSentTime, t);
  r.SetChars(fsr::kAppName, "Corvane");
  r.SetText(FaxText::kDestName, "Recipient " + std::to_string(id));
  r.SetText(FaxText::kDestFax, "+49 30 555 0100");
  r.SetText(FaxText::kSubject, "Quarterly figures");
  r.SetText(FaxText::kFileList, "/var/fax/page001.txf+/var/fax/page002.txf");
  r.SetText(FaxText::kOptionText, "1,0,0,0,,0,0");
  return r;
}

// Zero-padded year, month and day make text order equal date order, so SQLite's <= on a TEXT
// column compares dates correctly: "20230630" sorts before "20230701".
std::string DateText(const vx::shared::FaxTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

// Owns the connection and its two prepared statements. The constructor builds the schema, Store
// fills it row by row, and Walk may then be called repeatedly.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    // CREATE TABLE would fail on a database left from an earlier run.
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::exit(1);
    Exec("PRAGMA synchronous=OFF");
    std::string cols, marks;
    // The schema array ends at an entry with a null name. Type 'N' becomes INTEGER and the rest
    // TEXT, with one placeholder per column for the INSERT.
    for (const FIELD4INFO* f = faxlog::kFaxLogColumns; f->name; ++f) {
      cols += std::string(cols.empty() ? "" : ",") + f->name + (f->type == 'N' ? " INTEGER" : " TEXT");
      marks += marks.empty() ? "?" : ",?";
    }
    Exec("CREATE TABLE log(" + cols + ")");
    // The log's tags: ID over live jobs, and each state's by its date and time.
    Exec("CREATE UNIQUE INDEX tag_id ON log(ID) WHERE ID > 0");
    // Each index covers only the rows of its own state, so state 4 gets tag_4 with WHERE Log = 4.
    for (int state : {1, 2, 4, 8, 16})
      Exec("CREATE INDEX tag_" + std::to_string(state) + " ON log(SentDate, SentTime) WHERE Log = " +
           std::to_string(state));
    // Both statements are prepared only now because compiling them needs the table to exist.
    sqlite3_prepare_v2(db_, ("INSERT INTO log VALUES(" + marks + ")").c_str(), -1, &insert_, nullptr);
    // The conditions Log = 4 and ID > 0 stand as literals, which lets SQLite prove that the
    // partial indexes tag_4 and tag_id apply. Only the cutoff date is bound.
    sqlite3_prepare_v2(db_, "SELECT * FROM log WHERE SentDate <= ? AND Log = 4 AND ID > 0 ORDER BY ID", -1, &query_,
                       nullptr);
  }
  ~Sqlite() {
    // Statements go before the connection: sqlite3_close refuses to close while any is
    // unfinalized.
    sqlite3_finalize(insert_);
    sqlite3_finalize(query_);
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
  }
  void Store(const FaxSendRecord& r) {
    // A statement that has run must be reset before it takes new values, and a reset keeps the old
    // bindings, so they are cleared separately.
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    // SQLite numbers parameters from 1, and i advances together with the column pointer.
    int i = 1;
    for (const FIELD4INFO* f = faxlog::kFaxLogColumns; f->name; ++f, ++i) {
      std::string name = f->name;
      // Columns without a case here get filler, 0 or "text". SQLITE_TRANSIENT makes SQLite copy
      // the temporary strings, which die at the end of the statement; the literal outlives the
      // call and needs no copy.
      if (name == "ID") sqlite3_bind_int(insert_, i, r.Get(fsr::kID));
      else if (name == "Log") sqlite3_bind_int(insert_, i, r.Get(fsr::kLog));
      else if (name == "SentDate") sqlite3_bind_text(insert_, i, DateText(r.GetTime(fsr::kSentTime)).c_str(), -1, SQLITE_TRANSIENT);
      else if (name == "SendDate") sqlite3_bind_text(insert_, i, DateText(r.GetTime(fsr::kSendTime)).c_str(), -1, SQLITE_TRANSIENT);
      else if (name == "DestName") sqlite3_bind_text(insert_, i, std::string(r.Text(FaxText::kDestName)).c_str(), -1, SQLITE_TRANSIENT);
      else if (name == "F_EXTRA") sqlite3_bind_text(insert_, i, std::string(r.Text(FaxText::kFileList)).c_str(), -1, SQLITE_TRANSIENT);
      else if (f->type == 'N') sqlite3_bind_int(insert_, i, 0);
      else sqlite3_bind_text(insert_, i, "text", -1, SQLITE_STATIC);
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) std::exit(1);
  }
  // Every matching row, each column read; their IDs in order.
  std::vector<long> Walk(const std::string& cutoff) {
    // The previous walk left the statement finished, and binding needs it reset first.
    sqlite3_reset(query_);
    sqlite3_bind_text(query_, 1, cutoff.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<long> ids;
    const int n = sqlite3_column_count(query_);
    while (sqlite3_step(query_) == SQLITE_ROW) {
      for (int c = 0; c < n; ++c) {
        // The values are dropped; fetching them makes SQLite pay for decoding each column.
        if (sqlite3_column_type(query_, c) == SQLITE_INTEGER) sqlite3_column_int(query_, c);
        else sqlite3_column_text(query_, c);
      }
      // SELECT * keeps the order of kFaxLogColumns, counted from 0, so a column added before ID
      // moves this index.
      ids.push_back(sqlite3_column_int(query_, 14));  // ID
    }
    return ids;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

// The walk as a client makes it: query, then every record handed out and freed; their IDs in order.
std::vector<long> WalkThroughLibrary(HANDLE app, const std::string& filter) {
  std::vector<long> ids;
  // A query that does not start gives an empty list, which main reports as a failure.
  if (_FaxLogQuery(app, filter.c_str()) != kFaxLogWalkStarted) return ids;
  for (;;) {
    LPVOID record = nullptr;
    // Any other result ends the walk, an error included; a list cut short that way then differs
    // from SQLite's.
    if (_FaxLogNext(app, &record) != kFaxLogRecordDelivered) break;
    // The ID is copied out before the record's memory is freed below.
    ids.push_back(vx::shared::LoadI32(static_cast<const uint8_t*>(record) + fsr::kID.offset));
    // The record arrives as a pointer into a locked global block, so its handle is looked up
    // first, then unlocked and freed.
    HGLOBAL h = GlobalHandle(record);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  return ids;
}

}  // namespace

int main() {
  const char* root = std::getenv("VENDRIX_ROOT");
  std::string dir = std::string(root ? root : "/tmp") + "/tmp/logwalk";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  vx::server::FaxDatabase db;
  if (db.Open(dir + "/faxlog32.dbf") != 0) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  Sqlite sqlite(dir + "/faxlog.sqlite");
  // The fixed seed gives each run the same jobs.
  std::mt19937 rng(2024);
  const int kJobs = 100000;
  // One transaction spans all the inserts; otherwise each row would be a commit of its own.
  sqlite.Exec("BEGIN");
  for (int id = 1; id <= kJobs; ++id) {
    FaxSendRecord job = MakeJob(rng, id);
    if (db.Store(job) != 0) {
      std::fprintf(stderr, "store failed\n");
      return 1;
    }
    sqlite.Store(job);
  }
  sqlite.Exec("COMMIT");

  vx::sarvlib::testing::RecordingFaxList list;
  vx::server::FaxDatabaseServices log(&db);
  // The server holds pointers to list and log, so both are declared before it and destroyed after
  // it.
  vx::sarvlib::testing::InProcessServer server(&list, &log);
  HANDLE app = _FaxRegisterApp("Corvane", nullptr);
  if (!app) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  // This cutoff and the "20230630" given to SQLite are the same day and must change together.
  const std::string filter = "SentDate <= CTOD(\" 6/30/2023\") .AND. Log = 4";
  constexpr double kTarget = 1.0, kFirstWalkBound = 2.0;
  std::vector<double> ratio;
  double ours_rate = 0, ours_first = 0, theirs_first = 0;
  for (int round = 0; round < 7; ++round) {
    std::vector<long> ours_ids, their_ids;
    double ours = 0, theirs = 0;
    for (int pass = 0; pass < 2; ++pass) {
      auto t0 = Clock::now();
      // Even rounds start with the library, odd ones with SQLite: in round 1, pass 0 compares true
      // with false and takes the SQLite branch.
      if ((pass == 0) == (round % 2 == 0)) {
        ours_ids = WalkThroughLibrary(app, filter);
        ours = Seconds(t0, Clock::now());
      } else {
        their_ids = sqlite.Walk("20230630");
        theirs = Seconds(t0, Clock::now());
      }
    }
    // The lists must agree in content and order, and two empty ones would prove nothing.
    if (ours_ids != their_ids || ours_ids.empty()) {
      // The four-iterator form stops at the end of the shorter list; a side that has ended prints
      // job 0.
      const auto apart = std::mismatch(ours_ids.begin(), ours_ids.end(), their_ids.begin(), their_ids.end());
      std::printf("FAIL logwalk: the walks part at record %zu of %zu (sqlite %zu): sarvlib job %ld, sqlite job %ld\n",
                  size_t(apart.first - ours_ids.begin()) + 1, ours_ids.size(), their_ids.size(),
                  apart.first == ours_ids.end() ? 0L : *apart.first,
                  apart.second == their_ids.end() ? 0L : *apart.second);
      return 1;
    }
    const size_t count = ours_ids.size();
    // Only round 0 has no earlier walk behind it, so its times are kept for the first-walk figure.
    if (round == 0) {
      ours_first = ours;
      theirs_first = theirs;
    }
    ours_rate = double(count) / ours;
    // SQLite at 60 ms against ours at 40 ms gives 1.5, so higher is better for us.
    ratio.push_back(theirs / ours);
    std::printf("round %d: %zu records, sarvlib %7.1f ms (%8.0f records/s), sqlite %7.1f ms\n", round, count,
                ours * 1e3, ours_rate, theirs * 1e3);
  }
  _FaxUnregisterApp(app);
  server.Stop();
  // The first-walk figure is the other way up, ours over SQLite's: 30 ms against 20 ms gives 1.5,
  // within the bound of 2.
  const double r = Median(ratio), first = ours_first / theirs_first;
  const bool pass = r >= kTarget && first <= kFirstWalkBound;
  std::printf("first walk: sarvlib %.1f ms, sqlite %.1f ms\n", ours_first * 1e3, theirs_first * 1e3);
  std::printf("%s logwalk: %.2fx of sqlite's rate (>= %.1f), first walk %.2fx sqlite's time (<= %.1f), %.0f records/s\n",
              pass ? "PASS" : "FAIL", r, kTarget, first, kFirstWalkBound, ours_rate);
  return pass ? 0 : 1;
}
