// Command lines split into tokens: separators, quotes of both kinds, unclosed quotes, the sentinel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKCommandLine.h"

namespace {

struct TokenCase {
  const char* name;
  const char* text;
  std::vector<std::string> tokens;
};
// Lets the test framework print a failing case by its name instead of its raw bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTokens : public ::testing::TestWithParam<TokenCase> {};

// The count is an ASSERT because the loop indexes the expected tokens by it. One place past the
// last token stands the sentinel "|", and the place after that reads as an empty string.
TEST_P(CommandLineTokens, SplitsAsTheClientExpects) {
  const TokenCase& c = GetParam();
  CWKCommandLine line(c.text);
  ASSERT_EQ(line.GetCount(), int(c.tokens.size()));
  for (int i = 0; i < line.GetCount(); ++i) EXPECT_EQ(std::string(line.GetToken(i)), c.tokens[i]) << i;
  EXPECT_EQ(std::string(line.GetToken(line.GetCount())), "|");
  EXPECT_EQ(std::string(line.GetToken(line.GetCount() + 1)), "");
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// Note the difference between no token and an empty one: an empty line gives none, while a lone
// quote or an empty pair of quotes gives one empty token.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineTokens,
    ::testing::Values(
        TokenCase{"one_word", "InvokeAppFromPrnMon", {"InvokeAppFromPrnMon"}},
        TokenCase{"empty", "", {}},
        TokenCase{"only_separators", " = \r\n  ", {}},
        TokenCase{"equals_and_blanks", "a=b c", {"a", "b", "c"}},
        TokenCase{"separator_runs", "  a ==\r\n b\n", {"a", "b"}},
        TokenCase{"double_quoted_words", "\"two words\" third", {"two words", "third"}},
        TokenCase{"single_quoted_words", "'two words' third", {"two words", "third"}},
        TokenCase{"quoted_word", "\"word\"", {"word"}},
        // The text between the quotes is kept exactly: runs of blanks and '=' stay.
        TokenCase{"quoted_keeps_text", "x \"a=b  c\" y", {"x", "a=b  c", "y"}},
        TokenCase{"quoted_keeps_line_break", "\"one\r\ntwo\"", {"one\r\ntwo"}},
        TokenCase{"inner_quote_in_token", "\"a\"b\" c", {"a\"b", "c"}},
        TokenCase{"other_quote_inside", "\"it's here\"", {"it's here"}},
        TokenCase{"continues_behind_quote", "\"a b\"c d", {"a b", "c", "d"}},
        TokenCase{"unclosed_runs_to_end", "go \"C:/My Faxes/x", {"go", "C:/My Faxes/x"}},
        TokenCase{"lone_quote", "a \"", {"a", ""}},
        TokenCase{"empty_quotes", "\"\" b", {"", "b"}},
        TokenCase{"multibyte", "\"Fax für Jürgen\" Ωmega=ß", {"Fax für Jürgen", "Ωmega", "ß"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, FindsCommandWordsWithoutCase) {
  CWKCommandLine line("/x InvokeForeGround");
  // Token 0 is "/x", so the command word is found at index 1 although its capitals differ.
  EXPECT_EQ(line.FindToken("invokeforeground"), 1);
  EXPECT_EQ(line.FindToken("|"), -1);  // the sentinel is no token
  // A word that is not on the line gives -1, which cannot be mistaken for the first token's index
  // 0.
  EXPECT_EQ(line.FindToken("InvokeAppFromPrnMon"), -1);
}

}  // namespace
