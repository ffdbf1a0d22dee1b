// Log states, session status (fs) and session result (fe) codes, and fax classes: the numbers the
// server, the engine and the clients agree on. They travel in records, events and the log database.
#pragma once

#include <cstdint>

namespace vx::shared {

// The Log field of a send record and of the log database. Single bits, so a client can subscribe
// to or count several states with one mask.
enum FaxStatusClass : uint16_t {
  kLogPending = 1,    // queued, waiting for its send time and a port
  kLogSending = 2,    // a session runs it
  kLogCompleted = 4,  // sent
  kLogFailed = 8,     // sent without success and no retry left
  kLogReceived = 16,  // a received fax
};
inline constexpr uint16_t kLogAllStates =
    kLogPending | kLogSending | kLogCompleted | kLogFailed | kLogReceived;  // 31

// True for exactly one of the five states (a value usable as an index or a filter).
constexpr bool IsLogState(int value) {
  return value == kLogPending || value == kLogSending || value == kLogCompleted ||
         value == kLogFailed || value == kLogReceived;
}

// Session results (`fe`) that the server sets or tests. Any other value is what the session
// itself returned.
enum FaxResult : int16_t {
  kFeSuccess = 0,
  kFeStartFailed = 3,        // the session could not be started
  kFeNeverRetried = 14,      // a failure that is never retried
  kFeInterrupted = 18,       // the server stopped while the job was Sending
  kFeBadRecord = 20,         // not a record the engine dials (magic or version)
  kFeRescheduleMarker = 30,  // marks a rescheduled or finally failed job in events
};

// Session status values (`fs`) that the server tests.
enum FaxSessionStatus : int16_t {
  kFsReceiveIdle = 19,
  kFsReceiveWaiting = 20,  // a waiting receive session; may be stopped to free the port
  kFsBroadcastPause = 26,  // after this status the event broadcast pauses
};

// The FaxClass field of a record.
enum FaxClass : int16_t {
  kFaxClassNone = 0,
  kFaxClass1 = 1,
  kFaxClass2 = 2,
  kFaxClass20 = 3,
  kFaxClass10 = 4,
};

}  // namespace vx::shared
