// COleDateTime and COleDateTimeSpan: the day count from 1899-12-30 on both sides of it, parts,
// arithmetic, status and the user's formats.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/mfc/oledatetime.h"

namespace {

// Each row is checked in both directions: the parts must give the day count, and the day count
// must give back the same parts. Before the zero date the whole part counts days backwards, while
// the fraction still runs forwards from midnight. So -1.25 is day -1 at 06:00, and -1.75 is the
// same day at 18:00 although it is the smaller number.
TEST(OleDateTime, DaysCountFromTheZeroDateOnBothSides) {
  struct Case {
    int y, mo, d, h, mi, s;
    double dt;
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},      {1899, 12, 31, 0, 0, 0, 1.0},      {1900, 1, 1, 0, 0, 0, 2.0},
      {1899, 12, 30, 6, 0, 0, 0.25},     {1899, 12, 29, 6, 0, 0, -1.25},    {1899, 12, 29, 18, 0, 0, -1.75},
      {1899, 12, 28, 0, 0, 0, -2.0},     {2000, 2, 29, 12, 0, 0, 36585.5},  {1970, 1, 1, 0, 0, 0, 25569.0},
      {100, 1, 1, 0, 0, 0, -657434.0},   {9999, 12, 31, 0, 0, 0, 2958465.0}, {1800, 1, 1, 0, 0, 0, -36522.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(t.m_dt, c.dt);
    COleDateTime back(c.dt);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
  }
  // 1899-12-30 was a Saturday; 2000-02-29 a Tuesday, the 60th day of its year.
  EXPECT_EQ(COleDateTime(0.0).GetDayOfWeek(), 7);
  // Days of the week run from 1 for Sunday to 7 for Saturday, so Tuesday is 3.
  EXPECT_EQ(COleDateTime(2000, 2, 29, 0, 0, 0).GetDayOfWeek(), 3);
  EXPECT_EQ(COleDateTime(2000, 2, 29, 0, 0, 0).GetDayOfYear(), 60);
  // The day is the whole part cut towards zero, -1, which is Friday the 29th. Rounding down to -2
  // would give Thursday.
  EXPECT_EQ(COleDateTime(-1.25).GetDayOfWeek(), 6);
  // Times just short of a second round to it rather than read a second early.
  EXPECT_EQ(COleDateTime(10.0 + 59.9999 / 86400).GetSecond(), 0);
  // 59.9999 seconds rounds to 60, and the carry has to reach the minute: 00:01:00, not 00:00:00 or
  // 00:00:59.
  EXPECT_EQ(COleDateTime(10.0 + 59.9999 / 86400).GetMinute(), 1);
}

TEST(OleDateTime, ImpossiblePartsMakeAnInvalidValue) {
  // Each row has one part out of range for its date. 1900 is no leap year, being divisible by 100
  // but not by 400, and years are accepted from 100 to 9999 only.
  const int bad[][6] = {{2001, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
                        {2000, 4, 31, 0, 0, 0}, {2000, 1, 0, 0, 0, 0},  {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0},
                        {2000, 1, 1, 0, 0, 60}, {99, 1, 1, 0, 0, 0},    {10000, 1, 1, 0, 0, 0}, {2000, 1, 1, -1, 0, 0}};
  for (const auto& b : bad) {
    COleDateTime t;
    // The setters return 1 for refused parts and 0 for success, the reverse of a BOOL.
    EXPECT_EQ(t.SetDateTime(b[0], b[1], b[2], b[3], b[4], b[5]), 1) << b[0] << "-" << b[1] << "-" << b[2];
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
    EXPECT_STREQ(t.Format(), "Invalid DateTime");
  }
  COleDateTime leap;
  EXPECT_EQ(leap.SetDate(2004, 2, 29), 0);
  EXPECT_EQ(leap.GetStatus(), COleDateTime::valid);
  // Out of the calendar's range: no parts.
  EXPECT_EQ(COleDateTime(3e6).GetYear(), AFX_OLE_DATETIME_ERROR);
  // Null is a status apart from invalid: it formats as an empty string rather than as an error
  // text.
  COleDateTime nothing;
  nothing.SetStatus(COleDateTime::null);
  EXPECT_STREQ(nothing.Format(), "");
}

TEST(OleDateTime, SpansAndArithmeticFollowTheTimeLine) {
  COleDateTime eve(1899, 12, 29, 18, 0, 0), morning(1899, 12, 30, 6, 0, 0);
  // The stored values are -1.75 and 0.25, and subtracting them directly would give two days. Both
  // must first be put on a straight time line, as -0.25 and 0.25, for the gap to come out as half
  // a day.
  COleDateTimeSpan gap = morning - eve;
  EXPECT_DOUBLE_EQ(gap.GetTotalHours(), 12.0);
  EXPECT_TRUE(eve < morning);
  // Before the zero date a larger fraction is a later time of the same day.
  EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.75));
  EXPECT_TRUE(eve + gap == morning);
  EXPECT_TRUE(morning - gap == eve);

