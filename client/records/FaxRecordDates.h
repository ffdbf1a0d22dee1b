// The date a fax list shows and sorts by, and the date texts of the log filters.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/kernel/locale.h"
#include "platform/mfc/cstring.h"

// Sent and received jobs (Log 4 and 16) show their sent time, every other job its scheduled send
// time; the other one stands in when the first is not a valid date, the current time when neither
// is.
SYSTEMTIME GetFaxRecordDate(LPCVOID record);
// A single number that orders dates as the calendar does (to the second).
long long FaxDateKey(const SYSTEMTIME& t);
// The newest-first order of the lists: true only when a's date is later than b's. A strict weak
// order, so records of the same date keep their order in a stable sort.
bool IsFaxRecordLater(LPCVOID a, LPCVOID b);
// "%2d/%2d/%4d" of month, day and year, as the log's date filters read them.
CString FormatNumericDate(const SYSTEMTIME& t);
// The record's date and time as the lists show it: the user's short date and the time without
// seconds.
CString FormatFaxRecordDateTime(LPCVOID record);
