// Date and time texts the user sees: in the banner line, on cover pages and in the client's lists.
// The server and the client link this one copy, so both show a job's date alike.
//
// Pictures, separators and day names come through GetLocaleInfo, GetDateFormat and GetTimeFormat,
// which answer from the kernel's language tables; LOCALE_USER_DEFAULT takes its language from
// LC_ALL, LC_TIME, then LANG (else VX_LANGUAGE), so the client, which asks the same calls, shows
// the same texts. English is the default; Japanese puts the day name after the date.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/locale.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/oledatetime.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

// The user's locale.
inline LCID CurrentDateLocale() { return LOCALE_USER_DEFAULT; }
// One GetLocaleInfo text ("" when the locale has none).
std::string LocaleText(LCID locale, LCTYPE type);

// Expands a date and time picture through GetDateFormat: "ddd"/"MMM" give abbreviated names,
// "dddd"/"MMMM" full ones. Letters outside the picture set and text in single quotes are copied as
// they stand ('' gives one quote).
std::string FormatPicture(const char* picture, const SYSTEMTIME& t, LCID locale);
// The locale's short date and its time.
std::string FormatShortDate(const SYSTEMTIME& t, LCID locale);
std::string FormatTime(const SYSTEMTIME& t, LCID locale);

bool HasWeekdayInShortDate(LCID locale);
// The short date and a blank; the abbreviated day name is added when the short date has none:
// after the date for Japanese (date, blank, name, blank), before it for every other language.
std::string FormatDateWithWeekday(const SYSTEMTIME& t, LCID locale);
// The time without its seconds (see BuildLocaleTimeFormat).
std::string FormatTimeNoSeconds(const SYSTEMTIME& t, LCID locale);
std::string FormatLocaleDateTime(const SYSTEMTIME& t, LCID locale);
// The short date picture with "ddd " in front when it has no day name (for date controls).
std::string BuildLocaleDateFormat(LCID locale);
// The time picture without seconds: when the separator stands right before the first seconds
// picture, every separator-and-seconds pair goes, otherwise every seconds picture alone.
std::string BuildLocaleTimeFormat(LCID locale);
std::string BuildTimeFormatWithoutSeconds(const std::string& format, const std::string& separator);
// "%2d/%2d/%4d" of month, day and year.
std::string FormatNumericDate(const SYSTEMTIME& t);
// Minutes, the time separator, seconds; no zero padding (185 s: "3:5").
std::string FormatSecondsMinSec(unsigned seconds, LCID locale);

// The date a job shows: sent or received jobs (states 4 and 16) try the sent time first and the
// send time second, every other job the other way round; the first valid one wins, else now.
SYSTEMTIME GetFaxRecordDate(const shared::FaxSendRecord& record);
// The same rule on a record block's fixed part (a record the client holds, packed or not).
SYSTEMTIME GetFaxRecordDate(const uint8_t* fixedPart);
// True when a's date is earlier than b's.
bool CompareFaxRecordDates(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b);
// Its negation: a's date is b's or later (the order a queue keeps when it walks forward).
bool IsFaxRecordNotEarlier(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b);

// The client's faces of these texts, on its date values and in the user's locale.
COleDateTime GetFaxRecordDate(LPCVOID record);
CString FormatNumericDate(const COleDateTime& date);
CString FormatLocaleDateTime(const COleDateTime& date);
// "%d%s%d (mm:ss)": minutes, the time separator, seconds (a negative count shows as 0).
CString FormatSecondsMinSec(long seconds);

}  // namespace vx::server
