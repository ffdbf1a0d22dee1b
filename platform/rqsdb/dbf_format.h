// The table file's header: a 32-byte prologue, 32-byte column descriptors and a terminator.
// Records follow at the header length: a deletion flag byte, then columns. Tables written before
// carried a 263-byte area after the terminator, which only the Visual FoxPro layout has and which
// some readers refuse in a FoxPro 2 table; readers start the rows at the header length either way,
// and such a table is written anew without it when it is opened for writing.
//
// Tables are written in the FoxPro 2 layout: version 0xF5 with memo columns (10 characters that
// hold a memo's block number in digits, memos in a .fpt file), 0x03 without. Tables from before
// were marked 0x30, a layout whose memo columns are 4-byte binary numbers, although theirs held
// digits; they are read as they are and rewritten in place when opened for writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rqsdb/schema.h"

namespace vx::rqsdb {

constexpr uint8_t kDbfVersionWithMemo = 0xF5;
constexpr uint8_t kDbfVersionNoMemo = 0x03;
constexpr uint8_t kDbfVersionOld = 0x30;
constexpr uint8_t kDbfHasIndex = 0x01;
constexpr uint8_t kDbfHasMemo = 0x02;
constexpr size_t kDbfPrologue = 32;
// Our consistency stamp sits in the prologue's reserved bytes, which other readers skip.
constexpr size_t kDbfStampOffset = 20;

struct DbfHeader {
  uint8_t version = kDbfVersionNoMemo;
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
// The header length of the layout written now.
size_t DbfHeaderLengthFor(const Schema& schema);
// The version byte of a table with these columns.
uint8_t DbfVersionFor(const Schema& schema);
// A table marked 0x30 whose memo columns hold digits (10 wide): one this engine wrote before it
// used the FoxPro 2 mark.
bool IsOldLayout(const DbfHeader& header);

}  // namespace vx::rqsdb
