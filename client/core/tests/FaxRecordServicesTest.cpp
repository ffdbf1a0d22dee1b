/*
 * Tests the client's fax record services against the fake server library and real files under the
 * test root. A typical test stores jobs built by MakeJob in fake_, calls a service, then checks
 * its result together with the stored records, the files left on disk and the library calls
 * counted. HeldRecord wraps the records that are passed to a service directly. The Gates fixture
 * preloads six jobs whose IDs both of its tests rely on, the second one through the rows of a list
 * view.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "client/core/FaxRecordServices.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/listview.h"
#include "platform/mfc/oledatetime.h"
#include "client/core/tests/RecordFixture.h"
#include "shared/CoverFile.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// --- status ---------------------------------------------------------------------------------------

struct StatusCase {
  // In the table, `fe` varies for log 1 and 8 and `fs` for log 2, while log 16 has rows for both.
  // A `text` of 0 means that no text is expected.
  int log, fs, fe, retries;
  bool flagB;
  UINT text;
  int image;
};

class StatusText : public RecordFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusText, ByStateAndDeletedFlag) {
  const StatusCase& c = GetParam();
  JobSpec spec{.log = c.log, .fs = c.fs, .fe = c.fe, .retries = c.retries};
  // flagB is the seventh comma-separated field of the option text; the empty fifth field still
  // needs its comma, or the later fields would shift.
  spec.userData = c.flagB ? "1,0,0,0,,0,1" : "1,0,0,0,,0,0";
  HeldRecord live(MakeJob(spec));
  EXPECT_EQ(GetFaxStatusTextId(live.get()), c.text);
  EXPECT_EQ(GetFaxStatusText(live.get()), c.text ? LoadResourceString(c.text) : CString());
  EXPECT_EQ(GetFaxStatusImageIndex(live.get()), c.image);
  // The second field is the deleted flag. It overrides the state, so every row of the table must
  // now give 32809.
  spec.userData = "1,1,0,0,,0,0";
  HeldRecord deleted(MakeJob(spec));
  EXPECT_EQ(GetFaxStatusTextId(deleted.get()), 32809u);
  // A text is only read: nothing goes back to the server.
  EXPECT_EQ(fake_.Count("_FaxUpdate@8"), 0);
}

// Neighbouring rows differ in one input to show what decides. For log 1 with fs and fe at 0, a
// retry gives 57427, flagB gives 102 and neither gives 32928. For log 2 with fs 26, one retry
// gives 32857 and none gives no text at all. For log 8, fe 14 changes the image from 3 to 4 as
// well as the text.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusText,
    ::testing::Values(StatusCase{1, 0, 10, 0, false, 32854, 0}, StatusCase{1, 0, 13, 0, false, 32854, 0},
                      StatusCase{1, 0, 27, 0, false, 32854, 0}, StatusCase{1, 0, 12, 0, false, 25, 0},
                      StatusCase{1, 0, 18, 0, false, 32855, 0}, StatusCase{1, 0, 11, 0, false, 32862, 0},
                      StatusCase{1, 0, 0, 1, false, 57427, 0}, StatusCase{1, 0, 0, 0, true, 102, 0},
                      StatusCase{1, 0, 0, 0, false, 32928, 0}, StatusCase{2, 2, 0, 0, false, 32853, 1},
                      StatusCase{2, 13, 0, 0, false, 32853, 1}, StatusCase{2, 14, 0, 0, false, 32856, 1},
                      StatusCase{2, 15, 0, 0, false, 32856, 1}, StatusCase{2, 0, 0, 0, false, 32856, 1},
                      StatusCase{2, 26, 0, 1, false, 32857, 1}, StatusCase{2, 26, 0, 0, false, 0, 1},
                      StatusCase{4, 0, 0, 0, false, 32789, 2}, StatusCase{8, 0, 14, 0, false, 32795, 4},
                      StatusCase{8, 0, 10, 0, false, 32854, 3}, StatusCase{8, 0, 13, 0, false, 32854, 3},
                      StatusCase{8, 0, 27, 0, false, 32854, 3}, StatusCase{8, 0, 12, 0, false, 25, 3},
                      StatusCase{8, 0, 11, 0, false, 32862, 3}, StatusCase{8, 0, 18, 0, false, 32855, 3},
                      StatusCase{8, 0, 22, 0, false, 32855, 3}, StatusCase{8, 0, 23, 0, false, 32855, 3},
                      StatusCase{8, 0, 28, 0, false, 32855, 3}, StatusCase{8, 0, 5, 0, false, 32788, 3},
                      StatusCase{16, 0, 14, 0, false, 32795, 5}, StatusCase{16, 0, 3, 0, false, 32788, 3},
                      StatusCase{16, 5, 0, 0, false, 32962, 5}, StatusCase{16, 18, 0, 0, false, 32784, 5},
                      StatusCase{16, 1, 0, 0, false, 32784, 5}));

// The list columns' date and duration: a completed or received job shows its transmission time,
// any other job the not-applicable text; its date is the sent time for those two states.
TEST_F(RecordFixture, DateAndDurationFollowTheState) {
  // Minutes and seconds are not zero-padded: 185 s is 3 * 60 + 5, shown as "3:5". A received job
  // with 0 seconds shows "--" like an unfinished one.
  struct Case {
    int log;
    int32_t seconds;
    const char* duration;
  } cases[] = {{4, 185, "3:5 (mm:ss)"}, {16, 60, "1:0 (mm:ss)"}, {16, 0, "--"},
               {1, 185, "--"}, {2, 185, "--"}, {8, 185, "--"}};
  for (const Case& c : cases) {
    shared::FaxSendRecord r = MakeJob({.log = c.log});
    r.Set(fsr::kDuration, c.seconds);
    // The two times lie a day apart, so taking the wrong one shows in the weekday and the day.
    r.SetTime(fsr::kSendTime, shared::FaxTime{2005, 7, 12, 8, 0, 0});
    r.SetTime(fsr::kSentTime, shared::FaxTime{2005, 7, 13, 14, 5, 9});
    HeldRecord held(r);
    EXPECT_EQ(FormatFaxDuration(held.get()), CString(c.duration)) << c.log;
    const bool done = c.log == 4 || c.log == 16;
    EXPECT_EQ(FormatFaxRecordDateTime(held.get()), CString(done ? "Wed 7/13/2005 2:05 PM" : "Tue 7/12/2005 8:00 AM"))
        << c.log;
  }
  // Both formatters accept a null record, but the date becomes empty while the duration keeps its
  // "--".
  EXPECT_EQ(FormatFaxRecordDateTime(nullptr), CString());
  EXPECT_EQ(FormatFaxDuration(nullptr), CString("--"));
}

// --- deletion -------------------------------------------------------------------------------------

class Deletion : public RecordFixture {
 protected:
  // No separator is added, so the folder text must already end in one.
  std::string In(const CString& folder, const std::string& name) { return std::string(folder.GetString()) + name; }
};

TEST_F(Deletion, FilesOutsideTheDataFoldersStay) {
  const std::string outside = Touch(vx::test::Root() + "/tmp/outside.pg");
  // This path begins with the received folder's own text and then climbs out of it, so comparing
  // prefixes alone would wrongly let the file be deleted.
  const std::string dotted = In(GetReceivedFolder(), "../../../tmp/dotted.pg");
  Touch(vx::test::Root() + "/tmp/dotted.pg");
  fake_.Store(MakeJob({.id = 1, .log = 4, .cover = outside}));
  fake_.Store(MakeJob({.id = 2, .log = 4, .cover = dotted}));
  EXPECT_TRUE(DeleteFaxRecordById(1));
  EXPECT_TRUE(DeleteFaxRecordById(2));
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(vx::test::Root() + "/tmp/dotted.pg"));
  // Keeping the file does not stop the deletion: the record is flagged all the same.
  EXPECT_TRUE(StoredDeleted(1));
  EXPECT_TRUE(StoredDeleted(2));
  EXPECT_FALSE(DeleteIfInDataFolder(dotted.c_str()));
  // A data folder itself is refused too, not just paths outside it.
  EXPECT_FALSE(DeleteIfInDataFolder(GetSendingFolder()));
}

// The template goes with the last job that names it; the cover page as sent is each job's own.
TEST_F(Deletion, ACoverPageSharedByTwoJobsGoesWithTheLast) {
  const std::string cover = Touch(In(GetCoverPagesFolder(), "shared.pg"));
  CreateDirectoryA(In(GetDataRootFolder(), vx::shared::kSentCoverFolderName).c_str(), nullptr);
  // The path of a sent cover page is derived from the job ID, so each job has its own file
  // although both name the same template.
  const std::string sent1 = Touch(vx::shared::SentCoverPagePath(std::string(GetDataRootFolder()), 1));
  const std::string sent2 = Touch(vx::shared::SentCoverPagePath(std::string(GetDataRootFolder()), 2));
  fake_.Store(MakeJob({.id = 1, .log = 4, .cover = cover}));
  fake_.Store(MakeJob({.id = 2, .log = 8, .cover = cover}));
  EXPECT_TRUE(DeleteFaxRecordById(1));
  // Job 2 is still live and names the template. Its state differs from job 1's (8 against 4), so
  // the search for other users must look beyond the deleted job's own state.
  EXPECT_TRUE(Exists(cover));
  EXPECT_FALSE(Exists(sent1));
  EXPECT_TRUE(Exists(sent2));
  EXPECT_TRUE(DeleteFaxRecordById(2));
  EXPECT_FALSE(Exists(cover));
  EXPECT_FALSE(Exists(sent2));
  EXPECT_EQ(fake_.OutstandingRecords(), 0);
}

TEST_F(Deletion, PagesSharedByTwoRecipientsStayUntilBothAreDeleted) {
  const std::string base = In(GetSendingFolder(), "doc.");
  // The three pages share the base "doc." and differ in the suffix; the records name 002, and the
  // service has to work out 000 and 001 itself.
  for (const char* n : {"000", "001", "002"}) Touch(base + n);
  const std::string work = Touch(In(GetImagingWorkFolder(), "doc.tif"));
  // Both records name only the last page; page 000 is shared all the same.
  const std::string userData = "1,0,0,0," + base + "002,0,0," + In(GetSendingFolder(), "doc.txt") +
                               ",,1,1,0,,2026,12,12,9,0,0,2+,0,-1," + work;
  fake_.Store(MakeJob({.id = 1, .log = 1, .userData = userData, .fileList = work}));
  fake_.Store(MakeJob({.id = 2, .log = 1, .userData = userData, .fileList = work}));
  EXPECT_TRUE(DeleteFaxRecordById(1));
  // Job 1 is flagged by now, but live job 2 still uses the same document, so no page may go yet.
  for (const char* n : {"000", "001", "002"}) EXPECT_TRUE(Exists(base + n)) << n;
  EXPECT_TRUE(Exists(work));
  EXPECT_EQ(fake_.Find(1)->Get(fsr::kLog), kLogFailed) << "a pending job becomes failed";
  EXPECT_TRUE(DeleteFaxRecordById(2));
  for (const char* n : {"000", "001", "002"}) EXPECT_FALSE(Exists(base + n)) << n;
  EXPECT_FALSE(Exists(work));
}

TEST_F(Deletion, AJobBeingSentIsRefusedWithAMessage) {
  const std::string cover = Touch(In(GetCoverPagesFolder(), "busy.pg"));
  fake_.Store(MakeJob({.id = 7, .log = 2, .cover = cover}));
  EXPECT_FALSE(DeleteFaxRecordById(7));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, LoadResourceString(kDeleteWhileSending).GetString());
  EXPECT_TRUE(Exists(cover));
  EXPECT_FALSE(StoredDeleted(7));
  // The refusal comes before any write, so the server never sees an update for this job.
  EXPECT_EQ(fake_.Count("_FaxUpdate@8"), 0);
}

// The flag has to be stored before any file is removed. In the other order, a refused update would
// leave a live record whose cover page is gone.
TEST_F(Deletion, ARefusedFlagWriteDeletesNothing) {
  const std::string cover = Touch(In(GetCoverPagesFolder(), "kept.pg"));
  fake_.Store(MakeJob({.id = 3, .log = 4, .cover = cover}));
  fake_.refuseUpdates = true;
  EXPECT_FALSE(DeleteFaxRecordById(3));
  EXPECT_TRUE(Exists(cover));
  EXPECT_FALSE(StoredDeleted(3));
}

TEST_F(Deletion, AJobStartedWhileBeingFlaggedKeepsItsFiles) {
  const std::string cover = Touch(In(GetCoverPagesFolder(), "late.pg"));
  fake_.Store(MakeJob({.id = 4, .log = 1, .cover = cover}));
  int finds = 0;
  fake_.beforeFind = [&] {
    // The job turns to state 2 just before the third lookup is answered; the first two still see
    // state 1. The number is tied to how many finds DeleteFaxRecordById makes, so adding or
    // dropping a lookup there moves the moment at which the job starts.
    if (++finds == 3) fake_.Store(MakeJob({.id = 4, .log = 2, .cover = cover}));
  };
  // The deletion still reports success; what the late start changes is that the cover page stays.
  EXPECT_TRUE(DeleteFaxRecordById(4));
  EXPECT_TRUE(Exists(cover));
}

TEST_F(Deletion, PageFileNamesUseThreeHexDigits) {
  // Page 16 of a document is "010", the same name every writer uses (not "0010").
  std::vector<CString> names;
  // The suffix of the given name does not set the start: 17 names run from index 0 to 16, and
  // index 10 becomes "00a" in lower case.
  AppendPageFileNames("/s/abc.002", 17, names);
  ASSERT_EQ(names.size(), 17u);
  EXPECT_STREQ(names[0], "/s/abc.000");
  EXPECT_STREQ(names[10], "/s/abc.00a");
  EXPECT_STREQ(names[16], "/s/abc.010");
}

// --- purge ----------------------------------------------------------------------------------------

struct PurgeCase {
  int autoDel;
  int delTime;  // 0: not stored
  int days;     // -1: no purge
};

class Purge : public RecordFixture, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(Purge, FiltersForTheSettings) {
  const PurgeCase& c = GetParam();
  app_.WriteProfileInt("Preference", "AutoDel", c.autoDel);
  // With 0 the setting stays unwritten, which makes the service fall back to its default; the
  // table expects 59 days for it.
  if (c.delTime) app_.WriteProfileInt("Preference", "DelTime", c.delTime);
  PurgeOldLogEntries();
  std::vector<std::string> queries;
  // The fake copies just the second argument of this call as text, so texts[0] is the query
  // expression.
  for (const FakeCall& call : fake_.Calls())
    if (call.name == "_FaxLogQuery@8") queries.push_back(call.texts[0]);
  if (c.days < 0) {
    EXPECT_TRUE(queries.empty());
    return;
  }
  const COleDateTime cutoff = COleDateTime::GetCurrentTime() - COleDateTimeSpan(c.days, 0, 0, 0);
  char date[32];
  // Month and day are padded with a blank, not a zero: 13 days before 20 March 2024 gives " 3/
  // 7/2024".
  snprintf(date, sizeof date, "%2d/%2d/%4d", cutoff.GetMonth(), cutoff.GetDay(), cutoff.GetYear());
  const std::string d = date;
  // The texts are compared exactly and in order: state 4 without outer parentheses, then 16 and 8
  // with them.
  EXPECT_EQ(queries, (std::vector<std::string>{"SentDate <= CTOD(\"" + d + "\") .AND. Log = 4",
                                               "(SentDate <= CTOD(\"" + d + "\") .AND. Log = 16)",
                                               "(SentDate <= CTOD(\"" + d + "\") .AND. Log = 8)"}));
}

// No purge is expected in two ways: DelTime 32805 with AutoDel on, and AutoDel 0 even though a
// period is stored.
INSTANTIATE_TEST_SUITE_P(Settings, Purge,
                         ::testing::Values(PurgeCase{1, 32801, 13}, PurgeCase{1, 32802, 29}, PurgeCase{1, 0, 59},
                                           PurgeCase{1, 32804, 179}, PurgeCase{1, 32805, -1},
                                           PurgeCase{0, 32801, -1}));

// The fake ignores the query expression, so each of the three queries returns both rows. The
// service must therefore check the flag itself: row 1 is flagged from the start, and row 2 comes
// back flagged in the second and third walk. One update in total proves that both are skipped.
TEST_F(RecordFixture, PurgeSkipsRowsAlreadyFlagged) {
  app_.WriteProfileInt("Preference", "AutoDel", 1);
  fake_.Store(MakeJob({.id = 1, .log = 4, .userData = "1,1,0,0,,0,0"}));
  fake_.Store(MakeJob({.id = 2, .log = 4}));
  PurgeOldLogEntries();
  EXPECT_EQ(fake_.Count("_FaxUpdate@8"), 1) << "only the live row is flagged, once";
  EXPECT_TRUE(StoredDeleted(2));
  EXPECT_EQ(fake_.OutstandingRecords(), 0);
}

// --- documents and names --------------------------------------------------------------------------

TEST_F(RecordFixture, ClassifiesDocumentsByExtensionThenContent) {
  const std::string dir = vx::test::Root() + "/tmp/";
  // Kind 2 is expected for images, 0 for plain text and 1 for the rest. A known extension decides
  // whatever its case or the content, as the empty page.jpe shows; for .xyz the bytes decide. The
  // explicit length 5 keeps the NUL inside "ab\0cd", which a plain literal would cut off.
  const struct {
    std::string name;
    std::string bytes;
    int kind;
  } cases[] = {{"scan.TiFf", "II*\0", 2},          {"notes.xyz", "Dear sir,\r\n\tthanks.\n", 0},
               {"bin.xyz", std::string("ab\0cd", 5), 1}, {"fig.eps", "%!PS", 1},
               {"page.jpe", "", 2},                {"caf\xc3\xa9.txt", "caf\xc3\xa9\n", 0}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyDocumentFile(Touch(dir + c.name, c.bytes).c_str()), c.kind) << c.name;
}

TEST_F(RecordFixture, UniqueNamesFromEightThreadsAreEightFiles) {
  const CString folder = GetPrinterFolder();
  std::vector<std::string> names(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of the presized vector, so no lock is needed; `i` is
  // captured by value because the loop goes on changing it.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { names[i] = MakeUniqueFileName(folder, "tif").GetString(); });
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), 8u);
  for (const std::string& n : names) {
    EXPECT_EQ(n.rfind(folder.GetString(), 0), 0u) << n;
    EXPECT_EQ(n.substr(n.size() - 4), ".tif");
    // The name comes back with its file already created, which is what keeps another thread from
    // being given the same one.
    EXPECT_TRUE(Exists(n)) << n;
  }
}

TEST_F(RecordFixture, CopiesKeepEveryTextAndFreeWhole) {
  // The option text stops after its fourth field, the size of 2048 read back below, so the missing
  // later fields must do no harm.
  HeldRecord held(MakeJob({.id = 9, .log = 16, .userData = "1,0,0,2048", .fileList = "/r/a.000+/r/a.001",
                           .cover = "/c/x.pg"}));
  LPVOID copy = CopyFaxRecord(held.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(RecordText(copy, FaxText::kFileList), "/r/a.000+/r/a.001");
  EXPECT_STREQ(RecordText(copy, FaxText::kCoverFile), "/c/x.pg");
  EXPECT_EQ(RecordGet(copy, fsr::kID), 9);
  EXPECT_EQ(GetReceivedFaxSize(copy), 2048);
  FreeFaxRecordCopy(copy);
}

TEST_F(RecordFixture, ViewedFlagIsWrittenOnceForAReceivedFax) {
  fake_.Store(MakeJob({.id = 5, .log = 16, .userData = "1,0,0,0,/r/rx.001,0,0"}));
  HeldRecord held(*fake_.Find(5));
  EXPECT_TRUE(MarkReceivedFaxViewed(held.get()));
  // The third field turns from 0 to 1 and the others keep their values. The seven fields given are
  // written back with further empty ones, so only the first 24 characters are compared.
  EXPECT_EQ(std::string(fake_.Find(5)->Text(FaxText::kOptionText)).substr(0, 24), "1,0,1,0,/r/rx.001,0,0,,,");
  // This record is built from the stored one and already carries the flag: the call succeeds
  // without a second update.
  HeldRecord again(*fake_.Find(5));
  EXPECT_TRUE(MarkReceivedFaxViewed(again.get()));
  EXPECT_EQ(fake_.Count("_FaxUpdate@8"), 1);
}

TEST_F(RecordFixture, SenderComesFromTheProfile) {
  app_.WriteProfileString("UserInformation", "Name", "Ann Lee");
  app_.WriteProfileString("UserInformation", "FaxNumber", "555 0100");
  LPVOID record = AllocFaxRecord();
  InitSendRecordWithSender(record);
  EXPECT_STREQ(RecordText(record, FaxText::kFromLine), "Ann Lee");
  EXPECT_STREQ(RecordText(record, FaxText::kFromFax), "555 0100");
  // No company was written to the profile, so its text must be empty.
  EXPECT_STREQ(RecordText(record, FaxText::kFromComp), "");
  // This frees and empties the texts but leaves the record block readable, so it has to come
  // before FreeFaxRecord.
  FreeSendRecordStrings(record);
  EXPECT_STREQ(RecordText(record, FaxText::kFromLine), "");
  FreeFaxRecord(record);
}

}  // namespace
}  // namespace vx::client::testing

namespace vx::client::testing {
namespace {

// --- gates ----------------------------------------------------------------------------------------

class Gates : public RecordFixture {
 protected:
  // Jobs 3 and 6 repeat jobs 1 and 5 with the deleted flag set, so a gate that tells such a pair
  // apart does so by that flag. ID 99 is left unused for the lookups that must fail.
  void SetUp() override {
    RecordFixture::SetUp();
    fake_.Store(MakeJob({.id = 1, .log = 8}));                               // failed
    fake_.Store(MakeJob({.id = 2, .log = 4, .fs = 5}));                      // sent
    fake_.Store(MakeJob({.id = 3, .log = 8, .userData = "1,1,0,0,,0,0"}));   // failed, deleted
    fake_.Store(MakeJob({.id = 4, .log = 2, .fs = 6}));                      // sending
    fake_.Store(MakeJob({.id = 5, .log = 16, .fs = 1}));                     // received
    fake_.Store(MakeJob({.id = 6, .log = 16, .userData = "1,1,0,0", .fs = 1}));  // received, deleted
  }
};

TEST_F(Gates, FollowTheSelectedRecords) {
  using Ids = std::vector<LONG>;
  // Retry takes exactly one job, so {1, 1} fails although job 1 alone passes. Print needs every
  // job to be present and live. Delete needs every job to be present but just one of them live:
  // {1, 3} passes, {3, 6} and {1, 99} do not. Print and delete both refuse an empty selection.
  const struct {
    const char* gate;
    BOOL (*fn)(const Ids&);
    Ids ids;
    BOOL want;
  } cases[] = {
      {"retry failed", CanRetryFaxes, {1}, TRUE},           {"retry sent", CanRetryFaxes, {2}, FALSE},
      {"retry deleted", CanRetryFaxes, {3}, FALSE},         {"retry two", CanRetryFaxes, {1, 1}, FALSE},
      {"retry missing", CanRetryFaxes, {99}, FALSE},        {"print two", CanPrintFaxes, {1, 2}, TRUE},
      {"print deleted early", CanPrintFaxes, {1, 6}, FALSE}, {"print missing", CanPrintFaxes, {1, 99}, FALSE},
      {"print none", CanPrintFaxes, {}, FALSE},             {"modify received", CanModifyReceivedFaxes, {5}, TRUE},
      {"modify received deleted", CanModifyReceivedFaxes, {6}, FALSE},
      {"modify sent pending", CanModifySentFaxes, {1}, TRUE}, {"modify sent done", CanModifySentFaxes, {2}, FALSE},
      {"modify sending", CanModifySentFaxes, {4}, FALSE},   {"view sending", CanViewFaxes, {4}, TRUE},
      {"view received", CanViewFaxes, {5}, TRUE},           {"view sent fs 5", CanViewFaxes, {2}, FALSE},
      {"delete live", CanDeleteFaxes, {1, 3}, TRUE},        {"delete all deleted", CanDeleteFaxes, {3, 6}, FALSE},
      {"delete missing", CanDeleteFaxes, {1, 99}, FALSE},   {"delete none", CanDeleteFaxes, {}, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.ids), c.want) << c.gate;
  // This covers the refusals too: a gate that stops at the first unsuitable job must still free
  // the record it has just looked up.
  EXPECT_EQ(fake_.OutstandingRecords(), 0) << "every record looked up is released";
}

}  // namespace
}  // namespace vx::client::testing

namespace vx::client::testing {
namespace {

TEST_F(Gates, SelectedRowsOfAListGiveTheirJobIds) {
  // Registers the list view class, without which the window below could not be created.
  InitCommonControls();
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(list, nullptr);
  const LONG ids[] = {5, 1, 2};
  for (int row = 0; row < 3; ++row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<char*>("job");
    // The job ID travels in the row's lParam, and the order 5, 1, 2 differs from the row numbers,
    // so returning row indexes instead would be noticed.
    item.lParam = ids[row];
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  auto select = [&](int row, bool on) {
    LVITEMA state{};
    // The mask limits the change to the selection bit and leaves the row's other states alone.
    state.stateMask = LVIS_SELECTED;
    state.state = on ? LVIS_SELECTED : 0;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
  };
  EXPECT_FALSE(CanDeleteSelectedFaxes(list)) << "nothing selected";
  select(1, true);
  EXPECT_EQ(GetSelectedJobIds(list), (std::vector<LONG>{1}));
  EXPECT_TRUE(CanRetrySelectedFax(list));
  select(0, true);
  select(2, true);
  // The rows were selected in the order 1, 0, 2, yet the IDs come back in row order.
  EXPECT_EQ(GetSelectedJobIds(list), (std::vector<LONG>{5, 1, 2}));
  EXPECT_FALSE(CanRetrySelectedFax(list)) << "more than one";
  EXPECT_TRUE(CanPrintSelectedFaxes(list));
  DestroyWindow(list);
}

}  // namespace
}  // namespace vx::client::testing
