/*
 * Converts dates between day numbers, the eight-character stored text and text laid out by a
 * picture, and reads today's date and time from the clock. Readers only collect digits and leave
 * the calendar check to DayNumber, whose 0 for an impossible date then passes through the writers
 * as blanks. Writers split the number with DateParts and format the pieces.
 */
#include "platform/rqsdb/dates.h"

#include <cstdio>
#include <ctime>

#include "platform/kernel/clock.h"

namespace vx::rqsdb {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table; DayNumber checks that first.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Collects the digits under one picture letter; blanks count as leading zeros. Returns -1 when a
// position holds something else, or when the letter does not occur.
int PartFromPicture(std::string_view text, std::string_view picture, char letter, int* digits) {
  int value = 0;
  int count = 0;
  bool any_digit = false;
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] != letter) continue;
    ++count;
    // Text shorter than the picture reads as if it were padded with blanks.
    char c = i < text.size() ? text[i] : ' ';
    if (c == ' ') {
      if (any_digit) return -1;  // a blank after a digit breaks the number
      value *= 10;
    } else if (c >= '0' && c <= '9') {
      any_digit = true;
      value = value * 10 + (c - '0');
    } else {
      return -1;
    }
  }
  *digits = count;
  // A part left entirely blank is no number, rather than 0.
  if (count == 0 || !any_digit) return -1;
  return value;
}

}  // namespace

int32_t DayNumber(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
  if (day > DaysInMonth(year, month)) return 0;
  // Fliegel and Van Flandern's conversion of a Gregorian date to a Julian day number.
  int a = (14 - month) / 12;
  // Years are counted from March, so a leap day comes last and needs no special case; January
  // becomes month 10 of the year before. For 2000-01-01, a = 1, y = 6799 and m = 10, which gives
  // 2451545.
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Undoes DayNumber by peeling off 400-year blocks of 146097 days, then 4-year blocks of 1461, then
// months counted from March. For 2451545, b = 67, d = 99, e = 306 and m = 10, which gives back
// 2000-01-01. The 64-bit steps keep 4 * a from overflowing for large day numbers.
void DateParts(int32_t jdn, int& year, int& month, int& day) {
  int64_t a = int64_t(jdn) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  day = int(e - (153 * m + 2) / 5 + 1);
  month = int(m + 3 - 12 * (m / 10));
  year = int(100 * b + d - 4800 + m / 10);
}

// Only the first eight characters count.
int32_t DayNumberOfStored(std::string_view s) {
  if (s.size() < 8) return 0;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < widths[p]; ++i, ++pos) {
      char c = s[pos];
      if (c == ' ') {
        // Blanks stand for zeros, so "2005 712" is 12 July 2005, while eight blanks give year 0,
        // which DayNumber turns into 0.
        parts[p] *= 10;
      } else if (c >= '0' && c <= '9') {
        parts[p] = parts[p] * 10 + (c - '0');
      } else {
        return 0;
      }
    }
  }
  return DayNumber(parts[0], parts[1], parts[2]);
}

std::string StoredOfDayNumber(int32_t jdn) {
  if (jdn <= 0) return std::string(8, ' ');
  int y, m, d;
  DateParts(jdn, y, m, d);
  // Outside these years the text would no longer be four year digits wide.
  if (y < 1 || y > 9999) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// Separators in the text are never compared, only positions matter: 07-12-2005 reads under
// MM/DD/YYYY just as 07/12/2005 does.
int32_t DayNumberFromPicture(std::string_view text, std::string_view picture) {
  int cd = 0, yd = 0, md = 0, dd = 0;
  int century = PartFromPicture(text, picture, 'C', &cd);
  int year = PartFromPicture(text, picture, 'Y', &yd);
  int month = PartFromPicture(text, picture, 'M', &md);
  int day = PartFromPicture(text, picture, 'D', &dd);
  if (year < 0 || month < 0 || day < 0) return 0;
  if (cd > 0) {
    if (century < 0) return 0;
    year += century * 100;
  } else if (yd <= 2) {
    year += 1900;  // a two-digit year without a century belongs to the 1900s
  }
  return DayNumber(year, month, day);
}

std::string StoredFromPicture(std::string_view text, std::string_view picture) {
  return StoredOfDayNumber(DayNumberFromPicture(text, picture));
}

// Works on a copy of the picture, so separators stay and only the letter positions are replaced.
std::string PictureFromStored(std::string_view stored, std::string_view picture) {
  std::string out(picture);
  int32_t jdn = DayNumberOfStored(stored);
  std::string digits[4];  // C, Y, M, D
  if (jdn > 0) {
    int y, m, d;
    DateParts(jdn, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", y);
    digits[0] = std::string(buf, 2);
    digits[1] = buf;
    std::snprintf(buf, sizeof buf, "%02d", m);
    digits[2] = buf;
    std::snprintf(buf, sizeof buf, "%02d", d);
    digits[3] = buf;
  }
  bool has_century = picture.find('C') != std::string_view::npos;
  auto fill = [&](char letter, const std::string& value, bool year_without_century) {
    // Fills the positions of a letter from the right end of its value.
    size_t total = 0;
    for (char c : picture) total += c == letter;
    std::string v = value;
    // A short year with no century letters keeps its last two digits: 2005 under YY gives 05.
    if (year_without_century && total <= 2 && v.size() == 4) v = v.substr(2);
    size_t seen = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
      if (picture[i] != letter) continue;
      // No date to show: the digits become blanks and the separators remain.
      if (v.empty()) {
        out[i] = ' ';
      } else {
        size_t from_right = total - seen;  // 1-based position from the right end
        // Right-aligned, so one M for month 12 shows 2, and five Y for 2005 show 02005.
        out[i] = from_right <= v.size() ? v[v.size() - from_right] : '0';
      }
      ++seen;
    }
  };
  fill('C', digits[0], false);
  // With century letters present, the year letters carry only the last two digits, so CCYY becomes
  // 20 followed by 05.
  fill('Y', has_century && !digits[1].empty() ? digits[1].substr(2) : digits[1], !has_century);
  fill('M', digits[2], false);
  fill('D', digits[3], false);
  return out;
}

namespace {
std::tm LocalNow() {
  int64_t ms = vx::kernel::NowUnixMs();
  std::time_t t = std::time_t(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

int32_t TodayDayNumber() {
  std::tm tm = LocalNow();
  // std::tm counts years from 1900 and months from 0.
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string TimeOfDayText() {
  std::tm tm = LocalNow();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace vx::rqsdb
