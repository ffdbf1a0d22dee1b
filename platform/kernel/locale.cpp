// Locale texts from our own language tables (see locale.h).
#include "platform/kernel/locale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"

namespace vx::kernel {
namespace {

// Entries are positional and must follow the field order of DateLocale. The order of the rows
// matters too: DateLocaleFor falls back to the first row that shares a primary language, and to
// row 0 when none does, so US English has to stay first.
constexpr DateLocale kLocales[] = {
    {0x0409, "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", ":", "/", "AM", "PM",
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     "English", "English", "ENU", 1252, ".", ","},
    {0x0809, "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", ":", "/", "AM", "PM",
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     "English", "English", "ENG", 1252, ".", ","},
    {0x0407, "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", ":", ".", "", "",
     {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
     {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni", "Juli", "August", "September",
      "Oktober", "November", "Dezember"},
     "German", "Deutsch", "DEU", 1252, ",", "."},
    {0x0411, "yyyy/MM/dd", "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", "H:mm:ss", ":", "/",
     "\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C",
     {"\xE6\x97\xA5", "\xE6\x9C\x88", "\xE7\x81\xAB", "\xE6\xB0\xB4", "\xE6\x9C\xA8", "\xE9\x87\x91",
      "\xE5\x9C\x9F"},
     {"\xE6\x97\xA5\xE6\x9B\x9C\xE6\x97\xA5", "\xE6\x9C\x88\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE7\x81\xAB\xE6\x9B\x9C\xE6\x97\xA5", "\xE6\xB0\xB4\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE6\x9C\xA8\xE6\x9B\x9C\xE6\x97\xA5", "\xE9\x87\x91\xE6\x9B\x9C\xE6\x97\xA5",
      "\xE5\x9C\x9F\xE6\x9B\x9C\xE6\x97\xA5"},
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
     {"1\xE6\x9C\x88", "2\xE6\x9C\x88", "3\xE6\x9C\x88", "4\xE6\x9C\x88", "5\xE6\x9C\x88",
      "6\xE6\x9C\x88", "7\xE6\x9C\x88", "8\xE6\x9C\x88", "9\xE6\x9C\x88", "10\xE6\x9C\x88",
      "11\xE6\x9C\x88", "12\xE6\x9C\x88"},
     "Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "JPN", 932, ".", ","},
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Checks the calendar date only; wDayOfWeek is ignored because DayOfWeek works the weekday out
// from the date.
bool ValidDate(const SYSTEMTIME& t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month range is tested here so that the days[] index on the next line stays within 0 to 11.
  if (t.wYear < 1 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  // February gets 29 days in leap years: 29 February passes for 2024 and 2000 but fails for 2023
  // and 1900.
  return t.wDay <= (t.wMonth == 2 && IsLeap(t.wYear) ? 29 : days[t.wMonth - 1]);
}

bool ValidTime(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The width is a minimum filled with zeros, never a cut: 7 at width 2 gives "07", and 12 at width
// 1 gives "12".
std::string Number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// The first character of a UTF-8 text.
std::string FirstCharacter(const std::string& s) {
  // Takes the lead byte, then the continuation bytes (10xxxxxx) that follow it, so a multi-byte
  // character is not split. An empty text gives an empty result.
  size_t n = s.empty() ? 0 : 1;
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return s.substr(0, n);
}

// Only the low 16 bits of an LCID hold the language; the bits above them carry the sort order and
// are dropped. The neutral, user and system defaults are resolved through TimeLanguage on each
// call.
const DateLocale& LocaleOf(LCID locale) {
  LANGID language = LANGID(locale & 0xFFFF);
  if (language == LOCALE_NEUTRAL || language == LOCALE_USER_DEFAULT ||
      language == LOCALE_SYSTEM_DEFAULT)
    language = TimeLanguage();
  return DateLocaleFor(language);
}

// Shared ending of the three text queries. Sizes and results count the terminator, so "AM" needs
// 3. A null buffer is accepted only with size 0, and a buffer that is too small is left untouched
// rather than filled in part.
int CopyOut(const std::string& text, LPSTR out, int size) {
  int needed = static_cast<int>(text.size()) + 1;
  if (size < 0 || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.c_str(), size_t(needed));
  return needed;
}

// Removes the time marker ("t"/"tt") and the blanks that stood between it and the time. Time
// pictures carry no quoted text, so no quotes are looked for.
std::string WithoutTimeMarker(const std::string& format) {
  std::string out = format;
  // Each pass takes one run of 't' with the blanks before it: "h:mm:ss tt" becomes "h:mm:ss".
  size_t at = out.find('t');
  while (at != std::string::npos) {
    size_t end = at;
    while (end < out.size() && out[end] == 't') ++end;
    size_t begin = at;
    while (begin > 0 && out[begin - 1] == ' ') --begin;
    // A marker at the very start has no blanks before it, so those after it go instead: "tt h:mm"
    // becomes "h:mm".
    if (begin == 0)
      while (end < out.size() && out[end] == ' ') ++end;
    out.erase(begin, end - begin);
    at = out.find('t', begin);
  }
  return out;
}

}  // namespace

// Tries an exact match before the primary language, which is the low 10 bits. For example 0x0C07
// has no row, but its low bits 0x007 match those of 0x0407 and so give the German table. The
// reference points into a constant table and stays valid.
const DateLocale& DateLocaleFor(LANGID language) {
  for (const DateLocale& l : kLocales)
    if (l.language == language) return l;
  for (const DateLocale& l : kLocales)
    if ((l.language & 0x3FF) == (language & 0x3FF)) return l;
  return kLocales[0];
}

namespace {
// Zero means that no code page has been fixed, which lets CodePageForTesting go on to the
// environment.
std::atomic<UINT> g_code_page{0};
std::atomic<bool> g_ime_disabled{false};
// Guards g_layout, since a string must not be read while another thread assigns it.
std::mutex g_layout_lock;
// Stays exactly eight characters long, because LoadKeyboardLayoutA checks a name before storing
// it; GetKeyboardLayoutNameA relies on that length.
std::string g_layout = "00000409";
}  // namespace

void SetCodePageForTesting(UINT code_page) { g_code_page = code_page; }

UINT CodePageForTesting() {
  // A value set in the program wins over VX_CODE_PAGE. Text that is not a number parses as 0, the
  // same as no setting.
  if (UINT fixed = g_code_page.load()) return fixed;
  const char* setting = std::getenv("VX_CODE_PAGE");
  return setting ? UINT(std::strtoul(setting, nullptr, 10)) : 0;
}

bool ImeDisabled() { return g_ime_disabled; }

// A language fixed for testing comes before the whole environment. Nothing is cached here, so a
// changed variable counts from the next call.
LANGID TimeLanguage() {
  if (LANGID fixed = LanguageFixedForTesting()) return fixed;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(name);
    if (NamesALanguage(v)) return LanguageOfLocaleName(v);
  }
  const char* setting = std::getenv("VX_LANGUAGE");
  return setting && *setting ? LanguageOfLocaleName(setting) : 0x0409;
}

// Zeller's congruence. January and February count as months 13 and 14 of the year before, which
// puts the leap day at the end of the counted year. For 1 January 2024: y = 2023, m = 13, k = 23,
// j = 20, the sum is 1 + 36 + 23 + 5 + 5 + 100 = 170, and h = 2.
int DayOfWeek(const SYSTEMTIME& t) {
  int y = t.wYear, m = t.wMonth;
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  int k = y % 100, j = y / 100;
  int h = (t.wDay + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  // Turns the count from Saturday = 0 into Sunday = 0: the h = 2 of a Monday becomes 1.
  return (h + 6) % 7;
}

// Reads the picture from left to right, taking either a quoted stretch or a run of one repeated
// character, whose length picks the form. Date and time letters are handled together, so
// GetDateFormatA and GetTimeFormatA share it. With 1 January 2024, "dddd, MMMM d, yyyy" gives
// "Monday, January 1, 2024".
std::string ExpandDatePicture(const char* picture, const SYSTEMTIME& t, const DateLocale& locale,
                              bool abbreviated_only) {
  std::string out;
  for (const char* p = picture; *p;) {
    char c = *p;
    if (c == '\'' && p[1] == '\'') {  // '' outside quotes: one quote
      out += c;
      p += 2;
      continue;
    }
    if (c == '\'') {
      // Copies up to the closing quote, with a doubled quote inside standing for one: 'o''clock'
      // gives o'clock. A quote that is never closed runs to the end of the picture.
      ++p;
      while (*p) {
        if (*p == '\'') {
          if (p[1] != '\'') break;
          ++p;
        }
        out += *p++;
      }
      // Steps over the closing quote, but not past the terminator when the quote was left open.
      if (*p) ++p;
      continue;
    }
    int n = 0;
    while (p[n] == c) ++n;
    p += n;
    bool full = n >= 4 && !abbreviated_only;
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(t.wDay);
        else if (n == 2) out += Number(t.wDay, 2);
        else out += (full ? locale.full_day_names : locale.day_names)[DayOfWeek(t)];
        break;
      case 'M':
        // Adding 11 modulo 12 maps months 1 to 12 onto indexes 0 to 11 and keeps a month of 0
        // inside the table; GetTimeFormatA does not check the month before coming here.
        if (n == 1) out += std::to_string(t.wMonth);
        else if (n == 2) out += Number(t.wMonth, 2);
        else out += (full ? locale.full_month_names : locale.month_names)[(t.wMonth + 11) % 12];
        break;
      // For 2005, "y" gives "5", "yy" gives "05", and three or more letters give "2005".
      case 'y': out += n <= 2 ? Number(t.wYear % 100, n) : Number(t.wYear, 4); break;
      case 'g': break;  // no eras: the Gregorian calendar only
      // The 12-hour clock has no hour 0: hours 0 and 12 both show 12, and 13 shows 1.
      case 'h': out += Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, n >= 2 ? 2 : 1); break;
      case 'H': out += Number(t.wHour, n >= 2 ? 2 : 1); break;
      case 'm': out += Number(t.wMinute, n >= 2 ? 2 : 1); break;
      case 's': out += Number(t.wSecond, n >= 2 ? 2 : 1); break;
      // Noon counts as pm. A single "t" gives just the first character of the marker.
      case 't': {
        std::string marker = t.wHour < 12 ? locale.am : locale.pm;
        out += n == 1 ? FirstCharacter(marker) : marker;
        break;
      }
      default: out.append(size_t(n), c);
    }
  }
  return out;
}

// The first field found decides for the whole picture, both its width (one or two letters) and
// whether a separator goes with it. With 's' and ":", "h:mm:ss tt" becomes "h:mm tt".
std::string TimePictureWithout(const std::string& format, char letter, const std::string& separator) {
  size_t first = format.find(letter);
  if (first == std::string::npos) return format;
  std::string field = first + 1 < format.size() && format[first + 1] == letter
                          ? std::string(2, letter)
                          : std::string(1, letter);
  bool after_separator = !separator.empty() && first >= separator.size() &&
                         format.compare(first - separator.size(), separator.size(), separator) == 0;
  std::string cut = after_separator ? separator + field : field;
  std::string out = format;
  // The search resumes at the same position because the erase has moved the following text there.
  // The cut text holds at least one letter, so the loop ends.
  for (size_t at = out.find(cut); at != std::string::npos; at = out.find(cut, at)) out.erase(at, cut.size());
  return out;
}

}  // namespace vx::kernel

using namespace vx::kernel;

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  const DateLocale& l = LocaleOf(locale);
  // The modifier bits have no effect on the answer and must go before the type is compared with
  // the ranges below.
  type &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  std::string text;
  char number[16];
  if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
    // The table starts on Sunday, hence the shift by one: LOCALE_SDAYNAME1 gives index 1, and
    // LOCALE_SDAYNAME7 wraps to 0.
    text = l.full_day_names[(type - LOCALE_SDAYNAME1 + 1) % 7];  // Monday first
  } else if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
    text = l.day_names[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
  } else if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
    text = l.full_month_names[type - LOCALE_SMONTHNAME1];
  } else if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
    text = l.month_names[type - LOCALE_SABBREVMONTHNAME1];
  } else {
    switch (type) {
      case LOCALE_ILANGUAGE:
        // Reports the language of the table in use, not the one asked for: a request for 0x0C07
        // answers "0407".
        std::snprintf(number, sizeof number, "%04x", l.language);
        text = number;
        break;
      case LOCALE_SLANGUAGE:
      case LOCALE_SENGLANGUAGE: text = l.english_name; break;
      case LOCALE_SNATIVELANGNAME: text = l.native_name; break;
      case LOCALE_SABBREVLANGNAME: text = l.abbreviated_name; break;
      case LOCALE_IDEFAULTANSICODEPAGE: text = std::to_string(l.ansi_code_page); break;
      case LOCALE_IDEFAULTCODEPAGE: text = l.ansi_code_page == 932 ? "932" : "437"; break;
      case LOCALE_SDECIMAL: text = l.decimal; break;
      case LOCALE_STHOUSAND: text = l.thousand; break;
      case LOCALE_SDATE: text = l.date_separator; break;
      case LOCALE_STIME: text = l.time_separator; break;
      case LOCALE_SSHORTDATE: text = l.short_date; break;
      case LOCALE_SLONGDATE: text = l.long_date; break;
      case LOCALE_STIMEFORMAT: text = l.time_format; break;
      case LOCALE_IDATE:  // order of the short date: 0 month first, 1 day first, 2 year first
        // The first letter of the short date picture settles the order: "dd.MM.yyyy" gives "1",
        // "M/d/yyyy" gives "0".
        text = l.short_date[0] == 'y' ? "2" : l.short_date[0] == 'd' ? "1" : "0";
        break;
      // A capital 'H' in the time picture means the 24-hour clock, reported as "1".
      case LOCALE_ITIME: text = std::strchr(l.time_format, 'H') ? "1" : "0"; break;
      case LOCALE_S1159: text = l.am; break;
      case LOCALE_S2359: text = l.pm; break;
      // Counted from Monday = 0, so "6" is Sunday, used for US English and Japanese.
      case LOCALE_IFIRSTDAYOFWEEK: text = l.language == 0x0409 || l.language == 0x0411 ? "6" : "0"; break;
      default: SetLastError(ERROR_INVALID_FLAGS); return 0;
    }
  }
  return CopyOut(text, data, size);
}

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR out, int size) {
  // Rejects unknown flags, a picture given together with a short or long choice, and both choices
  // at once.
  if ((flags & ~DWORD(DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE)) ||
      (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE))) ||
      (flags & (DATE_SHORTDATE | DATE_LONGDATE)) == (DATE_SHORTDATE | DATE_LONGDATE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  SYSTEMTIME t;
  if (date) t = *date;
  else GetLocalTime(&t);
  // Must come before the expansion, which uses the month and day to index name tables.
  if (!ValidDate(t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DateLocale& l = LocaleOf(locale);
  // Without a picture or DATE_LONGDATE, the short date is used.
  const char* picture = format ? format : (flags & DATE_LONGDATE) ? l.long_date : l.short_date;
  return CopyOut(ExpandDatePicture(picture, t, l), out, size);
}

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR out, int size) {
  const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                      TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
  if (flags & ~known) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  SYSTEMTIME t;
  if (time) t = *time;
  else GetLocalTime(&t);
  if (!ValidTime(t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DateLocale& l = LocaleOf(locale);
  std::string picture = format ? format : l.time_format;
  // Dropping the minutes drops the seconds too, so both flags pass here: "HH:mm:ss" becomes
  // "HH:mm", and the next step then leaves "HH". Pictures passed by the caller are trimmed in the
  // same way.
  if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
    picture = TimePictureWithout(picture, 's', l.time_separator);
  if (flags & TIME_NOMINUTESORSECONDS) picture = TimePictureWithout(picture, 'm', l.time_separator);
  if (flags & TIME_NOTIMEMARKER) picture = WithoutTimeMarker(picture);
  // Only the hour letters change; the marker stays unless TIME_NOTIMEMARKER is given as well.
  if (flags & TIME_FORCE24HOURFORMAT)
    for (char& c : picture)
      if (c == 'h') c = 'H';
  return CopyOut(ExpandDatePicture(picture.c_str(), t, l), out, size);
}

// Keyboard layouts: the one layout of the process is a name; US English ("00000409") unless a
// program loads another. Input methods are never used, so disabling them always succeeds.
BOOL GetKeyboardLayoutNameA(LPSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(g_layout_lock);
  // There is no size parameter, so the caller's buffer must hold KL_NAMELENGTH (9) bytes: eight
  // digits and the terminator.
  std::memcpy(name, g_layout.c_str(), g_layout.size() + 1);
  return TRUE;
}

HKL LoadKeyboardLayoutA(LPCSTR name, UINT flags) {
  // Accepts exactly eight hexadecimal digits in either case.
  if (!name || std::strlen(name) != 8 || std::strspn(name, "0123456789abcdefABCDEF") != 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UINT id = UINT(std::strtoul(name, nullptr, 16));
  // Without KLF_ACTIVATE the call just checks the name and returns its handle; the current layout
  // stays.
  if (flags & KLF_ACTIVATE) {
    std::lock_guard<std::mutex> hold(g_layout_lock);
    g_layout = name;
  }
  // The handle is the number in the name, so "00000407" gives 0x407. "00000000" would give null,
  // which means failure, so it becomes 0x0409.
  return reinterpret_cast<HKL>(uintptr_t(id ? id : 0x0409));
}

// Sets one flag for the whole process, whichever thread is named; ImeDisabled reports it.
BOOL ImmDisableIME(DWORD) {
  g_ime_disabled = true;
  return TRUE;
}
