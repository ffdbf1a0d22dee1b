// The xBase engine beside SQLite (WAL, synchronous=OFF: neither side syncs) on the fax log's
// shape: appends with every tag maintained, indexed seeks, the next-sendable query for one port,
// and how seeks slow down as the table grows from 10,000 to 100,000 rows.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common/InTurn.h"
#include "platform/rqsdb/rqsdb.h"
#include "platform/rqsdb/tests/faxlog_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using vx::rqsdb::testing::kFaxLogFields;
using vx::rqsdb::testing::kFaxLogTags;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Takes the vector by value, so sorting leaves the caller's order alone. It needs at least one
// element. With an even count it picks the upper of the two middle values: the ten append ratios
// give index 5, the seven seek ratios index 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One generated record, handed unchanged to both engines so that they store the same data.
struct Row {
  long id;
  int log, port, req_port, queue, priority;
  std::string send_date, send_time, sent_date, sent_time, dest, extra;
};

Row MakeRow(long id, std::mt19937& rng) {
  Row r;
  r.id = id;
  int kind = int(rng() % 100);
  // A draw of 0 gives Log 1, 1-59 give 4, 60-79 give 8 and 80-99 give 16. Only the Log 1 rows can
  // answer the next-sendable query.
  r.log = kind == 0 ? 1 : (kind < 60 ? 4 : (kind < 80 ? 8 : 16));  // 1% pending
  r.port = 1 + int(rng() % 10);
  // About half the rows ask for their own port; the others hold 0, which no query for ports 1 to
  // 10 matches.
  r.req_port = rng() % 2 ? r.port : 0;
  r.queue = int(rng() % 10);
  r.priority = int(rng() % 3) * 25 + 25;
  char buf[32];
  int year = 2000 + int(rng() % 30);  // some pending jobs lie in the future
  // Days stop at 28 so that every month has them. Zero-padded YYYYMMDD text sorts in date order,
  // which the string comparisons in both queries rely on.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, 1 + int(rng() % 12), 1 + int(rng() % 28));
  r.send_date = buf;
  r.sent_date = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(rng() % 24), int(rng() % 60), int(rng() % 60));
  r.send_time = buf;
  r.sent_time = buf;
  r.dest = "Recipient " + std::to_string(id);
  // Each zero byte is added as a one-character string, because a zero inside a literal would end
  // it there. The value therefore has to be stored by length, never as a C string.
  r.extra = std::string("c:/fax/") + std::to_string(id) + ".txf" + std::string(1, '\0') + "banner" +
            std::string(1, '\0') + "cover.cov" + std::string(1, '\0') + "text" + std::string(1, '\0') +
            "opts" + std::string(1, '\0');
  return r;
}

// Drives the xBase table through the CodeBase-style C API. Append, Seek and NextSendable share one
// current record and one selected tag, so each call moves the position the others see.
class Engine {
 public:
  // The path must end in a four-character extension: "small.dbf" has it cut off to reach
  // "small.fpt" and "small.cdx". All three are removed first so that the table starts empty.
  explicit Engine(const std::string& path) {
    code4init(&cb_);
    std::filesystem::remove(path);
    std::filesystem::remove(path.substr(0, path.size() - 4) + ".fpt");
    std::filesystem::remove(path.substr(0, path.size() - 4) + ".cdx");
    d_ = d4create(&cb_, path.c_str(), kFaxLogFields, kFaxLogTags);
    if (!d_) {
      std::fprintf(stderr, "create failed: %s\n", error4text(&cb_));
      std::exit(1);
    }
    // The order here is a contract: Append and Seek use these positions as bare numbers, such as 0
    // for ID, 10 for DestName and 11 for the memo. A new name belongs at the end.
    for (const char* n : {"ID", "Log", "Port", "ReqPort", "Queue", "Priority", "SendDate", "SendTime",
                          "SentDate", "SentTime", "DestName", "F_EXTRA", "F_STR_SIZE"})
      fields_.push_back(d4field(d_, n));
    // Kept so that Seek can compare pointers instead of looking the tag up by name inside the
    // timed loop.
    id_tag_ = d4tag(d_, "ID");
    rel_ = relate4init(d_);
  }
  ~Engine() { code4initUndo(&cb_); }

