// Expression evaluation over a fax-log row, the date and number helpers, and parse errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/expr.h"
#include "platform/rqsdb/rqsdb.h"
#include "platform/rqsdb/tests/faxlog_fixture.h"

namespace vx::rqsdb {
namespace {

// A fax-log record buffer whose columns the cases set by name.
class Row {
 public:
  // Every byte starts as a blank, flag byte included, so a new row is live and all its columns are
  // empty until Set fills them.
  Row() {
    std::vector<FieldDef> defs;
    // The field table has no count; its last entry has a null name, and that ends the loop.
    for (const FIELD4INFO* f = testing::kFaxLogFields; f->name; ++f)
      defs.push_back({f->name, char(f->type), f->len, f->dec, 0});
    std::string error;
    EXPECT_TRUE(MakeSchema(defs, schema_, error)) << error;
    record_.assign(size_t(schema_.record_len), ' ');
  }
  // Writes one column the way a DBF stores it: numbers sit at the right edge, everything else at
  // the left, and blanks fill the rest. "42" in the 10-wide ID becomes eight blanks and 42. The
  // name must be a column of the schema, because the result of Find is used as an index at once.
  // Calls return the row so they can be chained.
  Row& Set(const char* name, const std::string& raw) {
    const FieldDef& f = schema_.fields[size_t(schema_.Find(name))];
    std::string v = raw;
    // The min keeps the unsigned subtraction from wrapping when the text is wider than the column;
    // padding is then zero and the resize below cuts the tail.
    if (f.type == 'N') v = std::string(size_t(f.len) - std::min(v.size(), size_t(f.len)), ' ') + v;
    v.resize(size_t(f.len), ' ');
    std::memcpy(&record_[size_t(f.offset)], v.data(), size_t(f.len));
    return *this;
  }
  Row& Deleted(bool d) {
    // The first byte of a DBF record is its deletion flag, an asterisk for deleted and a blank for
    // live, ahead of the first column.
    record_[0] = d ? '*' : ' ';
    return *this;
  }
  // Parses the text afresh on each call and evaluates it against the bytes as they stand, so a
  // later Set or Deleted shows in the next Eval. The context only points at the row's schema and
  // record. The record number is fixed at 7, which the RECNO() case depends on.
  Value Eval(const std::string& text, const std::string& picture = "MM/DD/YYYY") const {
    Expression e = Expression::Parse(text, schema_);
    RowContext c;
    c.schema = &schema_;
    c.record = record_.data();
    c.recno = 7;
    c.date_picture = picture;
    return e.Evaluate(c);
  }
  const Schema& schema() const { return schema_; }

