// modemsim: a class 1 fax modem for tests. The DTE side is a pseudo-terminal linked into the
// serial-port map as COM<n>; the line side is audio, joined sample for sample to a fax terminal
// that sends a TIFF (the DTE receives: the modem rings) or receives into one (the DTE dials).
//
//   modemsim --port 3 --receive out.tif [--result r.json] [options]
//   modemsim --port 3 --send in.tif [...]
//
// Options: --root DIR (else $VENDRIX_ROOT), --modems v27,v29,v17, --ecm, --no-fine,
// --min-scan MS, --ident TEXT, --noise DBM0, --speed FACTOR (1 = real time), --calls N,
// --timeout S (0: no limit, the modem runs until it is ended), --log (spandsp's protocol log to stderr), --repeat-connect (answer AT+FRH=3 with
// CONNECT twice, as some modems do), --rnr N (the far end answers "not ready" N times before its
// verdict on an error-corrected block), --damage-ecm N (N bytes of the DTE's first burst of
// host-framed data, the first high-speed burst with a flag octet in it, get a bit flipped, so
// frames arrive damaged and the far end asks for them again), --damage-bursts K (damage the
// first K such bursts, not only the first), --hangup PHASE (with --receive: the far end hangs up
// in the first call before-dis, after-dcs, mid-page or before-mcf; see FarHangup.h),
// --listen-after-silence MS (with --send: after its training check the far end hears nothing
// until the line has been silent for MS ms, as a sender that waits for silence before it listens
// for the answer), --deaf-after-training (with --send: it never hears the answer to its training
// check; see FarListener.h), --garble-rx-above BPS (data the DTE receives on a carrier faster
// than BPS has a zero byte in every 256 turned into 0x01, so its training checks fail and the far
// end falls back, while the slower carriers arrive intact), --drop-answers KIND[:N] (the far end's
// answers to the first N (default 1) frames of that kind from the DTE never reach the DTE's modem),
// --drop-commands KIND[:N] (the first N frames of that kind the DTE sends never reach the far end;
// see FrameDrop.h and FrameKind.h for the kinds).
//
// When the DTE drops DTR (line speed 0) or closes the port the call ends and the modem resets,
// so one modemsim serves several calls. After the last call it writes the result file, and it
// exits once the DTE has let go of the port (or a few seconds later):
//   {"calls":N,"status":C,"status_text":"...","pages":P,"remote_ident":"...","repeated_connects":R,
//    "ecm":E,"damaged":D,"hangup":"PHASE","unheard":U,"dropped_answers":A,"dropped_commands":C,"line_ms":L}
// with the fax terminal's completion code of the last call (0 is success; a far end that hung up
// gives spandsp's "call dropped" code), E 1 when the last call used error correction, D the bytes
// --damage-ecm flipped, the phase where the far end hung up ("none" if never), and U the signals
// from the DTE's side that sounded while the far end was not listening (--listen-after-silence,
// --deaf-after-training), A the far end's answers kept from the DTE (--drop-answers) and C the
// DTE's frames kept from the far end (--drop-commands), and L the last call's line time in
// milliseconds of line audio, from the dial or answer to the hang-up.
#include <spandsp.h>

#include "DteFrames.h"
#include "DtePty.h"
#include "EcmDamage.h"
#include "FarHangup.h"
#include "FarListener.h"
#include "FrameDrop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
  int port = 0;
  std::string root;
  std::string send_file, receive_file, result_file;
  int modems = T30_SUPPORT_V27TER | T30_SUPPORT_V29 | T30_SUPPORT_V17;
  bool ecm = false;
  bool fine = true;
  int min_scan_ms = -1;
  std::string ident = "MODEMSIM";
  double noise_dbm0 = 0;
  bool noise = false;
  // --noise-above BPS: the noise is on the line only while a modem faster than BPS carries
  // data (AT+FTM or AT+FRM at that speed), as on a line whose fast modulations do not get
  // through: training fails at the high speeds and the call falls back, while the V.21
  // control frames and the slower modems stay clean. 0: noise all the time.
  int noise_above_bps = 0;
  int garble_rx_above_bps = 0;
  double speed = 1.0;
  int calls = 1;
  int timeout_s = 120;
  bool log = false;
  bool repeat_connect = false;  // the quirk of some modems: CONNECT twice after AT+FRH=3
  int rnr = 0;
  int damage_ecm = 0;
  int damage_bursts = 1;
  modemsim::HangupPhase hangup = modemsim::HangupPhase::kNone;
  modemsim::FarListener::Mode listen = modemsim::FarListener::Mode::kNormal;
  int listen_silence_ms = 0;
  modemsim::FrameDrop drop_answers, drop_commands;
};

