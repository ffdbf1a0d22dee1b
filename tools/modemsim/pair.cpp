// modempair: two class 1 fax modems on pseudo-terminals with their lines joined, so that what
// one sends the other hears: the peer for calls from our engine to our engine.
//
//   modempair --root DIR --ports A,B [--calls N] [--timeout S] [--log]
//             [--damage-ecm N [--damage-bursts K]] [--drop-commands KIND[:N]]
//
// COM<A> and COM<B> of the system root link to the two terminals. A dial on either rings the
// other every 3 s until its DTE answers; then both are connected. A modem whose DTE drops DTR or
// closes the port resets. The damage options are modemsim's: the host-framed data either DTE
// sends arrives damaged in its first bursts; so is --drop-commands: the first N frames of that
// kind that each DTE sends never reach the other side (see FrameDrop.h). It exits 0 once N calls (default 1) were answered and both sides have
// hung up, 1 at the time-out.
#include <spandsp.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "DteFrames.h"
#include "DtePty.h"
#include "EcmDamage.h"
#include "FrameDrop.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libspandsp.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

struct Modem {
  int index = 0;
  int port = 0;
  int master = -1;
  std::string link;
  t31_state_t* t31 = nullptr;
  bool cts = true;
  bool off_hook = false;
  int dte_was = 0;
  EcmDamage damage{0, 0};
  modemsim::FrameDrop drop;
  DteFrames frames{[this](const uint8_t* msg, size_t len) { drop.Frame(msg, len); }};
};

struct Pair {
  Modem m[2];
  std::string root;
  bool log = false;
  int caller = -1;           // the side that dialled, while its call rings or is connected
  bool connected = false;
  Clock::time_point next_ring;
  int calls_answered = 0;
};

Pair g_pair;

int AtTx(at_state_t*, void* user, const uint8_t* buf, size_t len) {
  WriteAll(static_cast<Modem*>(user)->master, buf, len);
  return int(len);
}

int Control(t31_state_t* t31, void* user, int op, const char* num) {
  Modem* me = static_cast<Modem*>(user);
  Modem* other = &g_pair.m[1 - me->index];
  if (g_pair.log && op != AT_MODEM_CONTROL_CTS) fprintf(stderr, "modempair %d: control %d\n", me->port, op);
  switch (op) {
    case AT_MODEM_CONTROL_CALL:
      g_pair.caller = me->index;
      g_pair.connected = false;
      g_pair.next_ring = Clock::now();
      break;
    case AT_MODEM_CONTROL_ANSWER:
      if (g_pair.caller == other->index && !g_pair.connected) {
        t31_call_event(t31, AT_CALL_EVENT_ANSWERED);
        t31_call_event(other->t31, AT_CALL_EVENT_CONNECTED);
        g_pair.connected = true;
        ++g_pair.calls_answered;
      }
      break;
    case AT_MODEM_CONTROL_HANGUP:
    case AT_MODEM_CONTROL_ONHOOK:
      if (g_pair.caller >= 0) {
        g_pair.caller = -1;
        g_pair.connected = false;
      }
      me->off_hook = false;
      break;
    case AT_MODEM_CONTROL_OFFHOOK:
      me->off_hook = true;
      break;
    case AT_MODEM_CONTROL_CTS:
      me->cts = num != nullptr;
      break;
    default:
      break;
  }
  return 0;
}

