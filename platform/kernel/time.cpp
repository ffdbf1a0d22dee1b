// Ticks and wall-clock times from the drivable clock; Sleep and the performance counter are real.
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel_internal.h"

namespace vx::kernel {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// A value with the top bit set comes out negative, which FileTimeToSystemTime refuses.
int64_t FileTimeValue(const FILETIME* ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
}

void SetFileTime(int64_t value, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) & 0xFFFFFFFF);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

void FromTm(const std::tm& tm, int ms, SYSTEMTIME* st) {
  // std::tm counts years from 1900 and months from 0; SYSTEMTIME holds the full year and months
  // from 1.
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ms);
}

// Rounds towards minus infinity where plain division rounds towards zero, which matters for times
// before 1970.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void UnixMsToSystemTime(int64_t unix_ms, bool local, SYSTEMTIME* st) {
  // For -1 ms the seconds are -1 and the rest is 999, that is 23:59:59.999 on 1969-12-31. Plain
  // division would give second 0 and a rest of -1, which does not fit a WORD.
  time_t seconds = static_cast<time_t>(FloorDiv(unix_ms, 1000));
  int ms = static_cast<int>(unix_ms - static_cast<int64_t>(seconds) * 1000);
  std::tm tm{};
  if (local)
    localtime_r(&seconds, &tm);
  else
    gmtime_r(&seconds, &tm);
  FromTm(tm, ms, st);
}

// Offset of local time from UTC, in seconds, at a UTC instant.
int64_t LocalOffsetAt(time_t utc) {
  std::tm tm{};
  localtime_r(&utc, &tm);
  // Seconds east of UTC, with daylight saving included when it applies at that instant: 3600 for
  // UTC+1.
  return tm.tm_gmtoff;
}

}  // namespace
}  // namespace vx::kernel

using namespace vx::kernel;

// Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned subtraction of two
// ticks still gives the right span across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(NowMonotonicMs()); }
ULONGLONG GetTickCount64() { return NowMonotonicMs(); }

void GetLocalTime(LPSYSTEMTIME time) {
  if (time) UnixMsToSystemTime(NowUnixMs(), true, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) UnixMsToSystemTime(NowUnixMs(), false, time);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  // One millisecond is 10000 units of 100 ns, so the result moves in steps of 10000.
  if (time) SetFileTime(NowUnixMs() * 10000 + kEpochDifference, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft) return Fail(ERROR_INVALID_PARAMETER);
  // February allows 29 here; the leap year test below settles it. The month is checked before it
  // indexes the table, an order the condition must keep. `wDayOfWeek` is not looked at.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > kDays[st->wMonth - 1] || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
  if (st->wMonth == 2 && st->wDay == 29 && !leap) return Fail(ERROR_INVALID_PARAMETER);
  // Days from civil (proleptic Gregorian), relative to 1970-01-01.
  int64_t y = st->wYear - (st->wMonth <= 2 ? 1 : 0);
  // Years are counted from March, which puts the leap day last, and grouped in eras of 400 years
  // or 146097 days.
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t m = st->wMonth;
  // Day of the year from 1 March. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306; doe is
  // then 135080, and 4 * 146097 + 135080 - 719468 gives day 0.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + st->wDay - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146097 + doe - 719468;
  int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000 + st->wSecond * 1000 +
               st->wMilliseconds;
  SetFileTime(ms * 10000 + kEpochDifference, ft);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) return Fail(ERROR_INVALID_PARAMETER);
  int64_t value = FileTimeValue(ft);
  if (value < 0) return Fail(ERROR_INVALID_PARAMETER);
  // Anything finer than a millisecond is dropped, rounding down on both sides of 1970.
  UnixMsToSystemTime(FloorDiv(value - kEpochDifference, 10000), false, st);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
  if (!utc || !local) return Fail(ERROR_INVALID_PARAMETER);
  int64_t value = FileTimeValue(utc);
  time_t seconds = static_cast<time_t>(FloorDiv(value - kEpochDifference, 10000000));
  // The offset is in seconds and a second is 10000000 units, so UTC+1 adds 36000000000.
  SetFileTime(value + LocalOffsetAt(seconds) * 10000000, local);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
  if (!local || !utc) return Fail(ERROR_INVALID_PARAMETER);
  int64_t value = FileTimeValue(local);
  time_t seconds = static_cast<time_t>(FloorDiv(value - kEpochDifference, 10000000));
  // The offset at the local instant read as UTC is right except within an hour of a change.
  SetFileTime(value - LocalOffsetAt(seconds) * 10000000, utc);
  return TRUE;
}

// Compares as unsigned 64-bit values, so a time with the top bit set sorts last. Both pointers
// must be valid; there is no null check.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  uint64_t y = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return x < y ? -1 : (x > y ? 1 : 0);
}

void Sleep(DWORD ms) {
  // INFINITE does not return; the loop simply sleeps a day at a time.
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return Fail(ERROR_INVALID_PARAMETER);
  // Counts nanoseconds, which ties it to the fixed frequency of 1000000000 below: change one and
  // the other must follow.
  count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return Fail(ERROR_INVALID_PARAMETER);
  frequency->QuadPart = 1000000000;
  return TRUE;
}
