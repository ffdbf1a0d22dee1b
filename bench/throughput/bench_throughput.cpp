// bench/run throughput: eight one-page jobs queued to sarvane with two fax modems, against the
// same eight jobs with one modem, in the same run. Each modem is modemsim's class 1 modem with
// spandsp's fax terminal receiving, in real time. A run's rate is jobs per minute from the first
// job queued to the last one Completed; runs alternate, and the medians are compared.
// Target: two ports send at least 1.8 times as many jobs a minute as one.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/tiff_pages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kJobs = 8;

// Returns the child's pid to the parent. The child sends both output streams to `out` and becomes
// the program; execv does no PATH search, so args[0] must be a path. If it cannot start, the child
// exits with 127.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  FILE* f = fopen(out.c_str(), "w");
  if (f) {
    dup2(fileno(f), 1);
    dup2(fileno(f), 2);
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t pid, int sig) {
  // A failed fork gives -1, and kill with -1 would signal every process it may reach.
  if (pid <= 0) return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
}

// The arguments pass through a shell, so callers must quote them. Empty output is the sign of
// failure, which Run uses to tell that the server is not answering yet.
std::string Tolvexctl(const std::string& args) {
  std::string out;
  FILE* p = popen((std::string(TOLVEXCTL) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

long JsonNumber(const std::string& json, const std::string& key) {
  // The 3 covers two quotes and the colon: in {"log":4} the match is at 1, and 1 + 3 + 3 = 7 is
  // the digit. A missing key gives -1.
  size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

bool WritePage(const std::string& path, int seed) {
  vx::imaging::BilevelPage p;
  p.width = 1728;
  p.height = 240;
  p.rows.assign(p.stride() * size_t(p.height), 0);
  // Ten bands of 12 rows with gaps of 8 between them. The seed shifts the pattern, so the eight
  // jobs carry different pages. Pixels go high bit first: x = 10 sets 0x20 in byte 1.
  for (int y = 20; y < p.height - 20; ++y)
    if (y % 20 < 12)
      for (int x = 120; x < 1600; ++x)
        if ((x / 6 * 7 + y / 2 * 3 + seed) % 9 < 3) p.rows[size_t(y) * p.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  vx::imaging::TiffPageSpec spec;
  spec.ydpi = 98;
  std::string error;
  return vx::imaging::WriteTiffPage(path, p, spec, vx::imaging::TiffWriteMode::Replace, &error);
}

// One run in a fresh system root: the seconds from the first job queued to the last one ended,
// or a negative number when a job did not end Completed.
double Run(const std::string& base, int run, int ports) {
  const std::string root = base + "/run" + std::to_string(run);
  // mkdir makes one level at a time, so parents come before their children in this list.
  for (const char* sub : {"", "/machine", "/user", "/run", "/tmp", "/user/Application Data", "/user/Application Data/Halvyn"}) mkdir((root + sub).c_str(), 0755);
  // Set before anything is started, because the simulators, the server and each Tolvexctl call
  // inherit it.
  setenv("VENDRIX_ROOT", root.c_str(), 1);
  {
    std::ofstream ini(root + "/user/Application Data/Halvyn/sarvane.INI");
    ini << "[FaxGeneral]\nAutoReceive=OFF\n";
    for (int p = 1; p <= ports; ++p) ini << "[Port" << p << "]\nSend=1\nClass1=1\n";
  }
  std::vector<pid_t> sims;
  for (int p = 1; p <= ports; ++p) {
    const std::string n = std::to_string(p);
    // Each simulator is allowed all eight calls, since with one port it has to take every job.
    sims.push_back(Spawn({MODEMSIM_PATH, "--port", n, "--root", root, "--receive", root + "/received" + n + ".tif",
                          "--calls", std::to_string(kJobs), "--timeout", "900"},
                         root + "/tmp/modemsim" + n + ".log"));
  }
  for (int p = 1; p <= ports; ++p) {
    struct stat st;
    const std::string link = root + "/machine/serial/COM" + std::to_string(p);
    // Waits up to 4 s for each port before the server starts. lstat looks at the link itself,
    // whatever it points to.
    for (int i = 0; i < 200 && lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_t server = Spawn({SARVANE, "/H"}, root + "/tmp/sarvane.log");
  // Polls for up to 30 s until the server lists its devices, so start-up stays out of the measured
  // time.
  for (int i = 0; i < 300 && Tolvexctl("devices").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::vector<long> ids;
  const auto start = Clock::now();
  for (int j = 0; j < kJobs; ++j) {
    const std::string page = root + "/page" + std::to_string(j) + ".tif";
    if (!WritePage(page, j)) break;
    long id = JsonNumber(Tolvexctl("schedule 555-1234 '" + page + "' Bench"), "length");
    if (id > 0) ids.push_back(id);
  }
  double seconds = -1;
  // A job that could not be queued skips the polling and makes the run return -1.
  bool all_completed = ids.size() == size_t(kJobs);
  while (all_completed && Clock::now() - start < std::chrono::minutes(15)) {
    int open = 0;
    all_completed = true;
    for (long id : ids) {
      long log = JsonNumber(Tolvexctl("find " + std::to_string(id)), "log");
      // Log 4 and 8 both end a job, and 8 also fails the run. A lookup without an answer gives -1,
      // which counts as still open and is asked again.
      open += log != 4 && log != 8;
      all_completed &= log != 8;
    }
    if (open == 0) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    // The end of the run is noticed in steps of about this length, small beside real-time calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Tolvexctl("close");
  for (int i = 0; i < 300 && waitpid(server, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Stop(server, SIGKILL);
  for (pid_t s : sims) Stop(s, SIGTERM);
  // After 15 minutes without an end `seconds` is still -1, so a timeout also counts as failure.
  return all_completed ? seconds : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const char* base = getenv("VENDRIX_ROOT");
  if (!base) {
    fprintf(stderr, "VENDRIX_ROOT is not set (bench/run sets it)\n");
    return 1;
  }
  const std::string root = base;
  // At least one round is kept, even for text that atoi reads as 0, because Median needs a value.
  const int rounds = getenv("THROUGHPUT_ROUNDS") ? std::max(1, atoi(getenv("THROUGHPUT_ROUNDS"))) : 3;
  printf("%d one-page jobs, real-time calls; %d interleaved rounds (THROUGHPUT_ROUNDS)\n", kJobs, rounds);
  std::vector<double> two, one;
  int run = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int ports : {2, 1}) {
      // The counter rises with each run, so no run reuses another's directory and the failure
      // message can name it.
      double s = Run(root, ++run, ports);
      if (s <= 0) {
        printf("FAIL throughput: a job of the %d-port run did not end Completed (see %s/run%d/tmp)\n", ports,
               root.c_str(), run);
        return 1;
      }
      // Eight jobs in 120 s make 4 jobs a minute.
      double rate = kJobs * 60.0 / s;
      printf("round %d, %d port%s: %.1f s, %.2f jobs/min\n", r + 1, ports, ports > 1 ? "s" : "", s, rate);
      fflush(stdout);
      (ports == 2 ? two : one).push_back(rate);
    }
  }
  const double rate2 = Median(two), rate1 = Median(one), ratio = rate2 / rate1;
  printf("median: 2 ports %.2f jobs/min, 1 port %.2f jobs/min\n", rate2, rate1);
  printf("%s throughput: %.2fx (>= 1.8)\n", ratio >= 1.8 ? "PASS" : "FAIL", ratio);
  return ratio >= 1.8 ? 0 : 1;
}
