#include "shared/FaxSendRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vx::shared {
namespace {

// Pointer fields in string-area order, written out from the record layout on purpose (not taken
// from the code under test).
constexpr size_t kLayoutPointers[13] = {98, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};

uint32_t U32At(const std::vector<uint8_t>& b, size_t off) {
  return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }
void PutU32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

// A packed block built by hand: the fixed part (magic, version, a few numbers) then the texts in
// string-area order, the size field set to what they take, and `slack` bytes after it. Pointers
// hold junk, as in a block copied from another process.
std::vector<uint8_t> HandPacked(const std::vector<std::string>& texts, size_t slack = 0) {
  std::vector<uint8_t> b(212, 0);
  std::memcpy(b.data(), "TLVX", 4);
  PutU16(b, 4, 1);
  for (size_t p : kLayoutPointers) PutU32(b, p, 0x7FFE1000u + uint32_t(p));
  PutU16(b, 80, 3);        // Retries
  PutU32(b, 174, 4711);    // ID
  for (const auto& t : texts) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  PutU16(b, 6, uint16_t(b.size()));
  b.resize(b.size() + slack, 0xEE);
  return b;
}

const std::vector<std::string> kSampleTexts = {
    "a.tif+b.tif", "Ann Lee", "555-0100", "Quarterly", "Bo", "%d|%t|%p", "cover.pg",
    "", "Firm", "Other Firm", "555-0199", "555-0198", "1,0,0,12"};

TEST(FaxSendRecordLayout, NewRecordIsPackedWithEmptyTexts) {
  FaxSendRecord rec;
  const auto& b = rec.Bytes();
  ASSERT_EQ(b.size(), 225u);
  EXPECT_EQ(std::memcmp(b.data(), "TLVX", 4), 0);
  EXPECT_EQ(U16At(b, 4), 1);
  EXPECT_EQ(U16At(b, 6), 225);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(U32At(b, kLayoutPointers[i]), 212 + i) << "text " << i;
  for (size_t i = 212; i < 225; ++i) EXPECT_EQ(b[i], 0);
  EXPECT_TRUE(rec.HasValidSignature());
}

TEST(FaxSendRecordLayout, PackPlacesTextsInStringAreaOrder) {
  FaxSendRecord::Texts texts;
  for (size_t i = 0; i < 13; ++i) texts[i] = kSampleTexts[i];
  FaxSendRecord rec;
  rec.Set(fsr::kRetries, 3);
  ASSERT_EQ(rec.SetTexts(texts), RecordError::kOk);

  const auto& b = rec.Bytes();
  size_t expected_size = 212;
  for (const auto& t : kSampleTexts) expected_size += t.size() + 1;
  ASSERT_EQ(b.size(), expected_size);
  EXPECT_EQ(U16At(b, 6), expected_size);
  size_t pos = 212;
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(U32At(b, kLayoutPointers[i]), pos) << "text " << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + pos)), kSampleTexts[i]);
    EXPECT_EQ(rec.Text(FaxText(i)), kSampleTexts[i]);
    pos += kSampleTexts[i].size() + 1;
  }
  EXPECT_EQ(rec.Get(fsr::kRetries), 3);
  // The same record built by hand and re-based is byte for byte the same.
  auto hand = HandPacked(kSampleTexts);
  PutU32(hand, 174, 0);  // the hand block carries an ID; this record does not
  FaxSendRecord from_hand;
  ASSERT_EQ(FaxSendRecord::FromPacked(hand.data(), hand.size(), &from_hand), RecordError::kOk);
  EXPECT_EQ(from_hand, rec);
}

