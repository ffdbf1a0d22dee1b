// The newest-first order of the fax lists.
#pragma once

#include "platform/kernel/kernel.h"

// Midnight of the day `days` before the given day.
SYSTEMTIME DaysBefore(const SYSTEMTIME& day, int days);
// A single number that orders dates as the calendar does (to the second).
long long FaxDateKey(const SYSTEMTIME& t);
// The date a list sorts a record by (see GetFaxRecordDate), as such a number.
long long FaxRecordDateKey(LPCVOID record);
// True only when a's date is later than b's: a strict weak order, so records of the same date
// keep their order in a stable sort.
bool IsFaxRecordLater(LPCVOID a, LPCVOID b);
