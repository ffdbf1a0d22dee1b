// Independent readers agree with a log written through FaxDatabase: python3-dbfread reads its
// columns, the counter row and the memos; python3-dbfread, python3-dbf and Perl's dbf_dump read
// the same rows; Perl's index_dump lists every tag as the engine walks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "server/FaxDatabase.h"
#include "server/tests/FaxDbTestSupport.h"
#include "server/tests/LogReaders.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using testing::ExpectReadersAgree;
using testing::ReaderRows;
using testing::RowField;
using vx::test::Hex;
using vx::test::RunCommand;

namespace fsr = shared::fsr;
using shared::FaxSendRecord;
using testing::JobSpec;
using testing::MakeJob;

// xBase STR(n, w, 0): right-aligned, asterisks when the number does not fit.
std::string Str(long n, int width) {
  std::string s = std::to_string(n);
  if (int(s.size()) > width) return std::string(size_t(width), '*');
  return std::string(size_t(width) - s.size(), ' ') + s;
}

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
    base_ = testing::TablePath().substr(0, testing::TablePath().size() - 4);
  }
  FaxDatabase db_;
  std::string base_;
};

TEST_F(ReadersTest, DbfreadSeesColumnsCounterRowAndMemos) {
  std::map<int32_t, std::string> memos;
  for (int i = 0; i < 5; ++i) {
    int32_t id = 0;
    ASSERT_EQ(db_.NewID(&id), kDbOk);
    FaxSendRecord r = MakeJob({.id = id, .log = i % 2 ? 4 : 1, .file_list = "p" + std::to_string(i) + ".txf"});
    ASSERT_EQ(r.SetText(shared::FaxText::kBannerText, "banner " + std::to_string(i)), shared::RecordError::kOk);
    ASSERT_EQ(r.SetText(shared::FaxText::kOptionText, "1,0,0"), shared::RecordError::kOk);
    ASSERT_EQ(db_.Store(r), kDbOk);
    memos[id] = std::string("p") + std::to_string(i) + ".txf" + '\0' + "banner " + std::to_string(i) + '\0' + '\0' +
                '\0' + "1,0,0" + '\0';
  }
  ASSERT_EQ(db_.Delete(2), kDbOk);
  memos.erase(2);
  ASSERT_EQ(db_.Close(), kDbOk);

  int status = 0;
  std::string out = RunCommand("/usr/bin/python3 " + vx::test::SourcePath("platform/rqsdb/tests/read_dbf.py") + " " +
                                   base_ + ".dbf",
                               status);
  ASSERT_EQ(status, 0) << "python3-dbfread failed:\n" << out;
  std::istringstream lines(out);
  std::string columns;
  std::getline(lines, columns);
  std::string expected_columns;
  for (const FIELD4INFO* f = kFaxLogColumns; f->name; ++f) {
    std::string upper = f->name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    expected_columns += (expected_columns.empty() ? "" : " ") + upper + ":" + char(f->type) + ":" + std::to_string(f->len);
  }
  EXPECT_EQ(columns, expected_columns);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), ':'), 2 * 37);

  std::vector<std::map<std::string, std::string>> rows(1);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      rows.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) rows.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_NE(out.find("deleted 1\n"), std::string::npos) << out;
  rows.pop_back();  // after the last row's blank line
  ASSERT_EQ(rows.size(), 5u) << out;  // the counter row and four live jobs
  EXPECT_EQ(rows[0]["ID"], "0");
  EXPECT_EQ(rows[0]["LOG"], "0");
  EXPECT_EQ(rows[0]["F_STR_REV"], "0");
  EXPECT_EQ(rows[0]["F_STR_SIZE"], "246");
  EXPECT_EQ(rows[0]["DURATION"], "6");
  for (size_t i = 1; i < rows.size(); ++i) {
    int32_t id = std::stoi(rows[i]["ID"]);
    ASSERT_TRUE(memos.count(id)) << id;
    EXPECT_EQ(rows[i]["F_EXTRA"], Hex(memos[id])) << id;
    EXPECT_EQ(rows[i]["DESTNAME"], "Someone");
    EXPECT_EQ(rows[i]["SENDDATE"], "20260310");
    EXPECT_EQ(rows[i]["SENDTIME"], "08:00:00");
  }
}

