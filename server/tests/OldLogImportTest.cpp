// The previous generation's log: its records parsed from compound-file streams, and the one-time
// import into a new table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ole/ole.h"
#include "server/FaxDatabase.h"
#include "server/OldLogImport.h"
#include "server/tests/CompoundFileWriter.h"
#include "server/tests/FaxDbTestSupport.h"
#include "server/tests/LogReaders.h"
#include "shared/ByteOrder.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using shared::FaxSendRecord;
using shared::FaxText;
using shared::RecordError;

// An old record as the previous server wrote it: 208 fixed bytes laid out like today's first 208
// (its text offsets are stale pointers), then the 13 texts.
std::string OldRecord(uint16_t log, int32_t id, const std::vector<std::string>& texts, uint16_t version = 3) {
  std::string b(208, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  std::memcpy(p, "TLVX", 4);
  shared::StoreU16(p + 4, version);
  // The last of these thirteen values lands on bytes 56 to 59, where the local ID starts, so the
  // loop has to run before the ID is copied in.
  for (int i = 0; i < 13; ++i) shared::StoreU32(p + 8 + 4 * i, 0x12345678u + uint32_t(i));
  std::memcpy(p + 56, "OLD-ID", 6);
  shared::StoreI16(p + 80, 2);                 // Retries
  shared::StoreI16(p + 84, 2004);              // send year
  shared::StoreI16(p + 86, 11);
  shared::StoreI16(p + 88, 30);
  shared::StoreI16(p + 102, 4);                // ReqPort, dropped by the import
  std::memcpy(p + 104, "OldApp", 6);
  shared::StoreI32(p + 156, 9600);             // Speed
  shared::StoreI32(p + 174, id);
  shared::StoreI16(p + 180, 2);                // Port
  shared::StoreU16(p + 202, log);
  shared::StoreI16(p + 206, 0);
  // Texts the caller leaves out are stored as empty but still get their NUL, because the record
  // always carries thirteen. A record without texts is thus 208 + 13 = 221 bytes long.
  for (int i = 0; i < 13; ++i) {
    b += i < int(texts.size()) ? texts[size_t(i)] : "";
    b += '\0';
  }
  // The size field counts the texts too, so it is filled in last. It goes through b.data() again
  // because appending may have moved the buffer and left `p` dangling.
  shared::StoreU16(reinterpret_cast<uint8_t*>(b.data()) + 6, uint16_t(b.size()));
  return b;
}

TEST(OldLogRecord, ParsesTheSharedFieldsAndTexts) {
  std::string b = OldRecord(shared::kLogCompleted, 77, {"a.txf+b.txf", "Dest", "555"});
  FaxSendRecord r;
  ASSERT_EQ(ParseOldLogRecord(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &r), RecordError::kOk);
  // The old record says version 3; the parsed one carries version 1, that of the current layout.
  EXPECT_EQ(r.Get(fsr::kVersion), 1);
  EXPECT_EQ(r.Get(fsr::kID), 77);
  EXPECT_EQ(r.Get(fsr::kLog), shared::kLogCompleted);
  EXPECT_EQ(r.Get(fsr::kRetries), 2);
  EXPECT_EQ(r.Get(fsr::kSpeed), 9600);
  EXPECT_EQ(r.Get(fsr::kPort), 2);
  // OldRecord stores 4 here, but the requested port is not carried over. The priority of 50 is not
  // taken from the old bytes either, since OldRecord sets none.
  EXPECT_EQ(r.Get(fsr::kReqPort), 0);
  EXPECT_EQ(r.Get(fsr::kPriority), 50);
  EXPECT_EQ(r.Get(fsr::kQueue), 0);
  EXPECT_EQ(r.GetChars(fsr::kLocalID), "OLD-ID");
  EXPECT_EQ(r.GetTime(fsr::kSendTime), (shared::FaxTime{2004, 11, 30, 0, 0, 0}));
  EXPECT_EQ(r.Text(FaxText::kFileList), "a.txf+b.txf");
  EXPECT_EQ(r.Text(FaxText::kDestName), "Dest");
  EXPECT_EQ(r.Text(FaxText::kDestFax), "555");
  EXPECT_EQ(r.Text(FaxText::kOptionText), "");
}

TEST(OldLogRecord, RefusesShortOrInconsistentBytes) {
  // This record is 221 bytes long and parses as it stands, so each case below fails only for the
  // one thing changed in it.
  const std::string good = OldRecord(1, 1, {});
  struct Case {
    const char* what;
    std::string bytes;
    RecordError error;
  };
  std::string size_past_end = good;
  // Claims 222 bytes where the stream has 221.
  shared::StoreU16(reinterpret_cast<uint8_t*>(size_past_end.data()) + 6, uint16_t(good.size() + 1));
  std::string size_in_fixed = good;
  // 209 leaves a single byte after the fixed part, too little for thirteen terminators, although
  // the stream itself is long enough.
  shared::StoreU16(reinterpret_cast<uint8_t*>(size_in_fixed.data()) + 6, 209);
  std::string missing_nul = good;
  // The last byte is the NUL of the thirteenth text; without it that text would run past the
  // stated size.
  missing_nul.back() = 'x';
  const Case cases[] = {
      {"empty", "", RecordError::kTooShort},
      {"shorter than its first read", good.substr(0, 209), RecordError::kTooShort},
      {"size beyond the stream", size_past_end, RecordError::kSizeMismatch},
      {"size inside the fixed part", size_in_fixed, RecordError::kSizeMismatch},
      {"texts not terminated within the size", missing_nul, RecordError::kUnterminated},
  };
  for (const Case& c : cases) {
    FaxSendRecord r;
    EXPECT_EQ(ParseOldLogRecord(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &r), c.error)
        << c.what;
  }
}

// Opening the database where no table exists creates one and brings in the old log from the same
// directory. The streams are written out of order and include records that must be skipped, so the
// test shows both the sorting and the renumbering.
TEST(OldLogImport, NewTableImportsTheOldLogOnceAndRenamesIt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TablePath()).parent_path();
  const std::string old_log = (dir / "faxlog32.").string();
  std::string no_port = OldRecord(shared::kLogFailed, 3, {"", "Third"});
  shared::StoreI16(reinterpret_cast<uint8_t*>(no_port.data()) + 180, -5);  // a port the table cannot hold
  ASSERT_TRUE(testing::WriteCompoundFile(
      old_log, {{"0000000003", no_port},
                {"0000000001", OldRecord(shared::kLogCompleted, 1, {"", "First", "", "Subj"})},
                {"0000000002", OldRecord(shared::kLogSending, 2, {"", "Was sending"})},
                {"0000000004", "too short"},
                {"0000000005", OldRecord(shared::kLogPending, 5, {"p.txf", "Waiting"})}}));
  // Checks the input itself: with fewer than five streams, the skipped records below would prove
  // nothing.
  auto storage = ole::Storage::OpenFile(old_log, nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->Elements().size(), 5u);

  FaxDatabase db;
  ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  EXPECT_FALSE(fs::exists(old_log));
  EXPECT_TRUE(fs::exists(old_log + "old"));
  // New IDs in record-number order; the Sending job and the broken stream are left out.
  const std::pair<int32_t, const char*> expected[] = {{1, "First"}, {2, "Third"}, {3, "Waiting"}};
  for (const auto& [id, name] : expected) {
    FaxSendRecord r;
    ASSERT_EQ(db.Find(id, &r), kDbOk) << id;
    EXPECT_EQ(r.Text(FaxText::kDestName), name);
    EXPECT_EQ(r.Get(fsr::kPriority), 50);
  }
  // Five streams less the Sending job and the unreadable one leave three, so ID 4 must not exist
  // yet.
  EXPECT_EQ(db.Find(4, nullptr), kDbNotFound);
  FaxSendRecord first, third;
  ASSERT_EQ(db.Find(1, &first), kDbOk);
  EXPECT_EQ(first.Text(FaxText::kSubject), "Subj");
  EXPECT_EQ(first.Get(fsr::kPort), 2);
  ASSERT_EQ(db.Find(2, &third), kDbOk);
  // The port of -5 becomes 0 and the job is still imported, rather than being lost over one bad
  // field.
  EXPECT_EQ(third.Get(fsr::kPort), 0);
  int32_t n = 0;
  db.Count(shared::kLogPending, &n);
  // "Waiting" keeps its pending state, so it still counts as a job to be sent.
  EXPECT_EQ(n, 1);
  int32_t next = 0;
  ASSERT_EQ(db.NewID(&next), kDbOk);
  // The ID counter has to move past the imported rows, or the next new job would reuse one of
  // their IDs.
  EXPECT_EQ(next, 4);

  // Reopening an existing table never imports again, even when an old log turns up.
  ASSERT_TRUE(testing::WriteCompoundFile(old_log, {{"0000000001", OldRecord(1, 1, {"", "Again"})}}));
  ASSERT_EQ(db.Close(), kDbOk);
  ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  EXPECT_EQ(db.Find(5, nullptr), kDbNotFound);
  // The second old log keeps its name, which shows that it was left alone and not just imported
  // without effect.
  EXPECT_TRUE(fs::exists(old_log));
}

