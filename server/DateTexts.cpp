/*
 * Turns dates and times into text by expanding Windows-style pictures such as "h:mm tt" with names
 * and separators from a locale table. The builders at the end derive pictures from the table's own
 * (seconds removed, weekday added), and FormatPicture does the expansion. The last two functions
 * choose the date a fax record stands for and order records by it. Weekdays are worked out from
 * the date throughout, so callers need not fill in wDayOfWeek.
 */
#include "server/DateTexts.h"

#include <cstdio>
#include <cstring>

namespace vx::server {
namespace {

// The order matters to DateLocaleFor: the first row is the fallback, and the first row of a
// language serves its other regions. Day names start with Sunday, to match DayOfWeek.
constexpr DateLocale kLocales[] = {
    {0x0409, "M/d/yyyy", "h:mm:ss tt", ":", "AM", "PM",
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {0x0809, "dd/MM/yyyy", "HH:mm:ss", ":", "AM", "PM",
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {0x0411, "yyyy/MM/dd", "H:mm:ss", ":", "\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C",
     {"\xE6\x97\xA5", "\xE6\x9C\x88", "\xE7\x81\xAB", "\xE6\xB0\xB4", "\xE6\x9C\xA8", "\xE9\x87\x91",
      "\xE5\x9C\x9F"},
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
};
constexpr LANGID kJapanese = 0x0411;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// `m` must be 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 = Sunday, from the date itself (a SYSTEMTIME's own weekday field may be stale).
int DayOfWeek(const SYSTEMTIME& t) {
  int y = t.wYear, m = t.wMonth;
  // Zeller's congruence counts January and February as months 13 and 14 of the year before, which
  // puts the leap day at the end of the year.
  if (m < 3) { y -= 1; m += 12; }
  int k = y % 100, j = y / 100;
  // For 1 January 2024 the year becomes 2023 and the month 13: 1 + 36 + 23 + 5 + 5 + 100 = 170,
  // and 170 % 7 = 2, Monday when Saturday is 0. The return line shifts that to 1, Monday when
  // Sunday is 0. Adding 5 * j rather than subtracting 2 * j keeps the sum positive.
  int h = (t.wDay + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return (h + 6) % 7;
}

// `width` is a minimum filled with zeros and never cuts: 5 in width 2 gives "05", 12 in width 1
// gives "12".
std::string Number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

bool ValidTime(const shared::FaxTime& t) {
  // The month is tested before DaysInMonth uses it as an index. A time of all zeros already fails
  // on the year.
  return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

SYSTEMTIME ToSystemTime(const shared::FaxTime& t) {
  SYSTEMTIME s{};
  s.wYear = WORD(t.year), s.wMonth = WORD(t.month), s.wDay = WORD(t.day);
  s.wHour = WORD(t.hour), s.wMinute = WORD(t.minute), s.wSecond = WORD(t.second);
  s.wDayOfWeek = WORD(DayOfWeek(s));
  return s;
}

}  // namespace

const DateLocale& DateLocaleFor(LANGID language) {
  for (const DateLocale& l : kLocales)
    if (l.language == language) return l;
  // The low ten bits of a LANGID are the primary language, so 0x0C09 (Australian English) matches
  // 0x0409 here and gets the first row.
  for (const DateLocale& l : kLocales)
    if ((l.language & 0x3FF) == (language & 0x3FF)) return l;
  return kLocales[0];
}

const DateLocale& CurrentDateLocale() { return DateLocaleFor(GetUserDefaultLangID()); }

std::string FormatPicture(const char* picture, const SYSTEMTIME& t, const DateLocale& locale) {
  std::string out;
  for (const char* p = picture; *p;) {
    char c = *p;
    if (c == '\'' && p[1] == '\'') {  // '' outside quotes: one quote
      out += c;
      p += 2;
      continue;
    }
    // Quoted text is copied up to the closing quote, and a doubled quote inside it gives one:
    // 'o''clock' becomes o'clock.
    if (c == '\'') {
      ++p;
      while (*p) {
        if (*p == '\'') {
          if (p[1] != '\'') break;
          ++p;
        }
        out += *p++;
      }
      // Text with no closing quote runs to the end of the picture; the test keeps `p` from
      // stepping past the terminator.
      if (*p) ++p;
      continue;
    }
    // The length of a run of one letter selects the form, so the whole run is taken at once.
    int n = 0;
    while (p[n] == c) ++n;
    p += n;
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(t.wDay);
        else if (n == 2) out += Number(t.wDay, 2);
        else out += locale.day_names[DayOfWeek(t)];  // ddd and dddd alike: the table is abbreviated
        break;
      case 'M':
        if (n == 1) out += std::to_string(t.wMonth);
        else if (n == 2) out += Number(t.wMonth, 2);
        else out += locale.month_names[(t.wMonth + 11) % 12];
        break;
      case 'y':
        // For 2005, "y" gives 5, "yy" gives 05, and three or more letters give 2005.
        out += n <= 2 ? Number(t.wYear % 100, n) : Number(t.wYear, 4);
        break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case 'h': out += Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, n >= 2 ? 2 : 1); break;
      case 'H': out += Number(t.wHour, n >= 2 ? 2 : 1); break;
      case 'm': out += Number(t.wMinute, n >= 2 ? 2 : 1); break;
      case 's': out += Number(t.wSecond, n >= 2 ? 2 : 1); break;
      case 't': {
        std::string marker = t.wHour < 12 ? locale.am : locale.pm;
        out += n == 1 ? marker.substr(0, 1) : marker;
        break;
      }
      default: out.append(size_t(n), c);
    }
  }
  return out;
}

bool HasWeekdayInShortDate(const DateLocale& locale) {
  return std::strstr(locale.short_date, "ddd") != nullptr;
}

std::string FormatDateWithWeekday(const SYSTEMTIME& t, const DateLocale& locale) {
  std::string date = FormatPicture(locale.short_date, t, locale) + " ";
  if (HasWeekdayInShortDate(locale)) return date;
  std::string name = locale.day_names[DayOfWeek(t)];
  if ((locale.language & 0x3FF) == (kJapanese & 0x3FF)) return date + name + " ";
  return name + " " + date;
}

std::string BuildTimeFormatWithoutSeconds(const std::string& format, const std::string& separator) {
  size_t first = format.find('s');
  if (first == std::string::npos) return format;
  std::string seconds = first + 1 < format.size() && format[first + 1] == 's' ? "ss" : "s";
  // With "h:mm:ss tt" the first 's' is at 6 minus 1, index 5, right after a colon, so ":ss" is cut
  // and "h:mm tt" remains. With "ss.mm" and a colon as separator only "ss" goes, leaving ".mm".
  bool after_separator = !separator.empty() && first >= separator.size() &&
                         format.compare(first - separator.size(), separator.size(), separator) == 0;
  std::string cut = after_separator ? separator + seconds : seconds;
  std::string out = format;
  for (size_t at = out.find(cut); at != std::string::npos; at = out.find(cut, at)) out.erase(at, cut.size());
  return out;
}

std::string BuildLocaleTimeFormat(const DateLocale& locale) {
  return BuildTimeFormatWithoutSeconds(locale.time_format, locale.time_separator);
}

std::string BuildLocaleDateFormat(const DateLocale& locale) {
  std::string format = locale.short_date;
  return HasWeekdayInShortDate(locale) ? format : "ddd " + format;
}

std::string FormatTimeNoSeconds(const SYSTEMTIME& t, const DateLocale& locale) {
  return FormatPicture(BuildLocaleTimeFormat(locale).c_str(), t, locale);
}

std::string FormatLocaleDateTime(const SYSTEMTIME& t, const DateLocale& locale) {
  // The date text ends in a blank, so the two join directly: "Mon 1/1/2024 3:05 PM".
  return FormatDateWithWeekday(t, locale) + FormatTimeNoSeconds(t, locale);
}

std::string FormatNumericDate(const SYSTEMTIME& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d/%2d/%4d", t.wMonth, t.wDay, t.wYear);
  return buf;
}

std::string FormatSecondsMinSec(unsigned seconds, const DateLocale& locale) {
  // Minutes are not carried into hours: 3600 seconds give "60:0".
  return std::to_string(seconds / 60) + locale.time_separator + std::to_string(seconds % 60);
}

SYSTEMTIME GetFaxRecordDate(const shared::FaxSendRecord& record) {
  uint16_t state = record.Get(shared::fsr::kLog);
  shared::FaxTime sent = record.GetTime(shared::fsr::kSentTime);
  shared::FaxTime send = record.GetTime(shared::fsr::kSendTime);
  bool done = state == 4 || state == 16;
  const shared::FaxTime& first = done ? sent : send;
  const shared::FaxTime& second = done ? send : sent;
  if (ValidTime(first)) return ToSystemTime(first);
  if (ValidTime(second)) return ToSystemTime(second);
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

bool CompareFaxRecordDates(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b) {
  auto key = [](const SYSTEMTIME& t) {
    // Each factor is larger than the highest value of the field added after it (13 for months, 32
    // for days), so no field spills into the next and keys sort as dates do. Present-day keys
    // exceed 32 bits, hence int64_t. Equal dates give false both ways, as a strict ordering must.
    return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
           t.wSecond;
  };
  return key(GetFaxRecordDate(a)) < key(GetFaxRecordDate(b));
}

}  // namespace vx::server
