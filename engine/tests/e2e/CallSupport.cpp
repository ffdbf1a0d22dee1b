#include "engine/tests/e2e/CallSupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/DialString.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine::testing {

imaging::BilevelPage MakePage(int height, int seed) {
  imaging::BilevelPage p;
  p.width = kPageWidth;
  p.height = height;
  p.rows.assign(p.stride() * size_t(height), 0);
  auto ink = [&](int x, int y) { p.rows[size_t(y) * p.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
  for (int y = 0; y < height; ++y) {
    ink(0, y);
    ink(kPageWidth - 1, y);
    if (y % 40 < 12)
      for (int x = 100; x < 1600; ++x)
        if (((x / 7) * 31 + (y / 3) * 17 + seed * 13) % 5 < 2) ink(x, y);
  }
  for (int x = 0; x < kPageWidth; ++x) {
    ink(x, 0);
    ink(x, height - 1);
  }
  return p;
}

std::vector<uint8_t> Banner(int rows) {
  std::vector<uint8_t> out(size_t(rows) * (kPageWidth / 8), 0);
  for (int y = 2; y < rows - 2; ++y)
    for (int x = 40; x < 900; ++x)
      if ((x / 9 + y / 4) % 3 != 0) out[size_t(y) * (kPageWidth / 8) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  return out;
}

void PutBannerAbove(std::vector<imaging::BilevelPage>& pages, int rows) {
  for (auto& p : pages) {
    std::vector<uint8_t> with = Banner(rows);
    with.insert(with.end(), p.rows.begin(), p.rows.end());
    p.rows = std::move(with);
    p.height += rows;
  }
}

void WriteFaxTiff(const std::string& path, const std::vector<imaging::BilevelPage>& pages, bool fine) {
  for (const auto& p : pages) {
    imaging::TiffPageSpec spec;
    spec.ydpi = fine ? 196 : 98;
    std::string error;
    ASSERT_TRUE(imaging::WriteTiffPage(path, p, spec, imaging::TiffWriteMode::Append, &error)) << error;
  }
}

std::vector<imaging::BilevelPage> ReadWithLibtiff(const std::string& path) {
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> BuiltScript(int id) {
  std::string name = id == 10 ? "class10" : id == 2 ? "class2" : id == 20 ? "class20" : "class1";
  std::ifstream in(BuildDir() + "/faxscripts/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ModemSim::ModemSim(int port, const std::vector<std::string>& args, const char* program)
    : link_(vx::test::Root() + "/machine/serial/COM" + std::to_string(port)) {
  std::vector<std::string> argv = {MODEMSIM_PATH, "--port", std::to_string(port), "--root", vx::test::Root()};
  if (program) argv = {program, "--root", vx::test::Root()};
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

ModemSim::~ModemSim() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool ModemSim::WaitReady() {
  for (int i = 0; i < 200; ++i) {
    struct stat st;
    if (lstat(link_.c_str(), &st) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int ModemSim::Wait(int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

namespace fsr = shared::fsr;

SendResult RunSend(int port, const std::string& file, int fax_class, SessionEvents* events,
                   std::function<void(FaxModem&)> during, AdjustSend adjust) {
  CollectingLog log;
  ImportPageSource pages;
  SimpleDialingLocation location{"1", "212", "1", "011"};
  FaxModemSeams seams;
  seams.log = &log;
  seams.events = events;
  seams.pages = &pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  SessionSetup setup;
  setup.record.SetText(shared::FaxText::kDestFax, "555-1234");
  setup.record.SetText(shared::FaxText::kFileList, file);
  setup.record.SetChars(fsr::kLocalID, "12345");
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(fax_class));
  setup.record.Set(fsr::kRetries, 1);
  if (adjust) adjust(seams, setup.record);
  SendResult out;
  {
    FaxModem session(seams);
    if (session.InitFaxSend(std::move(setup)) != 0) return out;
    std::thread helper;
    if (during) helper = std::thread([&] { during(session); });
    out.run = session.RunFaxScript();
    if (helper.joinable()) helper.join();
    out.pages_sent = session.GetFaxRecord().Get(fsr::kPagesSent);
    out.speed = session.GetFaxRecord().Get(fsr::kSpeed);
  }
  for (auto& l : log.Lines()) out.log += l + "\n";
  return out;
}

ReceiveResult RunReceive(int port, int fax_class, const std::string& inbox,
                         std::function<void(FaxModemSeams&)> adjust) {
  CollectingLog log;
  SimpleDialingLocation location{"1", "212", "1", "011"};
  FaxModemSeams seams;
  seams.log = &log;
  seams.location = &location;
  seams.receive_path = inbox;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  if (adjust) adjust(seams);
  FaxModem::SetRingCount(1);
  FaxModem::SetAnswerMode(1);
  SessionSetup setup;
  setup.record.SetChars(fsr::kLocalID, "7654321");
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(fax_class));
  ReceiveResult out;
  {
    FaxModem session(seams);
    if (session.InitFaxReceive(std::move(setup)) != 0) return out;
    out.run = session.RunFaxScript();
    auto& rec = session.GetFaxRecord();
    out.pages = rec.Get(fsr::kPagesSent);
    out.files = std::string(rec.Text(shared::FaxText::kFileList));
    out.remote = rec.GetChars(fsr::kRemoteID);
  }
  for (auto& l : log.Lines()) out.log += l + "\n";
  return out;
}

}  // namespace vx::engine::testing