// Texts outside ASCII, each reader told the table's texts are UTF-8 as the README says: every
// reader lists the same rows with the same German and Japanese names (LibreOffice, converted
// once, all but the memo, which its dBase import leaves out).
TEST_F(ReadersTest, GermanAndJapaneseTextsReadAlikeInEveryReader) {
  const std::vector<std::pair<std::string, std::string>> jobs = {
      {"Jürgen Müller", "Straße 5, Köln"}, {"山田太郎", "株式会社テスト"}, {"Ærø Ça 様", "Grüße aus Zürich"}};
  for (const auto& [name, company] : jobs) {
    int32_t id = 0;
    ASSERT_EQ(db_.NewID(&id), kDbOk);
    FaxSendRecord r = MakeJob({.id = id, .file_list = "Bericht über " + name + ".tif", .dest_name = name});
    ASSERT_EQ(r.SetText(shared::FaxText::kToCompany, company), shared::RecordError::kOk);
    ASSERT_EQ(r.SetText(shared::FaxText::kSubject, "Rechnung für " + name), shared::RecordError::kOk);
    ASSERT_EQ(db_.Store(r), kDbOk);
  }
  ASSERT_EQ(db_.Close(), kDbOk);
  const std::string dbf = base_ + ".dbf";
  std::vector<std::string> rows = ExpectReadersAgree(dbf);
  ASSERT_EQ(rows.size(), 4u);  // the counter row and the jobs
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(RowField(rows[i + 1], "DESTNAME"), jobs[i].first);
    EXPECT_EQ(RowField(rows[i + 1], "TOCOMPANY"), jobs[i].second);
    const std::string memo_start = Hex("Bericht über " + jobs[i].first);
    EXPECT_EQ(RowField(rows[i + 1], "F_EXTRA").substr(0, memo_start.size()), memo_start);
  }

  std::string failure;
  std::vector<std::string> calc = ReaderRows("libreoffice", dbf, &failure);
  ASSERT_EQ(failure, "");
  ASSERT_EQ(calc.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string expected = rows[i];
    // Its dBase import leaves the memo column out.
    const size_t memo = expected.find("|F_EXTRA=");
    if (memo != std::string::npos) expected.erase(memo, expected.find('|', memo + 1) - memo);
    EXPECT_EQ(calc[i], expected) << "LibreOffice differs from dbfread at row " << i;
  }
}

TEST_F(ReadersTest, IndexDumpListsSendableInWalkOrderAndPendingInKeyOrder) {
  int32_t id = 0;
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(db_.NewID(&id), kDbOk);
    JobSpec j{.id = id, .log = i % 6 == 0 ? 4 : 1, .queue = (i * 37) % 13, .port = (i * 11) % 9,
              .priority = (i * 7) % 100, .send = {2026, 3, int16_t(1 + i % 20), int16_t(i % 24), 0, 0}};
    if (i % 17 == 0) j.queue = 1000 + i;  // keys that overflow STR(Queue, 3, 0)
    ASSERT_EQ(db_.Store(MakeJob(j)), kDbOk);
  }
  for (int32_t gone : {5, 50, 77}) ASSERT_EQ(db_.Delete(gone), kDbOk);

  // Keys computed here from each row's values, and the order the engine walks the tags in.
  DATA4* d = db_.Table();
  auto walk = [&](const char* tag, auto key_of) {
    std::vector<std::pair<std::string, long>> rows;
    d4tagSelect(d, d4tag(d, tag));
    for (int r = d4top(d); r == 0; r = d4skip(d, 1)) rows.emplace_back(key_of(), d4recNo(d));
    return rows;
  };
  auto num = [&](const char* name) { return long(f4long(d4field(d, name))); };
  auto raw = [&](const char* name) { return std::string(f4ptr(d4field(d, name)), f4len(d4field(d, name))); };
  auto sendable = walk("Sendable", [&] { return Str(num("Queue"), 3) + Str(num("Port"), 3) + Str(num("Priority"), 2); });
  auto pending = walk("Pending", [&] {
    return Str(num("Queue"), 4) + raw("SendDate") + raw("SendTime") + Str(num("Priority"), 2);
  });
  ASSERT_EQ(db_.Close(), kDbOk);
  EXPECT_EQ(sendable.size(), pending.size());
  EXPECT_GT(sendable.size(), 80u);
  EXPECT_TRUE(std::is_sorted(pending.begin(), pending.end()));

  for (auto& [tag, expected] : {std::pair{"SENDABLE", sendable}, std::pair{"PENDING", pending}}) {
    int status = 0;
    std::string out = RunCommand("/usr/bin/index_dump --type char " + base_ + ".cdx " + tag, status);
    ASSERT_EQ(status, 0) << "index_dump failed:\n" << out;
    std::vector<std::pair<std::string, long>> dumped;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t space = line.find_last_of(' ');
      ASSERT_NE(space, std::string::npos) << line;
      dumped.emplace_back(line.substr(0, space), std::stol(line.substr(space + 1)));
    }
    EXPECT_EQ(dumped, expected) << tag;
  }
}

