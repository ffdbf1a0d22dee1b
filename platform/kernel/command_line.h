// Command lines as one text, split the way programs of this system have always read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::kernel {

// Splits a command line into words. The first word (the program) ends at the next space or tab,
// or, when it starts with a quote, at the closing quote, with no escapes. In later words:
// whitespace separates words outside quotes; 2n backslashes before a quote give n backslashes
// and the quote opens or closes quoting; 2n+1 backslashes before a quote give n backslashes and
// a literal quote; "" inside quotes is a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Quotes one word so that SplitCommandLine gives it back unchanged (for words after the first).
std::string QuoteCommandLineWord(std::string_view word);

}  // namespace vx::kernel
