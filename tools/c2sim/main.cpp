// c2sim_modem: runs the emulated class 2 / 2.0 fax modem as COM<port> until interrupted, so a
// server or tools/faxdrv can place and take calls through it.
//   c2sim_modem --port N [--root DIR] [--classes "0,2,2.0"] [--csi TEXT] [--results 1,2,...]
//               [--hangup CODE] [--xoff-after BYTES] [--receive PAGEFILE]... [--ring]
//               [--save DIR] [--relay DIR] [--far-tiff FILE]
// The system root defaults to $VENDRIX_ROOT. Pages the host sends are written to DIR/page-N.t4
// (line order, least significant bit first) when --save is given. --relay DIR stores and forwards
// through a spandsp fax terminal (DIR/far-received.tif); --far-tiff is what that terminal sends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tools/c2sim/Class2Modem.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: c2sim_modem --port N [--root DIR] [--classes LIST] [--csi TEXT] [--results 1,2,..]\n"
               "                   [--hangup CODE] [--xoff-after BYTES] [--receive FILE]... [--ring] [--save DIR]\n"
               "                   [--relay DIR] [--far-tiff FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  c2sim::FarMachine far;
  int port = 0;
  bool ring = false;
  std::string root = getenv("VENDRIX_ROOT") ? getenv("VENDRIX_ROOT") : "";
  std::string save;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ring") {
      ring = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    if (a == "--port") port = atoi(v.c_str());
    else if (a == "--root") root = v;
    else if (a == "--classes") far.class_answer = v;
    else if (a == "--csi") far.csi = v;
    else if (a == "--hangup") far.hangup_code = atoi(v.c_str());
    else if (a == "--xoff-after") far.xoff_after_bytes = atoi(v.c_str());
    else if (a == "--save") save = v;
    else if (a == "--relay") far.relay_dir = v;
    else if (a == "--far-tiff") far.far_tx_tiff = v;
    else if (a == "--results") {
      std::stringstream in(v);
      for (std::string n; std::getline(in, n, ',');) far.page_results.push_back(atoi(n.c_str()));
    } else if (a == "--receive") {
      std::ifstream in(v, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "c2sim_modem: cannot read %s\n", v.c_str());
        return 1;
      }
      far.rx_pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      return Usage();
    }
  }
  if (port <= 0 || root.empty()) return Usage();

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  c2sim::Class2Modem modem(root, port, far);
  modem.Start();
  if (ring) modem.Ring();
  std::printf("COM%d -> %s\n", port, modem.SlavePath().c_str());
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  modem.Stop();

  int n = 0;
  for (const c2sim::SentPage& page : modem.SentPages()) {
    if (save.empty()) break;
    std::ofstream(save + "/page-" + std::to_string(++n) + ".t4", std::ios::binary) << page.data;
  }
  for (const std::string& e : modem.Errors()) std::fprintf(stderr, "c2sim_modem: %s\n", e.c_str());
  return modem.Errors().empty() ? 0 : 1;
}