  void Append(const Row& r) {
    // The blank record becomes the current one, and the assignments below fill its fields in
    // place.
    if (d4appendBlank(d_) != 0) Die("append");
    f4assignLong(fields_[0], r.id);
    f4assignLong(fields_[1], r.log);
    f4assignLong(fields_[2], r.port);
    f4assignLong(fields_[3], r.req_port);
    f4assignLong(fields_[4], r.queue);
    f4assignLong(fields_[5], r.priority);
    f4assign(fields_[6], r.send_date.c_str());
    f4assign(fields_[7], r.send_time.c_str());
    f4assign(fields_[8], r.sent_date.c_str());
    f4assign(fields_[9], r.sent_time.c_str());
    f4assign(fields_[10], r.dest.c_str());
    f4memoAssignN(fields_[11], r.extra.data(), unsigned(r.extra.size()));
    // The SQLite insert carries the same constant as a literal, so the rows match.
    f4assignLong(fields_[12], 246);
    // Flushing after each row puts the cost of writing the record and its keys inside the timed
    // append, as SQLite's commit per insert does on the other side.
    if (d4flush(d_) != 0) Die("flush");
  }

  long Seek(long id) {
    // NextSendable leaves another tag selected, so the first seek after it has to switch back;
    // later seeks skip the call.
    if (d4tagSelected(d_) != id_tag_) d4tagSelect(d_, id_tag_);
    // The callers draw only IDs that were appended, so anything but an exact hit ends the run.
    if (d4seekDouble(d_, double(id)) != 0) Die("seek");
    // Reading two fields makes the seek fetch the record as well as the key. For ID 5 the result
    // is 5 + 82 ('R' of "Recipient 5") = 87, the same as Sqlite::Seek returns.
    return f4long(fields_[0]) + long(f4ptr(fields_[10])[0]);
  }

  long NextSendable(int port) {
    // The selected tag sets the order in which the relation takes records, and so which match
    // counts as the first.
    d4tagSelect(d_, d4tag(d_, "Sendable"));
    char q[256];
    std::snprintf(q, sizeof q,
                  "ReqPort = %d .AND. ((SendDate < DATE()) .OR. (SendDate <= DATE() .AND. SendTime <= TIME()))", port);
    relate4querySet(rel_, q);
    // Zero from relate4top means a record was found. Every other result becomes 0, which cannot be
    // mistaken for a job because IDs start at 1.
    long found = relate4top(rel_) == 0 ? f4long(fields_[0]) : 0;
    relate4querySet(rel_, nullptr);
    return found;
  }

 private:
  void Die(const char* what) {
    std::fprintf(stderr, "engine %s failed: %s\n", what, error4text(&cb_));
    std::exit(1);
  }
  // The table is created with the address of this member, so an Engine has to stay where it was
  // built.
  CODE4 cb_;
  DATA4* d_ = nullptr;
  TAG4* id_tag_ = nullptr;
  RELATE4* rel_ = nullptr;
  std::vector<FIELD4*> fields_;
};

