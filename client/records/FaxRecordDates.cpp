#include "client/records/FaxRecordDates.h"

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ReadValidTime(LPCVOID record, vx::shared::TimeField field, SYSTEMTIME* out) {
  const uint8_t* at = static_cast<const uint8_t*>(record) + field.offset;
  int v[6];
  for (int i = 0; i < 6; ++i) v[i] = vx::shared::LoadLE<int16_t>(at + 2 * i);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (v[0] < 100 || v[0] > 9999 || v[1] < 1 || v[1] > 12 || v[2] < 1) return false;
  if (v[2] > days[v[1] - 1] + (v[1] == 2 && IsLeap(v[0]) ? 1 : 0)) return false;
  if (v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59) return false;
  *out = SYSTEMTIME{};
  out->wYear = WORD(v[0]), out->wMonth = WORD(v[1]), out->wDay = WORD(v[2]);
  out->wHour = WORD(v[3]), out->wMinute = WORD(v[4]), out->wSecond = WORD(v[5]);
  return true;
}

}  // namespace

SYSTEMTIME GetFaxRecordDate(LPCVOID record) {
  const int log = RecordGet(record, fsr::kLog);
  const bool done = log == kLogCompleted || log == kLogReceived;
  SYSTEMTIME t;
  if (ReadValidTime(record, done ? fsr::kSentTime : fsr::kSendTime, &t)) return t;
  if (ReadValidTime(record, done ? fsr::kSendTime : fsr::kSentTime, &t)) return t;
  GetLocalTime(&t);
  return t;
}

long long FaxDateKey(const SYSTEMTIME& t) {
  return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

bool IsFaxRecordLater(LPCVOID a, LPCVOID b) {
  return FaxDateKey(GetFaxRecordDate(a)) > FaxDateKey(GetFaxRecordDate(b));
}

CString FormatNumericDate(const SYSTEMTIME& t) {
  CString text;
  text.Format("%2d/%2d/%4d", t.wMonth, t.wDay, t.wYear);
  return text;
}

CString FormatFaxRecordDateTime(LPCVOID record) {
  const SYSTEMTIME t = GetFaxRecordDate(record);
  char date[80] = {}, time[80] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &t, nullptr, time, sizeof time);
  return CString(date) + " " + time;
}
