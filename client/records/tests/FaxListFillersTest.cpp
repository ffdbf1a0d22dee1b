// The fillers of the two fax lists against the server's own channel code over a real fax log,
// read through the client library's log walk; python3-dbfread says which rows each fill must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/tests/RecordFixture.h"
#include "client/records/FaxListFillers.h"
#include "client/records/FaxRecordDates.h"
#include "client/records/tests/FaxListFixture.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/FaxDbTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using sarvlib::testing::InProcessServer;

// The log as the server keeps it, with every write the client asks for recorded.
class WatchedFaxLog : public sarvlib::testing::RecordingFaxLog {
 public:
  using RecordingFaxLog::RecordingFaxLog;
  bool Update(const shared::FaxSendRecord& record) override {
    updated.push_back(record.Get(shared::fsr::kID));
    return RecordingFaxLog::Update(record);
  }
  std::vector<int32_t> updated;
};

// Stands in for printing on arrival: records the jobs it was given, slowly when asked.
std::mutex g_printedMutex;
std::vector<int32_t> g_printed;
std::vector<DWORD> g_printThreads;
int g_printDelayMs = 0;
BOOL RecordPrint(LPCVOID record) {
  if (g_printDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(g_printDelayMs));
  std::lock_guard<std::mutex> lock(g_printedMutex);
  g_printed.push_back(RecordGet(record, fsr::kID));
  g_printThreads.push_back(GetCurrentThreadId());
  return TRUE;
}

class Owner : public FaxListOwner {
 public:
  void UpdateSentFaxButtons() override { ++updates; }
  CFaxListCtrl* GetSentFaxList() override { return sent; }
  CFaxListCtrl* GetReceivedFaxList() override { return received; }
  int updates = 0;
  CFaxListCtrl* sent = nullptr;
  CFaxListCtrl* received = nullptr;
};

// The day `days` before today (the fills count from the real today), at an hour.
shared::FaxTime DaysAgo(int days, int hour = 9) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const SYSTEMTIME day = DaysBefore(now, days);
  return shared::FaxTime{int16_t(day.wYear), int16_t(day.wMonth), int16_t(day.wDay), int16_t(hour), 0, 0};
}
std::string Compact(const shared::FaxTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

class Fillers : public FaxListFixture {
 protected:
  void SetUp() override {
    FaxListFixture::SetUp();
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    server_ = std::make_unique<InProcessServer>(&faxList_, &log_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.hwnd()));
    SetReceivedFaxPrinter(&RecordPrint);
    g_printed.clear();
    g_printDelayMs = 0;
  }
  void TearDown() override {
    SetReceivedFaxPrinter(nullptr);
    UnloadFaxServerLibrary();
    server_.reset();
    FaxListFixture::TearDown();
  }
  void Store(const FaxJob& job) { ASSERT_EQ(db_.Store(MakeFaxJob(job)), server::kDbOk); }
  // A log of every state around the edges of the last seven days and of yesterday.
  void StoreMixedLog() {
    Store({.id = 1, .log = 16, .date = DaysAgo(7, 23)});
    Store({.id = 2, .log = 16, .date = DaysAgo(6, 0)});
    Store({.id = 3, .log = 16, .date = DaysAgo(1, 8)});
    Store({.id = 4, .log = 16, .date = DaysAgo(0)});
    Store({.id = 5, .log = 4, .date = DaysAgo(9)});
    Store({.id = 6, .log = 4, .date = DaysAgo(1)});
    Store({.id = 7, .log = 8, .date = DaysAgo(5), .fe = 3});
    Store({.id = 8, .log = 1, .date = DaysAgo(40)});
    Store({.id = 9, .log = 2, .date = DaysAgo(0, 11)});
  }
  std::string Oracle(const char* which, const std::string& since) {
    int status = 0;
    const std::string out = vx::test::RunCommand("/usr/bin/python3 " +
                                                     vx::test::SourcePath("client/records/tests/faxlist_oracle.py") +
                                                     " " + server::testing::TablePath() + " " + which + " " + since,
                                                 status);
    EXPECT_EQ(status, 0) << out;
    std::string ids;
    for (char c : out) ids += c == '\n' ? ' ' : c;
    return ids;
  }
  // The list's jobs, ascending.
  std::string ListedIds() {
    std::vector<int> ids;
    for (int i = 0; i < list_.GetItemCount(); ++i) ids.push_back(int(list_.GetItemData(i)));
    std::sort(ids.begin(), ids.end());
    std::string all;
    for (int id : ids) all += std::to_string(id) + " ";
    return all;
  }
  void WaitForLoaders(ListControlEventReceive& filler) {
    events_.PumpUntil([&] {
      PumpMessages();
      return filler.PendingLoads() == 0;
    });
  }

  sarvlib::testing::EventWindow events_;
  server::FaxDatabase db_;
  WatchedFaxLog log_{&db_};
  sarvlib::testing::RecordingFaxList faxList_;
  std::unique_ptr<InProcessServer> server_;
};

