// A 10-page letter PDF (text lines, rules and a grey box per page) printed to the "VendrixFax"
// queue of a cupsd of our own: CUPS's PDF filter prepares it, the peltrane filter rasterises it
// with Ghostscript and makes the fax stream, the backend hosts the port monitor, which writes the fax file and tells the stand-in client. The
// time is from `lp` until the client has the job-done notice. The peer is Ghostscript's tiffg3
// device making a fax file of the same PDF at 204x196. Each round runs both, the side that goes
// first alternating; the figure is the median peer time over the median of ours (target >= 0.5).
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/InTurn.h"
#include "platform/kernel/text.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tests/private_cupsd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vx::spooler::testing::PrivateCupsd;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;

constexpr int kPages = 10, kRounds = 5;
constexpr double kTarget = 0.5;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TenPages() {
  std::string ps = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n/Helvetica findfont 11 scalefont setfont\n";
  for (int page = 1; page <= kPages; ++page) {
    ps += "0 setgray 72 720 moveto (Page " + std::to_string(page) + " of the benchmark letter) show\n";
    for (int line = 0; line < 48; ++line)
      ps += "72 " + std::to_string(690 - line * 12) +
            " moveto (The quick brown fox jumps over the lazy dog, line " + std::to_string(line) +
            ", and keeps on running to the margin.) show\n";
    ps += "1 setlinewidth 72 90 468 0 rlineto stroke 0.6 setgray 400 600 140 80 rectfill showpage\n";
  }
  return ps;
}

