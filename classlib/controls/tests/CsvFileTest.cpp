// Delimited text files: quoting on write, the reading state machine, column counts and errors,
// and Python's csv module as an independent reader of what we write.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/controls/WKCsvFile.h"
#include "platform/kernel/locale.h"
#include "tools/testmain/vx_test.h"

namespace {

std::string TempPath(const char* name) { return vx::test::Root() + "/tmp/" + name; }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens a CSV file for reading (throws the framework's exception when it cannot).
void OpenForRead(CWKCsvFile& csv, const std::string& path) {
  CFileException error;
  ASSERT_TRUE(csv.Open(path.c_str(), CFile::modeRead | CFile::typeText, &error)) << error.m_cause;
}

// A file that can reach the column records, as the block list file derived from it does.
class TypedCsvFile : public CWKCsvFile {
 public:
  CWKColumnData& Column(int i) { return m_columns[i]; }
};

struct QuoteCase {
  const char* name;
  const char* text;
  bool force;
  const char* stored;
  bool marked_quoted;
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class CsvSetColumnText : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CsvSetColumnText, QuotesOnlyWhatWouldNotReadBack) {
  const QuoteCase& c = GetParam();
  TypedCsvFile csv;
  csv.SetColumnCount(1);
  ASSERT_TRUE(csv.SetColumnText(0, c.text, c.force));
  EXPECT_EQ(std::string(csv.Column(0).m_strText), c.stored);
  EXPECT_EQ(csv.Column(0).m_nType, c.marked_quoted ? CWKCsvFile::typeQuoted : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvSetColumnText,
    ::testing::Values(QuoteCase{"plain", "plain", false, "plain", false},
                      QuoteCase{"inner_blank", "two words", false, "two words", false},
                      QuoteCase{"empty", "", false, "", false},
                      QuoteCase{"delimiter", "a,b", false, "\"a,b\"", true},
                      QuoteCase{"quote", "say \"hi\"", false, "\"say \"\"hi\"\"\"", true},
                      QuoteCase{"line_feed", "a\nb", false, "\"a\nb\"", true},
                      QuoteCase{"carriage_return", "a\rb", false, "\"a\rb\"", true},
                      QuoteCase{"leading_blank", " a", false, "\" a\"", true},
                      QuoteCase{"trailing_tab", "a\t", false, "\"a\t\"", true},
                      QuoteCase{"forced", "plain", true, "\"plain\"", true},
                      QuoteCase{"multibyte", "Grüße", false, "Grüße", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Under code page 932 the double-byte ideographic space at either end is white space too; other
// code pages keep its bytes as plain text.
TEST(CsvSetColumnText, TheIdeographicSpaceAtAnEndIsQuotedUnderShiftJis) {
  struct Case {
    UINT code_page;
    const char* text;
    bool quoted;
  } cases[] = {
      {932, "\x81\x40" "a", true},  // split: "\x40a" would be one escape
      {932, "a\x81\x40", true},
      {932, "a\x81\x40" "b", false},
      {932, "\x88\x9f", false},  // a kanji, not a space
      {0, "a\x81\x40", false},
  };
  for (const Case& c : cases) {
    vx::kernel::SetCodePageForTesting(c.code_page);
    TypedCsvFile csv;
    csv.SetColumnCount(1);
    ASSERT_TRUE(csv.SetColumnText(0, c.text, FALSE));
    EXPECT_EQ(csv.Column(0).m_nType, c.quoted ? CWKCsvFile::typeQuoted : 0) << c.code_page << " " << c.text;
  }
  vx::kernel::SetCodePageForTesting(0);
}

TEST(CsvColumns, IndexesOutsideTheCountAreRefused) {
  CWKCsvFile csv;
  csv.SetColumnCount(2);
  CString text = "stale";
  for (int bad : {-1, 2, 1000}) {
    EXPECT_FALSE(csv.WriteColumn(bad, "x")) << bad;
    EXPECT_EQ(csv.GetError(), CWKCsvFile::errColumnIndex);
    EXPECT_FALSE(csv.SetColumnText(bad, "x", FALSE)) << bad;
    EXPECT_FALSE(csv.ReadColumn(bad, text)) << bad;
    EXPECT_TRUE(text.IsEmpty());
  }
  EXPECT_TRUE(csv.WriteColumn(1, "ok"));
  EXPECT_EQ(csv.GetError(), CWKCsvFile::errNone);
  csv.SetColumnCount(-1);  // no columns until a line is read
  EXPECT_FALSE(csv.WriteColumn(0, "x"));
}

TEST(CsvWrite, WritesLinesAndQuotesTextColumnsFilledBehindItsBack) {
  const std::string path = TempPath("write.csv");
  TypedCsvFile csv;
  ASSERT_TRUE(csv.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
  csv.SetColumnCount(4);
  csv.Column(2).m_bAlwaysQuote = 1;
  csv.Column(3).m_nType = CWKCsvFile::typeText;
  ASSERT_TRUE(csv.WriteColumn(0, "a,b"));
  ASSERT_TRUE(csv.WriteColumn(1, "plain"));
  ASSERT_TRUE(csv.WriteColumn(2, "always"));
  // A text column whose text was put there directly is quoted on the way out; its type stays.
  csv.Column(3).m_strText = "x\"y,z";
  csv.WriteLine();
  EXPECT_EQ(csv.Column(3).m_nType, CWKCsvFile::typeText);
  // Every column is empty after a line; the next line starts afresh.
  ASSERT_TRUE(csv.WriteColumn(1, "second"));
  csv.WriteLine();
  csv.Close();
  EXPECT_EQ(ReadBytes(path), "\"a,b\",plain,\"always\",\"x\"\"y,z\"\n,second,,\n");
}

struct ReadLineResult {
  bool ok;
  int error;
  std::vector<std::string> columns;  // the columns of the line, up to the count after it
};

std::vector<ReadLineResult> ReadAll(const std::string& content, int columns) {
  const std::string path = TempPath("read.csv");
  WriteBytes(path, content);
  CWKCsvFile csv;
  CFileException error;
  if (!csv.Open(path.c_str(), CFile::modeRead | CFile::typeText, &error)) return {};
  csv.SetColumnCount(columns);
  std::vector<ReadLineResult> out;
  for (int guard = 0; guard < 100; ++guard) {
    ReadLineResult r;
    r.ok = csv.ReadLine();
    r.error = csv.GetError();
    if (!r.ok && r.error == CWKCsvFile::errNone) break;  // end of the file
    for (int i = 0; i < csv.GetColumnCount(); ++i) {
      CString text;
      csv.ReadColumn(i, text);
      r.columns.push_back(std::string(text));
    }
    out.push_back(r);
  }
  return out;
}

struct ReadCase {
  const char* name;
  const char* content;
  int columns;
  std::vector<ReadLineResult> lines;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CsvReadLine : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadLine, SplitsFieldsAsWritten) {
  const ReadCase& c = GetParam();
  std::vector<ReadLineResult> got = ReadAll(c.content, c.columns);
  ASSERT_EQ(got.size(), c.lines.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(got[i].ok, c.lines[i].ok);
    EXPECT_EQ(got[i].error, c.lines[i].error);
    EXPECT_EQ(got[i].columns, c.lines[i].columns);
  }
}

constexpr int k5 = CWKCsvFile::errUnclosedQuote;
constexpr int k6 = CWKCsvFile::errTooManyFields;

INSTANTIATE_TEST_SUITE_P(
    Files, CsvReadLine,
    ::testing::Values(
        ReadCase{"blanks_around_dropped_inside_kept", "a , \"b\"\"c\" , d\n", 3,
                 {{true, 0, {"a", "b\"c", "d"}}}},
        ReadCase{"inner_blanks", "  two  words ,x\t\n", 2, {{true, 0, {"two  words", "x"}}}},
        ReadCase{"quoted_delimiter_and_blanks", "\" a,b \",c\n", 2, {{true, 0, {" a,b ", "c"}}}},
        ReadCase{"quoted_field_spans_lines", "1,\"first\nsecond\",3\nnext,x,y\n", 3,
                 {{true, 0, {"1", "first\nsecond", "3"}}, {true, 0, {"next", "x", "y"}}}},
        ReadCase{"crlf_file", "a,b\r\nc,d\r\n", 2, {{true, 0, {"a", "b"}}, {true, 0, {"c", "d"}}}},
        ReadCase{"last_line_without_end", "a,b\nc,d", 2, {{true, 0, {"a", "b"}}, {true, 0, {"c", "d"}}}},
        ReadCase{"short_line_leaves_columns_empty", "a\n", 3, {{true, 0, {"a", "", ""}}}},
        ReadCase{"empty_line_is_one_empty_field", "\nx,y\n", 2,
                 {{true, 0, {"", ""}}, {true, 0, {"x", "y"}}}},
        ReadCase{"empty_fields", ",,\n", 3, {{true, 0, {"", "", ""}}}},
        ReadCase{"quote_inside_unquoted_field", "ab\"c,d\"e,f\n", 2, {{true, 0, {"abc,de", "f"}}}},
        ReadCase{"unclosed_quote_at_end_of_file", "a,b\nc,\"open\nmore", 2,
                 {{true, 0, {"a", "b"}}, {false, k5, {"c", "open\nmore\n"}}}},
        // An over-long line shows all its fields; the next line has the set width again.
        ReadCase{"long_lines_reported_each_time", "1,2,3,4\n5,6,7,8,9\na,b,c\n", 3,
                 {{false, k6, {"1", "2", "3", "4"}},
                  {false, k6, {"5", "6", "7", "8", "9"}},
                  {true, 0, {"a", "b", "c"}}}},
        ReadCase{"automatic_count_from_first_line", "a,b,c\nd,e,f,g\n", -1,
                 {{true, 0, {"a", "b", "c"}}, {false, k6, {"d", "e", "f", "g"}}}},
        ReadCase{"utf8", "ü,\"ß,€\"\n", 2, {{true, 0, {"ü", "ß,€"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReadLine, AnOverLongLineNeverWidensWhatIsWrittenNext) {
  const std::string in = TempPath("long.csv"), out = TempPath("copy.csv");
  WriteBytes(in, "1,2,3,4\n");
  CWKCsvFile reader, writer;
  OpenForRead(reader, in);
  ASSERT_TRUE(writer.Open(out.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
  reader.SetColumnCount(3);
  writer.SetColumnCount(3);
  EXPECT_FALSE(reader.ReadLine());
  EXPECT_EQ(reader.GetColumnCount(), 4);
  CString text;
  ASSERT_TRUE(reader.ReadColumn(3, text));
  EXPECT_EQ(std::string(text), "4");
  // Writing on the reader's side ends the over-long line: the fourth column is gone.
  EXPECT_FALSE(reader.WriteColumn(3, "x"));
  EXPECT_EQ(reader.GetColumnCount(), 3);
  EXPECT_FALSE(reader.ReadLine());  // end of the file
  EXPECT_EQ(reader.GetError(), CWKCsvFile::errNone);
  for (int i = 0; i < 3; ++i) writer.WriteColumn(i, "v");
  writer.WriteLine();
  writer.Close();
  EXPECT_EQ(ReadBytes(out), "v,v,v\n");
}

// Python's csv module, an independent reader, sees every field exactly as we wrote it. Each row
// comes back as the hex of each field's bytes ('-' for an empty field), one row a line.
std::string Hex(const std::string& bytes) {
  if (bytes.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string RunPython(const std::string& script, int* status) {
  return vx::test::RunCommand("/usr/bin/python3 -c '" + script + "'", *status);
}

TEST(CsvInterop, PythonReadsWhatWeWrite) {
  const std::vector<std::vector<std::string>> rows = {
      {"plain", "a,b", "say \"hi\"", "two\nlines"},
      {" lead", "trail ", "", "Grüße €"},
      {"crlf\r\ninside", "\"", ",", "tab\tinside"},
  };
  const std::string path = TempPath("ours.csv");
  CWKCsvFile csv;
  ASSERT_TRUE(csv.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
  csv.SetColumnCount(4);
  for (const auto& row : rows) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(csv.WriteColumn(i, row[i].c_str()));
    csv.WriteLine();
  }
  csv.Close();
  std::string expected;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) expected += (i ? " " : "") + Hex(row[i]);
    expected += "\n";
  }
  int status = 0;
  std::string got = RunPython(
      "import csv,sys\n"
      "for row in csv.reader(open(\"" + path + "\", newline=\"\", encoding=\"utf-8\")):\n"
      "  print(\" \".join(f.encode(\"utf-8\").hex() or \"-\" for f in row))\n",
      &status);
  ASSERT_EQ(status, 0) << got;
  EXPECT_EQ(got, expected);
}

TEST(CsvInterop, WeReadWhatPythonWrites) {
  const std::string path = TempPath("python.csv");
  int status = 0;
  std::string out = RunPython(
      "import csv\n"
      "w = csv.writer(open(\"" + path + "\", \"w\", newline=\"\", encoding=\"utf-8\"))\n"
      "w.writerow([\"a\", \"b,c\", \"d\\\"e\", \"f\\ng\"])\n"
      "w.writerow([\"\", \"x y\", \"€\", \"\"])\n",
      &status);
  ASSERT_EQ(status, 0) << out;
  // Python ends lines with CR LF; reading takes that as one line end.
  std::vector<ReadLineResult> got = ReadAll(ReadBytes(path), 4);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].columns, (std::vector<std::string>{"a", "b,c", "d\"e", "f\ng"}));
  EXPECT_EQ(got[1].columns, (std::vector<std::string>{"", "x y", "€", ""}));
  EXPECT_TRUE(got[0].ok && got[1].ok);
}

}  // namespace