TEST(FaxListFilters, TextsForEachRecentTimeOnTenthOfMarch) {
  const SYSTEMTIME today{2026, 3, 2, 10, 12, 0, 0, 0};
  struct Case {
    bool sent;
    int recentTime;
    const char* filter;
    int limit;
  } cases[] = {
      {false, 0, "(SentDate >= CTOD(\" 3/ 4/2026\") .AND. Log = 16 )", -1},
      {false, 1, "(SentDate >= CTOD(\" 3/ 9/2026\") .AND. Log = 16 )", -1},
      {false, 2, "Log = 16", 7},
      {false, 5, "(SentDate >= CTOD(\"12/30/1899\") .AND. Log = 16 )", -1},
      {true, 0, "(SentDate >= CTOD(\" 3/ 4/2026\") .AND. Log > 2) .or. (log = 1) .or. (log = 2)", -1},
      {true, 1, "(SentDate >= CTOD(\" 3/ 9/2026\") .AND. Log > 2) .or. (log = 1) .or. (log = 2)", -1},
      // The newest-seven sent view lists Completed and Sending jobs, as it always has.
      {true, 2, "Log=4 .or. Log=2", 7},
      {true, 5, "(SentDate >= CTOD(\"12/30/1899\") .AND. Log > 2) .or. (log = 1) .or. (log = 2)", -1},
  };
  for (const Case& c : cases) {
    int limit = 0;
    EXPECT_EQ(FaxListFilter(c.sent, c.recentTime, today, &limit).str(), c.filter);
    EXPECT_EQ(limit, c.limit);
  }
  // Across a month's and a year's start.
  int limit = 0;
  EXPECT_EQ(FaxListFilter(false, 0, SYSTEMTIME{2026, 1, 4, 1, 0, 0, 0, 0}, &limit).str(),
            "(SentDate >= CTOD(\"12/26/2025\") .AND. Log = 16 )");
}

TEST_F(Fillers, DateFillsShowTheRowsTheLogReaderCounts) {
  StoreMixedLog();
  struct Case {
    int recentTime;
    std::string since;
  } cases[] = {{0, Compact(DaysAgo(6))}, {1, Compact(DaysAgo(1))}, {5, "18991230"}};
  for (bool sent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (sent ? "sent " : "received ") << c.recentTime);
      app_.WriteProfileInt("Preference", "RecentTime", c.recentTime);
      MakeList(sent, kColumnStatus | kColumnDate);
      ListControlEventReceive received;
      ListControlEventSent sentFiller;
      FaxListFiller& filler = sent ? static_cast<FaxListFiller&>(sentFiller) : received;
      filler.SetListControl(&list_);
      filler.Fill(false);
      EXPECT_EQ(ListedIds(), Oracle(sent ? "sent" : "received", c.since));
      EXPECT_EQ(filler.GetRowLimit(), -1);
      list_.DestroyWindow();
    }
  }
  // Filling reads only: nothing went back to the server.
  EXPECT_TRUE(log_.updated.empty());
  EXPECT_TRUE(faxList_.scheduled.empty());
  EXPECT_TRUE(log_.deleted.empty());
}