void ResetModem(Modem* m) {
  if (m->t31) t31_free(m->t31);
  m->t31 = t31_init(nullptr, AtTx, m, Control, m, nullptr, nullptr);
  t31_set_transmit_on_idle(m->t31, 1);
  uint8_t junk[512];
  while (read(m->master, junk, sizeof junk) > 0) {
  }
  m->cts = true;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 1, timeout_s = 180, damage_bytes = 0, damage_bursts = 1;
  modemsim::FrameDrop drop;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--root") g_pair.root = v, ++i;
    else if (a == "--ports") {
      if (sscanf(v.c_str(), "%d,%d", &g_pair.m[0].port, &g_pair.m[1].port) != 2) return 2;
      ++i;
    } else if (a == "--calls") calls = atoi(v.c_str()), ++i;
    else if (a == "--timeout") timeout_s = atoi(v.c_str()), ++i;
    else if (a == "--log") g_pair.log = true;
    else if (a == "--damage-ecm") damage_bytes = atoi(v.c_str()), ++i;
    else if (a == "--damage-bursts") damage_bursts = atoi(v.c_str()), ++i;
    else if (a == "--drop-commands") {
      modemsim::FrameKind kind;
      int count = 0;
      if (!modemsim::FrameKind::Parse(v, &kind, &count)) return 2;
      drop = modemsim::FrameDrop(kind, count);
      ++i;
    } else {
      fprintf(stderr, "usage: modempair --root DIR --ports A,B [--calls N] [--timeout S] [--log] "
                      "[--damage-ecm N [--damage-bursts K]] [--drop-commands KIND[:N]]\n");
      return 2;
    }
  }
  if (g_pair.root.empty() && getenv("VENDRIX_ROOT")) g_pair.root = getenv("VENDRIX_ROOT");
  if (g_pair.root.empty() || g_pair.m[0].port <= 0 || g_pair.m[1].port <= 0) return 2;
  signal(SIGTERM, RemoveDteLinksAndExit);
  signal(SIGINT, RemoveDteLinksAndExit);
  // The joined line keeps its pace ahead of busy processes where the system lets us, as modemsim's
  // does (an ECM call between our engines timed out once on a loaded two-processor run).
  setpriority(PRIO_PROCESS, 0, -10);
  for (int i = 0; i < 2; ++i) {
    g_pair.m[i].index = i;
    if (!OpenDtePty(g_pair.root, g_pair.m[i].port, &g_pair.m[i].master, &g_pair.m[i].link)) {
      perror("modempair: pty");
      return 1;
    }
    g_pair.m[i].damage = EcmDamage(damage_bytes, damage_bursts);
    g_pair.m[i].drop = drop;
    ResetModem(&g_pair.m[i]);
    g_pair.m[i].dte_was = DteState(g_pair.m[i].master);
  }

  constexpr int kChunk = 160;  // 20 ms of audio
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  auto next_tick = Clock::now();
  int16_t audio[2][kChunk];
  uint8_t in[kChunk];
  bool done = false;
  while (!done && Clock::now() < deadline) {
    for (auto& m : g_pair.m) {
      bool closed = false;
      for (int round = 0; round < 8 && m.cts; ++round) {
        ssize_t n = read(m.master, in, sizeof in);
        if (n < 0 && errno == EIO) closed = true;
        if (n <= 0) break;
        if (m.damage.Enabled()) m.damage.Take(in, size_t(n));
        if (m.drop.Enabled()) m.frames.Take(in, size_t(n));
        t31_at_rx(m.t31, reinterpret_cast<const char*>(in), int(n));
      }
      int dte = closed ? 0 : DteState(m.master);
      if (dte != 1 && m.dte_was == 1) {
        // The DTE let go: this side of any call hangs up and the modem starts afresh.
        if (g_pair.caller >= 0) {
          g_pair.caller = -1;
          g_pair.connected = false;
        }
        ResetModem(&m);
      }
      m.dte_was = dte;
    }
    // The called side rings until its DTE answers.
    if (g_pair.caller >= 0 && !g_pair.connected && Clock::now() >= g_pair.next_ring) {
      t31_call_event(g_pair.m[1 - g_pair.caller].t31, AT_CALL_EVENT_ALERTING);
      g_pair.next_ring = Clock::now() + std::chrono::seconds(3);
    }
    for (int i = 0; i < 2; ++i) {
      int n = t31_tx(g_pair.m[i].t31, audio[i], kChunk);
      if (n < kChunk) memset(audio[i] + n, 0, sizeof(int16_t) * size_t(kChunk - n));
      if (g_pair.m[i].drop.Enabled()) {
        bool heard[kChunk];
        std::fill(heard, heard + kChunk, true);
        g_pair.m[i].drop.Tick(audio[i], heard, kChunk);
        for (int k = 0; k < kChunk; ++k)
          if (!heard[k]) audio[i][k] = 0;
      }
    }
    // Silence crosses unless a call is up.
    if (!g_pair.connected) memset(audio, 0, sizeof audio);
    t31_rx(g_pair.m[0].t31, audio[1], kChunk);
    t31_rx(g_pair.m[1].t31, audio[0], kChunk);
    done = g_pair.calls_answered >= calls && g_pair.caller < 0 && g_pair.m[0].dte_was != 1 &&
           g_pair.m[1].dte_was != 1;

    next_tick += std::chrono::milliseconds(20);
    auto now = Clock::now();
    if (next_tick > now)
      std::this_thread::sleep_until(next_tick);
    else if (now - next_tick > std::chrono::milliseconds(200))
      next_tick = now;
  }
  for (auto& m : g_pair.m) {
    RemoveDteLink(m.link);
    t31_free(m.t31);
    close(m.master);
  }
  return done ? 0 : 1;
}
