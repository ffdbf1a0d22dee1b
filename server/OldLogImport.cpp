#include "server/OldLogImport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/kernel/text.h"
#include "platform/ole/ole.h"
#include "shared/ByteOrder.h"

namespace vx::server {

using shared::FaxSendRecord;
using shared::RecordError;

namespace {

// The previous generation wrote its texts in the Windows ANSI page, 1252. A text that is not
// UTF-8 is read in that page, so the job is imported with its texts, in the table's encoding.
std::string FromAnsiPage(std::string text) {
  bool utf8 = false;
  kernel::Utf8ToUtf16(text, &utf8);
  if (utf8) return text;
  // 0x80-0x9F; the rest of the page is Latin-1. Bytes the page leaves unassigned become U+FFFD.
  static const char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::u16string wide;
  for (unsigned char c : text) wide += c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c);
  return kernel::Utf16ToUtf8(wide);
}

}  // namespace

RecordError ParseOldLogRecord(const uint8_t* data, size_t size, FaxSendRecord* out) {
  if (!data || size < kOldRecordMinSize) return RecordError::kTooShort;
  size_t old_size = shared::LoadLE<uint16_t>(data + 6);
  if (old_size < kOldRecordFixedSize + shared::kFaxRecordTextCount || old_size > size)
    return RecordError::kSizeMismatch;

  std::array<std::string, shared::kFaxRecordTextCount> texts;
  size_t at = kOldRecordFixedSize;
  for (auto& text : texts) {
    const void* nul = std::memchr(data + at, 0, old_size - at);
    if (!nul) return RecordError::kUnterminated;
    size_t end = size_t(static_cast<const uint8_t*>(nul) - data);
    text = FromAnsiPage(std::string(reinterpret_cast<const char*>(data + at), end - at));
    at = end + 1;
  }

  std::array<uint8_t, shared::kFaxRecordFixedSize> fixed{};
  std::memcpy(fixed.data(), data, kOldRecordFixedSize);
  std::memcpy(fixed.data(), shared::kFaxRecordMagic, 4);
  FaxSendRecord record;
  RecordError e = FaxSendRecord::Pack(fixed.data(), fixed.size(), texts, &record);
  if (e != RecordError::kOk) return e;
  for (shared::CharField field : {shared::fsr::kLocalID, shared::fsr::kAppName, shared::fsr::kRemoteID})
    record.SetChars(field, FromAnsiPage(record.GetChars(field)));
  record.Set(shared::fsr::kVersion, shared::kFaxRecordVersion);
  record.Set(shared::fsr::kPriority, 50);
  record.Set(shared::fsr::kQueue, 0);
  record.Set(shared::fsr::kReqPort, 0);
  *out = std::move(record);
  return RecordError::kOk;
}

namespace {

std::vector<FaxSendRecord> ReadStorage(const ole::Storage* storage, int* skipped) {
  std::vector<FaxSendRecord> records;
  if (skipped) *skipped = 0;
  if (!storage) return records;
  std::vector<std::string> names;
  for (const auto& e : storage->Elements())
    if (e.is_stream) names.push_back(e.name);
  std::sort(names.begin(), names.end());  // ten-digit record numbers: text order is number order
  for (const auto& name : names) {
    std::vector<uint8_t> bytes;
    FaxSendRecord record;
    // An old record's size is a 16-bit field: nothing past 64 KiB can belong to it.
    if (storage->ReadStream(name, shared::kFaxRecordMaxSize, &bytes, nullptr) &&
        ParseOldLogRecord(bytes.data(), bytes.size(), &record) == RecordError::kOk) {
      records.push_back(std::move(record));
    } else if (skipped) {
      ++*skipped;
    }
  }
  return records;
}

}  // namespace

std::vector<FaxSendRecord> ReadOldLog(const std::string& path, int* skipped) {
  auto storage = ole::Storage::OpenFile(path, nullptr);
  return ReadStorage(storage.get(), skipped);
}

std::vector<FaxSendRecord> ReadOldLogFromMemory(const uint8_t* data, size_t size, int* skipped) {
  auto storage = ole::Storage::OpenMemory(data, size, nullptr);
  return ReadStorage(storage.get(), skipped);
}

}  // namespace vx::server
