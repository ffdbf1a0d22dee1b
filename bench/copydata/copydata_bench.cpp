// WM_COPYDATA round trips (256-byte payload) between two processes, against a bare Unix-socket
// ping-pong of the same size between the same two processes, interleaved; the ratio of the medians
// must reach 0.4.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/user/user.h"

namespace {

constexpr size_t kPayload = 256;
constexpr int kTrips = 4000;
constexpr int kRuns = 7;
constexpr double kTarget = 0.4;

// Answers a data message with its byte count plus its last byte, so the sender can tell that the
// payload itself arrived: 256 bytes ending in 7 give 263. An empty message answers 0 without its
// data pointer being read.
LRESULT CALLBACK PeerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
    const uint8_t* p = static_cast<const uint8_t*>(cds->lpData);
    return static_cast<LRESULT>(cds->cbData + (cds->cbData ? p[cds->cbData - 1] : 0));
  }
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// A stream socket may hand over a message in pieces, so this loops until all n bytes are in. End
// of file and a read error both give false, with the buffer possibly part filled.
bool ReadAll(int fd, uint8_t* p, size_t n) {
  while (n) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t r = write(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

int Peer(int sock) {
  // The bare echo runs beside the window, as a second peer in the same process.
  std::thread echo([sock] {
    uint8_t buf[kPayload];
    // The loop has no exit of its own: it ends when a read or write fails, which the shutdown
    // below or the other process closing its end brings about.
    while (ReadAll(sock, buf, sizeof buf) && WriteAll(sock, buf, sizeof buf)) {
    }
  });
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = "CopyDataBenchPeer";
  RegisterClassA(&wc);
  CreateWindowExA(0, "CopyDataBenchPeer", "copydata peer", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  // Wakes the echo thread if it is still blocked in its read; the join after it could otherwise
  // wait for as long as the other end stays open.
  shutdown(sock, SHUT_RDWR);
  echo.join();
  return 0;
}

double CopyDataRate(HWND peer) {
  std::vector<uint8_t> bytes(kPayload, 7);
  COPYDATASTRUCT cds = {1, static_cast<DWORD>(bytes.size()), bytes.data()};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTrips; ++i) {
    // A new last byte on each trip means that a repeated answer from the trip before would not
    // match. It wraps at 256: trip 300 sends 44 and expects 256 + 44 = 300.
    bytes.back() = static_cast<uint8_t>(i);
    if (SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) !=
        static_cast<LRESULT>(kPayload + bytes.back())) {
      fprintf(stderr, "copydata: wrong answer at trip %d\n", i);
      return 0;
    }
  }
  std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
  return kTrips / s.count();
}

// One trip is a full payload written and a full payload read back, so just one message is under
// way at a time. A failed socket gives a rate of 0.
double SocketRate(int sock) {
  uint8_t buf[kPayload] = {};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTrips; ++i) {
    buf[0] = static_cast<uint8_t>(i);
    if (!WriteAll(sock, buf, sizeof buf) || !ReadAll(sock, buf, sizeof buf)) return 0;
  }
  std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
  return kTrips / s.count();
}

// Sorts its own copy, so the caller's runs keep their order. The list must not be empty; seven
// runs give the element at index 3, the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  int pair[2];
  // The pair has to exist before the fork, so that both processes inherit it.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
  pid_t child = fork();
  if (child == 0) {
    // Each process drops the end it doesn't use; a spare copy left open would keep the other side
    // from seeing end of file.
    close(pair[0]);
    _exit(Peer(pair[1]));
  }
  close(pair[1]);
  HWND peer = nullptr;
  // Waits for the child to create its window, at most 1000 looks 10 ms apart, about ten seconds.
  for (int i = 0; i < 1000 && !(peer = FindWindowA("CopyDataBenchPeer", "copydata peer")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!peer) {
    printf("FAIL copydata: the peer window never appeared\n");
    return 1;
  }
  CopyDataRate(peer);  // warm up both roads
  SocketRate(pair[0]);
  std::vector<double> ratios, ours, bare;
  for (int r = 0; r < kRuns; ++r) {
    double a = CopyDataRate(peer);
    double b = SocketRate(pair[0]);
    ours.push_back(a);
    bare.push_back(b);
    ratios.push_back(b > 0 ? a / b : 0);
    printf("run %d: WM_COPYDATA %.0f round trips/s, bare socket %.0f round trips/s, ratio %.2f\n", r, a, b,
           ratios.back());
  }
  // Posted, not sent, so this doesn't wait for the window's answer; waitpid below is what waits
  // for the child's message loop and echo thread to end.
  PostMessageA(peer, WM_CLOSE, 0, 0);
  close(pair[0]);
  int status;
  waitpid(child, &status, 0);
  // The verdict uses the median of the per-run ratios, each from two rates measured back to back.
  // It can differ from the quotient of the two medians printed next.
  double ratio = Median(ratios);
  printf("WM_COPYDATA median %.0f round trips/s (%zu-byte payload), bare socket median %.0f\n", Median(ours),
         kPayload, Median(bare));
  printf("%s copydata: %.2f of the bare rate (target >= %.1f)\n", ratio >= kTarget ? "PASS" : "FAIL", ratio,
         kTarget);
  return ratio >= kTarget ? 0 : 1;
}
