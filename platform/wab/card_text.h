// The text of a card file. vCard 4.0 is UTF-8, but older contacts programs wrote UTF-16 (with or
// without a byte order mark) or their system's 8-bit code page; a card is read in what it was
// written in, so no name comes out as replacement characters. A card written back is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vx::wab {

enum class CardEncoding { Utf8, Utf16LE, Utf16BE, Latin1 };

// The file's bytes as UTF-8 text: a UTF-8 byte order mark dropped; UTF-16 by its byte order mark
// or, without one, by the zero bytes of its first ASCII character; bytes that are not UTF-8 as
// Latin-1 (with the printable characters Windows-1252 puts at 0x80 to 0x9F).
std::string DecodeCardText(std::string_view bytes, CardEncoding* found = nullptr);

}  // namespace vx::wab