  COleDateTime t(2000, 2, 28, 23, 30, 0);
  t += COleDateTimeSpan(0, 1, 0, 0);
  EXPECT_EQ(t.GetMonth(), 2);
  EXPECT_EQ(t.GetDay(), 29);
  EXPECT_EQ(t.GetHour(), 0);
  EXPECT_EQ(t.GetMinute(), 30);
  // 366 days back from 29 February 2000 is 28 February 1999: one day to the 28th, then 365 more.
  t -= COleDateTimeSpan(366, 0, 0, 0);
  EXPECT_EQ(t.GetYear(), 1999);
  EXPECT_EQ(t.GetMonth(), 2);
  EXPECT_EQ(t.GetDay(), 28);

  struct SpanCase {
    COleDateTimeSpan span;
    long days, hours, minutes, seconds;
  };
  // The getters return what is left after the larger units, not totals. In the second row 61
  // seconds make 1:01, the minutes become 62 or 1:02, and 26 hours become 1 day and 2 hours. In
  // the third, minus 36 hours splits into -1 day and -12 hours, so both parts carry the sign.
  const SpanCase spans[] = {
      {COleDateTimeSpan(2, 3, 4, 5), 2, 3, 4, 5},
      {COleDateTimeSpan(0, 25, 61, 61), 1, 2, 2, 1},
      {-COleDateTimeSpan(1, 12, 0, 0), -1, -12, 0, 0},
      {COleDateTimeSpan(1.5), 1, 12, 0, 0},
  };
  for (const SpanCase& c : spans) {
    EXPECT_EQ(c.span.GetDays(), c.days);
    EXPECT_EQ(c.span.GetHours(), c.hours);
    EXPECT_EQ(c.span.GetMinutes(), c.minutes);
    EXPECT_EQ(c.span.GetSeconds(), c.seconds);
  }
  EXPECT_TRUE(COleDateTimeSpan(1, 0, 0, 0) + COleDateTimeSpan(0, 24, 0, 0) == COleDateTimeSpan(2.0));
  // Status travels through arithmetic.
  COleDateTime bad;
  bad.SetDate(2001, 2, 29);
  EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((bad - eve).GetStatus(), COleDateTimeSpan::invalid);
  // The last representable day plus one leaves the calendar, so a valid date and a valid span can
  // still give an invalid result.
  EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, FormatsInTheUsersPictures) {
  COleDateTime t(2024, 3, 7, 14, 5, 9);
  EXPECT_STREQ(t.Format(VAR_DATEVALUEONLY, LOCALE_USER_DEFAULT), "3/7/2024");
  EXPECT_STREQ(t.Format(VAR_TIMEVALUEONLY), "2:05:09 PM");
  EXPECT_STREQ(t.Format(), "3/7/2024 2:05:09 PM");
  EXPECT_STREQ(COleDateTime(2024, 3, 7, 0, 0, 0).Format(), "3/7/2024");  // midnight: the date alone
  EXPECT_STREQ(COleDateTime(0.5).Format(), "12:00:00 PM");              // the zero date: the time alone
  EXPECT_STREQ(COleDateTime(-1.25).Format(VAR_DATEVALUEONLY), "12/29/1899");
  EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S %A %B"), "2024-03-07 14:05:09 Thursday March");
  SYSTEMTIME st;
  ASSERT_TRUE(t.GetAsSystemTime(st));
  // SYSTEMTIME counts weekdays from 0 for Sunday, so Thursday is 4 here where GetDayOfWeek would
  // say 5.
  EXPECT_EQ(st.wDayOfWeek, 4);
  EXPECT_TRUE(COleDateTime(st) == t);
}

}  // namespace
