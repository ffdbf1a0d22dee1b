// Dates and times as OLE automation keeps them: a double counting days from 1899-12-30 00:00,
// the fraction being the time of day. Before that day the whole part counts back while the
// fraction still runs forward (-1.25 is 1899-12-29 06:00). Each value carries a status: a value
// built from impossible parts is invalid and its parts read as -1.
#pragma once

#include <ctime>

#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"

typedef double DATE;

#define VAR_TIMEVALUEONLY 0x00000001
#define VAR_DATEVALUEONLY 0x00000002
#define AFX_OLE_DATETIME_ERROR (-1)
#ifndef LANG_USER_DEFAULT
#define LANG_USER_DEFAULT 0x0400
#endif

class COleDateTimeSpan;

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTime() = default;
  COleDateTime(DATE dt) : m_dt(dt) {}  // NOLINT
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }
  explicit COleDateTime(const SYSTEMTIME& st);
  explicit COleDateTime(time_t t);
  static COleDateTime GetCurrentTime();

  // 0 on success; 1 (and the status invalid) for a part out of range: years 100-9999, months
  // 1-12, the month's days, hours 0-23, minutes and seconds 0-59.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }
  void SetStatus(DateTimeStatus s) { m_status = s; }
  DateTimeStatus GetStatus() const { return m_status; }

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday ... 7 Saturday
  int GetDayOfYear() const;  // 1 for 1 January
  BOOL GetAsSystemTime(SYSTEMTIME& st) const;

  // The user's short date and time of day (VAR_DATEVALUEONLY: the date alone, VAR_TIMEVALUEONLY:
  // the time alone; with neither, a midnight shows its date alone and 1899-12-30 its time alone).
  // An invalid value gives "Invalid DateTime", a null one an empty text.
  CString Format(DWORD flags = 0, LCID locale = LANG_USER_DEFAULT) const;
  // strftime's conversions (%Y, %m, %d, %H, %M, %S, %A, %B, ...).
  CString Format(LPCSTR format) const;

  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTime& operator+=(const COleDateTimeSpan& span);
  COleDateTime& operator-=(const COleDateTimeSpan& span);
  COleDateTimeSpan operator-(const COleDateTime& other) const;
  bool operator==(const COleDateTime& o) const;
  bool operator!=(const COleDateTime& o) const { return !(*this == o); }
  bool operator<(const COleDateTime& o) const;
  bool operator>(const COleDateTime& o) const { return o < *this; }
  bool operator<=(const COleDateTime& o) const { return !(o < *this); }
  bool operator>=(const COleDateTime& o) const { return !(*this < o); }
  operator DATE() const { return m_dt; }  // NOLINT

  DATE m_dt = 0;
  DateTimeStatus m_status = valid;
};

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double days) : m_span(days) {}  // NOLINT
  COleDateTimeSpan(long days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }
  void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
  void SetStatus(DateTimeSpanStatus s) { m_status = s; }
  DateTimeSpanStatus GetStatus() const { return m_status; }

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 24 * 60; }
  double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
  // The parts, each with the span's sign: whole days, then hours 0-23, minutes and seconds 0-59.
  long GetDays() const;
  long GetHours() const;
  long GetMinutes() const;
  long GetSeconds() const;

  COleDateTimeSpan operator+(const COleDateTimeSpan& o) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& o) const;
  COleDateTimeSpan operator-() const;
  bool operator==(const COleDateTimeSpan& o) const;
  bool operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
  operator double() const { return m_span; }  // NOLINT

  double m_span = 0;
  DateTimeSpanStatus m_status = valid;
};

namespace vx::mfc {
// The user's short date and time of day for a time, as the locale settings give them.
CString FormatUserDate(const SYSTEMTIME& st);
CString FormatUserTime(const SYSTEMTIME& st);
}  // namespace vx::mfc
