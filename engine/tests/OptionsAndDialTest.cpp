// The per-fax option text and the dial string.
#include <gtest/gtest.h>

#include "engine/DialString.h"
#include "engine/FaxOptions.h"

namespace vx::engine {
namespace {

TEST(FaxOptionsTest, Table) {
  struct Case {
    const char* text;
    bool color, deleted, viewed;
    int32_t value;
    std::vector<std::string> pages;
    bool plain;  // every field read as written (no notes)
  } cases[] = {
      {"1,0,0,0,scan00b,1", true, false, false, 0,
       {"scan000", "scan001", "scan002", "scan003", "scan004", "scan005", "scan006", "scan007",
        "scan008", "scan009", "scan00a", "scan00b"}, true},
      {"1,0,0,0,a002+b000,1", true, false, false, 0, {"a000", "a001", "a002", "b000"}, true},
      {"1,10,1,0,x000,0", false, false, true, 0, {"x000"}, true},  // a two-character flag counts as 0
      {"1,1,0,1234,/c/P00A,1,1,x,y", true, true, false, 1234,
       {"/c/P000", "/c/P001", "/c/P002", "/c/P003", "/c/P004", "/c/P005", "/c/P006", "/c/P007",
        "/c/P008", "/c/P009", "/c/P00a"}, true},
      {"1,0,0", false, false, false, 0, {}, true},              // fewer than four fields
      {"", false, false, false, 0, {}, true},
      {"1,0,0,0,,1", true, false, false, 0, {}, true},         // no pages
      // One malformed field each: it reads as the client's atoi reads it, the others survive.
      {"1,x,1,0,p001,1", true, false, true, 0, {"p000", "p001"}, false},       // a flag that is no digit
      {"1,0,0,12a,p001,1", true, false, false, 12, {"p000", "p001"}, false},   // number with a tail
      {"1,0,0,-7,p001,1", true, false, false, -7, {"p000", "p001"}, true},
      {"1,0,0,0,p001,1x", true, false, false, 0, {"p000", "p001"}, false},     // colour "1x" is 1
      {"1,0,0,0,p001,yes", false, false, false, 0, {"p000", "p001"}, false},   // colour not a number
      {"1,0,0,0,a001+pagexyz+b000,1", true, false, false, 0, {"a000", "a001", "page000", "b000"}, false},
      {"1,0,0,0,a+++b001+,0", false, false, false, 0, {"a", "b000", "b001"}, false},  // 'a' has no number
      {"1,0,0,0,p1g0,1", true, false, false, 0, {"p000", "p001"}, false},  // "%x" stops at the 'g'
  };
  for (const auto& c : cases) {
    FaxOptions o;
    o.Parse(c.text, 5);
    EXPECT_EQ(o.IsColorEnabled(), c.color) << c.text;
    EXPECT_EQ(o.GetDeleted(), c.deleted) << c.text;
    EXPECT_EQ(o.GetViewed(), c.viewed) << c.text;
    EXPECT_EQ(o.Value(), c.value) << c.text;
    EXPECT_EQ(o.Notes().empty(), c.plain) << c.text << ": " << o.Notes();
    std::vector<std::string> pages;
    for (size_t i = 0; i < o.GetPageCount(); ++i) pages.push_back(o.GetPageName(i));
    EXPECT_EQ(pages, c.pages) << c.text;
    EXPECT_EQ(o.GetPageName(o.GetPageCount()), "");  // out of range: empty, never a crash
  }
}

TEST(FaxOptionsTest, ParsingStopsAtTheLastField) {
  FaxOptions o;
  o.Parse("1,0,0,0,p000,1,1", 5);
  EXPECT_FALSE(o.GetSecondFlag());  // field 6 is not read with a last field of 5
  o.Parse("1,0,0,0,p000,1,1", 6);
  EXPECT_TRUE(o.GetSecondFlag());
}

TEST(FaxOptionsTest, TifPartsStayWholeInTheSecondExpansion) {
  std::vector<std::string> names;
  FaxOptions::ExpandPageList("cover.TIF+p001", true, &names, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"cover.TIF", "p000", "p001"}));
}

TEST(DialStringTest, Table) {
  SimpleDialingLocation us("1", "212", "1", "011");
  SimpleDialingLocation uk("44", "20", "0", "00");
  SimpleDialingLocation pulse("1", "212", "1", "011", true);
  struct Case {
    const char* dest;
    const DialingLocation* where;
    const char* dial;  // null: refused
  } cases[] = {
      {"555-1234", &us, "T555-1234"},
      {"(555) 123 4567", &us, "T5551234567"},
      {"9,555*70#", &us, "T9,555*70#"},
      {"w123p4", &us, "TW123P4"},
      {"555 1234", &pulse, "P5551234"},
      {"+1 (555) 123-4567", &us, "T1555123-4567"},
      {"+1 (212) 555-0100", &us, "T555-0100"},
      {"+44 (20) 7946 0000", &us, "T011442079460000"},
      {"+44 (20) 7946 0000", &uk, "T79460000"},
      {"+1 555 0100", &us, "T5550100"},
      {"555-1234\rATS0=1&W", &us, nullptr},
      {"555;ATH", &us, nullptr},
      {"ATDT5551234", &us, nullptr},
      {"5551234\n", &us, nullptr},
      {"", &us, nullptr},
      {"+", &us, nullptr},
      {"+1 (5a5) 1234", &us, nullptr},
      {"+1 (555) 123-4567", nullptr, nullptr},  // a canonical number needs a location
  };
  for (const auto& c : cases) {
    std::string dial, error;
    bool ok = BuildDialString(c.dest, c.where, &dial, &error);
    if (!c.dial) {
      EXPECT_FALSE(ok) << c.dest << " gave " << dial;
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_TRUE(ok) << c.dest << ": " << error;
      EXPECT_EQ(dial, c.dial) << c.dest;
    }
  }
}

}  // namespace
}  // namespace vx::engine