TEST(OldLogImport, TextsOfTheAnsiPageAndDaysThatDoNotExistAreImportedReadably) {
  const std::string old_log = std::filesystem::path(testing::TablePath()).parent_path().string() + "/faxlog32.";
  // In the Windows Western code page 0xFC is ü, 0xDF is ß and 0x80 is the euro sign. The last
  // literal is split because "\xdfe" would be read as one hex escape.
  std::string ansi = OldRecord(shared::kLogCompleted, 1, {"", "M\xfcller \x80 5", "", "Gr\xfc\xdf" "e"});
  // Five bytes are four letters and a NUL, so what is left of "OLD-ID" lies behind the terminator.
  std::memcpy(ansi.data() + 56, "K\xf6ln", 5);                               // LocalID
  shared::StoreI16(reinterpret_cast<uint8_t*>(ansi.data()) + 86, 13);          // send month 13
  ASSERT_TRUE(testing::WriteCompoundFile(old_log, {{"0000000001", ansi}}));

  FaxDatabase db;
  ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  FaxSendRecord r;
  ASSERT_EQ(db.Find(1, &r), kDbOk);
  EXPECT_EQ(r.Text(FaxText::kDestName), "Müller € 5");
  EXPECT_EQ(r.Text(FaxText::kSubject), "Grüße");
  // In UTF-8 "Köln" takes five bytes, as ö needs two, hence the length of 5.
  EXPECT_EQ(r.GetChars(fsr::kLocalID).substr(0, 5), "Köln");
  // Month 13 makes the whole send time empty; it is neither clamped nor rolled over into the next
  // year.
  EXPECT_EQ(r.GetTime(fsr::kSendTime), shared::FaxTime{});
  // The table is closed first because the outside programs read its files from disk.
  ASSERT_EQ(db.Close(), kDbOk);
  const std::string dbf = testing::TablePath();
  EXPECT_EQ(testing::ExpectReadersAgree(dbf).size(), 2u);  // the counter row and the job
}