struct Sim {
  Options opt;
  int master = -1;
  std::string link;
  t31_state_t* t31 = nullptr;
  fax_state_t* fax = nullptr;
  awgn_state_t* noise = nullptr;
  std::string carrier_command;  // the DTE's command line, for the carrier in use
  int fast_bps = 0;             // the speed of the high-speed carrier in use, 0 for none
  bool fast_rx = false;         // that carrier is one the DTE receives (AT+FRM)
  unsigned zeros_to_dte = 0;    // for --garble-rx-above
  bool cts = true;
  std::string held;             // bytes taken from the DTE that the T.31 modem has not taken yet
  bool in_call = false;
  bool off_hook = false;
  int rings_sent = 0;
  std::chrono::steady_clock::time_point next_ring;
  int calls_done = 0;
  int last_status = -1;
  bool phase_e = false;
  int last_pages = 0;
  std::string last_ident;
  bool call_ended = false;
  std::string command;       // the DTE's command line being typed
  bool after_frh = false;    // the last command was AT+FRH=3
  int repeated_connects = 0;
  std::string out_tail;
  bool last_ecm = false;
  EcmDamage damage{0, 0};     // --damage-ecm
  modemsim::FarHangup hangup{modemsim::HangupPhase::kNone};
  modemsim::FarListener listener{modemsim::FarListener::Mode::kNormal, 0};
  modemsim::FrameDrop drop_answers, drop_commands;
  DteFrames dte_frames{[this](const uint8_t* msg, size_t len) { drop_commands.Frame(msg, len); }};
  bool far_gone = false;     // the far terminal hung up; the call lasts until the DTE hangs up
  long call_ticks = 0;       // 20 ms ticks of line audio the last call has lasted
};

}  // namespace

// spandsp 0.0.6 keeps a queue of its T.31 modem when the modem is freed; that is its leak, not
// one of ours, and a sanitizer build must not fail the call for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libspandsp.so\n"; }

namespace {

void Usage() {
  fprintf(stderr, "usage: modemsim --port N (--send FILE | --receive FILE) [--result FILE] [options]\n");
  exit(2);
}

int AtTx(at_state_t*, void* user, const uint8_t* buf, size_t len) {
  Sim* s = static_cast<Sim*>(user);
  if (s->opt.garble_rx_above_bps > 0 && s->fast_rx && s->fast_bps > s->opt.garble_rx_above_bps) {
    // Only zero bytes change (to 0x01): the modem's answers and DLE codes have none.
    std::vector<uint8_t> garbled(buf, buf + len);
    for (auto& b : garbled)
      if (b == 0 && ++s->zeros_to_dte % 256 == 0) b = 0x01;
    WriteAll(s->master, garbled.data(), garbled.size());
  } else {
    WriteAll(s->master, buf, len);
  }
  if (!s->opt.repeat_connect) return int(len);
  // The answer may come in pieces ("\r\n", "CONNECT", "\r\n"): watch the tail of the output.
  s->out_tail.append(reinterpret_cast<const char*>(buf), len);
  if (s->out_tail.size() > 16) s->out_tail.erase(0, s->out_tail.size() - 16);
  static const std::string kConnect = "CONNECT\r\n";
  if (s->after_frh && s->out_tail.size() >= kConnect.size() &&
      s->out_tail.compare(s->out_tail.size() - kConnect.size(), kConnect.size(), kConnect) == 0) {
    s->after_frh = false;
    s->out_tail.clear();
    ++s->repeated_connects;
    const char again[] = "\r\nCONNECT\r\n";
    WriteAll(s->master, reinterpret_cast<const uint8_t*>(again), sizeof again - 1);
  }
  return int(len);
}

// Follows the DTE's command lines (for the repeated-CONNECT quirk).
void NoteDteBytes(Sim* s, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = char(data[i]);
    if (c == '\r') {
      s->after_frh = s->command == "AT+FRH=3";
      s->command.clear();
    } else if (s->command.size() < 64) {
      s->command += char(toupper(static_cast<unsigned char>(c)));
    }
  }
}

