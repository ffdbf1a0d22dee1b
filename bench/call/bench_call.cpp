// bench/run call: one A4 text page at 14400 standard, no ECM, 1-D coding, sent by our engine
// through modemsim to spandsp's fax terminal, against spandsp's terminal sending the same page to
// spandsp's terminal over a simulated line. Like with like: both calls exchange the same
// identities (CSI and TSI), and both are timed in line audio, from the dial to the hang-up (ours as
// modemsim counts it, the peers' from the samples they exchange), so neither the modem set-up
// before the dial nor a busy machine's scheduling counts. Each run also prints where the time goes,
// phase by phase. Median of interleaved runs; target: our call takes at most 1.03 times as long.
// Exits 1 on FAIL. BENCH_CALL_LOG=FILE keeps our engine's log with milliseconds since the dial.
#include <spandsp.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/DialString.h"
#include "engine/FaxEngine.h"
#include "engine/FaxModem.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "platform/imaging/tiff_pages.h"

using namespace vx;
namespace fsr = shared::fsr;

namespace {

constexpr int kWidth = 1728, kA4Rows = 1143;
constexpr double kTarget = 1.03;  // our line time over spandsp's
// The identities both calls exchange: modemsim's far end answers with its own as CSI, our record's
// goes out as TSI.
constexpr const char* kCalledId = "MODEMSIM";
constexpr const char* kCallerId = "12345";

std::string Root() { return getenv("VENDRIX_ROOT"); }

void WriteTextPage(const std::string& path) {
  imaging::BilevelPage p;
  p.width = kWidth;
  p.height = kA4Rows;
  p.rows.assign(p.stride() * kA4Rows, 0);
  // Lines of "text": glyph-sized blobs in rows of 12 pixels with 8 pixels of leading.
  for (int y = 80; y < kA4Rows - 80; ++y) {
    if (y % 20 >= 12) continue;
    for (int x = 120; x < kWidth - 120; ++x)
      if ((x / 6 * 7 + y / 2 * 3 + (x / 60) * 5) % 9 < 3) p.rows[size_t(y) * p.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  imaging::TiffPageSpec spec;
  spec.ydpi = 98;
  std::string error;
  unlink(path.c_str());
  if (!imaging::WriteTiffPage(path, p, spec, imaging::TiffWriteMode::Replace, &error)) {
    fprintf(stderr, "cannot write the page: %s\n", error.c_str());
    exit(1);
  }
}

// Where a call's time goes, as the calling side sees it: seconds from the dial to the DIS
// received, the CFR received, the EOP sent, the MCF received and the hang-up (-1: not seen).
struct Timeline {
  enum Mark { kDis, kCfr, kEop, kMcf, kEnd, kMarks };
  std::array<double, kMarks> at{-1, -1, -1, -1, -1};

  double Line() const { return at[kEnd]; }
  void Print(const char* who) const {
    static const char* kPhases[kMarks] = {"to DIS", "training", "page", "post-page", "to hang-up"};
    printf("  %-6s", who);
    double before = 0;
    for (int i = 0; i < kMarks; ++i) {
      printf("  %s %5.2f", kPhases[i], at[i] >= 0 && before >= 0 ? at[i] - before : -1.0);
      before = at[i];
    }
    printf("  = %.2f s\n", Line());
  }
};

// spandsp to spandsp: the caller's frames marked by the samples exchanged so far.
struct PeerCall {
  long samples = 0;
  Timeline timeline;
  bool done[2] = {false, false};
  int status[2] = {-1, -1};
};

struct PeerSide {
  PeerCall* call;
  int index;  // 0 caller, 1 answerer
};

void PeerPhaseE(t30_state_t*, void* user, int status) {
  auto* side = static_cast<PeerSide*>(user);
  side->call->done[side->index] = true;
  side->call->status[side->index] = status;
}

void PeerFrame(t30_state_t*, void* user, int incoming, const uint8_t* msg, int len) {
  auto* side = static_cast<PeerSide*>(user);
  if (side->index != 0 || len < 3) return;
  const double now = double(side->call->samples) / 8000.0;
  auto& at = side->call->timeline.at;
  auto mark = [&](Timeline::Mark m) {
    if (at[m] < 0) at[m] = now;
  };
  // The lowest bit of the control field only says which side placed the call.
  switch (msg[2] & 0xFE) {
    case T30_DIS: if (incoming) mark(Timeline::kDis); break;
    case T30_CFR: if (incoming) mark(Timeline::kCfr); break;
    case T30_EOP: if (!incoming) mark(Timeline::kEop); break;
    case T30_MCF: if (incoming) mark(Timeline::kMcf); break;
    default: break;
  }
}

Timeline PeerCallTimeline(const std::string& page, const std::string& out) {
  PeerCall call;
  fax_state_t* tx = fax_init(nullptr, 1);
  fax_state_t* rx = fax_init(nullptr, 0);
  PeerSide sides[2] = {{&call, 0}, {&call, 1}};
  for (auto [fax, side, ident] : {std::tuple{tx, &sides[0], kCallerId}, std::tuple{rx, &sides[1], kCalledId}}) {
    t30_state_t* t = fax_get_t30_state(fax);
    t30_set_tx_ident(t, ident);
    t30_set_supported_modems(t, T30_SUPPORT_V27TER | T30_SUPPORT_V29 | T30_SUPPORT_V17);
    t30_set_supported_compressions(t, T30_SUPPORT_T4_1D_COMPRESSION);
    t30_set_ecm_capability(t, 0);
    t30_set_phase_e_handler(t, PeerPhaseE, side);
    t30_set_real_time_frame_handler(t, PeerFrame, side);
    fax_set_transmit_on_idle(fax, 1);
  }
  t30_set_tx_file(fax_get_t30_state(tx), page.c_str(), -1, -1);
  t30_set_rx_file(fax_get_t30_state(rx), out.c_str(), -1);
  int16_t ab[160], ba[160];
  while (!(call.done[0] && call.done[1]) && call.samples < 8000L * 300) {
    int n = fax_tx(tx, ab, 160);
    std::fill(ab + n, ab + 160, 0);
    n = fax_tx(rx, ba, 160);
    std::fill(ba + n, ba + 160, 0);
    fax_rx(rx, ab, 160);
    fax_rx(tx, ba, 160);
    call.samples += 160;
  }
  fax_free(tx);
  fax_free(rx);
  if (call.status[0] != 0 || call.status[1] != 0) {
    fprintf(stderr, "peer call failed: %d %d\n", call.status[0], call.status[1]);
    exit(1);
  }
  call.timeline.at[Timeline::kEnd] = double(call.samples) / 8000.0;
  return call.timeline;
}

std::vector<uint8_t> BuiltScript(int id) {
  std::string name = id == 10 ? "class10" : "class1";
  std::ifstream in(std::string(FAX_SCRIPT_DIR) + "/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Our engine's log lines marked on the caller's timeline, in seconds from the dial; every line
// goes to BENCH_CALL_LOG too when it is set.
class TimelineLog : public engine::LogSink {
 public:
  explicit TimelineLog(const char* path) : out_(path ? fopen(path, "w") : nullptr) {}
  ~TimelineLog() override {
    if (out_) fclose(out_);
  }
  void Write(int category, const std::string& text) override {
    const auto now = std::chrono::steady_clock::now();
    if (category == engine::kLogTxChars && text.rfind("ATD", 0) == 0) dialled_ = now;
    const double s = std::chrono::duration<double>(now - dialled_).count();
    auto mark = [&](const char* line, Timeline::Mark m) {
      if (timeline_.at[m] < 0 && text.rfind(line, 0) == 0) timeline_.at[m] = s;
    };
    mark("Received a DIS Frame", Timeline::kDis);
    mark("Received a CFR Frame", Timeline::kCfr);
    mark("Sending EOP Frame", Timeline::kEop);
    mark("Received a MCF Frame", Timeline::kMcf);
    if (out_ && category != engine::kLogRxChars && category != engine::kLogTxChars)
      fprintf(out_, "%9.1f %s\n", s * 1000, text.c_str());
  }
  Timeline timeline_;

 private:
  FILE* out_;
  std::chrono::steady_clock::time_point dialled_ = std::chrono::steady_clock::now();
};

long JsonNumber(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : atol(json.c_str() + at + key.size() + 3);
}

struct OurRun {
  Timeline timeline;
  double wall = 0;  // seconds, set-up and all
  double cpu = 0;   // the engine's CPU seconds
};

// Our engine through modemsim; the line time is modemsim's count of the call's audio.
OurRun OurCall(const std::string& page, const std::string& out) {
  const int port = 5;
  const std::string link = Root() + "/machine/serial/COM5", result = Root() + "/modemsim.json";
  unlink(result.c_str());
  pid_t pid = fork();
  if (pid == 0) {
    execl(MODEMSIM_PATH, MODEMSIM_PATH, "--port", "5", "--receive", out.c_str(), "--root", Root().c_str(), "--ident",
          kCalledId, "--result", result.c_str(), nullptr);
    _exit(127);
  }
  struct stat st;
  for (int i = 0; i < 200 && lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine::ImportPageSource pages;
  engine::SimpleDialingLocation location{"1", "212", "1", "011"};
  engine::FaxModemSeams seams;
  TimelineLog log(getenv("BENCH_CALL_LOG"));
  seams.log = &log;
  seams.pages = &pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](engine::FaxModem& m) { return std::make_unique<engine::ModemDataPath>(m); };
  engine::SessionSetup setup;
  setup.record.SetText(shared::FaxText::kDestFax, "555-1234");
  setup.record.SetText(shared::FaxText::kFileList, page);
  setup.record.SetChars(fsr::kLocalID, kCallerId);
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(4));
  setup.record.Set(fsr::kRetries, 1);
  OurRun ours;
  const double cpu0 = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  int run;
  int speed;
  {
    engine::FaxModem session(seams);
    if (session.InitFaxSend(std::move(setup)) != 0) {
      fprintf(stderr, "our call could not start\n");
      exit(1);
    }
    run = session.RunFaxScript();
    speed = session.GetFaxRecord().Get(fsr::kSpeed);
  }
  ours.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ours.cpu = CpuSeconds() - cpu0;
  int status = 0;
  waitpid(pid, &status, 0);
  if (run != 0 || speed != 14400) {
    fprintf(stderr, "our call failed: result %d at %d bps\n", run, speed);
    exit(1);
  }
  std::ifstream in(result);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long line_ms = JsonNumber(json, "line_ms");
  if (line_ms <= 0) {
    fprintf(stderr, "modemsim gave no line time: %s\n", json.c_str());
    exit(1);
  }
  ours.timeline = log.timeline_;
  ours.timeline.at[Timeline::kEnd] = double(line_ms) / 1000.0;
  return ours;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  engine::SetScriptResourceLookup(BuiltScript);
  const std::string page = Root() + "/a4.tif";
  WriteTextPage(page);
  std::vector<double> ours, peers, walls, cpus;
  for (int i = 0; i < 3; ++i) {
    const Timeline peer = PeerCallTimeline(page, Root() + "/peer.tif");
    const OurRun our = OurCall(page, Root() + "/ours.tif");
    peers.push_back(peer.Line());
    ours.push_back(our.timeline.Line());
    walls.push_back(our.wall);
    cpus.push_back(our.cpu);
    printf("run %d: ours %.2f s on the line (%.2f s with the modem set-up, engine CPU %.2f s), spandsp to spandsp %.2f s\n",
           i + 1, ours.back(), our.wall, our.cpu, peers.back());
    our.timeline.Print("ours");
    peer.Print("peer");
  }
  const double ratio = Median(ours) / Median(peers);
  printf("median: ours %.2f s (%.2f s with the set-up), peer %.2f s, engine CPU %.2f s\n", Median(ours), Median(walls),
         Median(peers), Median(cpus));
  const bool pass = ratio <= kTarget;
  printf("%s call: %.3fx (<= %.2fx)\n", pass ? "PASS" : "FAIL", ratio, kTarget);
  return pass ? 0 : 1;
}
