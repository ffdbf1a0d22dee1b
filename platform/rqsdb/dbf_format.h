// The table file's header: a 32-byte prologue, 32-byte column descriptors, a terminator and the
// 263-byte back-link area of the 0x30 layout. Records follow: a deletion flag byte, then columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rqsdb/schema.h"

namespace vx::rqsdb {

constexpr uint8_t kDbfVersion = 0x30;
constexpr uint8_t kDbfHasIndex = 0x01;
constexpr uint8_t kDbfHasMemo = 0x02;
constexpr size_t kDbfPrologue = 32;
// Our consistency stamp sits in the prologue's reserved bytes, which other readers skip.
constexpr size_t kDbfStampOffset = 20;

struct DbfHeader {
  uint8_t version = kDbfVersion;
  uint32_t record_count = 0;
  uint16_t header_len = 0;
  uint8_t flags = 0;
  uint32_t stamp = 0;
  Schema schema;
};

// Checks the prologue (at least 32 bytes) and returns the full header length, or 0 with `error`.
size_t DbfHeaderLength(const uint8_t* data, size_t size, std::string& error);
// Parses a whole header; false with `error` when any length, type or offset is wrong.
bool ParseDbfHeader(const uint8_t* data, size_t size, DbfHeader& out, std::string& error);
// Lays out columns (names, types, widths; offsets are computed) and checks them.
bool MakeSchema(std::vector<FieldDef> fields, Schema& out, std::string& error);
std::vector<uint8_t> BuildDbfHeader(const DbfHeader& header);

}  // namespace vx::rqsdb
