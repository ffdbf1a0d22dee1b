// Test support for calls in real time through tools/modemsim: the modem as a child process that
// links its pseudo-terminal into the test's serial-port map, fax pages made for a test, and
// libtiff reading back what arrived. Shared by the engine's and the server's end-to-end tests.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/tiff_pages.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine::testing {

inline constexpr int kFaxWidth = 1728;

// A page with text-like marks and a frame, different for every seed.
inline imaging::BilevelPage MakeFaxPage(int height, int seed) {
  imaging::BilevelPage p;
  p.width = kFaxWidth;
  p.height = height;
  p.rows.assign(p.stride() * size_t(height), 0);
  auto ink = [&](int x, int y) { p.rows[size_t(y) * p.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
  for (int y = 0; y < height; ++y) {
    ink(0, y);
    ink(kFaxWidth - 1, y);
    if (y % 40 < 12)
      for (int x = 100; x < 1600; ++x)
        if (((x / 7) * 31 + (y / 3) * 17 + seed * 13) % 5 < 2) ink(x, y);
  }
  for (int x = 0; x < kFaxWidth; ++x) {
    ink(x, 0);
    ink(x, height - 1);
  }
  return p;
}

// Appends the pages to a Group 3 fax TIFF; false with the reason in `error`.
inline bool WriteFaxTiff(const std::string& path, const std::vector<imaging::BilevelPage>& pages, bool fine,
                         std::string* error) {
  for (const auto& p : pages) {
    imaging::TiffPageSpec spec;
    spec.ydpi = fine ? 196 : 98;
    if (!imaging::WriteTiffPage(path, p, spec, imaging::TiffWriteMode::Append, error)) return false;
  }
  return true;
}

// Every page of a TIFF as ink rows, decoded by libtiff.
inline std::vector<imaging::BilevelPage> ReadWithLibtiff(const std::string& path) {
  std::vector<imaging::BilevelPage> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return pages;
  do {
    uint32_t w = 0, h = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    imaging::BilevelPage p;
    p.width = int(w);
    p.height = int(h);
    p.rows.assign(p.stride() * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, p.rows.data() + p.stride() * y, y) < 0) break;
    }
    if (photometric == PHOTOMETRIC_MINISBLACK)
      for (auto& b : p.rows) b = uint8_t(~b);
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// modemsim serving COM<port> of the test's system root; ended when this object goes. A peer that
// names its ports among its own options (modempair) gets no --port; `port` is then the one whose
// link WaitReady looks for.
class ModemSim {
 public:
  ModemSim(const std::string& program, int port, const std::vector<std::string>& args, bool pass_port = true)
      : link_(vx::test::Root() + "/machine/serial/COM" + std::to_string(port)) {
    std::vector<std::string> argv = {program, "--root", vx::test::Root()};
    if (pass_port) argv.insert(argv.begin() + 1, {"--port", std::to_string(port)});
    argv.insert(argv.end(), args.begin(), args.end());
    if (getenv("MODEMSIM_LOG")) argv.push_back("--log");
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> a;
      for (auto& s : argv) a.push_back(s.data());
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
  }
  // A modem that does not end on SIGTERM is killed: a hung peer fails its test, not the run.
  ~ModemSim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      vx::test::WaitChild(pid_, 10000);
    }
  }
  ModemSim(const ModemSim&) = delete;
  ModemSim& operator=(const ModemSim&) = delete;

  // True once the port's link is in the serial-port map.
  bool WaitReady() {
    for (int i = 0; i < 200; ++i) {
      struct stat st;
      if (lstat(link_.c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Sends the modem a signal while it runs or has ended unseen.
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // The exit code, -1 on time-out.
  int Wait(int seconds) { return WaitMs(seconds * 1000); }
  int WaitMs(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50)));
    }
  }

 private:
  std::string link_;
  pid_t pid_ = -1;
};

}  // namespace vx::engine::testing
