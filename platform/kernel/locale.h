// Locale texts: date and time pictures, separators, day and month names, answered from language
// tables of our own (US and UK English, German, Japanese) so that no system locale data is needed.
//
// The language of LOCALE_USER_DEFAULT (and LOCALE_SYSTEM_DEFAULT, 0) is the first of LC_ALL,
// LC_TIME and LANG that names a language ("C" and "POSIX" name none), else VX_LANGUAGE, else US
// English. A language without a table takes its primary language's, else US English.
// Texts are UTF-8.
#pragma once

#include <string>

#include "platform/kernel/types.h"

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#endif

typedef DWORD LCTYPE;
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_IDATE 0x00000021
#define LOCALE_ITIME 0x00000023
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A  // Monday; 7 is Sunday
#define LOCALE_SDAYNAME2 0x0000002B
#define LOCALE_SDAYNAME3 0x0000002C
#define LOCALE_SDAYNAME4 0x0000002D
#define LOCALE_SDAYNAME5 0x0000002E
#define LOCALE_SDAYNAME6 0x0000002F
#define LOCALE_SDAYNAME7 0x00000030
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME2 0x00000032
#define LOCALE_SABBREVDAYNAME3 0x00000033
#define LOCALE_SABBREVDAYNAME4 0x00000034
#define LOCALE_SABBREVDAYNAME5 0x00000035
#define LOCALE_SABBREVDAYNAME6 0x00000036
#define LOCALE_SABBREVDAYNAME7 0x00000037
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME12 0x00000043
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

// Sizes count bytes with the terminator; size 0 asks for the size needed. Too small a buffer:
// 0 and ERROR_INSUFFICIENT_BUFFER.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
// `date`/`time` null: now. `format` null: the locale's picture (short or long date; the time
// format), which `flags` then trims; a format and DATE_SHORTDATE/DATE_LONGDATE together are
// ERROR_INVALID_FLAGS. An impossible date or time is ERROR_INVALID_PARAMETER.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR out, int size);
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR out, int size);
// Keyboard layouts by their eight-digit names ("00000409"); KLF_ACTIVATE makes the loaded one the
// layout GetKeyboardLayoutName reports.
struct HKL__;
typedef HKL__* HKL;
#define KL_NAMELENGTH 9
#define KLF_ACTIVATE 0x00000001
#define KLF_REPLACELANG 0x00000010
BOOL GetKeyboardLayoutNameA(LPSTR name);
HKL LoadKeyboardLayoutA(LPCSTR name, UINT flags);
BOOL ImmDisableIME(DWORD thread_id);
#define GetKeyboardLayoutName GetKeyboardLayoutNameA
#define LoadKeyboardLayout LoadKeyboardLayoutA

#define GetLocaleInfo GetLocaleInfoA
#define GetDateFormat GetDateFormatA
#define GetTimeFormat GetTimeFormatA

namespace vx::kernel {

// One language's table. Day names run Sunday first, as SYSTEMTIME's wDayOfWeek.
struct DateLocale {
  LANGID language;
  const char* short_date;  // date picture: d dd ddd dddd M MM MMM MMMM y yy yyyy, 'quoted' text
  const char* long_date;
  const char* time_format;  // time picture: h hh H HH m mm s ss t tt
  const char* time_separator;
  const char* date_separator;
  const char* am;  // the "tt" texts
  const char* pm;
  const char* day_names[7];  // abbreviated
  const char* full_day_names[7];
  const char* month_names[12];  // abbreviated ("MMM")
  const char* full_month_names[12];
  const char* english_name;  // LOCALE_SENGLANGUAGE
  const char* native_name;
  const char* abbreviated_name;  // LOCALE_SABBREVLANGNAME
  UINT ansi_code_page;
  const char* decimal;
  const char* thousand;
};

// GetACP reports this code page (932, 1250-1253...) and IsDBCSLeadByte follows it; 0 restores
// the default (UTF-8). VX_CODE_PAGE sets it for a whole process tree.
void SetCodePageForTesting(UINT code_page);
UINT CodePageForTesting();
bool ImeDisabled();

// The table entry for a language: its own, else its primary language's, else US English.
const DateLocale& DateLocaleFor(LANGID language);
// The language of LOCALE_USER_DEFAULT (see above).
LANGID TimeLanguage();
// 0 = Sunday, from the date itself (a SYSTEMTIME's own weekday field may be stale).
int DayOfWeek(const SYSTEMTIME& t);

// Expands a date or time picture. Letters outside the picture set and text in single quotes are
// copied as they stand ('' gives one quote). With `abbreviated_only`, "dddd" and "MMMM" give the
// abbreviated names as "ddd" and "MMM" do.
std::string ExpandDatePicture(const char* picture, const SYSTEMTIME& t, const DateLocale& locale,
                              bool abbreviated_only = false);
// The time picture without its `letter` fields ('s' or 'm'): when the separator stands right
// before the first of them, every separator-and-field pair goes, otherwise every field alone.
std::string TimePictureWithout(const std::string& format, char letter, const std::string& separator);

}  // namespace vx::kernel
