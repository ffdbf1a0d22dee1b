// Records of the previous server generation's log: a compound file "faxlog32." whose streams,
// named by a record number in ten decimal digits, each hold one old send record.
//
// The old fixed part is 208 bytes and holds the same fields at the same offsets as the first 208
// bytes of today's record (magic, version, size, the 13 text offsets, ... through `fe`); Priority
// and Queue did not exist. Its string area starts at offset 208 and holds the 13 texts in today's
// order. The text offsets it carries are the old process's and are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/FaxSendRecord.h"

namespace vx::server {

inline constexpr size_t kOldRecordFixedSize = 208;
inline constexpr size_t kOldRecordMinSize = 210;  // what is read first, before the size field

// Turns one stream's bytes into a record: the shared fields copied, version 1, Priority 50,
// Queue 0, ReqPort 0 (ID left as the old one). kTooShort, kSizeMismatch or kUnterminated when the
// bytes are not a whole old record.
shared::RecordError ParseOldLogRecord(const uint8_t* data, size_t size, shared::FaxSendRecord* out);

// The old records of a compound file in stream-name order, those that parse; `skipped` counts
// the streams that did not. Empty when the file is missing or not structured storage.
std::vector<shared::FaxSendRecord> ReadOldLog(const std::string& path, int* skipped = nullptr);
// The same over a compound file in memory.
std::vector<shared::FaxSendRecord> ReadOldLogFromMemory(const uint8_t* data, size_t size, int* skipped = nullptr);

}  // namespace vx::server
