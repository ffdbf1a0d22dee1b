/*
 * Does date arithmetic on a DATE, a double counting days from 1899-12-30 with the time of day as
 * its fraction. Before day 0 that fraction still counts forward from midnight, so the raw values
 * are not in order of time; ToLinear and FromLinear convert to and from a plain time line, on
 * which sums, differences and comparisons are made. Split rounds to whole seconds and yields the
 * calendar parts that the getters and both Format methods use. A null or invalid status is carried
 * through the operators.
 */
#include "platform/mfc/oledatetime.h"

#include <cmath>
#include <cstdint>

#include "platform/kernel/kernel.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 0100-01-01 and 9999-12-31, the range a value may cover.
constexpr double kMinDate = -657434.0;
// The fraction is 86399/86400, the last second of the day.
constexpr double kMaxDate = 2958465.999988426;

// Days from 1899-12-30 to a day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years run from March here, so January and February belong to the year before and the leap day
  // falls at the end.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days before the month, counted from March: 0 for March, 31 for April, 61 for May.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Moves the count from 1970-01-01 to 1899-12-30, which lies 25569 days earlier; 1900-01-01 gives
  // 2.
  return era * 146097 + doe - 719468 + 25569;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468 - 25569;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing. On the last day of a 400-year era, 146096 becomes
  // 145999, giving year 399; without the correction it would give 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The stored value as a time line (days, fractions running forward on both sides of day 0).
double ToLinear(DATE dt) {
  if (dt >= 0) return dt;
  // A value between -1 and 0 has whole part 0, so -0.5 and 0.5 both mean noon on day 0.
  double whole = std::trunc(dt);
  return whole - (dt - whole);  // -1.25 -> -0.75
}
DATE FromLinear(double linear) {
  if (linear >= 0) return linear;
  // -0.75 lies on day -1 at 0.25, which is stored as -1.25.
  double day = std::floor(linear);
  double time = linear - day;
  return time == 0 ? day : day - time;
}

// Rounding to the second hides the small error of a time held as a binary fraction.
int64_t LinearSeconds(DATE dt) { return std::llround(ToLinear(dt) * double(kSecondsPerDay)); }

// Months, weekdays and days of the year count from 1, with Sunday as weekday 1.
struct Parts {
  int year, month, day, hour, minute, second, day_of_week, day_of_year;
};

bool Split(const COleDateTime& t, Parts* p) {
  // Written as a negated range test so that a NaN fails too.
  if (t.m_status != COleDateTime::valid || !(t.m_dt >= kMinDate && t.m_dt <= kMaxDate)) return false;
  int64_t secs = LinearSeconds(t.m_dt);
  // Rounds down for negative values as well, which keeps in_day at 0 or more: -64800 seconds is
  // day -1 with 21600 left, 06:00.
  int64_t days = secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
  int64_t in_day = secs - days * kSecondsPerDay;
  CivilFromDays(days, &p->year, &p->month, &p->day);
  p->hour = int(in_day / 3600);
  p->minute = int(in_day / 60 % 60);
  p->second = int(in_day % 60);
  // 1899-12-30 was a Saturday (7).
  p->day_of_week = int(((days % 7) + 7 + 6) % 7) + 1;
  p->day_of_year = int(days - DaysFromCivil(p->year, 1, 1)) + 1;
  return true;
}

}  // namespace

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(time_t t) {
  struct tm local;
  // The parts are local time. A failed conversion leaves the value invalid.
  if (!localtime_r(&t, &local)) {
    m_status = invalid;
    return;
  }
  SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return COleDateTime(st);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The month is checked before DaysInMonth uses it as an index. Failure returns 1 and leaves the
  // value 0 and invalid; success returns 0.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    m_dt = 0;
    m_status = invalid;
    return 1;
  }
  double linear = double(DaysFromCivil(year, month, day)) + double(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  m_dt = FromLinear(linear);
  m_status = valid;
  return 0;
}

// Each getter splits the value afresh and gives the error constant when it is null, invalid or out
// of range.
#define VX_PART(name, field)          \
  int COleDateTime::name() const {    \
    Parts p;                          \
    return Split(*this, &p) ? p.field : AFX_OLE_DATETIME_ERROR; \
  }
VX_PART(GetYear, year)
VX_PART(GetMonth, month)
VX_PART(GetDay, day)
VX_PART(GetHour, hour)
VX_PART(GetMinute, minute)
VX_PART(GetSecond, second)
VX_PART(GetDayOfWeek, day_of_week)
VX_PART(GetDayOfYear, day_of_year)
#undef VX_PART

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  Parts p;
  if (!Split(*this, &p)) return FALSE;
  // SYSTEMTIME counts weekdays from Sunday as 0.
  st = {WORD(p.year), WORD(p.month), WORD(p.day_of_week - 1), WORD(p.day), WORD(p.hour), WORD(p.minute), WORD(p.second), 0};
  return TRUE;
}