// The same three operations on SQLite, with statements prepared once so that parsing SQL stays out
// of the timings. Partial indexes play the part of the engine's tags.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    std::filesystem::remove(path);
    // The write-ahead log and shared-memory files belong to the old database and must go with it.
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::exit(1);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");
    std::string cols;
    // The columns come from the engine's own field table, which ends at a null name: type N
    // becomes INTEGER, M becomes BLOB and the rest TEXT.
    for (const FIELD4INFO* f = kFaxLogFields; f->name; ++f) {
      cols += std::string(cols.empty() ? "" : ", ") + f->name +
              (f->type == 'N' ? " INTEGER" : (f->type == 'M' ? " BLOB" : " TEXT"));
    }
    Exec("CREATE TABLE log (" + cols + ", deleted INTEGER NOT NULL DEFAULT 0)");
    // The index conditions decide what an insert costs: a row with Log 4 enters tag_id and
    // tag_completed, while one with Log 1 enters tag_id, tag_pending and tag_sendable.
    Exec("CREATE UNIQUE INDEX tag_id ON log(ID) WHERE deleted = 0 AND ID > 0");
    Exec("CREATE UNIQUE INDEX tag_deleted ON log(ID) WHERE deleted = 1");
    Exec("CREATE INDEX tag_pending ON log(Queue, SendDate, SendTime, Priority) WHERE Log = 1 AND deleted = 0");
    Exec("CREATE INDEX tag_sending ON log(SendDate, SendTime) WHERE Log = 2 AND deleted = 0");
    Exec("CREATE INDEX tag_completed ON log(SentDate, SentTime) WHERE Log = 4 AND deleted = 0");
    Exec("CREATE INDEX tag_failed ON log(SentDate, SentTime) WHERE Log = 8 AND deleted = 0");
    Exec("CREATE INDEX tag_received ON log(SentDate, SentTime) WHERE Log = 16 AND deleted = 0");
    Exec("CREATE INDEX tag_sendable ON log(Queue, Port, Priority) WHERE Log = 1 AND deleted = 0");
    Prepare(&insert_,
            "INSERT INTO log(ID, Log, Port, ReqPort, Queue, Priority, SendDate, SendTime, SentDate, SentTime, "
            "DestName, F_EXTRA, F_STR_SIZE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,246)");
    // The last two conditions repeat those of tag_id. SQLite uses a partial index only when the
    // query implies its condition, so without them the seek could not use it.
    Prepare(&seek_, "SELECT ID, DestName FROM log WHERE ID = ? AND deleted = 0 AND ID > 0");
    // The ORDER BY follows the columns of tag_sendable and the literal Log and deleted tests match
    // its condition, so the index can supply the order and LIMIT 1 can stop at the first match.
    Prepare(&next_,
            "SELECT ID FROM log WHERE Log = 1 AND deleted = 0 AND ReqPort = ?1 AND (SendDate < ?2 OR "
            "(SendDate <= ?2 AND SendTime <= ?3)) ORDER BY Queue, Port, Priority LIMIT 1");
  }
  ~Sqlite() {
    // Statements go before the connection, since sqlite3_close refuses to close while one is still
    // open.
    sqlite3_finalize(insert_);
    sqlite3_finalize(seek_);
    sqlite3_finalize(next_);
    sqlite3_close(db_);
  }

  void Append(const Row& r) {
    sqlite3_reset(insert_);
    sqlite3_bind_int64(insert_, 1, r.id);
    sqlite3_bind_int(insert_, 2, r.log);
    sqlite3_bind_int(insert_, 3, r.port);
    sqlite3_bind_int(insert_, 4, r.req_port);
    sqlite3_bind_int(insert_, 5, r.queue);
    sqlite3_bind_int(insert_, 6, r.priority);
    // SQLITE_STATIC makes no copy. The row outlives the step below, and the next call binds new
    // pointers before it steps again.
    sqlite3_bind_text(insert_, 7, r.send_date.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 8, r.send_time.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 9, r.sent_date.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 10, r.sent_time.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 11, r.dest.c_str(), -1, SQLITE_STATIC);
    // Bound with its length so that the zero bytes inside survive.
    sqlite3_bind_blob(insert_, 12, r.extra.data(), int(r.extra.size()), SQLITE_STATIC);
    // No transaction is open, so each insert commits by itself.
    if (sqlite3_step(insert_) != SQLITE_DONE) std::exit(1);
  }

  long Seek(long id) {
    // The previous seek left the statement on its row, and parameters can be bound only after a
    // reset.
    sqlite3_reset(seek_);
    sqlite3_bind_int64(seek_, 1, id);
    if (sqlite3_step(seek_) != SQLITE_ROW) std::exit(1);
    return long(sqlite3_column_int64(seek_, 0)) + long(sqlite3_column_text(seek_, 1)[0]);
  }

  long NextSendable(int port, const std::string& today, const std::string& now) {
    sqlite3_reset(next_);
    sqlite3_bind_int(next_, 1, port);
    sqlite3_bind_text(next_, 2, today.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(next_, 3, now.c_str(), -1, SQLITE_TRANSIENT);
    // No matching row gives 0, the same answer the engine gives.
    return sqlite3_step(next_) == SQLITE_ROW ? long(sqlite3_column_int64(next_, 0)) : 0;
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
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* seek_ = nullptr;
  sqlite3_stmt* next_ = nullptr;
};

// Seeks per second on random IDs of the first `rows` rows.
template <typename Db>
double SeekRate(Db& db, long rows, std::mt19937& rng, int count) {
  long sum = 0;
  auto t0 = Clock::now();
  // IDs run from 1 to `rows` without gaps, so each draw is a stored row.
  for (int i = 0; i < count; ++i) sum += db.Seek(1 + long(rng() % unsigned(rows)));
  double s = Seconds(t0, Clock::now());
  if (sum == 42) std::puts("");  // keeps the work
  return count / s;
}

}  // namespace