// The client's job-done notices so far, one line each ("notice pages=N flags=F path=P").
std::vector<std::string> NoticeLines(const std::string& log) {
  const std::string text = Slurp(log);
  std::vector<std::string> lines;
  for (size_t at = 0; (at = text.find("notice pages=", at)) != std::string::npos;) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line still being written
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

int Notices(const std::string& log) { return int(NoticeLines(log).size()); }

// Waits until the client's log holds `expected` notices, woken by each write to the log: polled
// every 20 ms, the wait added 10 ms on average to each of our rounds and nothing to the peer's.
bool WaitForNotices(const std::string& log, int expected, int ms) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, log.c_str(), IN_MODIFY) < 0) {
    if (watch >= 0) close(watch);
    return WaitFor([&] { return Notices(log) >= expected; }, ms);
  }
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  bool done;
  while (!(done = Notices(log) >= expected) && Clock::now() < end) {
    pollfd ready{watch, POLLIN, 0};
    // Events queue from the watch's start, so none is missed: the time-out is only a safety net.
    if (poll(&ready, 1, 20) > 0) {
      char events[4096];
      (void)read(watch, events, sizeof events);
    }
  }
  close(watch);
  return done;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Fail(const std::string& why) {
  std::printf("FAIL printroad: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  const char* root_env = std::getenv("VENDRIX_ROOT");
  if (!root_env || !*root_env) return Fail("VENDRIX_ROOT is not set (run it with bench/run)");
  const std::string root = root_env, work = root + "/tmp/printroad/";
  fs::create_directories(work);

  // cupsd runs its filters as lp: its folder lives outside the system root.
  char pattern[] = "/tmp/vxbench-cups.XXXXXX";
  if (!mkdtemp(pattern)) return Fail("mkdtemp");
  const std::string server = pattern;
  int status = 0;
  {
    PrivateCupsd cupsd(server, "");
    fs::create_directories(server + "/home");
    const std::string backend = cupsd.BackendDir() + "/peltrane";
    fs::copy_file(BACKEND, backend);
    chmod(backend.c_str(), 0700);  // not world-executable: it runs as root and reaches our root
    const char* modules = std::getenv("VX_MODULE_PATH");
    if (!cupsd.Start("SetEnv VENDRIX_ROOT " + root + "\nSetEnv VX_MODULE_PATH " + (modules ? modules : "") + "\n",
                     false))
      return Fail("cupsd did not start: " + Slurp(cupsd.ErrorLog()));
    setenv("CUPS_SERVER", cupsd.Socket().c_str(), 1);
    setenv("CUPS_SERVERROOT", server.c_str(), 1);
    setenv("HOME", (server + "/home").c_str(), 1);

    vx::spooler::MonitorHost host;
    if (!host.Load("PELTRANE")) return Fail(host.error());
    using vx::spooler::WideInput;
    if (host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", WideInput(u"FAX1"), 0).code != 0 ||
        host.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication", WideInput(vx::kernel::Utf8ToUtf16(FAXPEER)), 4)
                .code != 0)
      return Fail("the monitor's port could not be set up");
    const std::string log = work + "faxpeer.log";
    pid_t peer = fork();
    if (peer == 0) {
      execl(FAXPEER, FAXPEER, "--log", log.c_str(), "--lifetime", "1800000", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!WaitFor([&] { return Slurp(log).find("ready") != std::string::npos; }, 10000)) return Fail("faxpeer");
    if (Shell(std::string(INSTALL_QUEUE) + " " + FILTER + " FAX1 > " + work + "install.log 2>&1") != 0)
      return Fail("install-queue: " + Slurp(work + "install.log"));

    std::ofstream(work + "letter.ps") << TenPages();
    if (Shell("ps2pdf " + work + "letter.ps " + work + "letter.pdf") != 0) return Fail("ps2pdf");

    // A job's time, or -1 when it did not end with the client told of all the pages, in black
    // and white: a job that lost pages must not pass as a fast one.
    const std::string whole = "notice pages=" + std::to_string(kPages) + " flags=0 ";
    auto ours = [&](int expected) -> double {
      const auto start = Clock::now();
      if (Shell("lp -d VendrixFax " + work + "letter.pdf > /dev/null") != 0) return -1;
      if (!WaitForNotices(log, expected, 600000)) return -1;
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const std::vector<std::string> notices = NoticeLines(log);
      if (notices.size() != size_t(expected) || notices.back().compare(0, whole.size(), whole) != 0) {
        std::printf("job %d: the client was told \"%s\", not of %d black-and-white pages\n", expected,
                    notices.empty() ? "" : notices.back().c_str(), kPages);
        return -1;
      }
      return seconds;
    };
    auto peer_run = [&]() -> double {
      const auto start = Clock::now();
      if (Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -r204x196 -sOutputFile=" + work + "gs.tif " + work +
                "letter.pdf") != 0)
        return -1;
      return std::chrono::duration<double>(Clock::now() - start).count();
    };

    // One round each first: the queue's first job starts the filters cold.
    int jobs = 0;
    if (ours(++jobs) < 0 || peer_run() < 0) status = Fail("the first round failed: " + Slurp(cupsd.ErrorLog()));
    std::vector<double> ours_s, peer_s;
    for (int round = 0; status == 0 && round < kRounds; ++round) {
      double a = 0, b = 0;
      vx::bench::InTurn(round, [&] { a = ours(++jobs); }, [&] { b = peer_run(); });
      if (a < 0 || b < 0) {
        status = Fail("round " + std::to_string(round) + " failed");
        break;
      }
      ours_s.push_back(a);
      peer_s.push_back(b);
      std::printf("round %d: print road %.3f s, gs tiffg3 %.3f s\n", round + 1, a, b);
    }
    if (status == 0) {
      const double figure = Median(peer_s) / Median(ours_s);
      std::printf("median: print road %.3f s, gs tiffg3 %.3f s (%d pages)\n", Median(ours_s), Median(peer_s), kPages);
      std::printf("%s printroad: %.2fx gs tiffg3's speed (target >= %.2fx)\n", figure >= kTarget ? "PASS" : "FAIL",
                  figure, kTarget);
      status = figure >= kTarget ? 0 : 1;
    }
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(server, ec);
  return status;
}