 private:
  Schema schema_;
  std::vector<char> record_;
};

// Many expected values below are worked out from these numbers, such as Queue 3, Port 2 and the
// one day between SendDate and SentDate. Columns not set here stay blank.
Row JobRow() {
  Row r;
  r.Set("ID", "42").Set("Log", "1").Set("Queue", "3").Set("Port", "2").Set("ReqPort", "2")
      .Set("Priority", "50").Set("SendDate", "20050712").Set("SendTime", "10:00:00")
      .Set("SentDate", "20050713").Set("SentTime", "11:30:15").Set("DestName", "Ann");
  return r;
}

TEST(Expression, FaxLogTagKeys) {
  Row r = JobRow();
  struct Case { const char* expr; const char* key; };
  // The first key is "   3", "20050712", "10:00:00" and "50" run together. STR pads on the left to
  // a fixed width, so comparing the keys as text puts queue 3 before queue 10.
  const Case cases[] = {
      {"STR(Queue, 4, 0) + DTOS(SendDate) + SendTime + STR(Priority, 2, 0)", "   32005071210:00:0050"},
      {"DTOS(SendDate)+SendTime", "2005071210:00:00"},
      {"DTOS(SentDate)+SentTime", "2005071311:30:15"},
      {"STR(Queue, 3, 0) + STR(Port, 3, 0) + STR(Priority, 2, 0)", "  3  250"},
  };
  for (const Case& c : cases) {
    Value v = r.Eval(c.expr);
    EXPECT_EQ(v.type, ValueType::Char) << c.expr;
    EXPECT_EQ(v.str, c.key) << c.expr;
  }
  // A bare numeric column keeps its numeric type and is not turned into text as the joined keys
  // are.
  Value id = r.Eval("ID");
  EXPECT_EQ(id.type, ValueType::Num);
  EXPECT_EQ(id.num, 42);
}

TEST(Expression, FaxLogFiltersFollowStateAndDeletion) {
  struct Case { const char* filter; const char* log; long id; bool deleted; bool expect; };
  // The filters are those of the fax log's tags, tried on both sides of each condition. The last
  // one checks that names and operators work in lower case and that .not. may follow .and. without
  // brackets.
  const Case cases[] = {
      {"(.NOT. DELETED()) .AND. (ID > 0)", "1", 5, false, true},
      {"(.NOT. DELETED()) .AND. (ID > 0)", "1", 5, true, false},
      {"(.NOT. DELETED()) .AND. (ID > 0)", "0", 0, false, false},  // the counter row
      {"DELETED()", "4", 5, true, true},
      {"DELETED()", "4", 5, false, false},
      {"(Log=1) .AND. (.NOT. DELETED())", "1", 5, false, true},
      {"(Log=1) .AND. (.NOT. DELETED())", "1", 5, true, false},
      {"(Log=2) .AND. (.NOT. DELETED())", "1", 5, false, false},
      {"(Log=16) .AND. (.NOT. DELETED())", "16", 5, false, true},
      {"Log = 1  .AND. (.NOT. DELETED())", "1", 5, false, true},
      {"log = 1 .and. .not. deleted()", "8", 5, false, false},
  };
  for (const Case& c : cases) {
    Row r = JobRow();
    r.Set("Log", c.log).Set("ID", std::to_string(c.id)).Deleted(c.deleted);
    Value v = r.Eval(c.filter);
    // The type is asserted first, so the logic member is only read from a logical result.
    ASSERT_EQ(v.type, ValueType::Logic);
    EXPECT_EQ(v.logic, c.expect) << c.filter << " log " << c.log << " deleted " << c.deleted;
  }
}

TEST(Expression, ClientFilterWithBlankPaddedDate) {
  const char* filter = "(SentDate >= CTOD(\" 7/12/2005\") .AND. Log > 2) .or. (log = 1)";
  struct Case { const char* sent; const char* log; bool expect; };
  // Each row isolates one arm. 20040101 fails the date test but passes through log = 1; 20050712
  // with log 2 passes the date test and fails Log > 2. Blank and zero dates count as earlier than
  // the CTOD date, so they need the log = 1 arm to match.
  const Case cases[] = {
      {"20050712", "4", true},  {"20050711", "4", false}, {"20060101", "16", true},
      {"20040101", "1", true},  {"        ", "8", false}, {"   00000", "8", false},
      {"20050712", "2", false},
  };
  for (const Case& c : cases) {
    Row r = JobRow();
    r.Set("SentDate", c.sent).Set("Log", c.log);
    EXPECT_EQ(r.Eval(filter).logic, c.expect) << c.sent << " log " << c.log;
  }
}

// DATE() and TIME() read the kernel clock, so these cases put a manual one in its place. TearDown
// must take it out again, because clock_ dies with the fixture while the kernel still refers to
// it.
class ClockedExpression : public ::testing::Test {
 protected:
  // 2005-07-12 10:00:00 UTC (the tests run with TZ=UTC)
  void SetUp() override { vx::kernel::SetClockForTesting(&clock_); }
  void TearDown() override { vx::kernel::SetClockForTesting(nullptr); }
  // In milliseconds since 1970: 12976 whole days and 36,000,000 more, which is ten hours into the
  // day.
  vx::kernel::ManualClock clock_{1121162400000};
};

TEST_F(ClockedExpression, NextSendableDateCondition) {
  // JobRow sets ReqPort to 2, so the date and time alone decide the result. Times compare as text,
  // which works because HH:MM:SS has a fixed width: on the same day "10:00:00" passes and
  // "10:00:01" does not. An earlier date passes whatever its time, even 23:00:00.
  const char* cond =
      "ReqPort = 2 .AND. ((SendDate < DATE()) .OR. (SendDate <= DATE() .AND. SendTime <= TIME()))";
  struct Case { const char* date; const char* time; bool expect; };
  const Case cases[] = {
      {"20050712", "09:59:59", true},   {"20050712", "10:00:00", true},
      {"20050712", "10:00:01", false},  {"20050712", "23:59:59", false},
      {"20050711", "23:00:00", true},   {"20050713", "00:00:00", false},
      {"        ", "23:59:59", true},   {"   00000", "23:59:59", true},  // blank dates are oldest
  };
  for (const Case& c : cases) {
    Row r = JobRow();
    r.Set("SendDate", c.date).Set("SendTime", c.time);
    EXPECT_EQ(r.Eval(cond).logic, c.expect) << c.date << " " << c.time;
  }
  Row r = JobRow();
  EXPECT_EQ(r.Eval("TIME()").str, "10:00:00");
  EXPECT_EQ(r.Eval("DTOS(DATE())").str, "20050712");
  // Adding a number to a date counts days across the month end: 19 days reach July 31 and the
  // twentieth is August 1.
  EXPECT_EQ(r.Eval("DTOS(DATE() + 20)").str, "20050801");
  // Ten o'clock plus fourteen hours is exactly 00:00:00 on the 13th, the first moment at which
  // DATE() must give the new day.
  clock_.Advance(14 * 3600 * 1000);  // past midnight
  EXPECT_EQ(r.Eval("DTOS(DATE())").str, "20050713");
}

TEST(Expression, FunctionsAndOperators) {
  Row r = JobRow();
  struct Case { const char* expr; const char* text; };
  // STR defaults to a width of 10 and fills the field with asterisks when the number does not fit.
  // SUBSTR counts from 1 and gives empty text when it starts beyond the end. The minus operator
  // joins texts but moves the left one's trailing blanks to the end, so "ab  " - "cd" is "abcd  ".
  // Dates that do not exist or leave the calendar come out as eight blanks.
  const Case texts[] = {
      {"STR(12345, 3, 0)", "***"},      {"STR(3.14159, 6, 2)", "  3.14"},
      {"STR(-5, 4)", "  -5"},           {"STR(7)", "         7"},
      {"UPPER(\"abc\")", "ABC"},        {"TRIM(DestName) + \"!\"", "Ann!"},
      {"RTRIM(\"a  \")", "a"},          {"LTRIM(\"  a\")", "a"},
      {"SUBSTR(\"abcdef\", 2, 3)", "bcd"}, {"SUBSTR(\"abc\", 9)", ""},
      {"IIF(Log = 1, \"yes\", \"no\")", "yes"}, {"\"ab  \" - \"cd\"", "abcd  "},
      {"DTOC(SendDate)", "07/12/2005"}, {"DTOS(CTOD(\"02/30/2005\"))", "        "},
      {"DTOS(SendDate + 99999999999)", "        "}, {"DTOS(SendDate - 99999999999)", "        "},
  };
  for (const Case& c : texts) EXPECT_EQ(r.Eval(c.expr).str, c.text) << c.expr;
  struct Truth { const char* expr; bool expect; };
  // A single = compares only as far as the right-hand text reaches, so "Ann" equals "An". The ==
  // form compares everything, and the padded 64-byte DestName matches "Ann" only after TRIM. The $
  // operator asks whether the left text occurs inside the right one.
  const Truth truths[] = {
      {"\"nn\" $ DestName", true},  {"\"An\" $ DestName", true},   {"DestName = \"An\"", true},
      {"DestName == \"Ann\"", false}, {"TRIM(DestName) == \"Ann\"", true},
      {"Log # 2", true},            {"Log <> 1", false},           {"Log != 1", false},
      {"VAL(\" 42\") = ID", true},  {"RECNO() = 7", true},         {"-Log < 0", true},
      {"Queue * 2 + 1 = 7", true},  {".T. .AND. .NOT. .F.", true}, {"SendDate - 1 < SendDate", true},
      {"SentDate - SendDate = 1", true}, {"DELETED() = .F.", true},
  };
  for (const Truth& t : truths) EXPECT_EQ(r.Eval(t.expr).logic, t.expect) << t.expr;
}

// Counts, widths and decimals come from index files and filter texts: huge, negative, NaN and
// infinite ones give a defined text, never an undefined conversion.
TEST(Expression, OutOfRangeNumbersAreClamped) {
  Row r = JobRow();
  // A 1 with 400 zeros is beyond the largest double, about 1.8e308.
  const std::string inf = "1" + std::string(400, '0');  // reads as infinity
  // Infinity minus infinity is NaN, the only way these texts produce one, as the expressions have
  // no literal for it.
  const std::string nan = "(" + inf + " - " + inf + ")";
  // Finite, about 5.6e54, but far outside every integer type, so it tests the range check apart
  // from the infinity check.
  const std::string huge = "56" + std::string(53, '0');
  // REPLICATE adds whole copies only. Two-byte copies stop at 65534 bytes, since one more would
  // pass the limit of 65535.
  std::string ab_bounded;
  while (ab_bounded.size() + 2 <= 65535) ab_bounded += "ab";
  struct Case { std::string expr; std::string text; };
  // Decimals are held to the width less two, for a digit and the point: width 4 leaves 2, giving
  // "5.00", and width 6 leaves 4. Widths are held between 1 and 255. NaN counts as zero decimals
  // or the smallest width, and as an empty result in the text functions. Day counts lose their
  // fraction, so adding 1.5 moves one day.
  const Case cases[] = {
      {"STR(5, 4, 4444444444)", "5.00"},   {"STR(5, 4, " + inf + ")", "5.00"},
      {"STR(5, 4, " + nan + ")", "   5"},  {"STR(5, 6, " + huge + ")", "5.0000"},
      {"STR(5, -3)", "5"},                 {"STR(5, " + nan + ")", "5"},
      {"STR(5, " + inf + ")", std::string(254, ' ') + "5"},
      {"STR(" + inf + ")", "**********"},  {"STR(" + nan + ", 3)", "***"},
      {"STR(7, 10, -2)", "         7"},    {"STR(7, 3, 1)", "7.0"},
      {"SUBSTR(\"abcdef\", " + inf + ")", ""}, {"SUBSTR(\"abcdef\", 2, " + inf + ")", "bcdef"},
      {"SUBSTR(\"abcdef\", " + nan + ")", ""}, {"SUBSTR(\"abcdef\", 2, " + nan + ")", ""},
      {"SUBSTR(\"abcdef\", -" + huge + ", 2)", ""}, {"SUBSTR(\"abcdef\", 5, -4)", ""},
      {"LEFT(\"abc\", 2)", "ab"},          {"LEFT(\"abc\", " + huge + ")", "abc"},
      {"LEFT(\"abc\", -1)", ""},           {"LEFT(\"abc\", " + nan + ")", ""},
      {"RIGHT(\"abc\", 2)", "bc"},         {"RIGHT(\"abc\", " + inf + ")", "abc"},
      {"RIGHT(\"abc\", -" + inf + ")", ""},
      {"REPLICATE(\"ab\", 3)", "ababab"},  {"REPLICATE(\"ab\", " + nan + ")", ""},
      {"REPLICATE(\"ab\", " + inf + ")", ab_bounded},
      {"REPLICATE(\"\", " + huge + ")", ""}, {"SPACE(3)", "   "},
      {"SPACE(-5)", ""},                   {"SPACE(" + huge + ")", std::string(65535, ' ')},
      {"DTOS(SendDate + " + inf + ")", "        "}, {"DTOS(SendDate - " + nan + ")", "        "},
      {"DTOS(SendDate + 1.5)", "20050713"},
  };
  for (const Case& c : cases) {
    // The message shows only the first 60 characters, because some expressions hold hundreds of
    // digits.
    EXPECT_EQ(r.Eval(c.expr).str, c.text) << c.expr.substr(0, 60);
  }
  // A date pushed off the calendar is blank, so an index over it files it with the blank dates.
  EXPECT_EQ(r.Eval("SendDate + " + huge).num, 0);
  EXPECT_EQ(r.Eval("SendDate - " + nan).num, 0);
  // Texts built by repetition and joining stay bounded.
  EXPECT_EQ(r.Eval("SPACE(60000) + SPACE(60000)").str.size(), 65535u);
}

TEST(Expression, ErrorsAreReportedNotCrashes) {
  Row r;
  // All of these must fail in Parse, before any record is read. That includes type errors, such as
  // joining a number and a text in IIF, comparing the memo column, or giving DTOS a number, so a
  // filter that parses has consistent types.
  const char* bad[] = {
      "",        "Log =",         "(Log = 1",    "Log = 1)",    "Nope = 1",
      "Log = \"x\"", "STR()",     "UNKNOWN(1)",  "Log .FOO. 1", "\"open",
      "F_EXTRA = \"a\"", "DestName * 2", ".NOT. Log", "Log = 1 .AND. DestName", "1 2",
      "SUBSTR(1, 2)", "IIF(.T., 1, \"a\")", "Log @ 1", "DTOS(Log)",
  };
  for (const char* text : bad) {
    EXPECT_THROW(Expression::Parse(text, r.schema()), ExprError) << "'" << text << "'";
  }
  // The brackets balance and the text is otherwise valid, so it can only be refused for its size
  // or nesting. A recursive parser without such a limit could run out of stack here.
  std::string deep(5000, '(');
  EXPECT_THROW(Expression::Parse(deep + "1" + std::string(5000, ')'), r.schema()), ExprError);
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += ".NOT. ";
  EXPECT_THROW(Expression::Parse(nots + ".T.", r.schema()), ExprError);
}

TEST(DateHelpers, PicturesAndDayNumbers) {
  char buf[32];
  // The leading blank stands for a zero in the month, as in the client filter above.
  date4init(buf, " 7/12/2005", "MM/DD/YYYY");
  EXPECT_STREQ(buf, "20050712");
  date4init(buf, "07/12/2005", "MM/DD/CCYY");
  EXPECT_STREQ(buf, "20050712");
  date4init(buf, "13/45/2005", "MM/DD/YYYY");
  EXPECT_STREQ(buf, "        ");
  date4format("20050712", buf, "MM/DD/YYYY");
  EXPECT_STREQ(buf, "07/12/2005");
  date4format("20050712", buf, "CCYYMMDD");
  EXPECT_STREQ(buf, "20050712");
  // The picture's separators stay in place when the date is blank.
  date4format("        ", buf, "MM/DD/YYYY");
  EXPECT_STREQ(buf, "  /  /    ");
  // 2000-01-01 is Julian day 2451545; 2005-07-12 is 2019 days later.
  EXPECT_EQ(date4long("20000101"), 2451545);
  EXPECT_EQ(date4long("20050712"), 2451545 + 2019);
  EXPECT_EQ(date4long("   00000"), 0);
  EXPECT_EQ(date4long("        "), 0);
  // February 30 has the form of a date but is not one, and gets the same 0 as a blank date.
  EXPECT_EQ(date4long("20050230"), 0);
  date4assign(buf, 2451545 + 2019);
  EXPECT_STREQ(buf, "20050712");
  date4assign(buf, 0);
  EXPECT_STREQ(buf, "        ");
  // The step of 97 days keeps landing on different days and months, leap years included, while
  // needing only about 750 checks for two centuries.
  for (LONG day = 2415021; day < 2488070; day += 97) {  // 1900..2100 round trip
    date4assign(buf, day);
    ASSERT_EQ(date4long(buf), day) << buf;
  }
}

TEST(TextHelpers, NumbersAndPictures) {
  char buf[32];
  std::memset(buf, 0, sizeof buf);
  c4ltoa45(7, buf, 5);
  EXPECT_EQ(std::string(buf, 5), "    7");
  // A negative width asks for leading zeros instead of blanks. The sign takes one of the five
  // places, so -7 becomes -0007.
  c4ltoa45(7, buf, -5);
  EXPECT_EQ(std::string(buf, 5), "00007");
  c4ltoa45(-7, buf, -5);
  EXPECT_EQ(std::string(buf, 5), "-0007");
  // Six digits do not fit in five places, and the column is filled with asterisks rather than cut
  // to a wrong number.
  c4ltoa45(123456, buf, 5);
  EXPECT_EQ(std::string(buf, 5), "*****");
  c4dtoa45(2.5, buf, 6, 2);
  EXPECT_EQ(std::string(buf, 6), "  2.50");
  std::vector<char> wide(600, '?');  // wider than any column, still written whole
  c4dtoa45(-2.5, wide.data(), 600, 1);
  EXPECT_EQ(std::string(wide.data(), 600), std::string(596, ' ') + "-2.5");
  // The length bounds the read, as columns have no terminator, and parsing stops at the first
  // character that is not part of the number.
  EXPECT_EQ(c4atol("   42xx", 5), 42);
  EXPECT_EQ(c4atol("     ", 5), 0);
  EXPECT_DOUBLE_EQ(c4atod(" -3.25", 6), -3.25);
  EXPECT_EQ(c4atol(" -17", 4), -17);
  EXPECT_EQ(c4atol("9999999999", 10), INT32_MAX);  // held to the range, as a damaged column may
  EXPECT_EQ(c4atol("-9999999999", 11), INT32_MIN);
  EXPECT_DOUBLE_EQ(c4atod("12345678901234567890", 20), 12345678901234567890.0);
  EXPECT_DOUBLE_EQ(c4atod("   7.", 5), 7.0);
  // The picture of the result comes before the picture of the input; the second call swaps both
  // and gets the first text back.
  c4encode(buf, "20050712", "MM/DD/CCYY", "CCYYMMDD");
  EXPECT_STREQ(buf, "07/12/2005");
  c4encode(buf, "07/12/2005", "CCYYMMDD", "MM/DD/CCYY");
  EXPECT_STREQ(buf, "20050712");
  // The count includes the terminator, so 4 copies three characters.
  u4ncpy(buf, "abcdef", 4);
  EXPECT_STREQ(buf, "abc");
}

}  // namespace
}  // namespace vx::rqsdb
