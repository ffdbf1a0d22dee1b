// Independent readers agree with a log written through FaxDatabase: python3-dbfread reads its
// columns, the counter row and the memos; Perl's index_dump lists the Sendable and Pending tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "server/FaxDatabase.h"
#include "server/tests/FaxDbTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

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

}  // namespace
}  // namespace vx::server
