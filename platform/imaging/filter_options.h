// The option block handed to the fax filters: "THK" and a zero byte, the i32 capacity of the text
// area, the i32 length of the text, then the text: "KEY = VALUE" entries separated by carriage
// returns, in upper case. This file holds the format; the memory block itself belongs to whoever
// made it (the filter loader keeps it in a global block).
//
// Keys are matched whole (ASCII case ignored): "COMPRESS" never finds "TIFF_COMPRESS = ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::imaging {

constexpr size_t kOptionBlockHeader = 12;

struct OptionEntry {
  std::string key;
  std::string value;
};

// The text of a block of `size` bytes, or nullopt when the magic, capacity or length do not fit
// the bytes. The text stops at the stated length or at a zero byte, whichever comes first.
std::optional<std::string> OptionBlockText(const uint8_t* block, size_t size);
// Same, trusting the block's own capacity (for blocks made by this system and handed over by
// pointer); nullopt when the magic is wrong or the length exceeds the capacity.
std::optional<std::string> OptionBlockText(const void* block);

// The entries of an option text, in order; empty pieces are skipped.
std::vector<OptionEntry> ParseOptionText(std::string_view text);
// The value of the last entry whose whole key matches.
std::optional<std::string> FindOption(std::string_view text, std::string_view key);

// A new block holding `text` upper-cased: total size = text length + 15 (65 for no text), text
// area = total - 12, length = text length.
std::vector<uint8_t> MakeOptionBlock(std::string_view text);
// The block with the key's entries removed and "\rKEY = VALUE" appended (upper-cased); the length
// then counts the terminating zero. The block grows by key + value + 55 bytes when
// length + key + value + 5 reaches the capacity. False when the block is malformed.
bool SetOptionInBlock(std::vector<uint8_t>& block, std::string_view key, std::string_view value);
// Removes the key's entries (with their separating carriage return). False when malformed.
bool RemoveOptionFromBlock(std::vector<uint8_t>& block, std::string_view key);

std::string UpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace vx::imaging
