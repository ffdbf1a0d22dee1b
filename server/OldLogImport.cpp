#include "server/OldLogImport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/ole/ole.h"
#include "shared/ByteOrder.h"

namespace vx::server {

using shared::FaxSendRecord;
using shared::RecordError;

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
    text.assign(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
  }

  std::array<uint8_t, shared::kFaxRecordFixedSize> fixed{};
  std::memcpy(fixed.data(), data, kOldRecordFixedSize);
  std::memcpy(fixed.data(), shared::kFaxRecordMagic, 4);
  FaxSendRecord record;
  RecordError e = FaxSendRecord::Pack(fixed.data(), fixed.size(), texts, &record);
  if (e != RecordError::kOk) return e;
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
