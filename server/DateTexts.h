// Date and time texts the user sees: in the banner line, on cover pages and in the client's lists.
//
// The pictures and day names come from a locale table of our own, picked by the user's language
// (GetUserDefaultLangID: the VX_LANGUAGE setting, else the environment's locale). English is the
// default; Japanese puts the day name after the date. The same language choice drives the cover
// page's font clamps.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/locale.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

// The language tables are the kernel's (GetLocaleInfo and friends answer from the same ones).
using kernel::DateLocale;
using kernel::DateLocaleFor;
// The user's locale.
const DateLocale& CurrentDateLocale();

// Expands a date or time picture. Letters outside the picture set and text in single quotes are
// copied as they stand ('' gives one quote).
std::string FormatPicture(const char* picture, const SYSTEMTIME& t, const DateLocale& locale);

bool HasWeekdayInShortDate(const DateLocale& locale);
// The short date and a blank; the day name is added when the short date has none: after the date
// for Japanese (date, blank, name, blank), before it for every other language.
std::string FormatDateWithWeekday(const SYSTEMTIME& t, const DateLocale& locale);
// The time picture without its seconds (see BuildLocaleTimeFormat).
std::string FormatTimeNoSeconds(const SYSTEMTIME& t, const DateLocale& locale);
std::string FormatLocaleDateTime(const SYSTEMTIME& t, const DateLocale& locale);
// The short date picture with "ddd " in front when it has no day name (for date controls).
std::string BuildLocaleDateFormat(const DateLocale& locale);
// The time picture without seconds: when the separator stands right before the first seconds
// picture, every separator-and-seconds pair goes, otherwise every seconds picture alone.
std::string BuildLocaleTimeFormat(const DateLocale& locale);
std::string BuildTimeFormatWithoutSeconds(const std::string& format, const std::string& separator);
// "%2d/%2d/%4d" of month, day and year.
std::string FormatNumericDate(const SYSTEMTIME& t);
// Minutes, the time separator, seconds; no zero padding (185 s: "3:5").
std::string FormatSecondsMinSec(unsigned seconds, const DateLocale& locale);

// The date a job shows: sent or received jobs (states 4 and 16) try the sent time first and the
// send time second, every other job the other way round; the first valid one wins, else now.
SYSTEMTIME GetFaxRecordDate(const shared::FaxSendRecord& record);
// True when a's date is earlier than b's.
bool CompareFaxRecordDates(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b);
// Its negation: a's date is b's or later (the order a queue keeps when it walks forward).
bool IsFaxRecordNotEarlier(const shared::FaxSendRecord& a, const shared::FaxSendRecord& b);

}  // namespace vx::server