int main() {
  const char* root = std::getenv("VENDRIX_ROOT");
  std::string dir = std::string(root ? root : "/tmp") + "/tmp";
  std::filesystem::create_directories(dir);
  Engine engine(dir + "/faxlog32.dbf");
  Engine small(dir + "/small.dbf");  // the first 10,000 rows only, for the growth figure
  Sqlite sqlite(dir + "/faxlog.sqlite");
  // The fixed seed starts every run from the same random sequence.
  std::mt19937 rng(2005);
  const long kRows = 100000;
  const long kBatch = 10000;
  std::vector<double> append_ratio;
  for (long start = 1; start <= kRows; start += kBatch) {
    std::vector<Row> rows;
    // Rows are built before either timer starts, so generating them costs neither side.
    for (long id = start; id < start + kBatch; ++id) rows.push_back(MakeRow(id, rng));
    auto append_ours = [&] {
      const auto t0 = Clock::now();
      for (const Row& r : rows) engine.Append(r);
      return kBatch / Seconds(t0, Clock::now());
    };
    auto append_theirs = [&] {
      const auto t0 = Clock::now();
      for (const Row& r : rows) sqlite.Append(r);
      return kBatch / Seconds(t0, Clock::now());
    };
    double ours = 0, theirs = 0;
    // The index runs from 0 to 9, as 1 / 10000 is 0 and 90001 / 10000 is 9.
    vx::bench::InTurn(int(start / kBatch), [&] { ours = append_ours(); }, [&] { theirs = append_theirs(); });
    append_ratio.push_back(ours / theirs);
    std::printf("append rows %6ld-%6ld: rqsdb %8.0f rows/s, sqlite %8.0f rows/s\n", start, start + kBatch - 1, ours, theirs);
    // Filled outside the timed part with the very rows the large table got first.
    if (start == 1)
      for (const Row& r : rows) small.Append(r);
  }
  std::vector<double> growth_ratio;
  double seek_at_10k = 0, seek_at_100k = 0;
  for (int round = 0; round < 7; ++round) {
    seek_at_10k = SeekRate(small, kBatch, rng, 50000);
    seek_at_100k = SeekRate(engine, kRows, rng, 50000);
    growth_ratio.push_back(seek_at_10k / seek_at_100k);
  }
  std::vector<double> seek_ratio;
  for (int round = 0; round < 7; ++round) {
    double ours = 0, theirs = 0;
    vx::bench::InTurn(round, [&] { ours = SeekRate(engine, kRows, rng, 50000); },
                      [&] { theirs = SeekRate(sqlite, kRows, rng, 50000); });
    seek_ratio.push_back(ours / theirs);
    std::printf("seek round %d: rqsdb %9.0f/s, sqlite %9.0f/s\n", round, ours, theirs);
  }
  // The next-sendable question for each port, DATE() and TIME() as the engine sees them.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[16], clock_text[16];
  // These formats match the stored send_date and send_time, so SQLite can compare them as text.
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  std::strftime(clock_text, sizeof clock_text, "%H:%M:%S", &tm);
  std::vector<double> next_ratio;
  // Declared outside the loop because the summary prints the last round's figure.
  double ours_us = 0;
  for (int round = 0; round < 7; ++round) {
    // Both answer the same questions, the side that goes first alternating; each answer (the
    // job's ID, or 0) must be the same on both sides.
    std::vector<long> ours_ids(200), their_ids(200);
    auto ask_ours = [&] {
      const auto t0 = Clock::now();
      // 200 questions cycle through ports 1 to 10, 20 for each.
      for (int i = 0; i < 200; ++i) ours_ids[i] = engine.NextSendable(1 + i % 10);
      return Seconds(t0, Clock::now()) / 200 * 1e6;
    };
    auto ask_theirs = [&] {
      const auto t0 = Clock::now();
      for (int i = 0; i < 200; ++i) their_ids[i] = sqlite.NextSendable(1 + i % 10, today, clock_text);
      return Seconds(t0, Clock::now()) / 200 * 1e6;
    };
    double theirs_us = 0;
    vx::bench::InTurn(round, [&] { ours_us = ask_ours(); }, [&] { theirs_us = ask_theirs(); });
    for (int i = 0; i < 200; ++i)
      if (ours_ids[i] != their_ids[i]) {
        std::printf("FAIL rqsdb: next sendable for port %d: rqsdb answers job %ld, sqlite job %ld\n", 1 + i % 10,
                    ours_ids[i], their_ids[i]);
        return 1;
      }
    // These are times, not rates, so the division is turned round: above 1 still means the engine
    // is faster.
    next_ratio.push_back(theirs_us / ours_us);
    std::printf("next sendable round %d: rqsdb %7.1f us, sqlite %7.1f us\n", round, ours_us, theirs_us);
  }
  double a = Median(append_ratio), s = Median(seek_ratio), n = Median(next_ratio);
  double growth = Median(growth_ratio);
  // The two rates come from the last round, while the slow-down is the median of all seven, so
  // they need not divide exactly.
  std::printf("seek at 10,000 rows %.0f/s, at 100,000 rows %.0f/s (slow-down %.2fx)\n", seek_at_10k, seek_at_100k, growth);
  std::printf("next sendable for one port: %.1f us\n", ours_us);
  bool pass = s >= 1.0 && a >= 0.5 && n >= 1.0 && growth < 2.0;
  std::printf("%s rqsdb: seek %.2fx, append %.2fx, next-sendable %.2fx of sqlite, seek slow-down %.2fx "
              "(>= 1.0, >= 0.5, >= 1.0, < 2)\n",
              pass ? "PASS" : "FAIL", s, a, n, growth);
  return pass ? 0 : 1;
}
