// The fax reports over the log of the real server program: sarvane is started by the client
// library's registration, its fax log written by the server's own table code before it starts,
// and the reports read it through the library's log walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/PtyModem.h"
#include "client/records/ReportGenerator.h"
#include "client/records/tests/FaxListFixture.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "shared/ChannelMessages.h"

namespace vx::client::testing {
namespace {

// Log states.
constexpr int kPending = 1, kCompleted = 4, kFailed = 8, kReceived = 16;

struct SeededJob {
  FaxJob job;
  int seconds = 0;
  int retries = 0;
  bool neverSent = false;  // a queued job: the server keeps its sent date unset
};

class ReportOnSarvane : public server::testing::ServerOnModems {
 protected:
  ReportOnSarvane() : app_("Brindle") {
    app_.SetRegistryKey("VendrixFax");
    AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  }
  void SetUp() override {
    ServerOnModems::SetUp();
    // No port of the machine takes part.
    for (int port = 1; port <= 8; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
  }
  void TearDown() override {
    UnloadFaxServerLibrary();
    ServerOnModems::TearDown();
  }
  // Writes the jobs with the server's table code, then lets the library start the server.
  void StartWith(const std::vector<SeededJob>& jobs) {
    {
      server::FaxDatabase db;
      ASSERT_EQ(db.Open(data_ + "/" + server::kFaxLogName), server::kDbOk);
      for (const SeededJob& s : jobs) {
        // IDs are drawn from the table's own counter, as the server draws them.
        int32_t id = 0;
        ASSERT_EQ(db.NewID(&id), server::kDbOk);
        ASSERT_EQ(id, s.job.id);
        shared::FaxSendRecord record = MakeFaxJob(s.job);
        record.Set(shared::fsr::kDuration, s.seconds);
        record.Set(shared::fsr::kRetryCount, int16_t(s.retries));
        if (s.neverSent) record.SetTime(shared::fsr::kSentTime, shared::FaxTime{});
        ASSERT_EQ(db.Store(record), server::kDbOk) << s.job.id;
      }
      ASSERT_EQ(db.Close(), server::kDbOk);
    }
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.hwnd()));
    HWND server = FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle);
    ASSERT_NE(server, nullptr) << "the registration starts the server";
    DWORD pid = 0;
    GetWindowThreadProcessId(server, &pid);
    server_ = pid_t(pid);  // ended by the fixture
  }
  // Queues a fax through the client library for a time of March 2026: with no port to send on,
  // the server keeps it Pending. Its job ID.
  LONG ScheduleForMarch(const char* name) {
    const std::string page = PageFile("page.tif", 100, 1);
    LPVOID record = AllocFaxRecord();
    InitSendRecordWithSender(record);
    SetRecordText(record, FaxText::kDestName, name);
    SetRecordText(record, FaxText::kDestFax, "555 0142");
    SetRecordText(record, FaxText::kFileList, page.c_str());
    const int16_t when[6] = {2026, 3, 20, 8, 30, 0};
    for (int i = 0; i < 6; ++i)
      RecordSet(record, vx::shared::RecordField<int16_t>{uint16_t(fsr::kSendTime.offset + 2 * i)}, when[i]);
    const LONG id = CallFaxSchedule(record);
    FreeFaxRecord(record);
    return id;
  }
  static void March(ReportGenerator& report, int type) {
    report.SetReportType(type);
    report.SetDateRange(COleDateTime(2026, 3, 1, 0, 0, 0), COleDateTime(2026, 3, 31, 0, 0, 0));
  }
  // The other-party cells of the rows, in report order.
  static std::vector<std::string> Parties(const ReportGenerator& report) {
    std::vector<std::string> out;
    for (const ReportRow& row : report.GetRows()) out.emplace_back(row[2].GetString());
    return out;
  }

  CWinApp app_;
  sarvlib::testing::EventWindow events_;
};

shared::FaxTime Day(int month, int day) { return {2026, int16_t(month), int16_t(day), 10, 0, 0}; }