// A fill sorts its rows once, at its end, whatever the number of records: sorting after each
// record made a fill of a large log cost the square of its length. The rows still come out in
// the list's order, and a record that arrives afterwards is sorted in at once.
TEST_F(Fillers, OneFillSortsOnceAndListsInTheSortOrder) {
  for (int id = 1; id <= 40; ++id) Store({.id = id, .log = 16, .date = DaysAgo((id * 7) % 30, id % 24)});
  app_.WriteProfileInt("Preference", "RecentTime", 5);
  for (bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "sent" : "received");
    MakeList(sent, kColumnStatus | kColumnDate);
    list_.SetSortable(TRUE);
    list_.SortByColumnCaption(32821);
    ASSERT_EQ(FaxColumnBitAt(list_.GetVisibleColumns(), list_.GetSortColumn()), DWORD(kColumnDate));
    ListControlEventReceive received;
    ListControlEventSent sentFiller;
    FaxListFiller& filler = sent ? static_cast<FaxListFiller&>(sentFiller) : received;
    received.SetPrintReceived(false);
    filler.SetListControl(&list_);
    if (sent) {
      for (int id = 41; id <= 80; ++id) Store({.id = id, .log = 4, .date = DaysAgo((id * 7) % 30, id % 24)});
    }
    const size_t before = list_.GetSortCount();
    filler.Fill(true);
    EXPECT_EQ(list_.GetSortCount(), before + 1);
    ASSERT_EQ(list_.GetItemCount(), 40);
    // The rows in the order of the list's sort column (one way or the other, as its direction says).
    const DWORD sortBit = FaxColumnBitAt(list_.GetVisibleColumns(), list_.GetSortColumn());
    auto order = [&](int a, int b) {
      const auto key = [&](int row) { return MakeFaxSortKey(list_.FindRecord(LONG(list_.GetItemData(row))), sortBit); };
      return CompareFaxSortKeys(key(a), key(b), sortBit);
    };
    const bool newestFirst = order(0, list_.GetItemCount() - 1) > 0;
    for (int row = 1; row < list_.GetItemCount(); ++row)
      EXPECT_LE(newestFirst ? order(row, row - 1) : order(row - 1, row), 0) << row;
    const shared::FaxSendRecord arrived = MakeFaxJob({.id = 99, .log = sent ? 4 : 16, .date = DaysAgo(400)});
    filler.AddRecordKeepSelection(const_cast<uint8_t*>(arrived.Data()));
    EXPECT_EQ(list_.GetSortCount(), before + 2);
    EXPECT_EQ(list_.GetItemData(newestFirst ? list_.GetItemCount() - 1 : 0), 99u) << "the oldest is sorted in at once";
    list_.DestroyWindow();
  }
}

