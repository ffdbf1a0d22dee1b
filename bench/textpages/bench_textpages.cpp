// bench/run textpages: a plain text of 1,000 pages (form feeds between pages of 24 lines) made into
// a fax file by the client library's conversion, against the same conversion of 100 such pages in
// the same run. Each conversion runs in a process of its own, so its peak resident memory is its
// own. Rounds alternate between the two sizes; the medians are compared.
// Targets: 1,000 pages take at most 12 times as long as 100 (the work grows with the pages, not
// faster), and their peak memory is within 2 times that of 100 (no page is held).
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sarvlib/FaxCreate.h"

namespace {

constexpr int kSmall = 100, kLarge = 1000, kLinesPerPage = 24;
constexpr double kTimeTarget = 12, kMemoryTarget = 2;

void WriteText(const std::string& path, int pages) {
  std::ofstream out(path, std::ios::binary);
  for (int page = 1; page <= pages; ++page) {
    for (int line = 1; line <= kLinesPerPage; ++line)
      out << "Page " << page << ", line " << line << ":\tquarterly figures for the regional offices\n";
    if (page < pages) out << '\f';
  }
}

int PageCount(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return -1;
  int pages = TIFFNumberOfDirectories(t);
  TIFFClose(t);
  return pages;
}

// The child: one conversion; its time in seconds on stdout.
int Convert(const std::string& text, const std::string& fax) {
  const auto start = std::chrono::steady_clock::now();
  const int result = vx::sarvlib::CreateFaxFile(text, fax);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != 0) return 1;
  std::printf("%.6f\n", seconds);
  return 0;
}

struct Run {
  double seconds = -1;
  double peak_mib = 0;
};

// One conversion in a fresh process of this program: its time, and its peak resident memory.
Run Measure(const std::string& text, const std::string& fax) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl("/proc/self/exe", "bench_textpages", "--convert", text.c_str(), fax.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Run run;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) run.seconds = std::atof(said.c_str());
  run.peak_mib = double(usage.ru_maxrss) / 1024;  // kibibytes
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--convert") return Convert(argv[2], argv[3]);
  const char* base = getenv("VENDRIX_ROOT");
  if (!base) {
    std::fprintf(stderr, "VENDRIX_ROOT is not set (bench/run sets it)\n");
    return 1;
  }
  const std::string tmp = std::string(base) + "/tmp/";
  const int rounds = getenv("TEXTPAGES_ROUNDS") ? std::max(1, atoi(getenv("TEXTPAGES_ROUNDS"))) : 3;
  std::printf("texts of %d and %d pages of %d lines; %d interleaved rounds (TEXTPAGES_ROUNDS)\n", kSmall, kLarge,
              kLinesPerPage, rounds);
  std::vector<double> seconds[2], peaks[2];
  const int sizes[2] = {kSmall, kLarge};
  for (int s = 0; s < 2; ++s) WriteText(tmp + std::to_string(sizes[s]) + ".txt", sizes[s]);
  for (int r = 0; r < rounds; ++r) {
    for (int s = 0; s < 2; ++s) {
      const std::string text = tmp + std::to_string(sizes[s]) + ".txt", fax = tmp + std::to_string(sizes[s]) + ".tif";
      const Run run = Measure(text, fax);
      const int pages = PageCount(fax);
      if (run.seconds < 0 || pages != sizes[s]) {
        std::printf("FAIL textpages: the %d-page text made %d pages\n", sizes[s], pages);
        return 1;
      }
      std::printf("round %d, %4d pages: %7.2f s, peak %6.1f MiB\n", r + 1, sizes[s], run.seconds, run.peak_mib);
      std::fflush(stdout);
      seconds[s].push_back(run.seconds);
      peaks[s].push_back(run.peak_mib);
      std::remove(fax.c_str());
    }
  }
  const double time_ratio = Median(seconds[1]) / Median(seconds[0]);
  const double memory_ratio = Median(peaks[1]) / Median(peaks[0]);
  std::printf("median: %d pages %.2f s, %.1f MiB; %d pages %.2f s, %.1f MiB\n", kSmall, Median(seconds[0]),
              Median(peaks[0]), kLarge, Median(seconds[1]), Median(peaks[1]));
  const bool pass = time_ratio <= kTimeTarget && memory_ratio <= kMemoryTarget;
  std::printf("%s textpages: time %.2fx (<= %.0f), peak memory %.2fx (<= %.0f)\n", pass ? "PASS" : "FAIL", time_ratio,
              kTimeTarget, memory_ratio, kMemoryTarget);
  return pass ? 0 : 1;
}
