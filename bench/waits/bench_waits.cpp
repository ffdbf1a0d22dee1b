// Event ping-pong between two threads (SetEvent / WaitForSingleObject on two auto-reset events)
// against the same ping-pong on a plain std::condition_variable. Runs alternate, and the result
// is the median over rounds of (condition-variable time / event time): 1.0 means as fast.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

constexpr int kTrips = 20000;
constexpr int kRounds = 9;
constexpr double kTarget = 0.5;

using Clock = std::chrono::steady_clock;

double EventPingPong() {
  // Both events reset themselves when a wait succeeds and start unsignalled, so one SetEvent
  // releases one wait and the two threads have to take turns.
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread partner([&] {
    for (int i = 0; i < kTrips; ++i) {
      WaitForSingleObject(ping, INFINITE);
      SetEvent(pong);
    }
  });
  // The clock starts after the partner thread is created and stops before the join, so neither
  // call is part of the measured time.
  auto start = Clock::now();
  for (int i = 0; i < kTrips; ++i) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
  return seconds;
}

double ConditionVariablePingPong() {
  std::mutex mutex;
  std::condition_variable cv;
  // The flags carry the signal under the mutex. A notify that comes before the other side waits is
  // not lost, because the wait tests its flag first. Both sides share one condition variable, so
  // the flag also tells a thread whether a wake-up was meant for it.
  bool ping = false, pong = false;
  std::thread partner([&] {
    for (int i = 0; i < kTrips; ++i) {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [&] { return ping; });
      ping = false;
      pong = true;
      cv.notify_all();
    }
  });
  auto start = Clock::now();
  for (int i = 0; i < kTrips; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    ping = true;
    cv.notify_all();
    cv.wait(lock, [&] { return pong; });
    pong = false;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  partner.join();
  return seconds;
}

}  // namespace

int main() {
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    double events = EventPingPong();
    double cv = ConditionVariablePingPong();
    // Above 1 means the events were faster: 0.2 s for the condition variable against 0.1 s for the
    // events gives 2.0.
    ratios.push_back(cv / events);
    std::printf("round %d: events %.0f trips/s, condition variable %.0f trips/s, ratio %.2f\n", round + 1,
                kTrips / events, kTrips / cv, cv / events);
  }
  std::sort(ratios.begin(), ratios.end());
  // With 9 rounds the index is 4, the true middle of the sorted ratios.
  double median = ratios[ratios.size() / 2];
  std::printf("%s waits: %.2f (target >= %.2f)\n", median >= kTarget ? "PASS" : "FAIL", median, kTarget);
  return median >= kTarget ? 0 : 1;
}
