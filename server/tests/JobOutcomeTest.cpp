// What a job's record and its clients see when a session ends or cannot start.
#include "server/JobOutcome.h"

#include <gtest/gtest.h>

#include "platform/kernel/clock.h"
#include "server/ServerMessages.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;

// One call made to the sink. The defaulted comparison covers every field, so comparing two vectors
// checks the order of the calls as well as their contents.
struct Step {
  char kind;  // 's' stored, 'p' posted
  int16_t list = 0;
  int16_t operation = 0;
  uint16_t log = 0;
  int16_t fe = 0;
  friend bool operator==(const Step&, const Step&) = default;
};

// The values are copied out during the call because the record goes on changing; a kept reference
// would show only its final state. The callbacks hold this, so the Recorder must outlive the sink
// and stay in place.
struct Recorder {
  std::vector<Step> steps;
  JobSink Sink() {
    return {[this](const shared::FaxSendRecord& r) { steps.push_back({'s', 0, 0, r.Get(fsr::kLog), r.Get(fsr::kFe)}); },
            [this](int16_t list, int16_t op, const shared::FaxSendRecord& r) {
              steps.push_back({'p', list, op, r.Get(fsr::kLog), r.Get(fsr::kFe)});
            }};
  }
};

// A retry is left while retry_count is below retries: 2 and 1 allow another attempt, 2 and 2 do
// not.
shared::FaxSendRecord Job(uint16_t log, int retries, int retry_count, int pages = 0) {
  shared::FaxSendRecord r;
  r.Set(fsr::kPagesSent, int16_t(pages));
  r.Set(fsr::kLog, log);
  r.Set(fsr::kRetries, int16_t(retries));
  r.Set(fsr::kRetryCount, int16_t(retry_count));
  r.Set(fsr::kRetryDelay, 3700);
  return r;
}

Step Stored(uint16_t log, int16_t fe) { return {'s', 0, 0, log, fe}; }
Step Posted(int16_t list, int16_t op, uint16_t log, int16_t fe) { return {'p', list, op, log, fe}; }

TEST(JobOutcome, EventAndStoreSequences) {
  constexpr uint16_t P = shared::kLogPending, S = shared::kLogSending, C = shared::kLogCompleted,
                     F = shared::kLogFailed, R = shared::kLogReceived;
  constexpr int16_t Add = kEventAdded, Rem = kEventRemoved;
  struct Case {
    const char* name;
    char kind;  // 's' send ended, 'f' failed start, 'r' receive ended
    int retries, retry_count, result, status;
    std::vector<Step> expected;
    int pages = 0;  // pages a receive kept
  };
  // A failed session with a retry left removes the job from the sending list, stores and posts it
  // as pending with 5, posts it again with 30, then stores 0. Clients thus see 30 while the stored
  // record ends with 0. Result 14 fails at once, even with two retries unused. A broken call
  // counts as received if it kept a page, otherwise as failed.
  const Case cases[] = {
      {"sent", 's', 0, 0, 0, 0, {Posted(S, Rem, S, 0), Stored(C, 0), Posted(C, Add, C, 0)}},
      {"session fails, retry left", 's', 2, 1, 5, 0,
       {Posted(S, Rem, S, 5), Stored(P, 5), Posted(P, Add, P, 5), Posted(P, Add, P, 30), Stored(P, 0)}},
      {"session fails, none left", 's', 2, 2, 5, 0, {Posted(S, Rem, S, 5), Stored(F, 5), Posted(F, Add, F, 5)}},
      {"result 14 with retries left", 's', 2, 0, 14, 0, {Posted(S, Rem, S, 14), Stored(F, 14), Posted(F, Add, F, 14)}},
      {"start fails, retry left", 'f', 1, 0, 19, 0, {Posted(P, Rem, P, 0), Stored(P, 0), Posted(P, Add, P, 30)}},
      {"start fails, none left", 'f', 0, 0, 19, 0, {Posted(P, Rem, P, 0), Stored(F, 19), Posted(F, Add, F, 30)}},
      {"call received", 'r', 0, 0, 0, 18, {Posted(S, Rem, R, 0), Stored(R, 0), Posted(R, Add, R, 0)}, 1},
      {"call broke off after a page", 'r', 0, 0, 7, 18, {Posted(S, Rem, R, 7), Stored(R, 7), Posted(R, Add, R, 7)}, 1},
      {"call broke off before any page", 'r', 0, 0, 27, 22, {Posted(S, Rem, R, 27), Stored(F, 27), Posted(F, Add, F, 27)}},
      {"no call came", 'r', 0, 0, 26, 20, {}},
      {"receive idle", 'r', 0, 0, 0, 19, {}},
      {"receive port failed", 'r', 0, 0, 3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    // The starting state follows the kind: pending for a failed start, received for a receive,
    // sending for a send.
    shared::FaxSendRecord r = Job(c.kind == 'f' ? P : c.kind == 'r' ? R : S, c.retries, c.retry_count, c.pages);
    if (c.kind == 's') FinishSend(r, c.result, rec.Sink());
    if (c.kind == 'f') FinishFailedStart(r, c.result, rec.Sink());
    // The return value must tell whether the receive left a record, so rows without steps expect
    // false.
    if (c.kind == 'r') EXPECT_EQ(FinishReceive(r, c.result, c.status, rec.Sink()), !c.expected.empty());
    EXPECT_EQ(rec.steps, c.expected);
  }
}

TEST(JobOutcome, RetryDelays) {
  // A start keeps only the part below an hour: 3700 - 3600 = 100 and 32767 - 9 * 3600 = 367.
  // Negative delays become 0 for both.
  const struct {
    int delay;
    int64_t session, start;
  } cases[] = {
      {3700, 3700, 100},        // 1 h 1 min 40 s, and 1 min 40 s
      {59, 59, 59},
      {0, 0, 0},
      {32767, 32767, 367},      // 9 h 6 min 7 s: the hours kept for a session, dropped for a start
      {-5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    EXPECT_EQ(SessionRetrySeconds(c.delay), c.session);
    EXPECT_EQ(StartRetrySeconds(c.delay), c.start);
  }
}

TEST(JobOutcome, RetryTimeCrossesMidnight) {
  kernel::ManualClock clock(1773187140000);  // 2026-03-10 23:59:00 UTC
  kernel::SetClockForTesting(&clock);
  // 23:59:00 plus 1 h 1 min 40 s is 01:00:40 on the next day, so the date must move too.
  EXPECT_EQ(LocalTimeAfter(3700), (shared::FaxTime{2026, 3, 11, 1, 0, 40}));
  // The clock lives on this test's stack, so the pointer has to be withdrawn before the test
  // returns. EXPECT above, unlike ASSERT, lets this line run after a mismatch.
  kernel::SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace vx::server