// A month of sent and received faxes, with neighbours just outside it.
std::vector<SeededJob> MarchLog() {
  return {
      {.job = {.id = 1, .log = kCompleted, .date = Day(3, 10), .name = "Ada", .pages = 2}, .seconds = 3000, .retries = 1},
      {.job = {.id = 2, .log = kCompleted, .date = Day(2, 20), .name = "Before"}, .seconds = 50},
      {.job = {.id = 3, .log = kFailed, .date = Day(3, 12), .name = "Busy", .fe = 3}, .retries = 2},
      {.job = {.id = 4, .log = kPending, .date = Day(3, 15), .name = "Queued"}, .neverSent = true},
      {.job = {.id = 5, .log = kPending, .date = Day(4, 15), .name = "Later"}, .neverSent = true},
      {.job = {.id = 6, .log = kCompleted, .date = Day(3, 11), .name = "Smith | Jones", .number = "555|0199"},
       .seconds = 725},
      {.job = {.id = 7, .log = kReceived, .date = Day(3, 13), .station = "FAR STATION"}, .seconds = 40},
      {.job = {.id = 8, .log = kReceived, .date = Day(3, 14), .fe = 14, .pages = 3, .station = "BROKEN"},
       .seconds = 90},
      {.job = {.id = 9, .log = kReceived, .date = Day(4, 1), .station = "APRIL"}},
  };
}

TEST_F(ReportOnSarvane, ActivityReportListsTheMonthsSentFaxesAndSumsThem) {
  ASSERT_NO_FATAL_FAILURE(StartWith(MarchLog()));
  ASSERT_GT(ScheduleForMarch("Scheduled Here"), 0) << Transcript();
  app_.WriteProfileInt("Preference", "IncludeFaxNum", 0);
  ReportGenerator report;
  March(report, kActivityReport);
  ASSERT_TRUE(report.Generate(false)) << Transcript();

  // The queued jobs have no sent date on disk, as an independent reader of the table sees it.
  bool readable = false;
  std::string queuedSentDate = "(not read)";
  for (const auto& row : server::testing::DbfreadRows(data_ + "/" + server::kFaxLogName, &readable))
    if (row.at("ID") == "4" && row.count("SENTDATE")) queuedSentDate = row.at("SENTDATE");
  EXPECT_TRUE(readable);
  EXPECT_EQ(queuedSentDate, "None");
  // Oldest first; the queued job of March is listed by its scheduled date although it never ran,
  // while the fax sent in February and the job queued for April are not.
  EXPECT_EQ(Parties(report), (std::vector<std::string>{"Ada", "Smith | Jones", "Busy", "Queued", "Scheduled Here"}));
  // A "|" in a name stays inside its cell: the pages and the time keep their own columns.
  const ReportRow& smith = report.GetRows()[1];
  EXPECT_EQ(std::string(smith[3].GetString()), "1");
  EXPECT_FALSE(smith[4].IsEmpty());
  EXPECT_EQ(smith[4].Find('|'), -1);

  EXPECT_EQ(report.GetCounter(kDone), 2);
  EXPECT_EQ(report.GetCounter(kSeconds), 3725);
  EXPECT_EQ(std::string(ReportGenerator::FormatSummaryTime(report.GetCounter(kSeconds)).GetString()),
            "Transmission time: 62 min 5 s");
  EXPECT_EQ(report.GetCounter(kPages), 3);
  EXPECT_EQ(report.GetCounter(kBytes), 2 * 2048);
  EXPECT_EQ(report.GetCounter(kOther), 3);                // the failed and the two queued jobs
  EXPECT_EQ(report.GetCounter(kTries), 1 + (2 + 1) + 0);  // retries, and one more for the failure
}

TEST_F(ReportOnSarvane, ReceivedReportCountsAFaultyReceptionApartButKeepsItsSize) {
  ASSERT_NO_FATAL_FAILURE(StartWith(MarchLog()));
  ReportGenerator report;
  March(report, kReceivedReport);
  ASSERT_TRUE(report.Generate(false)) << Transcript();
  EXPECT_EQ(Parties(report), (std::vector<std::string>{"FAR STATION", "BROKEN"}));
  EXPECT_EQ(report.GetCounter(kDone), 1);
  EXPECT_EQ(report.GetCounter(kSeconds), 40);
  EXPECT_EQ(report.GetCounter(kPages), 1);
  EXPECT_EQ(report.GetCounter(kOther), 1);
  EXPECT_EQ(report.GetCounter(kBytes), 2 * 2048);
}

TEST_F(ReportOnSarvane, ARangeWithoutFaxesIsReportedAsSuch) {
  ASSERT_NO_FATAL_FAILURE(StartWith(MarchLog()));
  ReportGenerator report;
  report.SetReportType(kActivityReport);
  report.SetDateRange(COleDateTime(2020, 1, 1, 0, 0, 0), COleDateTime(2020, 1, 31, 0, 0, 0));
  EXPECT_FALSE(report.Generate(false));
  EXPECT_TRUE(report.GetRows().empty());
}

// ---- pages, without a server -------------------------------------------------------------------