// A log worn by many jobs: every state, deletes, rows re-used, memos, unset and real dates, texts
// with characters beyond ASCII up to their columns' widths.
std::set<int32_t> WearLog(FaxDatabase& db) {
  std::set<int32_t> live;
  const int states[] = {1, 2, 4, 8, 16};
  for (int i = 0; i < 40; ++i) {
    int32_t id = 0;
    EXPECT_EQ(db.NewID(&id), kDbOk);
    FaxSendRecord r = MakeJob({.id = id, .log = states[i % 5], .queue = i % 7, .priority = i % 100,
                               .send = {2026, int16_t(1 + i % 12), int16_t(1 + i % 28), int16_t(i % 24), 5, 9},
                               .file_list = i % 3 ? "job" + std::to_string(i) + ".txf" : "",
                               .dest_name = i % 4 ? "Jürgen Ähnlich " + std::to_string(i) : std::string(31, 'x') + "ß" + std::string(31, 'y')});
    if (states[i % 5] >= 4) r.SetTime(fsr::kSentTime, {2026, 5, int16_t(1 + i % 30), 12, 0, 0});
    r.SetText(shared::FaxText::kCoverText, i % 2 ? "Grüße\r\nzweite Zeile" : "");
    r.SetText(shared::FaxText::kOptionText, "1,0,0");
    r.SetText(shared::FaxText::kSubject, std::string(127, 's') + "é");  // cut at its width, whole characters
    EXPECT_EQ(db.Store(r), kDbOk) << i;
    live.insert(id);
  }
  for (int32_t gone : {3, 7, 8, 20, 33}) {
    EXPECT_EQ(db.Delete(gone), kDbOk);
    live.erase(gone);
  }
  for (int i = 0; i < 3; ++i) {  // into deleted rows
    int32_t id = 0;
    EXPECT_EQ(db.NewID(&id), kDbOk);
    EXPECT_EQ(db.Store(MakeJob({.id = id, .log = 1, .file_list = "again.txf"})), kDbOk);
    live.insert(id);
  }
  FaxSendRecord moved;
  EXPECT_EQ(db.Find(10, &moved), kDbOk);
  moved.Set(fsr::kLog, uint16_t(shared::kLogFailed));
  EXPECT_EQ(db.Update(moved), kDbOk);
  return live;
}

std::set<int32_t> IdsOf(const std::vector<std::string>& rows) {
  std::set<int32_t> ids;
  for (const std::string& row : rows) {
    int32_t id = std::stoi(RowField(row, "ID"));
    if (id > 0) ids.insert(id);
  }
  return ids;
}

TEST_F(ReadersTest, DbfreadDbfAndDbfDumpReadEveryRowAlike) {
  std::vector<std::string> fresh = ExpectReadersAgree(base_ + ".dbf");
  ASSERT_EQ(fresh.size(), 1u);  // the counter row
  EXPECT_EQ(RowField(fresh[0], "SENDDATE"), "");
  EXPECT_EQ(RowField(fresh[0], "F_STR_SIZE"), "246");

  std::set<int32_t> live = WearLog(db_);
  ASSERT_EQ(db_.Close(), kDbOk);
  std::vector<std::string> rows = ExpectReadersAgree(base_ + ".dbf");
  EXPECT_EQ(rows.size(), live.size() + 1);
  EXPECT_EQ(IdsOf(rows), live);
  for (const std::string& row : rows) {
    if (RowField(row, "ID") == "0") continue;
    int log = std::stoi(RowField(row, "LOG"));
    // Unset dates are blank for every reader; real ones are the day written.
    EXPECT_EQ(RowField(row, "SENTDATE").empty(), log < 4) << row;
    EXPECT_EQ(RowField(row, "SENDDATE").size(), 8u) << row;
    if (std::stoi(RowField(row, "ID")) <= 40) EXPECT_EQ(RowField(row, "SUBJECT"), std::string(127, 's')) << row;
  }
}

