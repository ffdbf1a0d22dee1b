/*
 * Turns the end of a fax session into a new record state, rows to store and client events. The
 * three Finish functions change the caller's record in place and hand it to the sink's store and
 * post callbacks, so the order of their lines is the order in which clients see things happen. A
 * retry goes through RetryLeft and then Reschedule, which leaves storing, posting and the cause
 * field to its caller.
 */
#include "server/JobOutcome.h"

#include "platform/kernel/kernel.h"
#include "server/ServerMessages.h"

namespace vx::server {

namespace fsr = shared::fsr;

int64_t SessionRetrySeconds(int retry_delay) {
  const int64_t d = retry_delay < 0 ? 0 : retry_delay;
  return (d / 3600 % 24) * 3600 + (d / 60 % 60) * 60 + d % 60;
}

int64_t StartRetrySeconds(int retry_delay) { return retry_delay < 0 ? 0 : retry_delay % 3600; }

// Goes through 100-nanosecond ticks, 10,000,000 to the second, so that midnight, month ends and
// leap years carry correctly. The fields enter and leave as local time with no zone conversion.
shared::FaxTime LocalTimeAfter(int64_t seconds) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME ft{};
  SystemTimeToFileTime(&now, &ft);
  uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) + uint64_t(seconds) * 10'000'000ULL;
  ft.dwLowDateTime = DWORD(ticks);
  ft.dwHighDateTime = DWORD(ticks >> 32);
  SYSTEMTIME later{};
  FileTimeToSystemTime(&ft, &later);
  return {int16_t(later.wYear), int16_t(later.wMonth), int16_t(later.wDay),
          int16_t(later.wHour), int16_t(later.wMinute), int16_t(later.wSecond)};
}

namespace {

// Zero retries means none at all. With 3 allowed, counts 0, 1 and 2 may still be rescheduled and a
// count of 3 may not.
bool RetryLeft(const shared::FaxSendRecord& record) {
  const int16_t retries = record.Get(fsr::kRetries);
  return retries != 0 && record.Get(fsr::kRetryCount) < retries;
}

void Reschedule(shared::FaxSendRecord& record, int64_t delay_seconds) {
  record.SetTime(fsr::kSendTime, LocalTimeAfter(delay_seconds));
  record.Set(fsr::kRetryCount, int16_t(record.Get(fsr::kRetryCount) + 1));
  record.Set(fsr::kLog, shared::kLogPending);
}

// The record as clients see it in the "retry later" event.
shared::FaxSendRecord WithRescheduledMark(shared::FaxSendRecord record) {
  record.Set(fsr::kFe, int16_t(kResultRescheduled));
  return record;
}

}  // namespace

void FinishSend(shared::FaxSendRecord& record, int result, const JobSink& sink) {
  // A result of 0 leaves the cause field as it was.
  if (result != 0) record.Set(fsr::kFe, int16_t(result));
  sink.post(shared::kLogSending, kEventRemoved, record);
  if (result == 0) {
    record.Set(fsr::kLog, shared::kLogCompleted);
    sink.store(record);
    sink.post(shared::kLogCompleted, kEventAdded, record);
  } else if (RetryLeft(record) && result != kResultNotRetried) {
    // The first store and event still carry the cause. A marked copy follows for clients, and then
    // the cause is cleared and the row stored again, so that the waiting job keeps no old failure.
    Reschedule(record, SessionRetrySeconds(record.Get(fsr::kRetryDelay)));
    sink.store(record);
    sink.post(shared::kLogPending, kEventAdded, record);
    sink.post(shared::kLogPending, kEventAdded, WithRescheduledMark(record));
    record.Set(fsr::kFe, 0);
    sink.store(record);
  } else {
    record.Set(fsr::kLog, shared::kLogFailed);
    sink.store(record);
    sink.post(shared::kLogFailed, kEventAdded, record);
  }
}

void FinishFailedStart(shared::FaxSendRecord& record, int cause, const JobSink& sink) {
  // The removal names the Pending list here, where FinishSend names Sending.
  sink.post(shared::kLogPending, kEventRemoved, record);
  if (RetryLeft(record)) {
    Reschedule(record, StartRetrySeconds(record.Get(fsr::kRetryDelay)));
    record.Set(fsr::kFe, 0);
  } else {
    // The cause stays in the stored row; only the event carries the "rescheduled" mark clients
    // expect with a failed start.
    record.Set(fsr::kLog, shared::kLogFailed);
    record.Set(fsr::kFe, int16_t(cause));
  }
  sink.store(record);
  // The list is read back from the record, so it follows whichever branch was taken above.
  sink.post(int16_t(record.Get(fsr::kLog)), kEventAdded, WithRescheduledMark(record));
}

bool FinishReceive(shared::FaxSendRecord& record, int result, int status, const JobSink& sink) {
  // A receive that only waited (or whose port failed) leaves no row: nothing was received.
  if (result == kResultPortFailed || status == kStatusReceiveIdle || status == kStatusReceiveWaiting) return false;
  // A non-zero result is kept even when pages arrived, so a received fax can carry a cause.
  if (result != 0) record.Set(fsr::kFe, int16_t(result));
  sink.post(shared::kLogSending, kEventRemoved, record);
  // A call that brought no page is a failed reception, not a received fax.
  const uint16_t log = record.Get(fsr::kPagesSent) > 0 ? shared::kLogReceived : shared::kLogFailed;
  record.Set(fsr::kLog, log);
  sink.store(record);
  sink.post(int16_t(log), kEventAdded, record);
  return true;
}

}  // namespace vx::server