TEST(OldLogImport, TableLeftEmptyByAServerThatDiedIsFinishedAsNew) {
  namespace fs = std::filesystem;
  {
    // Creates the table with its columns and tags but no rows, the state left when a server stops
    // between creating the table and filling it.
    CODE4 cb;
    ASSERT_EQ(code4init(&cb), 0);
    ASSERT_NE(d4create(&cb, testing::TablePath().c_str(), kFaxLogColumns, kFaxLogTags), nullptr);
    code4initUndo(&cb);
  }
  const std::string old_log = (fs::path(testing::TablePath()).parent_path() / "faxlog32.").string();
  ASSERT_TRUE(testing::WriteCompoundFile(old_log, {{"0000000001", OldRecord(shared::kLogCompleted, 9, {"", "Kept"})}}));
  FaxDatabase db;
  ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  FaxSendRecord r;
  // An existing table without rows still counts as new, so the import runs and old ID 9 becomes 1.
  ASSERT_EQ(db.Find(1, &r), kDbOk);
  EXPECT_EQ(r.Text(FaxText::kDestName), "Kept");
  int32_t id = 0;
  ASSERT_EQ(db.NewID(&id), kDbOk);
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(fs::exists(old_log + "old"));
}

TEST(OldLogImport, FileThatIsNotStructuredStorageEndsTheImportQuietly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TablePath()).parent_path();
  std::ofstream(dir / "faxlog32.") << "plain text, not a compound file";
  FaxDatabase db;
  ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  int32_t id = 0;
  ASSERT_EQ(db.NewID(&id), kDbOk);
  // Nothing could be imported, yet the table is usable and numbering starts at 1.
  EXPECT_EQ(id, 1);
  std::string error;
  EXPECT_EQ(ole::Storage::OpenFile((dir / "faxlog32.old").string(), &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vx::server
