#include "client/records/FaxRecordDates.h"

#include "faxservices/DateTexts.h"

long long FaxDateKey(const SYSTEMTIME& t) {
  return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

long long FaxRecordDateKey(LPCVOID record) {
  return FaxDateKey(vx::server::GetFaxRecordDate(static_cast<const uint8_t*>(record)));
}

bool IsFaxRecordLater(LPCVOID a, LPCVOID b) { return FaxRecordDateKey(a) > FaxRecordDateKey(b); }