TEST(FaxSendRecordLayout, NumericFieldsSitAtTheirOffsetsLittleEndian) {
  struct Case {
    size_t offset;
    int width;
    uint32_t value;
  };
  FaxSendRecord rec;
  rec.Set(fsr::kRetries, 0x0102);
  rec.Set(fsr::kRetryDelay, 0x0304);
  rec.Set(fsr::kSendRes, 1);
  rec.Set(fsr::kReqPort, 0x0506);
  rec.Set(fsr::kReserved76, 0x0708);
  rec.Set(fsr::kReserved78, 60);
  rec.Set(fsr::kReserved154, 0x090A);
  rec.Set(fsr::kSpeed, 14400);
  rec.Set(fsr::kFaxRes, 1);
  rec.Set(fsr::kTotalPages, 0x0B0C);
  rec.Set(fsr::kCurrentPage, 0x0D0E);
  rec.Set(fsr::kPagesInFile, 0x0F10);
  rec.Set(fsr::kPageInFile, 0x1112);
  rec.Set(fsr::kPagesSent, 0x1314);
  rec.Set(fsr::kProgress, 99);
  rec.Set(fsr::kID, 0x15161718);
  rec.Set(fsr::kHangCode, -1);
  rec.Set(fsr::kPort, 66);
  rec.Set(fsr::kRetryCount, 0x191A);
  rec.Set(fsr::kDuration, 0x1B1C1D1E);
  rec.Set(fsr::kFaxClass, kFaxClass20);
  rec.Set(fsr::kLog, kLogReceived);
  rec.Set(fsr::kFs, kFsReceiveWaiting);
  rec.Set(fsr::kFe, kFeRescheduleMarker);
  rec.Set(fsr::kPriority, 0x1F20);
  rec.Set(fsr::kQueue, 0x2122);
  const Case cases[] = {
      {80, 2, 0x0102},      {82, 2, 0x0304},  {96, 2, 1},           {102, 2, 0x0506}, {76, 2, 0x0708},
      {78, 2, 60},          {154, 2, 0x090A}, {156, 4, 14400},      {160, 2, 1},      {162, 2, 0x0B0C},
      {164, 2, 0x0D0E},     {166, 2, 0x0F10}, {168, 2, 0x1112},     {170, 2, 0x1314}, {172, 2, 99},
      {174, 4, 0x15161718}, {178, 2, 0xFFFF}, {180, 2, 66},         {182, 2, 0x191A}, {196, 4, 0x1B1C1D1E},
      {200, 2, 3},          {202, 2, 16},     {204, 2, 20},         {206, 2, 30},     {208, 2, 0x1F20},
      {210, 2, 0x2122},
  };
  const auto& b = rec.Bytes();
  for (const auto& c : cases) {
    uint32_t got = c.width == 2 ? U16At(b, c.offset) : U32At(b, c.offset);
    EXPECT_EQ(got, c.value) << "offset " << c.offset;
  }
  EXPECT_EQ(rec.Get(fsr::kHangCode), -1);
  EXPECT_EQ(rec.Get(fsr::kID), 0x15161718);
  // Numbers never disturb the texts or the size.
  EXPECT_EQ(rec.Size(), 225u);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(U32At(b, kLayoutPointers[i]), 212 + i);
}

TEST(FaxSendRecordLayout, TimesAreSixShortsAtSendAndSentOffsets) {
  FaxSendRecord rec;
  rec.SetTime(fsr::kSendTime, FaxTime{2026, 12, 31, 23, 59, 58});
  rec.SetTime(fsr::kSentTime, FaxTime{2005, 7, 12, 0, 1, 2});
  const auto& b = rec.Bytes();
  const uint16_t send[6] = {2026, 12, 31, 23, 59, 58};
  const uint16_t sent[6] = {2005, 7, 12, 0, 1, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(U16At(b, 84 + 2 * i), send[i]);
    EXPECT_EQ(U16At(b, 184 + 2 * i), sent[i]);
  }
  EXPECT_EQ(rec.GetTime(fsr::kSendTime), (FaxTime{2026, 12, 31, 23, 59, 58}));
  EXPECT_EQ(b[96], 0);  // SendRes right after the send time is untouched
  EXPECT_EQ(b[196], 0);
}

TEST(FaxSendRecordChars, LocalIdWithoutNulIsReadAsItsTwentyBytes) {
  FaxSendRecord rec;
  rec.Set(fsr::kReserved76, 0x4141);  // "AA" right after LocalID: must not be read as part of it
  auto bytes = rec.Bytes();
  std::memcpy(bytes.data() + 56, "+1 555 123 4567 8901", 20);
  FaxSendRecord from;
  ASSERT_EQ(FaxSendRecord::FromPacked(bytes.data(), bytes.size(), &from), RecordError::kOk);
  EXPECT_EQ(from.GetChars(fsr::kLocalID), "+1 555 123 4567 8901");
}

