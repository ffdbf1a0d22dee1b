// The server's channel: request/reply round trips (command 4, read a setting) from one client
// process, against bare WM_COPYDATA round trips between the same two processes, interleaved; the
// ratio of the medians must reach 0.2. Also prints the server process's CPU use over 10 s idle
// with 5 connected clients (the goal is under 1% of one core).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "server/ServerClient.h"
#include "server/ServerComm.h"
#include "server/tests/SettingsOnlyServices.h"

namespace {

using namespace vx::server;
using testing::NoLog;
using testing::SettingsOnly;

constexpr int kTrips = 1000;
constexpr int kRuns = 5;
constexpr double kTarget = 0.2;
constexpr int kIdleSeconds = 10;

LRESULT CALLBACK EchoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) return LRESULT(reinterpret_cast<COPYDATASTRUCT*>(l)->cbData);
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// The server side: the channel polled from the idle hook with the 25 ms timer, as the server
// runs it, and a bare WM_COPYDATA window beside it.
int Server() {
  SettingsOnly list;
  NoLog log;
  ServerComm comm(GetModuleHandleA(nullptr), &list, &log, nullptr, [] {});
  WNDCLASSA wc = {};
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = "ChannelBenchEcho";
  RegisterClassA(&wc);
  HWND echo = CreateWindowExA(0, "ChannelBenchEcho", "channel bench echo", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr);
  SetTimer(echo, 1, 25, nullptr);
  vx::user::SetThreadIdleHook([&comm](LONG) {
    comm.ServerPoll();
    return false;
  });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  vx::user::SetThreadIdleHook(nullptr);
  return 0;
}

double ChannelRate(ServerClient& client) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTrips; ++i) {
    DecodedReply reply;
    if (!client.Ask(kCmdGetSetting, 10, "RingCount", 10, &reply) || reply.payload.size() != 2) {
      fprintf(stderr, "channel: no or wrong reply at trip %d\n", i);
      return 0;
    }
  }
  return kTrips / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CopyDataRate(HWND peer) {
  // The same bytes as a framed request: 16-byte frame header, 6-byte request, the key.
  std::vector<uint8_t> bytes(16 + 6 + 10, 1);
  COPYDATASTRUCT cds = {1, DWORD(bytes.size()), bytes.data()};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTrips; ++i) {
    if (SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != LRESULT(bytes.size())) return 0;
  }
  return kTrips / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stol(f);
  return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  pid_t child = fork();
  if (child == 0) _exit(Server());
  HWND echo = nullptr;
  for (int i = 0; i < 1000 && !(echo = FindWindowA("ChannelBenchEcho", "channel bench echo")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::unique_ptr<ServerClient>> clients;
  clients.push_back(std::make_unique<ServerClient>("channel bench client 0"));
  if (!echo || !clients[0]->Connect()) {
    printf("FAIL channel: the server never appeared\n");
    kill(child, SIGKILL);
    return 1;
  }
  ChannelRate(*clients[0]);  // warm up both roads
  CopyDataRate(echo);
  std::vector<double> ratios, ours, bare;
  for (int r = 0; r < kRuns; ++r) {
    double a = ChannelRate(*clients[0]);
    double b = CopyDataRate(echo);
    ours.push_back(a);
    bare.push_back(b);
    ratios.push_back(b > 0 ? a / b : 0);
    printf("run %d: channel %.0f requests/s, bare WM_COPYDATA %.0f round trips/s, ratio %.2f\n", r, a, b,
           ratios.back());
  }
  for (int i = 1; i < 5; ++i) {
    clients.push_back(std::make_unique<ServerClient>("channel bench client " + std::to_string(i)));
    clients.back()->Connect();
  }
  double cpu_before = CpuSeconds(child);
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  double cpu = (CpuSeconds(child) - cpu_before) / kIdleSeconds * 100;
  printf("server CPU idle with 5 clients: %.2f%% of one core over %d s (goal < 1%%)\n", cpu, kIdleSeconds);
  clients.clear();
  PostMessageA(echo, WM_CLOSE, 0, 0);
  int status;
  waitpid(child, &status, 0);
  double ratio = Median(ratios);
  printf("channel median %.0f requests/s (command 4), bare WM_COPYDATA median %.0f round trips/s\n", Median(ours),
         Median(bare));
  printf("%s channel: %.2f of the bare rate (target >= %.1f)\n", ratio >= kTarget ? "PASS" : "FAIL", ratio, kTarget);
  return ratio >= kTarget ? 0 : 1;
}
