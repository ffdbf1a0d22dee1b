/*
 * Turns times into locale texts and picks the time a fax record is shown and sorted by. The locale
 * texts come from kernel calls made through Answer, which supplies the buffer and turns a failure
 * into an empty string; longer texts are joined from shorter ones. For a record, two stored times
 * are read, one is chosen by the job state, and comparing two records reduces each choice to one
 * number. The overloads for the client convert their arguments and run the same code.
 */
#include "faxservices/DateTexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/ByteOrder.h"

namespace vx::server {
namespace {

constexpr LANGID kJapanese = 0x0411;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m indexes the table unchecked, so it must be 1 to 12; ValidTime tests the month before it calls
// here.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

using kernel::DayOfWeek;

// The day is checked against its own month, so 30 February 2005 fails; a zeroed time already fails
// at the year.
bool ValidTime(const shared::FaxTime& t) {
  return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

SYSTEMTIME ToSystemTime(const shared::FaxTime& t) {
  SYSTEMTIME s{};
  s.wYear = WORD(t.year), s.wMonth = WORD(t.month), s.wDay = WORD(t.day);
  s.wHour = WORD(t.hour), s.wMinute = WORD(t.minute), s.wSecond = WORD(t.second);
  // Worked out from the date fields set above, so it has to come last.
  s.wDayOfWeek = WORD(DayOfWeek(s));
  return s;
}

}  // namespace

namespace {
// The text a kernel call writes into a buffer ("" when it fails).
template <typename Call>
std::string Answer(Call call) {
  char text[256];
  int n = call(text, int(sizeof text));
  // n counts the closing NUL, which the string leaves out.
  return n > 0 ? std::string(text, size_t(n - 1)) : std::string();
}

std::string TimeText(const SYSTEMTIME& t, LCID locale, DWORD flags) {
  return Answer([&](LPSTR out, int size) { return GetTimeFormatA(locale, flags, &t, nullptr, out, size); });
}

bool IsJapanese(LCID locale) {
  // The locale gives its language as hex digits. The low ten bits are the primary language, so
  // 0x0411 is compared by its 0x11; an empty answer parses as 0 and is not Japanese.
  const unsigned long language = std::strtoul(LocaleText(locale, LOCALE_ILANGUAGE).c_str(), nullptr, 16);
  return (language & 0x3FF) == (kJapanese & 0x3FF);
}
}  // namespace

std::string LocaleText(LCID locale, LCTYPE type) {
  return Answer([&](LPSTR out, int size) { return GetLocaleInfoA(locale, type, out, size); });
}

std::string FormatPicture(const char* picture, const SYSTEMTIME& t, LCID locale) {
  return Answer([&](LPSTR out, int size) { return GetDateFormatA(locale, 0, &t, picture, out, size); });
}

std::string FormatShortDate(const SYSTEMTIME& t, LCID locale) {
  return Answer([&](LPSTR out, int size) { return GetDateFormatA(locale, DATE_SHORTDATE, &t, nullptr, out, size); });
}

std::string FormatTime(const SYSTEMTIME& t, LCID locale) { return TimeText(t, locale, 0); }

bool HasWeekdayInShortDate(LCID locale) {
  return LocaleText(locale, LOCALE_SSHORTDATE).find("ddd") != std::string::npos;
}

std::string FormatDateWithWeekday(const SYSTEMTIME& t, LCID locale) {
  std::string date = FormatShortDate(t, locale) + " ";
  // Each branch ends in a blank, because FormatLocaleDateTime puts the time straight after this
  // text.
  if (HasWeekdayInShortDate(locale)) return date;
  std::string name = FormatPicture("ddd", t, locale);
  if (IsJapanese(locale)) return date + name + " ";
  return name + " " + date;
}

std::string BuildTimeFormatWithoutSeconds(const std::string& format, const std::string& separator) {
  return kernel::TimePictureWithout(format, 's', separator);
}

std::string BuildLocaleTimeFormat(LCID locale) {
  return BuildTimeFormatWithoutSeconds(LocaleText(locale, LOCALE_STIMEFORMAT), LocaleText(locale, LOCALE_STIME));
}

std::string BuildLocaleDateFormat(LCID locale) {
  std::string format = LocaleText(locale, LOCALE_SSHORTDATE);
  // The name goes in front for Japanese too, unlike in FormatDateWithWeekday: "ddd yyyy/MM/dd".
  return HasWeekdayInShortDate(locale) ? format : "ddd " + format;
}

std::string FormatTimeNoSeconds(const SYSTEMTIME& t, LCID locale) { return TimeText(t, locale, TIME_NOSECONDS); }

std::string FormatLocaleDateTime(const SYSTEMTIME& t, LCID locale) {
  return FormatDateWithWeekday(t, locale) + FormatTimeNoSeconds(t, locale);
}

std::string FormatNumericDate(const SYSTEMTIME& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d/%2d/%4d", t.wMonth, t.wDay, t.wYear);
  return buf;
}

std::string FormatSecondsMinSec(unsigned seconds, LCID locale) {
  return std::to_string(seconds / 60) + LocaleText(locale, LOCALE_STIME) + std::to_string(seconds % 60);
}

SYSTEMTIME GetFaxRecordDate(const shared::FaxSendRecord& record) { return GetFaxRecordDate(record.Data()); }

SYSTEMTIME GetFaxRecordDate(const uint8_t* fixedPart) {
  auto timeAt = [fixedPart](shared::TimeField field) {
    // A stored time is six little-endian 16-bit words in a row, from year to second.
    const uint8_t* p = fixedPart + field.offset;
    return shared::FaxTime{shared::LoadLE<int16_t>(p), shared::LoadLE<int16_t>(p + 2), shared::LoadLE<int16_t>(p + 4),
                           shared::LoadLE<int16_t>(p + 6), shared::LoadLE<int16_t>(p + 8),
                           shared::LoadLE<int16_t>(p + 10)};
  };
  uint16_t state = shared::LoadLE<uint16_t>(fixedPart + shared::fsr::kLog.offset);
  shared::FaxTime sent = timeAt(shared::fsr::kSentTime);
  shared::FaxTime send = timeAt(shared::fsr::kSendTime);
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
    // for days), so a later time gives a larger key. 12 July 2005 08:00:00 gives 72084931200,
    // which needs more than 32 bits. Milliseconds do not count.
    return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
           t.wSecond;
  };
  return key(GetFaxRecordDate(a)) < key(GetFaxRecordDate(b));
}

// Equal dates give true both ways round, so this is not the strict order std::sort needs;
// CompareFaxRecordDates gives false for them.
bool IsFaxRecordNotEarlier(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b) {
  return !CompareFaxRecordDates(a, b);
}

namespace {
SYSTEMTIME AsSystemTime(const COleDateTime& date) {
  SYSTEMTIME t{};
  date.GetAsSystemTime(t);
  return t;
}
}  // namespace

COleDateTime GetFaxRecordDate(LPCVOID record) {
  // The cast picks the byte pointer overload; without it this function would call itself.
  return COleDateTime(GetFaxRecordDate(static_cast<const uint8_t*>(record)));
}

CString FormatNumericDate(const COleDateTime& date) { return FormatNumericDate(AsSystemTime(date)).c_str(); }

CString FormatLocaleDateTime(const COleDateTime& date) {
  return FormatLocaleDateTime(AsSystemTime(date), CurrentDateLocale()).c_str();
}

CString FormatSecondsMinSec(long seconds) {
  // Raised to 0 before the cast, since -4 as unsigned would be more than four billion seconds.
  return (FormatSecondsMinSec(unsigned(seconds < 0 ? 0 : seconds), CurrentDateLocale()) + " (mm:ss)").c_str();
}

}  // namespace vx::server