TEST(FaxSendRecordChars, StoredTextsAreCutToTheFieldAtACharacterBoundary) {
  struct Case {
    CharField field;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {fsr::kLocalID, "short id", "short id"},
      {fsr::kLocalID, "123456789012345678901234", "12345678901234567890"},
      // "é" is two bytes; cutting at 20 would split the second one.
      {fsr::kLocalID, "1234567890123456789\xC3\xA9", "1234567890123456789"},
      {fsr::kRemoteID, "REMOTE STATION 1234567", "REMOTE STATION 12345"},
      {fsr::kAppName, std::string(40, 'x'), std::string(30, 'x')},
      {fsr::kAppName, "", ""},
  };
  for (const auto& c : cases) {
    FaxSendRecord rec;
    rec.SetChars(c.field, std::string(c.field.width, 'z'));  // old contents must be cleared
    rec.SetChars(c.field, c.in);
    EXPECT_EQ(rec.GetChars(c.field), c.out) << c.in;
  }
  FaxSendRecord rec;
  rec.SetChars(fsr::kLocalID, std::string(30, 'L'));
  EXPECT_EQ(rec.Get(fsr::kReserved76), 0) << "a long LocalID spilled into the next field";
}

TEST(FaxSendRecordCalls, InitThenCopyGivesTheEmptyPackedRecord) {
  std::vector<uint8_t> block(214, 0);
  ASSERT_EQ(FaxInitSendStruct(block.data(), block.size()), RecordError::kOk);
  EXPECT_EQ(std::memcmp(block.data(), "TLVX", 4), 0);
  EXPECT_EQ(U16At(block, 4), 1);
  EXPECT_EQ(U16At(block, 6), 214);
  for (size_t p : kLayoutPointers) EXPECT_EQ(U32At(block, p), 212u);

  std::vector<uint8_t> copy;
  ASSERT_EQ(FaxCopy(block.data(), block.size(), &copy), RecordError::kOk);
  EXPECT_EQ(copy, FaxSendRecord().Bytes());

  // A new record shares one empty string, so it is no packed record: re-basing it in place is
  // refused and leaves it as it was, also in a larger zeroed block whose slack looks like 13 texts.
  auto before = block;
  EXPECT_EQ(FaxResetInternalPointers(block.data(), block.size()), RecordError::kTooShort);
  EXPECT_EQ(block, before);
  std::vector<uint8_t> roomy(300, 0);
  ASSERT_EQ(FaxInitSendStruct(roomy.data(), roomy.size()), RecordError::kOk);
  before = roomy;
  EXPECT_EQ(FaxResetInternalPointers(roomy.data(), roomy.size()), RecordError::kSizeMismatch);
  EXPECT_EQ(roomy, before);

  EXPECT_EQ(FaxInitSendStruct(block.data(), 213), RecordError::kTooShort);
  EXPECT_EQ(FaxInitSendStruct(nullptr, 214), RecordError::kNullBlock);
}

TEST(FaxSendRecordCalls, CopyPacksTextsFollowingThePointersAndLeavesTheSourceAlone) {
  // A record changed in place: its texts lie in the block in reverse order with gaps, and its size
  // field is stale. The copy must follow the pointers, pack in string-area order and compute the size.
  std::vector<uint8_t> block(212, 0);
  std::memcpy(block.data(), "TLVX", 4);
  PutU16(block, 4, 1);
  PutU16(block, 6, 9999);
  PutU32(block, 174, 77);
  std::memcpy(block.data() + 56, "LOCAL", 5);
  for (int i = 12; i >= 0; --i) {
    block.push_back('#');  // a gap byte that is no text's
    PutU32(block, kLayoutPointers[i], uint32_t(block.size()));
    const std::string& t = kSampleTexts[i];
    block.insert(block.end(), t.begin(), t.end());
    block.push_back(0);
  }
  const auto before = block;
  std::vector<uint8_t> copy;
  ASSERT_EQ(FaxCopy(block.data(), block.size(), &copy), RecordError::kOk);
  EXPECT_EQ(block, before);

  FaxSendRecord rec;
  ASSERT_EQ(FaxSendRecord::FromPacked(copy.data(), copy.size(), &rec), RecordError::kOk);
  EXPECT_EQ(rec.Bytes(), copy) << "a copy is already packed and re-based";
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(rec.Text(FaxText(i)), kSampleTexts[i]);
  EXPECT_EQ(rec.Get(fsr::kID), 77);
  EXPECT_EQ(rec.GetChars(fsr::kLocalID), "LOCAL");
  EXPECT_EQ(U16At(copy, 6), copy.size());
}