// Follows which high-speed carrier the DTE asked for: AT+FTM=n and AT+FRM=n start one of
// n / 24 x 2400 bps (24, 48, 72-74, 96-98, 121-122, 145-146), any other fax or call command ends
// it.
void NoteCarrier(Sim* s, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = char(toupper(data[i]));
    if (c != '\r') {
      // The last few characters: a command typed after binary data starts at its "AT".
      s->carrier_command += c;
      if (s->carrier_command.size() > 24) s->carrier_command.erase(0, s->carrier_command.size() - 24);
      continue;
    }
    size_t at = s->carrier_command.rfind("AT");
    const std::string cmd = at == std::string::npos ? "" : s->carrier_command.substr(at);
    if (cmd.rfind("AT+FTM=", 0) == 0 || cmd.rfind("AT+FRM=", 0) == 0) {
      s->fast_bps = atoi(cmd.c_str() + 7) / 24 * 2400;
      s->fast_rx = cmd[4] == 'R';
    } else if (cmd.rfind("AT+F", 0) == 0 || cmd.rfind("ATH", 0) == 0 || cmd.rfind("ATD", 0) == 0 || cmd.rfind("ATA", 0) == 0)
      s->fast_bps = 0;
    s->carrier_command.clear();
  }
}

void PhaseE(t30_state_t* t30, void* user, int status) {
  Sim* s = static_cast<Sim*>(user);
  t30_stats_t stats;
  t30_get_transfer_statistics(t30, &stats);
  s->last_status = status;
  s->phase_e = true;
  s->last_pages = s->opt.send_file.empty() ? stats.pages_rx : stats.pages_tx;
  s->last_ecm = stats.error_correcting_mode != 0;
  const char* ident = t30_get_rx_ident(t30);
  s->last_ident = ident ? ident : "";
  if (s->opt.log) fprintf(stderr, "modemsim: phase E: %d %s, pages %d\n", status, t30_completion_code_to_str(status), s->last_pages);
}

// The far terminal's frames, both ways, for the faults that follow its call.
void OnFarFrame(t30_state_t*, void* user, int incoming, const uint8_t* msg, int len) {
  Sim* s = static_cast<Sim*>(user);
  s->hangup.Frame(incoming != 0, msg, len);
  s->listener.Frame(incoming != 0, msg, len);
  if (incoming && len > 0) s->drop_answers.Frame(msg, size_t(len));
}

