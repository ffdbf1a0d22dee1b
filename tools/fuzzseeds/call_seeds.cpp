// Seeds of the class 1 data path's target: real calls in which our engine answers modemsim's
// class 1 modem while spandsp's fax terminal behind it sends a page, each recorded at the port as
// the modem's replies to the engine's writes. The calls run in real time (half a minute each).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/FaxModem.h"
#include "engine/LogSink.h"
#include "engine/ModemDataPath.h"
#include "engine/fuzz/port_transcript.h"
#include "platform/imaging/tiff_pages.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

using namespace vx::engine;

constexpr int kPort = 7;

// The session with its port recorded: every write starts a reply, every byte read joins it.
class RecordingModem : public FaxModem {
 public:
  explicit RecordingModem(FaxModemSeams seams) : FaxModem(std::move(seams)) {}
  int TransmitLow(const BYTE* data, DWORD length) override {
    replies_.emplace_back();
    return FaxModem::TransmitLow(data, length);
  }
  BYTE GetBufferedChar() override {
    BYTE b = FaxModem::GetBufferedChar();
    if (Status() == kPortOk) replies_.back().push_back(char(b));
    return b;
  }
  const std::vector<std::string>& Replies() const { return replies_; }

 private:
  std::vector<std::string> replies_{1};  // the first: what the modem said before any write
};

class NoLog : public LogSink {
 public:
  void Write(int, const std::string&) override {}
};

// modemsim on COM<kPort> of the system root, sending `page`; ended when this object goes.
class Far {
 public:
  Far(const std::string& program, const std::string& root, const std::string& page, bool ecm) {
    std::vector<std::string> argv = {program, "--port", std::to_string(kPort), "--root", root, "--send", page};
    if (ecm) argv.push_back("--ecm");
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> a;
      for (auto& s : argv) a.push_back(s.data());
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
    const std::string link = root + "/machine/serial/COM" + std::to_string(kPort);
    for (int i = 0; i < 250 && !ready_; ++i) {
      struct stat st;
      ready_ = lstat(link.c_str(), &st) == 0;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Far() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A short page of text-like marks: enough for every phase of the call, small enough for a seed.
bool WritePage(const std::string& path) {
  vx::imaging::BilevelPage p;
  p.width = 1728;
  p.height = 60;
  p.rows.assign(p.stride() * size_t(p.height), 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 200; x < 1500; ++x)
      if (y % 20 < 8 && ((x / 9) * 7 + y) % 5 < 2) p.rows[size_t(y) * p.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  vx::imaging::TiffPageSpec spec;
  spec.ydpi = 98;
  std::string error;
  return vx::imaging::WriteTiffPage(path, p, spec, vx::imaging::TiffWriteMode::Replace, &error);
}

std::vector<uint8_t> BuiltScript(const std::string& build_dir, int id) {
  std::FILE* f = std::fopen((build_dir + (id == 10 ? "/faxscripts/class10.dat" : "/faxscripts/class1.dat")).c_str(), "rb");
  std::vector<uint8_t> bytes;
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

}  // namespace

void CallSeeds(const std::vector<std::string>& build_dirs, SeedWriter& out) {
  std::string modemsim;
  for (const std::string& dir : build_dirs)
    if (modemsim.empty() && access((dir + "/bin/modemsim").c_str(), X_OK) == 0) modemsim = dir + "/bin/modemsim";
  if (modemsim.empty()) {
    std::fprintf(stderr, "fuzzseeds: no modemsim in the build folders; no call seeds\n");
    return;
  }
  const std::string build_dir = build_dirs.front();
  SetScriptResourceLookup([&build_dir](int id) { return BuiltScript(build_dir, id); });
  const std::string root = std::getenv("VENDRIX_ROOT");
  const std::string page = root + "/tmp/page.tif", inbox = root + "/tmp/inbox/";
  std::filesystem::create_directories(inbox);
  if (!WritePage(page)) {
    std::fprintf(stderr, "fuzzseeds: cannot write the page for the call seeds\n");
    return;
  }
  struct Call {
    const char* name;
    bool class10, ecm;
  };
  for (const Call& c : {Call{"call-class1", false, false}, Call{"call-class1-ecm", false, true},
                        Call{"call-class10-ecm", true, true}}) {
    Far far(modemsim, root, page, c.ecm);
    if (!far.ready()) {
      std::fprintf(stderr, "fuzzseeds: modemsim did not start; no %s seed\n", c.name);
      continue;
    }
    NoLog log;
    SimpleDialingLocation location{"1", "212", "1", "011"};
    FaxModemSeams seams;
    seams.log = &log;
    seams.location = &location;
    seams.receive_path = inbox;
    seams.ecm = c.ecm;
    seams.export_filter_available = [] { return true; };
    seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
    FaxModem::SetRingCount(1);
    FaxModem::SetAnswerMode(1);
    SessionSetup setup;
    setup.record.SetChars(vx::shared::fsr::kLocalID, "7654321");
    setup.record.Set(vx::shared::fsr::kPort, int16_t(kPort));
    setup.record.Set(vx::shared::fsr::kFaxClass, int16_t(c.class10 ? 4 : 1));
    RecordingModem session(seams);
    if (session.InitFaxReceive(std::move(setup)) != 0 || session.RunFaxScript() != kRunDone) {
      std::fprintf(stderr, "fuzzseeds: the %s call failed; no seed\n", c.name);
      continue;
    }
    std::vector<uint8_t> seed = {uint8_t((c.class10 ? 1 : 0) | (c.ecm ? 2 : 0))};
    const std::vector<uint8_t> transcript = EncodeTranscript(session.Replies());
    seed.insert(seed.end(), transcript.begin(), transcript.end());
    out.Put("engine/fuzz/corpus/fuzz_class1_data_path", c.name, seed);
  }
  SetScriptResourceLookup(nullptr);
}

}  // namespace fuzzseeds
