// The server's channel with stopped subscribers: two client processes make requests (command 4,
// read a setting) for a while right after five subscribers are stopped, while the server posts an
// event every 20 ms; rounds with no subscriber stopped interleave with them. The target: the worst
// answer time with five stopped is at most twice the worst with none (medians over the rounds),
// and the worst should stay under 100 ms.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "server/ServerClient.h"
#include "server/ServerComm.h"
#include "server/tests/SettingsOnlyServices.h"

namespace {

using namespace vx::server;
using testing::NoLog;
using testing::SettingsOnly;

constexpr int kRounds = 3;
constexpr int kStopped = 5;
constexpr int kRequesters = 2;
constexpr int kRequestMs = 2500;  // inside the time limit that drops a stopped subscriber
constexpr double kTarget = 2.0;

// The server as it runs: the channel polled from the idle hook with a 25 ms timer, and an event
// every 20 ms from a thread of its own. One byte on `ready` once its window is there.
int Server(int ready) {
  SettingsOnly list;
  NoLog log;
  ServerComm comm(GetModuleHandleA(nullptr), &list, &log, nullptr, [] {});
  char byte = comm.HasWindow() ? 1 : 0;
  if (write(ready, &byte, 1) != 1 || !byte) return 1;
  SetTimer(nullptr, 1, 25, nullptr);
  bool running = true;
  std::thread poster([&] {
    while (running) {
      comm.PostEvent(kEventListDevices, kEventDetectionFinished, nullptr, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  vx::user::SetThreadIdleHook([&comm](LONG) {
    comm.ServerPoll();
    return false;
  });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  running = false;
  poster.join();
  return 0;
}

// A subscriber that tells the parent (one byte on `ready`) and then takes its events until the
// parent stops it.
int Subscriber(int ready) {
  ServerClient client("stalled bench subscriber " + std::to_string(getpid()));
  DecodedReply reply;
  if (!client.Connect() || !client.Ask(kCmdSubscribe, 0xFFFF, nullptr, 0, &reply)) return 1;
  char byte = 1;
  if (write(ready, &byte, 1) != 1) return 1;
  for (;;) {
    client.TakeMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Requests for kRequestMs; writes its worst answer time in microseconds (-1 for a request not
// answered in 20 s) to `out`.
int Requester(int out) {
  ServerClient client("stalled bench requester " + std::to_string(getpid()));
  long worst = -1;
  if (client.Connect()) {
    worst = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestMs);
    while (std::chrono::steady_clock::now() < end) {
      const auto start = std::chrono::steady_clock::now();
      DecodedReply reply;
      if (!client.Ask(kCmdGetSetting, 10, "RingCount", 10, &reply, 20000)) {
        worst = -1;
        break;
      }
      worst = std::max<long>(
          worst, long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                          .count()));
    }
  }
  return write(out, &worst, sizeof worst) == sizeof worst ? 0 : 1;
}

template <class Body>
pid_t Fork(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// One round: `stopped` subscribers connect and are stopped, then the requesters run. The worst
// answer time in milliseconds, or -1 when a request went unanswered.
double Round(int stopped) {
  int ready[2], results[2];
  if (pipe(ready) != 0 || pipe(results) != 0) return -1;
  std::vector<pid_t> subscribers;
  for (int i = 0; i < stopped; ++i) subscribers.push_back(Fork([&] { return Subscriber(ready[1]); }));
  for (int i = 0; i < stopped; ++i) {
    char byte;
    if (read(ready[0], &byte, 1) != 1) return -1;
  }
  for (pid_t pid : subscribers) kill(pid, SIGSTOP);
  std::vector<pid_t> requesters;
  for (int i = 0; i < kRequesters; ++i) requesters.push_back(Fork([&] { return Requester(results[1]); }));
  long worst = 0;
  for (int i = 0; i < kRequesters; ++i) {
    long one = -1;
    if (read(results[0], &one, sizeof one) != sizeof one || one < 0) worst = -1;
    if (worst >= 0) worst = std::max(worst, one);
  }
  for (pid_t pid : requesters) waitpid(pid, nullptr, 0);
  for (pid_t pid : subscribers) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int fd : {ready[0], ready[1], results[0], results[1]}) close(fd);
  return worst < 0 ? -1 : double(worst) / 1000.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// This process makes no window and sends no message: every process it forks starts the window
// system's threads of its own.
int main() {
  int ready[2];
  if (pipe(ready) != 0) return 1;
  pid_t server = Fork([&] { return Server(ready[1]); });
  char byte = 0;
  if (read(ready[0], &byte, 1) != 1 || !byte) {
    printf("FAIL stalled: the server never appeared\n");
    kill(server, SIGKILL);
    return 1;
  }
  std::vector<double> none, stalled;
  bool unanswered = false;
  for (int r = 0; r < kRounds; ++r) {
    none.push_back(Round(0));
    stalled.push_back(Round(kStopped));
    printf("round %d: worst answer %.1f ms with none stopped, %.1f ms with %d stopped\n", r, none.back(),
           stalled.back(), kStopped);
    unanswered = unanswered || none.back() < 0 || stalled.back() < 0;
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  if (unanswered) {
    printf("FAIL stalled: a request went unanswered for 20 s\n");
    return 1;
  }
  const double ratio = Median(stalled) / std::max(Median(none), 0.001);
  const double worst = *std::max_element(stalled.begin(), stalled.end());
  printf("worst answer with %d stopped: %.1f ms (goal under 100 ms)\n", kStopped, worst);
  printf("%s stalled: %.2f times the worst answer with none stopped (target <= %.1f)\n",
         ratio <= kTarget ? "PASS" : "FAIL", ratio, kTarget);
  return ratio <= kTarget ? 0 : 1;
}