class ReportPages : public ClientFixture {
 protected:
  void SetUp() override { dc_.Attach(CreateCompatibleDC(nullptr)); }
  void TearDown() override {
    if (font_) DeleteObject(font_);
    dc_.DeleteDC();
  }
  void UseFontHeight(int pixels) {
    font_ = CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc_.m_hDC, font_);
  }
  CDC dc_;
  HFONT font_ = nullptr;
};

TEST_F(ReportPages, TheSummaryAlwaysHasAPageOfItsOwn) {
  struct Case {
    int rows, perPage, pages;
  };
  for (const Case& c : {Case{0, 40, 1}, Case{1, 40, 2}, Case{40, 40, 2}, Case{41, 40, 3}, Case{80, 40, 3}})
    EXPECT_EQ(ReportGenerator::PagesFor(c.rows, c.perPage), c.pages) << c.rows << " rows";
  // 10.5 inches at 96 dpi less the margins and six lines of 19 pixels leave room for 40 rows.
  EXPECT_EQ(ReportGenerator::RowsPerPage(1008, 96, 19, 0.5, 0.75), 40);
}

TEST_F(ReportPages, WithoutTheServerLibraryTheReportIsTheEmptySummary) {
  ReportGenerator report;
  report.SetReportType(kActivityReport);
  ASSERT_TRUE(report.Generate(false));
  UseFontHeight(16);
  EXPECT_EQ(report.CountPages(&dc_, false), 1);
  EXPECT_EQ(report.GetPageCount(), 1);
  EXPECT_EQ(report.GetCounter(kDone), 0);
}

TEST_F(ReportPages, AFontTooLargeForOneRowStillGivesOneRowAPage) {
  ReportGenerator report;
  report.SetReportType(kActivityReport);
  ASSERT_TRUE(report.Generate(true));  // the six sample faxes
  ASSERT_EQ(report.GetRows().size(), 6u);
  UseFontHeight(300);
  EXPECT_EQ(report.CountPages(&dc_, false), 7);
  // Moving through the pages stops at both ends.
  for (int i = 0; i < 10; ++i) report.NextPage();
  EXPECT_EQ(report.GetCurrentPage(), 7);
  for (int i = 0; i < 10; ++i) report.PrevPage();
  EXPECT_EQ(report.GetCurrentPage(), 1);
}

TEST_F(ReportPages, ColumnSharesComeFromTheResourcesAndFillTheWidth) {
  ReportGenerator report;
  report.LoadColumnWidths();
  int total = 0;
  for (int c = 0; c < kReportColumns; ++c) {
    EXPECT_GT(report.GetColumnPercent(c), 0) << c;
    total += report.GetColumnPercent(c);
  }
  EXPECT_EQ(total, 100);
}

// Each column holds its texts whole on the page, at full size and made small to fit the window
// (small fonts are wider for their size): the sample rows, the headings, and the widest date and
// transmission time a row can show.
class ReportColumns : public ReportPages, public ::testing::WithParamInterface<int> {};

TEST_P(ReportColumns, HoldTheirTextsWhole) {
  ReportGenerator report;
  report.SetReportType(kActivityReport);
  ASSERT_TRUE(report.Generate(true));
  report.LoadColumnWidths();
  const int fontHeight = GetParam();
  UseFontHeight(fontHeight);
  const int dpi = GetDeviceCaps(dc_.m_hDC, LOGPIXELSX);
  const int width = (int(dpi * 8.25) - int(dpi * 0.5) - int(dpi * 0.75)) * fontHeight / 16;
  std::vector<ReportRow> rows = report.GetRows();
  ReportRow widest;
  widest[1] = "Wed 12/30/2026 12:59 PM";
  widest[4] = "59:59 (mm:ss)";
  rows.push_back(widest);
  constexpr UINT kHeadings[kReportColumns] = {32820, 32821, 32822, 32824, 57441};
  ReportRow headings;
  for (int c = 0; c < kReportColumns; ++c) headings[size_t(c)] = LoadResourceString(kHeadings[c]);
  rows.push_back(headings);
  for (const ReportRow& row : rows)
    for (int c = 0; c < kReportColumns; ++c) {
      const int room = MulDiv(width, report.GetColumnPercent(c), 100) - 4 * fontHeight / 16;
      const CString& cell = row[size_t(c)];
      const CSize text = dc_.GetTextExtent(cell, cell.GetLength());
      EXPECT_LE(text.cx, room) << "column " << c << ": \"" << cell.GetString() << "\"";
    }
}

// The page's own size, and the size it has when the whole page fits the report window.
INSTANTIATE_TEST_SUITE_P(FontHeights, ReportColumns, ::testing::Values(16, 12, 11, 10, 9, 8));

}  // namespace
}  // namespace vx::client::testing