TEST(FaxSendRecordCalls, ResetPointsAtSuccessiveTextsFromOffset212) {
  auto block = HandPacked(kSampleTexts, /*slack=*/16);  // as read from the database: size + 16
  ASSERT_EQ(FaxResetInternalPointers(block.data(), block.size()), RecordError::kOk);
  size_t pos = 212;
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(U32At(block, kLayoutPointers[i]), pos);
    pos += kSampleTexts[i].size() + 1;
  }
  // Re-basing is idempotent, and the result is a valid block for FaxCopy too.
  auto once = block;
  ASSERT_EQ(FaxResetInternalPointers(block.data(), block.size()), RecordError::kOk);
  EXPECT_EQ(block, once);
  std::vector<uint8_t> copy;
  ASSERT_EQ(FaxCopy(block.data(), block.size(), &copy), RecordError::kOk);
  EXPECT_EQ(copy.size(), pos) << "the copy drops the slack";
}

TEST(FaxSendRecordValidation, PackedBlocksFromOutsideAreCheckedBeforeUse) {
  const auto good = HandPacked(kSampleTexts);
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    size_t length;  // bytes the peer claims; never more than the vector holds
    RecordError expected;
  };
  std::vector<Case> cases;
  cases.push_back({"good", good, good.size(), RecordError::kOk});
  cases.push_back({"fixed part only", good, 212, RecordError::kTooShort});
  cases.push_back({"one byte short of 13 empty texts", HandPacked(std::vector<std::string>(13)), 224,
                   RecordError::kTooShort});
  cases.push_back({"last text cut off", good, good.size() - 1, RecordError::kUnterminated});
  {
    auto b = HandPacked(std::vector<std::string>(12));  // only 12 texts
    b.push_back('x');
    b.resize(240, 'x');
    cases.push_back({"twelve texts then no NUL", b, b.size(), RecordError::kUnterminated});
  }
  {
    auto b = good;
    PutU16(b, 6, uint16_t(good.size() + 1));
    cases.push_back({"size field larger than the texts", b, b.size(), RecordError::kSizeMismatch});
  }
  {
    auto b = good;
    PutU16(b, 6, uint16_t(good.size() - 5));
    cases.push_back({"size field smaller than the texts", b, b.size(), RecordError::kSizeMismatch});
  }
  {
    auto b = HandPacked(std::vector<std::string>(12));
    b.insert(b.end(), 70000, 'y');  // a 13th text that no 16-bit size can describe
    b.push_back(0);
    cases.push_back({"texts beyond 65535 bytes", b, b.size(), RecordError::kTooLarge});
  }
  for (auto& c : cases) {
    auto before = c.block;
    EXPECT_EQ(ValidatePackedRecord(c.block.data(), c.length), c.expected) << c.name;
    EXPECT_EQ(FaxResetInternalPointers(c.block.data(), c.length), c.expected) << c.name;
    FaxSendRecord rec;
    EXPECT_EQ(FaxSendRecord::FromPacked(c.block.data(), c.length, &rec), c.expected) << c.name;
    if (c.expected != RecordError::kOk) {
      EXPECT_EQ(c.block, before) << c.name << ": a refused block was changed";
      EXPECT_EQ(rec, FaxSendRecord()) << c.name << ": a refused block reached the record";
    }
  }
  EXPECT_EQ(ValidatePackedRecord(nullptr, 300), RecordError::kNullBlock);
}

TEST(FaxSendRecordValidation, CopyRefusesPointersOutsideTheStringArea) {
  std::vector<uint8_t> block(214, 0);
  ASSERT_EQ(FaxInitSendStruct(block.data(), block.size()), RecordError::kOk);
  struct Case {
    const char* name;
    size_t field;
    uint32_t value;
    RecordError expected;
  };
  const Case cases[] = {
      {"into the fixed part", 8, 100, RecordError::kBadOffset},
      {"just before the string area", 98, 211, RecordError::kBadOffset},
      {"past the block", 52, 214, RecordError::kBadOffset},
      {"a foreign process's address", 24, 0x00D41F20u, RecordError::kBadOffset},
      {"last byte, which is its NUL", 40, 213, RecordError::kOk},
  };
  for (const auto& c : cases) {
    auto b = block;
    PutU32(b, c.field, c.value);
    std::vector<uint8_t> copy;
    EXPECT_EQ(FaxCopy(b.data(), b.size(), &copy), c.expected) << c.name;
  }
  {
    auto b = block;
    b[213] = 'x';  // a text starting at the last byte with no NUL after it
    PutU32(b, 40, 213);
    std::vector<uint8_t> copy;
    EXPECT_EQ(FaxCopy(b.data(), b.size(), &copy), RecordError::kUnterminated);
  }
  std::vector<uint8_t> copy;
  EXPECT_EQ(FaxCopy(block.data(), 212, &copy), RecordError::kTooShort);
  EXPECT_EQ(FaxCopy(nullptr, 214, &copy), RecordError::kNullBlock);
}

