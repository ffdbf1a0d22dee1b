/*
 * Computes the start days of date ranges and turns record dates into integers that can be
 * compared.
 */
#include "client/records/FaxRecordDates.h"

#include "faxservices/DateTexts.h"

SYSTEMTIME DaysBefore(const SYSTEMTIME& day, int days) {
  SYSTEMTIME midnight = day;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  FILETIME ft;
  SystemTimeToFileTime(&midnight, &ft);
  ULONGLONG ticks = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // A FILETIME counts 100-nanosecond ticks, so month ends need no special case: 3 March 2024 less
  // 6 days gives 26 February.
  ticks -= ULONGLONG(days) * 24 * 3600 * 10'000'000ULL;
  ft.dwLowDateTime = DWORD(ticks);
  ft.dwHighDateTime = DWORD(ticks >> 32);
  SYSTEMTIME out;
  FileTimeToSystemTime(&ft, &out);
  return out;
}

long long FaxDateKey(const SYSTEMTIME& t) {
  // Each factor exceeds its field's largest value (13 for months, 32 for days), so a smaller unit
  // cannot outweigh a larger one.
  return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

long long FaxRecordDateKey(LPCVOID record) {
  return FaxDateKey(vx::server::GetFaxRecordDate(static_cast<const uint8_t*>(record)));
}

bool IsFaxRecordLater(LPCVOID a, LPCVOID b) { return FaxRecordDateKey(a) > FaxRecordDateKey(b); }
