// Plain text drawn as fax pages: the same text written another way (Windows-1252, tabs, CR LF, a
// byte-order mark) draws the same pages; form feeds start pages; a long line of Japanese wraps by
// the width its characters take, filling the line and losing none of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sarvlib/TextPages.h"
#include "platform/sarvlib/tests/InkBands.h"

namespace vx::sarvlib {
namespace {

using imaging::BilevelPage;

// A US letter page at the fax queue's 200 dpi.
constexpr TextPageGeometry kPage{1700, 2200, 200, 200};

std::vector<BilevelPage> Draw(const std::string& text) {
  std::vector<BilevelPage> pages;
  EXPECT_TRUE(DrawTextPages(text, kPage, [&](BilevelPage&& page) {
    pages.push_back(std::move(page));
    return true;
  }));
  return pages;
}

long InkCount(const BilevelPage& p) {
  long n = 0;
  for (uint8_t b : p.rows) n += __builtin_popcount(b);
  return n;
}

TEST(TextPages, TheSameTextWrittenAnotherWayDrawsTheSamePages) {
  struct Case {
    const char* what;
    std::string text, same;
  } cases[] = {
      {"Windows-1252", "Gr\xFC\xDF" "e \x80 10, \x93zitiert\x94", "Grüße € 10, “zitiert”"},
      {"tabs", "a\tbc\tdef\tg", "a       bc      def     g"},
      {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"byte-order mark", "\xEF\xBB\xBFhello", "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BilevelPage> a = Draw(c.text), b = Draw(c.same);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_GT(InkCount(a[0]), 100);
    EXPECT_TRUE(a[0].rows == b[0].rows);
  }
}

TEST(TextPages, FormFeedsStartPagesAndAFullPageNeedsNone) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "x\n";
  const size_t per_page = testing::InkBands(Draw(many)[0]).size();
  ASSERT_GT(per_page, 40u);
  std::string full;
  for (size_t i = 0; i < per_page; ++i) full += "line\n";
  struct Case {
    const char* what;
    std::string text;
    size_t pages;
  } cases[] = {
      {"empty", "", 1},
      {"a form feed between", "a\fb", 2},
      {"a form feed at the end", "a\f", 1},
      {"two form feeds: a blank page between", "a\f\fb", 3},
      {"a full page then a form feed", full + "\fnext", 2},
      {"one line more than a page", full + "next", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Draw(c.text).size(), c.pages) << c.what;
}

TEST(TextPages, ALongLineOfJapaneseFillsTheLineAndLosesNoCharacter) {
  const std::string glyph = "国";
  std::string line;
  for (int i = 0; i < 120; ++i) line += glyph;
  const std::vector<BilevelPage> one = Draw(glyph), pages = Draw(line);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<testing::InkBand> single = testing::InkBands(one[0]), bands = testing::InkBands(pages[0]);
  ASSERT_EQ(single.size(), 1u);
  ASSERT_GE(bands.size(), 2u);
  const int glyph_width = single[0].right - single[0].left + 1;
  const int left_margin = single[0].left, right_margin = kPage.width - left_margin;
  for (size_t i = 0; i < bands.size(); ++i) {
    EXPECT_GE(bands[i].left, left_margin) << "line " << i;
    EXPECT_LT(bands[i].right, right_margin) << "line " << i;
  }
  // Wrapped where the next character would cross the margin, not at a count of bytes or cells.
  EXPECT_GT(bands[0].right, right_margin - 2 * glyph_width);
  // Every character drawn whole, none split into replacement marks: the ink of 120 of them.
  EXPECT_NEAR(double(InkCount(pages[0])) / double(InkCount(one[0])), 120.0, 1.0);
}

}  // namespace
}  // namespace vx::sarvlib