TEST(FaxSendRecordTexts, ReplacingOneTextRepacksAndKeepsTheRest) {
  FaxSendRecord rec;
  FaxSendRecord::Texts texts;
  for (size_t i = 0; i < 13; ++i) texts[i] = kSampleTexts[i];
  ASSERT_EQ(rec.SetTexts(texts), RecordError::kOk);
  rec.Set(fsr::kPagesSent, 2);
  ASSERT_EQ(rec.SetText(FaxText::kFileList, "a.tif+b.tif+rx001.tif"), RecordError::kOk);
  texts[0] = "a.tif+b.tif+rx001.tif";
  EXPECT_EQ(rec.AllTexts(), texts);
  EXPECT_EQ(rec.Get(fsr::kPagesSent), 2);
  EXPECT_EQ(ValidatePackedRecord(rec.Data(), rec.Size()), RecordError::kOk);

  // A text that is another text of the same record.
  ASSERT_EQ(rec.SetText(FaxText::kSubject, rec.Text(FaxText::kDestName)), RecordError::kOk);
  EXPECT_EQ(rec.Text(FaxText::kSubject), "Ann Lee");

  const auto before = rec;
  EXPECT_EQ(rec.SetText(FaxText::kOptionText, std::string("a\0b", 3)), RecordError::kEmbeddedNul);
  EXPECT_EQ(rec.SetText(FaxText::kOptionText, std::string(70000, 'o')), RecordError::kTooLarge);
  EXPECT_EQ(rec, before);
  // The largest record that still fits the 16-bit size field.
  std::string fill(kFaxRecordMaxSize - rec.Size() + rec.Text(FaxText::kOptionText).size(), 'o');
  ASSERT_EQ(rec.SetText(FaxText::kOptionText, fill), RecordError::kOk);
  EXPECT_EQ(rec.Size(), kFaxRecordMaxSize);
  EXPECT_EQ(rec.SetText(FaxText::kOptionText, fill + "o"), RecordError::kTooLarge);
}

TEST(FaxSendRecordTexts, PackFromAFixedPartIgnoresItsPointersAndSize) {
  std::vector<uint8_t> fixed(212, 0xAB);  // junk everywhere, including pointers and size
  std::memcpy(fixed.data(), "TLVX", 4);
  FaxSendRecord::Texts texts;
  texts[static_cast<int>(FaxText::kDestFax)] = "555-0100";
  FaxSendRecord rec;
  ASSERT_EQ(FaxSendRecord::Pack(fixed.data(), fixed.size(), texts, &rec), RecordError::kOk);
  EXPECT_EQ(rec.Size(), 225u + 8);
  EXPECT_EQ(U16At(rec.Bytes(), 6), 233);
  EXPECT_EQ(rec.Text(FaxText::kDestFax), "555-0100");
  EXPECT_EQ(rec.Get(fsr::kQueue), int16_t(0xABAB));
  EXPECT_EQ(FaxSendRecord::Pack(fixed.data(), 211, texts, &rec), RecordError::kTooShort);
}

TEST(FaxSendRecordSignature, OnlyTlvxVersionOneIsDialled) {
  FaxSendRecord rec;
  EXPECT_TRUE(rec.HasValidSignature());
  rec.Set(fsr::kVersion, 2);
  EXPECT_FALSE(rec.HasValidSignature());

  auto bytes = FaxSendRecord().Bytes();
  std::memcpy(bytes.data(), "TLVY", 4);
  FaxSendRecord other;
  // The layout is still a record (it is stored and fails when started), but never dialled.
  ASSERT_EQ(FaxSendRecord::FromPacked(bytes.data(), bytes.size(), &other), RecordError::kOk);
  EXPECT_FALSE(other.HasValidSignature());
}

TEST(FaxStatusCodes, LogStatesAreSingleBits) {
  EXPECT_EQ(kLogAllStates, 31);
  for (int v = -1; v <= 40; ++v) {
    bool single_bit = v > 0 && v <= 16 && (v & (v - 1)) == 0;
    EXPECT_EQ(IsLogState(v), single_bit) << v;
  }
}

}  // namespace
}  // namespace vx::shared
