// The '%' fields of cover-page texts: "%" and a letter stand for a value of the job's send record,
// today's date or the time; whatever follows the letter is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/kernel/kernel.h"

// The value the text stands for, or nothing when the text is drawn as it is: no record, a text not
// starting with '%', a letter outside the table, or a record text that is not there (a null
// pointer). `record` is a packed send-record block; every offset in it is checked against its size.
// Texts are cut to `limit` - 1 bytes at a character boundary.
std::optional<std::string> CoverFieldValue(const std::string& text, std::span<const uint8_t> record,
                                           const SYSTEMTIME& now, size_t limit = 1400);