TEST_F(ReadersTest, IndexDumpListsEveryTagInTheEnginesOrderOnAWornLog) {
  WearLog(db_);
  DATA4* d = db_.Table();
  std::map<std::string, std::vector<long>> walked;
  for (const TAG4INFO* t = kFaxLogTags; t->name; ++t) {
    d4tagSelect(d, d4tag(d, t->name));
    std::string upper = t->name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (int r = d4top(d); r == 0; r = d4skip(d, 1)) walked[upper].push_back(d4recNo(d));
  }
  ASSERT_EQ(db_.Close(), kDbOk);
  EXPECT_EQ(walked["DELETED"].size(), 2u);  // five deleted, three of them re-used
  for (const auto& [tag, expected] : walked) {
    int status = 0;
    const bool numeric = tag == "ID" || tag == "DELETED";
    std::string out = RunCommand("/usr/bin/index_dump --type " + std::string(numeric ? "num" : "char") + " " + base_ +
                                     ".cdx " + tag + " 2>&1",
                                 status);
    ASSERT_EQ(status, 0) << "index_dump failed on " << tag << ":\n" << out;
    std::vector<long> dumped;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t space = line.find_last_of(' ');
      ASSERT_NE(space, std::string::npos) << line;
      dumped.push_back(std::stol(line.substr(space + 1)));
    }
    EXPECT_EQ(dumped, expected) << tag << ":\n" << out;
  }
}

// Makes a table as the engine wrote it before it used the FoxPro 2 mark: version byte 0x30, and
// every unset date "   00000" (one row also holds a date that names no day, as the server stored
// what it was given).
void MakeOld(const std::string& dbf, LONG bad_date_row) {
  std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
  uint8_t head[12];
  f.read(reinterpret_cast<char*>(head), sizeof head);
  const uint32_t rows = head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24;
  const unsigned header_len = head[8] | head[9] << 8, record_len = head[10] | head[11] << 8;
  f.seekp(0);
  f.put(char(0x30));
  unsigned offset = 1;
  for (const FIELD4INFO* c = kFaxLogColumns; c->name; offset += c->len, ++c) {
    if (c->type != 'D') continue;
    for (uint32_t r = 0; r < rows; ++r) {
      const std::streamoff at = std::streamoff(header_len + r * record_len + offset);
      char stored[8];
      f.seekg(at);
      f.read(stored, 8);
      const std::string replacement = LONG(r + 1) == bad_date_row ? "20261301" : "   00000";
      if (std::string(stored, 8) == "        " || LONG(r + 1) == bad_date_row) {
        f.seekp(at);
        f.write(replacement.data(), 8);
      }
    }
  }
}

TEST_F(ReadersTest, AnOldTableIsRewrittenInPlaceAndReadAlikeByEveryReader) {
  std::set<int32_t> live = WearLog(db_);
  std::map<int32_t, FaxSendRecord> before;
  for (int32_t id : live) ASSERT_EQ(db_.Find(id, &before[id]), kDbOk);
  ASSERT_EQ(db_.Close(), kDbOk);
  const std::string dbf = base_ + ".dbf";
  MakeOld(dbf, 2);

  // As it was: python3-dbf refuses the 0x30 mark with a 10-wide memo column.
  std::string failure;
  ReaderRows("dbf", dbf, &failure);
  EXPECT_NE(failure, "") << "python3-dbf read the old layout";

  ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
  EXPECT_EQ(testing::ReadFile(dbf)[0], char(0xF5));
  for (auto& [id, record] : before) {
    FaxSendRecord now;
    ASSERT_EQ(db_.Find(id, &now), kDbOk) << id;
    if (record.Get(fsr::kLog) == shared::kLogSending) continue;  // repaired on open, as always
    if (d4recNo(db_.Table()) == 2) {  // its date that named no day reads as unset
      shared::FaxTime t = record.GetTime(fsr::kSendTime);
      t.year = t.month = t.day = 0;
      record.SetTime(fsr::kSendTime, t);
    }
    EXPECT_EQ(now, record) << "job " << id << " changed in the rewrite";
  }
  ASSERT_EQ(db_.Close(), kDbOk);
  const std::string rewritten = testing::TableFiles(base_);
  std::vector<std::string> rows = ExpectReadersAgree(dbf);
  EXPECT_EQ(IdsOf(rows), live);

  // Opened again, it is left as it is.
  ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
  ASSERT_EQ(db_.Close(), kDbOk);
  EXPECT_EQ(testing::TableFiles(base_), rewritten);
}

}  // namespace
}  // namespace vx::server