CString COleDateTime::Format(DWORD flags, LCID) const {
  if (m_status == null) return "";
  SYSTEMTIME st;
  if (!GetAsSystemTime(st)) return "Invalid DateTime";
  bool has_time = st.wHour || st.wMinute || st.wSecond;
  bool zero_day = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
  // Without flags, midnight shows only the date and a time on day 0 shows only the time: 0.5 gives
  // just the time, 1.0 just the date. Either flag forces its own part.
  bool date = (flags & VAR_DATEVALUEONLY) || (!(flags & VAR_TIMEVALUEONLY) && !(zero_day && has_time));
  bool time = (flags & VAR_TIMEVALUEONLY) || (!(flags & VAR_DATEVALUEONLY) && has_time);
  CString out;
  if (date) out = vx::mfc::FormatUserDate(st);
  if (time) {
    if (!out.IsEmpty()) out += " ";
    out += vx::mfc::FormatUserTime(st);
  }
  return out;
}

CString COleDateTime::Format(LPCSTR format) const {
  if (m_status == null) return "";
  Parts p;
  if (!Split(*this, &p)) return "Invalid DateTime";
  struct tm t = {};
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  t.tm_hour = p.hour;
  t.tm_min = p.minute;
  t.tm_sec = p.second;
  t.tm_wday = p.day_of_week - 1;
  t.tm_yday = p.day_of_year - 1;
  char buf[512];
  // strftime returns 0 when the result does not fit, which gives an empty text.
  size_t n = std::strftime(buf, sizeof buf, format ? format : "", &t);
  return CString(buf, int(n));
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  COleDateTime r;
  if (m_status != valid || span.m_status != COleDateTimeSpan::valid) {
    // Null wins over invalid when the two operands differ.
    r.m_status = m_status == null || span.m_status == COleDateTimeSpan::null ? null : invalid;
    return r;
  }
  // Half a day added to -1.25 goes through -0.75 to -0.25 and is stored as -1.75, 18:00 on the
  // same day. Adding to the raw value would give -0.75, a time on day 0.
  r.m_dt = FromLinear(ToLinear(m_dt) + span.m_span);
  if (!(r.m_dt >= kMinDate && r.m_dt <= kMaxDate)) r.m_status = invalid;
  return r;
}
COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + (-span); }
COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  COleDateTimeSpan r;
  if (m_status != valid || other.m_status != valid) {
    r.m_status = m_status == null || other.m_status == null ? COleDateTimeSpan::null : COleDateTimeSpan::invalid;
    return r;
  }
  // From -1.25 to 0.25 is one day, 0.25 - (-0.75), not the 1.5 of the raw values.
  r.m_span = ToLinear(m_dt) - ToLinear(other.m_dt);
  return r;
}

// Compared on the time line: before 1899-12-30 a larger fraction is an earlier time.
bool COleDateTime::operator==(const COleDateTime& o) const {
  return m_status == o.m_status && LinearSeconds(m_dt) == LinearSeconds(o.m_dt);
}
bool COleDateTime::operator<(const COleDateTime& o) const { return ToLinear(m_dt) < ToLinear(o.m_dt); }

// ---- Spans ---------------------------------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
  // The parts need not stay within their usual ranges: 36 hours make 1.5 days.
  m_span = double(days) + (double(hours) * 3600 + double(minutes) * 60 + double(seconds)) / kSecondsPerDay;
  m_status = valid;
}

namespace {
int64_t SpanSeconds(double days) { return std::llround(days * double(kSecondsPerDay)); }
}  // namespace

// The four getters split one rounded count of seconds, and all parts share its sign: -1.5 days
// gives -1 day and -12 hours.
long COleDateTimeSpan::GetDays() const { return long(SpanSeconds(m_span) / kSecondsPerDay); }
long COleDateTimeSpan::GetHours() const { return long(SpanSeconds(m_span) / 3600 % 24); }
long COleDateTimeSpan::GetMinutes() const { return long(SpanSeconds(m_span) / 60 % 60); }
long COleDateTimeSpan::GetSeconds() const { return long(SpanSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& o) const {
  COleDateTimeSpan r(m_span + o.m_span);
  // If both are unusable, the left operand's status is kept.
  if (m_status != valid || o.m_status != valid) r.m_status = m_status != valid ? m_status : o.m_status;
  return r;
}
COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& o) const { return *this + (-o); }
COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan r(-m_span);
  // Keeps a null or invalid span so, which subtraction relies on because it adds the negated span.
  r.m_status = m_status;
  return r;
}
bool COleDateTimeSpan::operator==(const COleDateTimeSpan& o) const {
  return m_status == o.m_status && SpanSeconds(m_span) == SpanSeconds(o.m_span);
}
