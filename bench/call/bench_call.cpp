// bench/run call: one A4 text page at 14400 standard, no ECM, 1-D coding, sent by our engine
// through modemsim to spandsp's fax terminal, against spandsp's terminal sending the same page to
// spandsp's terminal over a simulated line (its line time taken from the sample count).
// Median of interleaved runs; target: our call takes at most 1.10 times as long.
#include <spandsp.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

struct PeerSide {
  bool done = false;
  int status = -1;
};

void PeerPhaseE(t30_state_t*, void* user, int status) {
  auto* side = static_cast<PeerSide*>(user);
  side->done = true;
  side->status = status;
}

// spandsp to spandsp: line seconds from the samples exchanged.
double PeerLineSeconds(const std::string& page, const std::string& out) {
  fax_state_t* tx = fax_init(nullptr, 1);
  fax_state_t* rx = fax_init(nullptr, 0);
  PeerSide a, b;
  for (auto [fax, side] : {std::pair{tx, &a}, std::pair{rx, &b}}) {
    t30_state_t* t = fax_get_t30_state(fax);
    t30_set_supported_modems(t, T30_SUPPORT_V27TER | T30_SUPPORT_V29 | T30_SUPPORT_V17);
    t30_set_supported_compressions(t, T30_SUPPORT_T4_1D_COMPRESSION);
    t30_set_ecm_capability(t, 0);
    t30_set_phase_e_handler(t, PeerPhaseE, side);
    fax_set_transmit_on_idle(fax, 1);
  }
  t30_set_tx_file(fax_get_t30_state(tx), page.c_str(), -1, -1);
  t30_set_rx_file(fax_get_t30_state(rx), out.c_str(), -1);
  int16_t ab[160], ba[160];
  long samples = 0;
  while (!(a.done && b.done) && samples < 8000L * 300) {
    int n = fax_tx(tx, ab, 160);
    std::fill(ab + n, ab + 160, 0);
    n = fax_tx(rx, ba, 160);
    std::fill(ba + n, ba + 160, 0);
    fax_rx(rx, ab, 160);
    fax_rx(tx, ba, 160);
    samples += 160;
  }
  fax_free(tx);
  fax_free(rx);
  if (a.status != 0 || b.status != 0) {
    fprintf(stderr, "peer call failed: %d %d\n", a.status, b.status);
    exit(1);
  }
  return double(samples) / 8000.0;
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

// Our engine through modemsim: wall seconds of the call, and the engine's CPU seconds.
std::pair<double, double> OurCall(const std::string& page, const std::string& out) {
  const int port = 5;
  const std::string link = Root() + "/machine/serial/COM5";
  pid_t pid = fork();
  if (pid == 0) {
    execl(MODEMSIM_PATH, MODEMSIM_PATH, "--port", "5", "--receive", out.c_str(), "--root", Root().c_str(), nullptr);
    _exit(127);
  }
  struct stat st;
  for (int i = 0; i < 200 && lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine::ImportPageSource pages;
  engine::SimpleDialingLocation location{"1", "212", "1", "011"};
  engine::FaxModemSeams seams;
  seams.pages = &pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](engine::FaxModem& m) { return std::make_unique<engine::ModemDataPath>(m); };
  engine::SessionSetup setup;
  setup.record.SetText(shared::FaxText::kDestFax, "555-1234");
  setup.record.SetText(shared::FaxText::kFileList, page);
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(4));
  setup.record.Set(fsr::kRetries, 1);
  double cpu0 = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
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
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = CpuSeconds() - cpu0;
  int status = 0;
  waitpid(pid, &status, 0);
  if (run != 0 || speed != 14400) {
    fprintf(stderr, "our call failed: result %d at %d bps\n", run, speed);
    exit(1);
  }
  return {wall, cpu};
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
  std::vector<double> ours, peers, cpus;
  for (int i = 0; i < 3; ++i) {
    peers.push_back(PeerLineSeconds(page, Root() + "/peer.tif"));
    auto [wall, cpu] = OurCall(page, Root() + "/ours.tif");
    ours.push_back(wall);
    cpus.push_back(cpu);
    printf("run %d: ours %.2f s (engine CPU %.2f s), spandsp to spandsp %.2f s\n", i + 1, wall, cpu, peers.back());
  }
  double ratio = Median(ours) / Median(peers);
  printf("median: ours %.2f s, peer %.2f s, engine CPU %.2f s\n", Median(ours), Median(peers), Median(cpus));
  printf("%s call: %.2fx (<= 1.10x)\n", ratio <= 1.10 ? "PASS" : "FAIL", ratio);
  return 0;
}
