// Date pictures: formatting a date by a picture, and the pictures the picker's styles use.
#include <cstdio>
#include <string>

#include "platform/comctl/comctl.h"
#include "platform/comctl/date_fields.h"

namespace vx::comctl {
namespace {

// Null means the built-in pictures. The object is borrowed, not copied, so it must outlive its use
// here.
const DatePictures* g_pictures = nullptr;

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::string Two(int v) {
  char buf[8];
  snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

void SetDatePicturesForTesting(const DatePictures* pictures) { g_pictures = pictures; }

const DatePictures& CurrentDatePictures() {
  static const DatePictures kDefault;
  return g_pictures ? *g_pictures : kDefault;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A month outside 1 to 12 has 0 days, so a check of a day against this result fails for it.
int DaysInMonth(int y, int m) {
  static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeap(y) ? 29 : kDaysIn[m - 1];
}

// January and February count as part of the year before, so a leap day takes effect from March on.
// For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday. The month must
// be 1 to 12, as it indexes the table.
int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// Splits a picture into fields and literals, so "M/d/yyyy" gives five tokens with the fields at 0,
// 2 and 4. The picker stores such an index as its selected field.
std::vector<DateToken> ParsePicture(const std::string& picture) {
  std::vector<DateToken> out;
  for (size_t i = 0; i < picture.size();) {
    char c = picture[i];
    if (c == '\'') {
      size_t end = picture.find('\'', i + 1);
      // An unclosed quote takes the rest of the picture as literal text.
      if (end == std::string::npos) end = picture.size();
      DateToken t;
      t.literal = end == i + 1 ? "'" : picture.substr(i + 1, end - i - 1);  // '' is a quote
      out.push_back(t);
      i = end + 1;
      continue;
    }
    if (std::string("dMyhHmst").find(c) != std::string::npos) {
      size_t n = 1;
      while (i + n < picture.size() && picture[i + n] == c) ++n;
      DateToken t;
      t.field = c;
      t.width = int(n);
      out.push_back(t);
      i += n;
      continue;
    }
    DateToken t;
    t.literal = std::string(1, c);
    // Plain characters join a literal before them, a quoted one included: "'at' h" gives "at " and
    // then the field h.
    if (!out.empty() && !out.back().field) out.back().literal += c;
    else out.push_back(t);
    ++i;
  }
  return out;
}

// The width picks the form: for d, 1 gives "5", 2 gives "05", 3 the short day name and 4 or more
// the full one. The name is computed from the date, so wDayOfWeek is not read.
std::string FormatToken(const SYSTEMTIME& st, const DateToken& t) {
  if (!t.field) return t.literal;
  int w = t.width;
  switch (t.field) {
    case 'd':
      if (w >= 4) return kDays[DayOfWeek(st.wYear, st.wMonth, st.wDay)];
      if (w == 3) return std::string(kDays[DayOfWeek(st.wYear, st.wMonth, st.wDay)]).substr(0, 3);
      return w == 2 ? Two(st.wDay) : std::to_string(st.wDay);
    case 'M':
      if (st.wMonth < 1 || st.wMonth > 12) return "?";
      if (w >= 4) return kMonths[st.wMonth - 1];
      if (w == 3) return std::string(kMonths[st.wMonth - 1]).substr(0, 3);
      return w == 2 ? Two(st.wMonth) : std::to_string(st.wMonth);
    case 'y':
      // One or two letters show the year within its century, so 2005 gives "5" or "05"; three or
      // more give it in full.
      if (w <= 2) return w == 2 ? Two(st.wYear % 100) : std::to_string(st.wYear % 100);
      return std::to_string(st.wYear);
    case 'h': {
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      int h12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
      return w >= 2 ? Two(h12) : std::to_string(h12);
    }
    case 'H': return w >= 2 ? Two(st.wHour) : std::to_string(st.wHour);
    case 'm': return w >= 2 ? Two(st.wMinute) : std::to_string(st.wMinute);
    case 's': return w >= 2 ? Two(st.wSecond) : std::to_string(st.wSecond);
    case 't': return w >= 2 ? (st.wHour < 12 ? "AM" : "PM") : (st.wHour < 12 ? "A" : "P");
    default: return std::string();
  }
}

std::string FormatDateTime(const SYSTEMTIME& time, const std::string& picture) {
  std::string out;
  for (const DateToken& t : ParsePicture(picture)) out += FormatToken(time, t);
  return out;
}

const char* MonthName(int m) { return m >= 1 && m <= 12 ? kMonths[m - 1] : ""; }

}  // namespace vx::comctl