void StartTerminal(Sim* s, bool calling) {
  s->fax = fax_init(nullptr, calling);
  fax_set_transmit_on_idle(s->fax, 1);
  t30_state_t* t30 = fax_get_t30_state(s->fax);
  t30_set_tx_ident(t30, s->opt.ident.c_str());
  t30_set_supported_modems(t30, s->opt.modems);
  t30_set_ecm_capability(t30, s->opt.ecm);
  t30_set_supported_compressions(t30, T30_SUPPORT_T4_1D_COMPRESSION);
  int res = T30_SUPPORT_STANDARD_RESOLUTION | T30_SUPPORT_R8_RESOLUTION;
  if (s->opt.fine) res |= T30_SUPPORT_FINE_RESOLUTION;
  t30_set_supported_resolutions(t30, res);
  if (s->opt.min_scan_ms >= 0) t30_set_minimum_scan_line_time(t30, s->opt.min_scan_ms);
  if (s->opt.rnr > 0) t30_set_receiver_not_ready(t30, s->opt.rnr);
  if (!s->opt.send_file.empty()) t30_set_tx_file(t30, s->opt.send_file.c_str(), -1, -1);
  if (!s->opt.receive_file.empty()) t30_set_rx_file(t30, s->opt.receive_file.c_str(), -1);
  t30_set_phase_e_handler(t30, PhaseE, s);
  s->hangup.Attach();
  s->listener.Attach();
  t30_set_real_time_frame_handler(t30, OnFarFrame, s);
  if (s->opt.log) {
    logging_state_t* log = fax_get_logging_state(s->fax);
    span_log_set_level(log, int(SPAN_LOG_FLOW) | int(SPAN_LOG_SHOW_TAG));
    span_log_set_tag(log, "FAX");
    log = t30_get_logging_state(t30);
    span_log_set_level(log, int(SPAN_LOG_FLOW) | int(SPAN_LOG_SHOW_TAG));
    span_log_set_tag(log, "T.30");
  }
  s->in_call = true;
  s->call_ticks = 0;
  s->call_ended = false;
  s->phase_e = false;
  s->last_status = -1;
}

void EndCall(Sim* s) {
  if (s->fax) {
    // The terminal may still be finishing its last frame (the DCN it sent): let it run on a
    // silent line for up to two seconds of samples so it reaches phase E.
    int16_t silence[160] = {}, out[160];
    for (int i = 0; i < 100 && !s->phase_e; ++i) {
      fax_tx(s->fax, out, 160);
      fax_rx(s->fax, silence, 160);
    }
    fax_free(s->fax);
    s->fax = nullptr;
    ++s->calls_done;
  } else if (s->far_gone) {
    ++s->calls_done;
  }
  s->far_gone = false;
  s->in_call = false;
  s->call_ended = false;
}

int ModemControl(t31_state_t* t31, void* user, int op, const char* num) {
  Sim* s = static_cast<Sim*>(user);
  if (s->opt.log && op != AT_MODEM_CONTROL_CTS) fprintf(stderr, "modemsim: control %d\n", op);
  switch (op) {
    case AT_MODEM_CONTROL_CALL:
      // The far end answers at once; its terminal is the answering one.
      StartTerminal(s, false);
      t31_call_event(t31, AT_CALL_EVENT_CONNECTED);
      break;
    case AT_MODEM_CONTROL_ANSWER:
      if (!s->in_call) StartTerminal(s, true);
      t31_call_event(t31, AT_CALL_EVENT_ANSWERED);
      break;
    case AT_MODEM_CONTROL_HANGUP:
    case AT_MODEM_CONTROL_ONHOOK:
      if (s->in_call) s->call_ended = true;
      s->off_hook = false;
      break;
    case AT_MODEM_CONTROL_OFFHOOK:
      s->off_hook = true;
      break;
    case AT_MODEM_CONTROL_CTS:
      s->cts = num != nullptr;
      break;
    default:
      break;
  }
  return 0;
}

// The far terminal leaves without a word; the line stays silent until the DTE hangs up.
void FarEndLeaves(Sim* s) {
  t30_stats_t stats;
  t30_get_transfer_statistics(fax_get_t30_state(s->fax), &stats);
  s->last_pages = stats.pages_rx;
  s->last_status = T30_ERR_CALLDROPPED;
  fax_free(s->fax);
  s->fax = nullptr;
  s->far_gone = true;
  if (s->opt.log) fprintf(stderr, "modemsim: far end hung up (%s)\n", modemsim::HangupPhaseName(s->hangup.phase()));
}