TEST_F(Fillers, NewestSevenKeepsTheNewestAndEqualDatesInTheirOrder) {
  app_.WriteProfileInt("Preference", "RecentTime", 2);
  MakeList(true, kColumnStatus | kColumnDate);
  Owner owner;
  ListControlEventSent filler;
  filler.SetListControl(&list_);
  filler.SetOwner(&owner);
  Store({.id = 30, .log = 8, .date = {2026, 3, 10, 11, 0, 0}, .fe = 3});  // failed: not in this view
  Store({.id = 31, .log = 1, .date = {2026, 3, 10, 11, 0, 0}});           // pending: neither
  filler.Fill(false);
  EXPECT_EQ(filler.GetRowLimit(), 7);
  EXPECT_EQ(ListedIds(), "");
  // Eight Completed faxes arriving one by one, each newer than the one before but the fourth.
  const int day[] = {1, 2, 3, 0, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) {
    const FaxJob job{.id = 10 + i, .log = 4, .date = {2026, 3, int16_t(1 + day[i]), 9, 0, 0}};
    Store(job);
    HeldRecord r(MakeFaxJob(job));
    filler.AddRecordWithLimit(r.get());
  }
  EXPECT_EQ(ListedIds(), "10 11 12 14 15 16 17 ");  // job 13 (the oldest) pushed out
  EXPECT_EQ(owner.updates, 8);
  // A pending job added by its notification is gone again after the refill that follows.
  Store({.id = 40, .log = 1, .date = {2026, 3, 10, 11, 30, 0}});
  HeldRecord pending(MakeFaxJob({.id = 40, .log = 1, .date = {2026, 3, 10, 11, 30, 0}}));
  filler.OnPendingAdded(pending.get());
  EXPECT_EQ(ListedIds(), "10 11 12 14 15 16 17 ");

  // Eight received faxes of one date: the first seven of the walk stay.
  list_.DestroyWindow();
  MakeList(false, kColumnStatus);
  for (int id = 50; id < 58; ++id) Store({.id = id, .log = 16, .date = {2026, 3, 9, 9, 0, 0}});
  Store({.id = 58, .log = 16, .date = {2026, 3, 9, 9, 0, 0}, .deleted = true});
  ListControlEventReceive received;
  received.SetListControl(&list_);
  received.Fill(false);
  EXPECT_EQ(ListedIds(), "50 51 52 53 54 55 56 ");
  EXPECT_TRUE(log_.updated.empty());
}

TEST_F(Fillers, ReceivedFaxesArePrintedOffTheUiThreadThenListed) {
  MakeList(false, kColumnStatus | kColumnParty);
  ListControlEventReceive filler;
  filler.SetListControl(&list_);
  // The server's record has moved on since the notification: the fetched one is listed.
  Store({.id = 21, .log = 16, .station = "fetched"});
  HeldRecord ok(MakeFaxJob({.id = 21, .log = 16, .station = "notified"}));
  HeldRecord bad(MakeFaxJob({.id = 22, .log = 16, .fe = 3, .station = "bad line"}));
  filler.OnReceivedAdded(ok.get());
  filler.OnReceivedAdded(bad.get());
  WaitForLoaders(filler);
  EXPECT_EQ(g_printed, std::vector<int32_t>{21});
  ASSERT_EQ(g_printThreads.size(), 1u);
  EXPECT_NE(g_printThreads[0], GetCurrentThreadId());
  EXPECT_EQ(ListedIds(), "21 22 ");
  EXPECT_EQ(list_.GetItemText(list_.FindRowByJobId(21), 1).str().find("fetched") != std::string::npos, true)
      << list_.GetItemText(list_.FindRowByJobId(21), 1).str();

  // Option off: listed at once, nothing printed.
  g_printed.clear();
  filler.SetPrintReceived(false);
  HeldRecord plain(MakeFaxJob({.id = 23, .log = 16}));
  filler.OnReceivedAdded(plain.get());
  EXPECT_EQ(filler.PendingLoads(), 0u);
  EXPECT_EQ(ListedIds(), "21 22 23 ");
  EXPECT_TRUE(g_printed.empty());
  // A call the block list refused leaves the list; another removal does not.
  HeldRecord refused(MakeFaxJob({.id = 22, .log = 16, .fe = 29}));
  filler.OnReceivedRemoved(refused.get());
  HeldRecord other(MakeFaxJob({.id = 23, .log = 16, .fe = 0}));
  filler.OnReceivedRemoved(other.get());
  EXPECT_EQ(ListedIds(), "21 23 ");
  EXPECT_TRUE(log_.updated.empty());
}

