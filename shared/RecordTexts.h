// Texts of a record a client is still filling, kept outside the record's block: a window sets the
// fields one at a time, each as a string of its own, and the record is packed (FaxCopy) before
// it goes anywhere. The text's pointer field then holds kOutOfBlockText, and the text itself is
// kept here, keyed by the block's address, until the client frees the record's texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/FaxSendRecord.h"

namespace vx::shared {

inline constexpr uint32_t kOutOfBlockText = 0xFFFFFFFFu;

// Points the record's field at an out-of-block copy of `text`. The block must hold at least the
// fixed part.
void SetOutOfBlockText(uint8_t* block, FaxText which, std::string_view text);
// The out-of-block text of a field, or nothing when the block has none for it.
std::optional<std::string> OutOfBlockText(const uint8_t* block, FaxText which);
// Forgets every out-of-block text of the block (their fields keep the marker).
void FreeOutOfBlockTexts(const uint8_t* block);

}  // namespace vx::shared