void ResetModem(Sim* s) {
  if (s->opt.log) fprintf(stderr, "modemsim: modem reset\n");
  if (s->t31) t31_free(s->t31);
  s->t31 = t31_init(nullptr, AtTx, s, ModemControl, s, nullptr, nullptr);
  t31_set_transmit_on_idle(s->t31, 1);
  if (s->opt.log) {
    logging_state_t* log = t31_get_logging_state(s->t31);
    span_log_set_level(log, int(SPAN_LOG_FLOW) | int(SPAN_LOG_SHOW_TAG));
    span_log_set_tag(log, "T.31");
  }
  // Whatever the last DTE wrote and the old call never took is dropped, as a modem drops its
  // buffers on a hang-up.
  uint8_t junk[512];
  while (read(s->master, junk, sizeof junk) > 0) {
  }
  s->held.clear();
  s->cts = true;
  s->rings_sent = 0;
  s->next_ring = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

void WriteResult(const Sim& s) {
  if (s.opt.result_file.empty()) return;
  std::string tmp = s.opt.result_file + ".tmp";
  FILE* f = fopen(tmp.c_str(), "w");
  if (!f) return;
  std::string ident;
  for (char c : s.last_ident)
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ident += c;
  fprintf(f, "{\"calls\":%d,\"status\":%d,\"status_text\":\"%s\",\"pages\":%d,\"remote_ident\":\"%s\","
          "\"repeated_connects\":%d,\"ecm\":%d,\"damaged\":%d,\"hangup\":\"%s\",\"unheard\":%d,"
          "\"dropped_answers\":%d,\"dropped_commands\":%d,\"line_ms\":%ld}\n",
          s.calls_done, s.last_status, s.last_status >= 0 ? t30_completion_code_to_str(s.last_status) : "no call",
          s.last_pages, ident.c_str(), s.repeated_connects, s.last_ecm ? 1 : 0, s.damage.Damaged(),
          s.hangup.Happened() ? modemsim::HangupPhaseName(s.hangup.phase()) : "none", s.listener.Unheard(),
          s.drop_answers.Dropped(), s.drop_commands.Dropped(), s.call_ticks * 20);
  fclose(f);
  rename(tmp.c_str(), s.opt.result_file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Sim sim;
  Options& o = sim.opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--port") o.port = atoi(next().c_str());
    else if (a == "--root") o.root = next();
    else if (a == "--send") o.send_file = next();
    else if (a == "--receive") o.receive_file = next();
    else if (a == "--result") o.result_file = next();
    else if (a == "--modems") {
      std::string m = next();
      o.modems = 0;
      if (m.find("v27") != std::string::npos) o.modems |= T30_SUPPORT_V27TER;
      if (m.find("v29") != std::string::npos) o.modems |= T30_SUPPORT_V29;
      if (m.find("v17") != std::string::npos) o.modems |= T30_SUPPORT_V17;
    } else if (a == "--ecm") o.ecm = true;
    else if (a == "--no-fine") o.fine = false;
    else if (a == "--min-scan") o.min_scan_ms = atoi(next().c_str());
    else if (a == "--ident") o.ident = next();
    else if (a == "--noise") { o.noise = true; o.noise_dbm0 = atof(next().c_str()); }
    else if (a == "--noise-above") o.noise_above_bps = atoi(next().c_str());
    else if (a == "--garble-rx-above") o.garble_rx_above_bps = atoi(next().c_str());
    else if (a == "--speed") o.speed = atof(next().c_str());
    else if (a == "--calls") o.calls = atoi(next().c_str());
    else if (a == "--timeout") o.timeout_s = atoi(next().c_str());
    else if (a == "--log") o.log = true;
    else if (a == "--repeat-connect") o.repeat_connect = true;
    else if (a == "--rnr") o.rnr = atoi(next().c_str());
    else if (a == "--damage-ecm") o.damage_ecm = atoi(next().c_str());
    else if (a == "--damage-bursts") o.damage_bursts = atoi(next().c_str());
    else if (a == "--hangup") { if (!modemsim::ParseHangupPhase(next(), &o.hangup)) Usage(); }
    else if (a == "--listen-after-silence") {
      o.listen = modemsim::FarListener::Mode::kAwaitSilence;
      o.listen_silence_ms = atoi(next().c_str());
    } else if (a == "--deaf-after-training") o.listen = modemsim::FarListener::Mode::kDeaf;
    else if (a == "--drop-answers" || a == "--drop-commands") {
      modemsim::FrameKind kind;
      int count = 0;
      if (!modemsim::FrameKind::Parse(next(), &kind, &count)) Usage();
      (a == "--drop-answers" ? o.drop_answers : o.drop_commands) = modemsim::FrameDrop(kind, count);
    }
    else Usage();
  }
  if (o.root.empty() && getenv("VENDRIX_ROOT")) o.root = getenv("VENDRIX_ROOT");
  if (o.port <= 0 || o.root.empty() || o.send_file.empty() == o.receive_file.empty() || o.speed <= 0) Usage();
  if (o.hangup != modemsim::HangupPhase::kNone && o.receive_file.empty()) Usage();  // phases of a far end that receives
  if (o.listen != modemsim::FarListener::Mode::kNormal && o.send_file.empty()) Usage();  // a far end that trains

  sim.hangup = modemsim::FarHangup(o.hangup);
  sim.listener = modemsim::FarListener(o.listen, o.listen_silence_ms);
  sim.drop_answers = o.drop_answers;
  sim.drop_commands = o.drop_commands;
  signal(SIGTERM, RemoveDteLinksAndExit);
  signal(SIGINT, RemoveDteLinksAndExit);
  // A line keeps its pace whatever else runs: ahead of busy processes, where the system lets us
  // (the fax engine raises its own threads alike). Elsewhere the modem keeps the usual priority.
  setpriority(PRIO_PROCESS, 0, -10);
  if (!OpenDtePty(o.root, o.port, &sim.master, &sim.link)) {
    perror("modemsim: pty");
    return 1;
  }
  ResetModem(&sim);
  sim.damage = EcmDamage(o.damage_ecm, o.damage_bursts);
  if (o.noise) sim.noise = awgn_init_dbm0(nullptr, 1234567, float(o.noise_dbm0));

  constexpr int kChunk = 160;  // 20 ms at 8000 samples a second
  const auto tick = std::chrono::microseconds(int64_t(20000 / o.speed));
  // A modem without a time limit stands for a fax machine that stays on its line for a whole
  // session; its caller ends it.
  const auto deadline = o.timeout_s > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_s)
                                        : std::chrono::steady_clock::time_point::max();
  auto next_tick = std::chrono::steady_clock::now();
  int dte_was = DteState(sim.master);
  int16_t to_far[kChunk], to_near[kChunk];
  uint8_t in[kChunk];
  constexpr size_t kHeldLimit = 16384;  // the modem's own buffer

  // After the last call the result is written at once, but the modem stays for as long as the DTE
  // keeps the port open (at most kLinger): it still owes the DTE the reply to its hang-up, and a
  // port that vanished under that reply would turn a clean failure into a port error.
  constexpr auto kLinger = std::chrono::seconds(3);
  bool result_written = false;
  std::chrono::steady_clock::time_point linger_end{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (sim.calls_done >= o.calls) {
      if (!result_written) {
        WriteResult(sim);
        result_written = true;
        linger_end = std::chrono::steady_clock::now() + kLinger;
      }
      if (dte_was != 1 || std::chrono::steady_clock::now() >= linger_end) break;
    }
    // Bytes from the DTE. On a high-speed carrier they are taken at about the line rate, as a
    // modem drains its serial line: spandsp's T.31 modem holds CTS off from 3072 buffered bytes
    // down to 1024 (over a second at 14400 bit/s), and reading only while CTS is on would leave
    // the DTE's writes waiting that long. What the T.31 modem cannot take yet waits in `held`.
    bool dte_closed = false;
    const size_t line_bytes = sim.fast_bps > 0 ? size_t(sim.fast_bps) / 8 / 50 + 4 : 8 * sizeof in;
    for (size_t taken = 0; taken < line_bytes && sim.held.size() < kHeldLimit;) {
      ssize_t n = read(sim.master, in, std::min(sizeof in, line_bytes - taken));
      if (n < 0 && errno == EIO) dte_closed = true;  // no DTE has the port open
      if (n <= 0) break;
      taken += size_t(n);
      if (o.repeat_connect) NoteDteBytes(&sim, in, size_t(n));
      if (sim.damage.Enabled()) sim.damage.Take(in, size_t(n));
      if (sim.drop_commands.Enabled()) sim.dte_frames.Take(in, size_t(n));
      NoteCarrier(&sim, in, size_t(n));
      sim.held.append(reinterpret_cast<const char*>(in), size_t(n));
    }
    size_t fed = 0;
    for (; sim.cts && fed < sim.held.size(); fed += sizeof in)
      t31_at_rx(sim.t31, sim.held.data() + fed, int(std::min(sim.held.size() - fed, sizeof in)));
    sim.held.erase(0, std::min(fed, sim.held.size()));

    int dte = dte_closed ? 0 : DteState(sim.master);
    if (dte != 1 && dte_was == 1) {
      // The DTE dropped DTR or closed the port: hang up and start afresh.
      if (sim.in_call) sim.call_ended = true;
      if (o.log) fprintf(stderr, "modemsim: DTE left (%d)\n", dte);
    }
    if (sim.call_ended) {
      EndCall(&sim);
      ResetModem(&sim);
    } else if (dte != 1 && dte_was == 1) {
      ResetModem(&sim);
    }
    if (dte == 1 && dte_was != 1) {
      // The first ring comes a second after the DTE takes the port, when its set-up is done,
      // however long the call has been waiting for a DTE.
      sim.next_ring = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    dte_was = dte;

    // An incoming call for a DTE that receives: ring every 3 s until it answers.
    if (!o.send_file.empty() && !sim.in_call && dte == 1 && sim.calls_done < o.calls &&
        std::chrono::steady_clock::now() >= sim.next_ring) {
      t31_call_event(sim.t31, AT_CALL_EVENT_ALERTING);
      sim.next_ring = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    }

    // One tick of line audio each way.
    int n = t31_tx(sim.t31, to_far, kChunk);
    if (n < kChunk) memset(to_far + n, 0, sizeof(int16_t) * size_t(kChunk - n));
    if (sim.fax) {
      int m = fax_tx(sim.fax, to_near, kChunk);
      if (m < kChunk) memset(to_near + m, 0, sizeof(int16_t) * size_t(kChunk - m));
    } else {
      memset(to_near, 0, sizeof to_near);
    }
    bool hears[kChunk], near_hears[kChunk];
    std::fill(hears, hears + kChunk, true);
    std::fill(near_hears, near_hears + kChunk, true);
    if (sim.fax && sim.listener.Enabled()) sim.listener.Tick(to_near, to_far, hears, kChunk);
    if (sim.fax && sim.drop_answers.Enabled()) sim.drop_answers.Tick(to_near, near_hears, kChunk);
    if (sim.fax && sim.drop_commands.Enabled()) sim.drop_commands.Tick(to_far, hears, kChunk);
    if (sim.noise && (o.noise_above_bps == 0 || sim.fast_bps > o.noise_above_bps)) {
      for (int i = 0; i < kChunk; ++i) {
        to_far[i] = saturate16(to_far[i] + awgn(sim.noise));
        to_near[i] = saturate16(to_near[i] + awgn(sim.noise));
      }
    }
    for (int i = 0; i < kChunk; ++i) {
      if (!hears[i]) to_far[i] = 0;
      if (!near_hears[i]) to_near[i] = 0;
    }
    if (sim.fax) fax_rx(sim.fax, to_far, kChunk);
    t31_rx(sim.t31, to_near, kChunk);
    if (sim.in_call) ++sim.call_ticks;
    if (sim.fax && sim.hangup.DueNow()) FarEndLeaves(&sim);

    next_tick += tick;
    auto now = std::chrono::steady_clock::now();
    if (next_tick > now)
      std::this_thread::sleep_until(next_tick);
    else if (now - next_tick > std::chrono::milliseconds(200))
      next_tick = now;  // fell behind (a loaded machine): do not race to catch up
  }
  if (sim.fax) {
    EndCall(&sim);
    result_written = false;
  }
  if (!result_written) WriteResult(sim);
  RemoveDteLink(sim.link);
  t31_free(sim.t31);
  if (sim.noise) awgn_free(sim.noise);
  close(sim.master);
  return sim.calls_done >= o.calls ? 0 : 1;
}
