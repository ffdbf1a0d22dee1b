/*
 * Checks the date and time texts against fixed expected strings, and the choice and order of
 * record dates against records built by hand. One parameterized test runs the same five checks for
 * each language; the others walk small tables or single values. Two kinds of process-wide state
 * are changed along the way: the environment variables that pick the user's language, and the
 * kernel clock, which is replaced so that "now" has a known value.
 */
#include "faxservices/DateTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "platform/kernel/clock.h"

namespace vx::server {
namespace {

// wDayOfWeek stays 0 whatever the date, so the day names expected below must be worked out from
// year, month and day.
SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME t{};
  t.wYear = WORD(y), t.wMonth = WORD(mo), t.wDay = WORD(d);
  t.wHour = WORD(h), t.wMinute = WORD(mi), t.wSecond = WORD(s);
  return t;
}

// One language and time with the four texts expected for it. date_with_weekday includes its
// closing blank.
struct LocaleCase {
  LANGID language;
  SYSTEMTIME time;
  const char* date_with_weekday;
  const char* time_no_seconds;
  const char* date_picture;
  const char* time_picture;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a failing case as its
// text instead of raw bytes, so it must stay in the namespace of LocaleCase.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.date_with_weekday << c.time_no_seconds; }

class DateTextsPerLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DateTextsPerLocale, TextsAndPictures) {
  const LocaleCase& c = GetParam();
  // A language ID with the default sort order, which is 0, is also a locale ID, so it needs no
  // conversion.
  const LCID locale = c.language;
  EXPECT_EQ(FormatDateWithWeekday(c.time, locale), c.date_with_weekday);
  EXPECT_EQ(FormatTimeNoSeconds(c.time, locale), c.time_no_seconds);
  // The two parts are joined with nothing between them, which also proves that the date brings its
  // own blank.
  EXPECT_EQ(FormatLocaleDateTime(c.time, locale), std::string(c.date_with_weekday) + c.time_no_seconds);
  EXPECT_EQ(BuildLocaleDateFormat(locale), c.date_picture);
  EXPECT_EQ(BuildLocaleTimeFormat(locale), c.time_picture);
}

// 12 July 2005 was a Tuesday ("火" in Japanese); 1 January 2000 a Saturday ("土").
INSTANTIATE_TEST_SUITE_P(
    Locales, DateTextsPerLocale,
    ::testing::Values(
        LocaleCase{0x0409, At(2005, 7, 12, 14, 5, 9), "Tue 7/12/2005 ", "2:05 PM", "ddd M/d/yyyy", "h:mm tt"},
        LocaleCase{0x0409, At(2000, 1, 1, 0, 0, 59), "Sat 1/1/2000 ", "12:00 AM", "ddd M/d/yyyy", "h:mm tt"},
        LocaleCase{0x0809, At(2005, 7, 12, 9, 30, 0), "Tue 12/07/2005 ", "09:30", "ddd dd/MM/yyyy", "HH:mm"},
        LocaleCase{0x0407, At(2005, 7, 12, 14, 5, 9), "Di 12.07.2005 ", "14:05", "ddd dd.MM.yyyy", "HH:mm"},
        LocaleCase{0x0411, At(2005, 7, 12, 14, 5, 9), "2005/07/12 \xE7\x81\xAB ", "14:05", "ddd yyyy/MM/dd", "H:mm"},
        LocaleCase{0x0411, At(2000, 1, 1, 0, 0, 0), "2000/01/01 \xE5\x9C\x9F ", "0:00", "ddd yyyy/MM/dd", "H:mm"},
        // Languages without an entry: their primary language's, else US English.
        LocaleCase{0x0C09, At(2005, 7, 12, 14, 5, 9), "Tue 7/12/2005 ", "2:05 PM", "ddd M/d/yyyy", "h:mm tt"},
        LocaleCase{0x040C, At(2005, 7, 12, 14, 5, 9), "Tue 7/12/2005 ", "2:05 PM", "ddd M/d/yyyy", "h:mm tt"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) {
      char name[32];
      // Parameterized test names must be unique and may hold only letters, digits and underscores.
      // The index separates cases that share a language: lang0409_0 and lang0409_1.
      std::snprintf(name, sizeof name, "lang%04X_%d", info.param.language, int(info.index));
      return std::string(name);
    });

// The rows cover a separator that matches, one that does not, a picture without seconds, and
// seconds at the very start. In the last of these no separator stands before the seconds, so
// "ss:HH:mm" keeps its colon and becomes ":HH:mm".
TEST(DateTexts, SecondsLeaveTheTimePicture) {
  struct Case {
    const char* format;
    const char* separator;
    const char* expected;
  } cases[] = {
      {"h:mm:ss tt", ":", "h:mm tt"},
      {"HH.mm.ss", ":", "HH.mm."},  // the dot is not the separator: only the seconds go
      {"HH:mm", ":", "HH:mm"},
      {"H:mm:s", ":", "H:mm"},
      {"ss:HH:mm", ":", ":HH:mm"},
      {"H.mm.ss", ".", "H.mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildTimeFormatWithoutSeconds(c.format, c.separator), c.expected) << c.format;
}

TEST(DateTexts, PicturesNumbersAndDurations) {
  const LCID en = 0x0409;
  SYSTEMTIME t = At(2005, 7, 12, 14, 5, 9);
  // Text in quotes is copied without the quotes, the pair '' gives one quote, and a single t gives
  // the first letter of PM.
  EXPECT_EQ(FormatPicture("dddd dd MMM yy 'at' HH:mm:ss t ''", t, en), "Tuesday 12 Jul 05 at 14:05:09 P '");
  EXPECT_EQ(FormatPicture("ddd d MMMM", t, en), "Tue 12 July");
  EXPECT_EQ(FormatNumericDate(t), " 7/12/2005");
  EXPECT_EQ(FormatSecondsMinSec(59, en), "0:59");
  EXPECT_EQ(FormatSecondsMinSec(60, en), "1:0");
  EXPECT_EQ(FormatSecondsMinSec(185, en), "3:5");
}

// The user's language comes from LC_ALL, then LC_TIME, then LANG; no system locale data is read.
TEST(DateTexts, TheEnvironmentPicksTheLanguage) {
  struct Case {
    const char* lang;
    const char* lc_time;
    const char* date_time;
    const char* full_day;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, "Di 12.07.2005 14:05", "Dienstag"},
      {"de_DE.UTF-8", "ja_JP.UTF-8", "2005/07/12 \xE7\x81\xAB 14:05", "\xE7\x81\xAB\xE6\x9B\x9C\xE6\x97\xA5"},
      {"en_US.UTF-8", nullptr, "Tue 7/12/2005 2:05 PM", "Tuesday"},
      {"C", "de_DE", "Di 12.07.2005 14:05", "Dienstag"},
  };
  const SYSTEMTIME t = At(2005, 7, 12, 14, 5, 9);
  // LC_ALL outranks the two variables set in the loop, so a value from the caller's shell would
  // decide each row.
  unsetenv("LC_ALL");
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    // A row without LC_TIME has to remove it, or the Japanese setting of the second row would
    // still hold in the English one.
    if (c.lc_time) setenv("LC_TIME", c.lc_time, 1);
    else unsetenv("LC_TIME");
    EXPECT_EQ(FormatLocaleDateTime(t, CurrentDateLocale()), c.date_time) << c.lang;
    EXPECT_EQ(FormatPicture("dddd", t, CurrentDateLocale()), c.full_day) << c.lang;
  }
}

TEST(DateTexts, RecordDateOrderFollowsTheJobState) {
  kernel::ManualClock clock(1'120'000'000'000);  // 2005-06-28 23:06:40 UTC
  kernel::SetClockForTesting(&clock);
  shared::FaxSendRecord r;
  const shared::FaxTime send{2005, 7, 12, 8, 0, 0}, sent{2005, 7, 13, 9, 30, 5};

  // Sets the state on the shared record and leaves it there, so later checks start from the last
  // state used. The result goes into a FaxTime so that it can be compared with the times stored.
  auto date = [&](uint16_t state) {
    r.Set(shared::fsr::kLog, state);
    SYSTEMTIME t = GetFaxRecordDate(r);
    return shared::FaxTime{int16_t(t.wYear), int16_t(t.wMonth), int16_t(t.wDay),
                           int16_t(t.wHour), int16_t(t.wMinute), int16_t(t.wSecond)};
  };
  EXPECT_EQ(date(1), (shared::FaxTime{2005, 6, 28, 23, 6, 40}));  // nothing set: now
  r.SetTime(shared::fsr::kSentTime, sent);
  EXPECT_EQ(date(1), sent);  // a pending job without a send time takes its sent time
  r.SetTime(shared::fsr::kSendTime, send);
  EXPECT_EQ(date(1), send);
  EXPECT_EQ(date(4), sent);
  EXPECT_EQ(date(16), sent);
  r.SetTime(shared::fsr::kSentTime, shared::FaxTime{2005, 2, 30, 9, 0, 0});  // no such day
  EXPECT_EQ(date(4), send);

  // Copied after the sent time became invalid, so both records are dated by their send times,
  // which differ by one second.
  shared::FaxSendRecord later = r;
  later.SetTime(shared::fsr::kSendTime, shared::FaxTime{2005, 7, 12, 8, 0, 1});
  // The calls above left state 4 in the record; both get state 1 so that just the send time
  // differs.
  r.Set(shared::fsr::kLog, 1);
  later.Set(shared::fsr::kLog, 1);
  EXPECT_TRUE(CompareFaxRecordDates(r, later));
  EXPECT_FALSE(CompareFaxRecordDates(later, r));
  EXPECT_FALSE(CompareFaxRecordDates(r, r));
  EXPECT_FALSE(IsFaxRecordNotEarlier(r, later));
  EXPECT_TRUE(IsFaxRecordNotEarlier(later, r));
  EXPECT_TRUE(IsFaxRecordNotEarlier(r, r));
  // The clock is a local of this test, so the kernel must let go of its address before the test
  // ends.
  kernel::SetClockForTesting(nullptr);
}

// The client's faces: its date values, a record block it holds, and the duration with its unit.
TEST(DateTexts, ClientFacesGiveTheSameTexts) {
  const COleDateTime when(2005, 7, 12, 14, 5, 9);
  EXPECT_EQ(FormatNumericDate(when), CString(" 7/12/2005"));
  EXPECT_EQ(FormatLocaleDateTime(when), CString("Tue 7/12/2005 2:05 PM"));
  EXPECT_EQ(FormatSecondsMinSec(185L), CString("3:5 (mm:ss)"));
  EXPECT_EQ(FormatSecondsMinSec(-4L), CString("0:0 (mm:ss)"));

  shared::FaxSendRecord r;
  r.Set(shared::fsr::kLog, uint16_t(16));
  r.SetTime(shared::fsr::kSentTime, shared::FaxTime{2005, 7, 13, 9, 30, 5});
  // The cast selects the client's overload. A plain byte pointer would pick the one returning
  // SYSTEMTIME, which also converts to COleDateTime, and the test would pass by it unnoticed.
  const COleDateTime date = GetFaxRecordDate(static_cast<LPCVOID>(r.Data()));
  EXPECT_EQ(date, COleDateTime(2005, 7, 13, 9, 30, 5));
}

}  // namespace
}  // namespace vx::server
