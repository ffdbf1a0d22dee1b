// The client-side walk over the fax log: the filters the client's windows and its purge write,
// over a table the server's own database code built, while the server keeps it open.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/sarvlib/tests/LibraryOnServer.h"

namespace vx::sarvlib::testing {
namespace {

using shared::FaxTime;

// Descriptors of this process open on the fax log's table.
int OpenTableDescriptors() {
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* e = dir ? readdir(dir) : nullptr) {
    char target[PATH_MAX] = {};
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    if (len > 0 && std::string(target, size_t(len)).ends_with("/faxlog32.dbf")) ++n;
  }
  if (dir) closedir(dir);
  return n;
}

class LogWalk : public LibraryOnServer {
 protected:
  void SetUp() override {
    LibraryOnServer::SetUp();
    // ID, state, scheduled send date, sent date (year 0: not sent).
    struct Row {
      int id, log;
      FaxTime send, sent;
    };
    const Row rows[] = {
        {1, 1, {2024, 1, 3, 9, 0, 0}, {}},
        {2, 2, {2024, 1, 4, 9, 0, 0}, {2024, 1, 4, 9, 1, 0}},
        {3, 4, {2023, 12, 20, 9, 0, 0}, {2023, 12, 20, 9, 5, 0}},
        {4, 4, {2024, 1, 6, 9, 0, 0}, {2024, 1, 6, 10, 0, 0}},
        {5, 8, {2024, 1, 2, 9, 0, 0}, {2024, 1, 2, 9, 30, 0}},
        {6, 16, {}, {2024, 1, 5, 23, 59, 59}},
        {7, 16, {}, {2023, 11, 30, 8, 0, 0}},
        {8, 4, {2024, 1, 3, 9, 0, 0}, {2024, 1, 3, 9, 2, 0}},
        {9, 1, {2024, 2, 1, 9, 0, 0}, {}},
    };
    for (const Row& r : rows) {
      shared::FaxSendRecord job = MakeJob({.id = r.id, .log = r.log, .send = r.send, .dest_name = "Job " + std::to_string(r.id)});
      job.SetTime(fsr::kSentTime, r.sent);
      ASSERT_EQ(db_.Store(job), server::kDbOk);
    }
    // A dBASE-deleted row keeps its values: it must never come back.
    ASSERT_EQ(db_.Delete(8), server::kDbOk);
  }
};

TEST_F(LogWalk, FiltersSelectExactlyTheirJobs) {
  struct Case {
    const char* filter;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"Log = 1 .or. Log = 2", {1, 2, 9}},
      {"Log = 2", {2}},
      // The purge, with its cut-off written "%2d/%2d/%4d".
      {"SentDate <= CTOD(\" 1/ 5/2024\") .AND. Log = 4", {3}},
      {"(SentDate <= CTOD(\" 1/ 5/2024\") .AND. Log = 16)", {6, 7}},
      {"(SentDate <= CTOD(\" 1/ 5/2024\") .AND. Log = 8)", {5}},
      // The history lists.
      {"Log = 16", {6, 7}},
      {"(SentDate >= CTOD(\" 1/ 1/2024\") .AND. Log = 16 )", {6}},
      {"Log=4 .or. Log=2", {2, 3, 4}},
      {"(SentDate >= CTOD(\" 1/ 1/2024\") .AND. Log > 2) .or. (log = 1) .or. (log = 2)", {1, 2, 4, 5, 6, 9}},
      // The reports: sent, completed or failed in the range, or pending and due in it.
      {"SentDate >= CTOD(\" 1/ 1/2024\") .AND. SentDate <= CTOD(\" 1/ 5/2024\") .AND. (Log=2 .or. Log=4 .or. Log=8) "
       ".or. (Log=1 .AND. SendDate >= CTOD(\" 1/ 1/2024\") .AND. SendDate <= CTOD(\" 1/ 5/2024\"))",
       {1, 2, 5}},
      {"SentDate >= CTOD(\" 1/ 1/2024\") .AND. SentDate <= CTOD(\" 1/ 5/2024\") .AND. Log = 16", {6}},
      // The viewers, and letter case anywhere.
      {"(Log=16)", {6, 7}},
      {"(Log=2 .or. Log=4 .or. Log=8 .or. Log=1)", {1, 2, 3, 4, 5, 9}},
      {"log = 4 .and. SENTDATE >= ctod(\"01/01/2024\")", {4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x_.LogQuery(app_, c.filter), 1) << c.filter;
    LONG end = 0;
    EXPECT_EQ(WalkIds(x_, app_, &end), c.ids) << c.filter;
    EXPECT_NE(end, 103);
  }
  EXPECT_EQ(x_.LogQuery(app_, "Log = 8 .AND. SentDate > CTOD(\" 1/ 1/2025\")"), 105);
  EXPECT_TRUE(WalkIds(x_, app_).empty());
}

TEST_F(LogWalk, InitWalksTheStatesOfItsMaskAndDeliversRecordsAsTheServerReadsThem) {
  ASSERT_EQ(x_.LogInit(app_, 31), 1);
  std::vector<int32_t> all;
  for (;;) {
    LPVOID record = nullptr;
    if (x_.LogNext(app_, &record) != 103) break;
    const auto* bytes = static_cast<const uint8_t*>(record);
    int32_t id = shared::LoadI32(bytes + fsr::kID.offset);
    all.push_back(id);
    shared::FaxSendRecord stored;
    ASSERT_EQ(db_.Find(id, &stored), server::kDbOk);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + shared::LoadU16(bytes + 6)), stored.Bytes()) << id;
    HGLOBAL h = GlobalHandle(record);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  EXPECT_EQ(all, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 9})) << "no counter row, no deleted row";

  ASSERT_EQ(x_.LogInit(app_, 4 | 8), 1);
  EXPECT_EQ(WalkIds(x_, app_), (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(LogWalk, AnAbandonedWalkLeavesNoTableOpen) {
  const int server_only = OpenTableDescriptors();
  ASSERT_EQ(x_.LogQuery(app_, "Log = 16"), 1);
  LPVOID record = nullptr;
  ASSERT_EQ(x_.LogNext(app_, &record), 103);
  HGLOBAL h = GlobalHandle(record);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(OpenTableDescriptors(), server_only);
  // A new walk replaces the abandoned one.
  ASSERT_EQ(x_.LogQuery(app_, "Log = 2"), 1);
  EXPECT_EQ(WalkIds(x_, app_), std::vector<int32_t>{2});
}

}  // namespace
}  // namespace vx::sarvlib::testing
