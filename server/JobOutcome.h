// What becomes of a fax job when its session ends or cannot start: the record's new state, its
// next send time when it is retried, the rows stored and the events the clients see, in order.
// Kept apart from the threads that call it so the sequences can be checked one by one.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/FaxSendRecord.h"

namespace vx::server {

// The session results the outcome rules know by number.
inline constexpr int kResultNotRetried = 14;     // never retried
inline constexpr int kResultRescheduled = 30;    // `fe` of the event that tells clients "retry later"
inline constexpr int kResultPortFailed = 3;      // a receive whose port or script failed
inline constexpr int kResultStopped = 26;        // a receive stopped to free its port
inline constexpr int kStatusReceiveIdle = 19;    // `fs` of a receive that got no call
inline constexpr int kStatusReceiveWaiting = 20; // `fs` of a receive waiting for a call
inline constexpr int kStatusSessionEnded = 16;   // `fs` of a session whose call is over

// Where the outcome goes: the database's store and the clients' events (list, operation, record).
struct JobSink {
  std::function<void(const shared::FaxSendRecord&)> store;
  std::function<void(int16_t list, int16_t operation, const shared::FaxSendRecord&)> post;
};

// Delay before the retry of a session that ran and failed: RetryDelay read as hours (mod 24),
// minutes (mod 60) and seconds (mod 60). 3700 gives 1 h 1 min 40 s.
int64_t SessionRetrySeconds(int retry_delay);
// Delay before the retry of a session that could not start: only the minutes and seconds of
// RetryDelay. 3700 gives 1 min 40 s.
int64_t StartRetrySeconds(int retry_delay);
// Local time `seconds` from now, by the drivable clock.
shared::FaxTime LocalTimeAfter(int64_t seconds);

// A send session ended with `result` (0 success, else the cause, written to `fe`): Completed,
// Pending again with one more retry used, or Failed. Posts "removed from Sending" first.
void FinishSend(shared::FaxSendRecord& record, int result, const JobSink& sink);
// A send could not start (`cause` non-zero): Pending again with the short delay, or Failed with
// the cause kept in `fe`. The event clients see carries `fe` 30 either way, once.
void FinishFailedStart(shared::FaxSendRecord& record, int cause, const JobSink& sink);
// A receive session ended: the record is stored only when a call actually came in (the session
// status is not 19 or 20) and the port did not fail; Received when a page arrived, else Failed
// with the session's result as its cause. True when it was stored.
bool FinishReceive(shared::FaxSendRecord& record, int result, int status, const JobSink& sink);

}  // namespace vx::server