TEST_F(Fillers, AFillerDestroyedWhileItsLoaderRunsLeavesNothingBehind) {
  MakeList(false, kColumnStatus);
  Store({.id = 60, .log = 16});
  HeldRecord arrived(MakeFaxJob({.id = 60, .log = 16}));
  g_printDelayMs = 2;
  for (int round = 0; round < 100; ++round) {
    auto filler = std::make_unique<ListControlEventReceive>();
    filler->SetListControl(&list_);
    filler->OnReceivedAdded(arrived.get());
    if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    filler.reset();
    PumpMessages();  // nothing may arrive for the filler that is gone
  }
  // Whatever the loaders delivered before their filler went is one row of that job.
  EXPECT_LE(list_.GetItemCount(), 1);
  EXPECT_EQ(list_.GetRecordCount(), size_t(list_.GetItemCount()));
  std::lock_guard<std::mutex> lock(g_printedMutex);
  EXPECT_GT(g_printed.size(), 0u);
  EXPECT_LE(g_printed.size(), 100u);
}

TEST_F(Fillers, ProgressOfAJobUpdatesItsRowOncePerListener) {
  MakeList(true, kColumnStatus | kColumnParty);
  CFaxListCtrl second;
  ASSERT_TRUE(second.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 100), &parent_, 1003));
  second.SetVisibleColumns(kColumnStatus);
  second.InitGrid();
  Owner owner, otherOwner;
  ListControlEventSent mainWindow, history;
  mainWindow.SetListControl(&list_);
  mainWindow.SetOwner(&owner);
  history.SetListControl(&second);
  history.SetOwner(&otherOwner);
  HeldRecord a(MakeFaxJob({.id = 70, .log = 2, .name = "first"}));
  HeldRecord b(MakeFaxJob({.id = 71, .log = 2}));
  mainWindow.OnSendStatus14(a.get());
  mainWindow.OnSendStatus14(a.get());
  EXPECT_EQ(owner.updates, 1);
  // Another window's list follows the same job on its own.
  history.OnSendStatus14(a.get());
  EXPECT_EQ(otherOwner.updates, 1);
  EXPECT_EQ(second.GetItemCount(), 1);
  mainWindow.OnSendStatus14(b.get());
  mainWindow.OnSendStatus14(a.get());
  EXPECT_EQ(owner.updates, 3);
  EXPECT_EQ(ListedIds(), "70 71 ");
  second.DestroyWindow();
}

TEST_F(Fillers, ARefillKeepsTheSelectedJobs) {
  StoreMixedLog();
  app_.WriteProfileInt("Preference", "RecentTime", 5);
  MakeList(false, kColumnStatus);
  ListControlEventReceive filler;
  filler.SetListControl(&list_);
  filler.Fill(false);
  list_.SelectItem(list_.FindRowByJobId(3), TRUE);
  filler.Fill(true);
  EXPECT_EQ(list_.GetSelectedCount(), 1u);
  EXPECT_EQ(list_.GetItemData(list_.GetCurSel()), 3u);
  // The selection's record comes fresh from the server.
  Store({.id = 3, .log = 16, .date = DaysAgo(1, 8), .station = "now stored"});
  LPVOID fresh = list_.GetSelectedRecord();
  ASSERT_NE(fresh, nullptr);
  CString station = RecordChars(fresh, fsr::kRemoteID);
  station.TrimRight();  // the log keeps the field blank-padded
  EXPECT_EQ(station.str(), "now stored");
  FreeFaxServerRecord(fresh);
  // A selected job that is gone selects the first row, and the server no longer finds it.
  list_.DeselectAll();
  list_.SelectItem(list_.FindRowByJobId(3), TRUE);
  ASSERT_EQ(db_.Delete(3), server::kDbOk);
  EXPECT_EQ(list_.GetSelectedRecord(), nullptr);
  filler.Fill(true);
  EXPECT_EQ(list_.GetSelectedCount(), 1u);
  EXPECT_EQ(list_.GetCurSel(), 0);
}

}  // namespace
}  // namespace vx::client::testing
