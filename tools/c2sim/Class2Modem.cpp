/*
 * Plays a fax modem on a pseudo-terminal for a host under test. One thread collects the host's
 * bytes into command lines and answers each as the far machine's settings dictate; a page transfer
 * runs inside its command and has the port to itself until it ends. Dialling opens a call in which
 * the host sends pages, answering one in which it receives them. Other threads ask for rings and
 * read results: the flags they share are atomic and the recorded lists are guarded by the mutex,
 * while the rest belongs to the loop thread.
 */
#include "tools/c2sim/Class2Modem.h"

#include <algorithm>
#include <chrono>
#include <cctype>

#include "tools/c2sim/FaxTiff.h"
#include "tools/c2sim/PhaseC.h"

namespace c2sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDataTimeoutMs = 20000;  // the host stalls in the middle of a page
constexpr size_t kChunk = 64;          // bytes the modem writes between looks at XOFF

std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

long MsSince(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Commands that exist in one class only: a host that mixes the classes is wrong.
const char* const kClass2Only[] = {"FLID", "FDCC", "FDIS", "FPTS", "FBOR", "FPHCTO", "FAXERR"};
const char* const kClass20Only[] = {"FLI", "FCC", "FIS", "FPS", "FBO", "FNR", "FCT", "FIE"};

}  // namespace

Class2Modem::Class2Modem(const std::string& root, int port, FarMachine far)
    : pty_(root, port), far_(std::move(far)) {}

Class2Modem::~Class2Modem() { Stop(); }

void Class2Modem::Start() { thread_ = std::thread([this] { Loop(); }); }

void Class2Modem::Stop() {
  // Stop is final: the flag is not cleared again, so a thread started afterwards would leave its
  // loop at once.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void Class2Modem::Ring() { ringing_ = true; }

void Class2Modem::RingAfter(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  ring_after_ = Upper(command);
}

std::vector<SentPage> Class2Modem::SentPages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<std::string> Class2Modem::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

RelayResult Class2Modem::Relayed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return relayed_;
}

std::vector<std::string> Class2Modem::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

// Takes the mutex, which is not recursive. Callers must not hold it, nor may callers of Reply,
// which can end up here.
void Class2Modem::Error(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  errors_.push_back(what);
}

void Class2Modem::Reply(const std::string& text) {
  if (!pty_.Write(text)) Error("the host stopped reading");
}

void Class2Modem::Loop() {
  while (!stop_) {
    if (ringing_ && Clock::now() >= next_ring_) {
      Result("RING");
      next_ring_ = Clock::now() + std::chrono::milliseconds(far_.ring_ms);
    }
    char c;
    int r = pty_.ReadByte(&c, 50);
    if (r < 0) in_call_ = false;  // the host closed the port: the line drops
    if (r <= 0) continue;
    if (c == '\r') {
      std::string line;
      line.swap(line_);  // a command may leave the start of the next one behind
      if (!line.empty()) Command(line);
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      line_ += c;
    }
  }
}

// True means the scripted reply has gone out and the command is finished: its usual effect, such
// as opening a call or changing class, does not happen. After a mismatch or an empty reply the
// result is false and the command is handled normally.
bool Class2Modem::CheckScript(const std::string& line) {
  if (far_.script.empty()) return false;
  if (script_pos_ >= far_.script.size()) {
    Error("'" + line + "' after the end of the script");
    return false;
  }
  const Exchange& x = far_.script[script_pos_++];
  if (!StartsWith(Upper(line), Upper(x.command))) {
    Error("'" + line + "', expected '" + x.command + "'");
    return false;
  }
  if (x.reply.empty()) return false;
  Reply(x.reply);
  return true;
}

// True means the command may be used in the current class. Within a fax class only names from the
// other class's list are refused, so an unknown name passes and later gets OK.
bool Class2Modem::ClassOnly(const std::string& name) const {
  auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
  if (class_ == Class::k2) return !in(kClass20Only);
  if (class_ == Class::k20) return !in(kClass2Only);
  return false;  // a data modem knows no fax commands
}

void Class2Modem::Command(const std::string& line) {
  const std::string up = Upper(line);
  {
    // The inner block releases the mutex before any Reply or Error below locks it again.
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(line);
    if (!ring_after_.empty() && StartsWith(up, ring_after_)) {
      ring_after_.clear();
      // The first RING comes a ring interval later, leaving the host time to finish its set-up.
      next_ring_ = Clock::now() + std::chrono::milliseconds(far_.ring_ms);
      ringing_ = true;
    }
  }
  if (echo_) Reply(line + "\r");
  if (!StartsWith(up, "AT")) return;
  if (CheckScript(line)) return;
  const std::string body = up.substr(2);

  if (body.empty()) return Result("OK");
  if (body[0] == 'Z' || StartsWith(body, "&F")) {
    echo_ = true;
    class_ = Class::kData;
    fbo_ = 0;
    return Result("OK");
  }
  if (body[0] == 'D') return Dial();
  if (body == "A") return Answer();
  if (body[0] == 'H') {
    if (in_call_) ended_ = true;
    in_call_ = false;
    return Result("OK");
  }
  if (body[0] != '+') {
    // Basic settings such as E0V1: only the echo matters here.
    for (size_t i = 0; i + 1 < body.size(); ++i)
      if (body[i] == 'E' && (body[i + 1] == '0' || body[i + 1] == '1')) echo_ = body[i + 1] == '1';
    return Result("OK");
  }
  // Has to come before the +FCLASS= test, which would take the question mark for a class and
  // answer ERROR.
  if (body == "+FCLASS=?") return Reply("\r\n" + far_.class_answer + "\r\n\r\nOK\r\n");
  if (body == "+FCLASS?")
    return Reply(std::string("\r\n") + (class_ == Class::k2 ? "2" : class_ == Class::k20 ? "2.0" : "0") +
                 "\r\n\r\nOK\r\n");
  if (StartsWith(body, "+FCLASS=")) {
    std::string v = body.substr(8);
    // The commas on both sides make the match exact: with an answer of 0,2.0 the search for ,2,
    // fails, although 2 occurs within 2.0.
    std::string list = "," + far_.class_answer + ",";
    if (list.find("," + v + ",") == std::string::npos) return Result("ERROR");
    class_ = v == "2" ? Class::k2 : v == "2.0" ? Class::k20 : Class::kData;
    return Result("OK");
  }

  // For +FET=0 the separator is at index 4, and 3 characters from index 1 give FET. Without a
  // separator the count is huge and substr takes all the rest, as in +FDT.
  std::string name = body.substr(1, body.find_first_of("=?") - 1);
  if (!ClassOnly(name)) {
    Error("+" + name + " is not a command of this class");
    return Result("ERROR");
  }
  if (name == "FDT") return SendPageToModem();
  if (name == "FDR") return DeliverPage();
  if (name == "FET" && StartsWith(body, "+FET=")) return PageStatus(body.substr(5));
  if (name == "FBO" && StartsWith(body, "+FBO=")) fbo_ = atoi(body.c_str() + 5);
  if (name == "FLID" || name == "FLI") {
    // Read from the line as sent, since the upper-case copy has lost the case of the identity. A
    // lone quote mark gives equal positions and is ignored.
    size_t open = line.find('"'), close = line.rfind('"');
    if (open != std::string::npos && close > open) local_id_ = line.substr(open + 1, close - open - 1);
  }
  if (name == "FK" || name == "FKS") {
    if (in_call_) return EndCall(0);  // the session is ended on the host's request
    return Result("OK");
  }
  Result("OK");
}

void Class2Modem::Connected(const std::string& identity, const std::string& parameters) {
  Reply("\r\n" + Tag("+FCON", "+FCO") + "\r\n" + identity + "\r\n" + parameters + "\r\nOK\r\n");
}

void Class2Modem::Dial() {
  if (class_ == Class::kData) {
    Error("dialling outside a fax class");
    return Result("NO CARRIER");
  }
  if (!far_.dial_result.empty()) return Result(far_.dial_result);
  in_call_ = true;
  answered_ = false;
  ended_ = false;
  pages_sent_ = 0;
  Connected(Tag("+FCSI: ", "+FCI: ") + "\"" + far_.csi + "\"", Tag("+FDIS:", "+FIS:") + far_.dis);
}

void Class2Modem::Answer() {
  if (!ringing_) {
    Error("ATA without a call");
    return Result("NO CARRIER");
  }
  ringing_ = false;
  // Runs before the connect report because it fills rx_pages, which +FDR then delivers; the host
  // waits for as long as the relay takes.
  if (!far_.far_tx_tiff.empty()) RelayFarPages();
  in_call_ = true;
  answered_ = true;
  ended_ = false;
  delivered_ = 0;
  Connected(Tag("+FTSI: ", "+FTI: ") + "\"" + far_.tsi + "\"", Tag("+FDCS:", "+FCS:") + far_.dcs);
}

// Class 2 has a fixed setting for each direction; class 2.0 uses bit 0 of +FBO for both, so 1 and
// 3 reverse while 0 and 2 do not.
bool Class2Modem::PhaseCReversedIn() const {
  return class_ == Class::k2 ? far_.class2_tx_reversed : (fbo_ & 1) != 0;
}

bool Class2Modem::PhaseCReversedOut() const {
  return class_ == Class::k2 ? far_.class2_rx_reversed : (fbo_ & 1) != 0;
}

void Class2Modem::SendPageToModem() {
  if (!in_call_ || answered_) {
    Error("+FDT outside a call we placed");
    return Result("ERROR");
  }
  Reply("\r\n" + Tag("+FDCS:", "+FCS:") + far_.dcs + "\r\nCONNECT\r\n");
  if (class_ == Class::k2 && far_.xon_after_connect_class2) Reply(std::string(1, kXon));

  SentPage page;
  long raw = 0;
  bool paused = false, pause_done = false, after_dle = false, ended = false;
  Clock::time_point pause_start, last_byte = Clock::now();
  while (!ended && !stop_) {
    // Checked on each pass, not just when a byte comes, since a host obeying XOFF sends nothing
    // that could bring the loop here.
    if (paused && MsSince(pause_start) >= far_.xoff_ms) {
      Reply(std::string(1, kXon));
      paused = false;
    }
    char c;
    int r = pty_.ReadByte(&c, 20);
    if (r < 0 || MsSince(last_byte) > kDataTimeoutMs) {
      Error("the page data stopped");
      in_call_ = false;
      return;
    }
    if (r == 0) continue;
    last_byte = Clock::now();
    // Bytes already under way when XOFF went out are forgiven; with the defaults only those later
    // than 250 ms into the 800 ms hold count.
    if (paused && MsSince(pause_start) > far_.xoff_grace_ms) ++page.bytes_against_xoff;
    // Counts bytes on the wire, DLE pairs included, so the drop and XOFF thresholds are not
    // lengths of page.data.
    ++raw;
    if (far_.drop_in_page == pages_sent_ + 1 && raw >= far_.drop_after_bytes) {
      DropInPage(page);
      return;
    }
    if (far_.xoff_after_bytes > 0 && !pause_done && raw >= far_.xoff_after_bytes) {
      Reply(std::string(1, kXoff));
      paused = pause_done = true;
      pause_start = Clock::now();
    }
    // after_dle outlives the read, so a pair is recognised however its two bytes arrive. DLE DLE
    // stands for one data byte, DLE ETX ends the page, and class 2.0 may end it with a punctuation
    // mark instead.
    if (!after_dle) {
      if (c == kDle) after_dle = true;
      else page.data += c;
      continue;
    }
    after_dle = false;
    if (c == kDle) {
      page.data += kDle;
    } else if (c == kEtx) {
      page.end = PageEnd::kEtx;
      ended = true;
    } else if (class_ == Class::k20 && (c == ',' || c == ';' || c == '.')) {
      page.end = c == ',' ? PageEnd::kMps : c == ';' ? PageEnd::kEom : PageEnd::kEop;
      ended = true;
    } else {
      const unsigned char u = static_cast<unsigned char>(c);
      Error(std::string("unexpected DLE pair 0x") + "0123456789abcdef"[u >> 4] + "0123456789abcdef"[u & 15]);
    }
  }
  if (paused) Reply(std::string(1, kXon));
  // Reversed only after unstuffing, because DLE and ETX are recognised in the form they have on
  // the line.
  if (PhaseCReversedIn()) page.data = ReverseBits(page.data);
  PageEnd end = page.end;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.push_back(std::move(page));
  }
  ++pages_sent_;
  switch (end) {
    case PageEnd::kEtx: return Result("OK");  // the host names the page end with +FET
    case PageEnd::kMps: return PageStatus("0");
    case PageEnd::kEom: return PageStatus("1");
    case PageEnd::kEop: return PageStatus("2");
  }
}

// The line drops in the middle of a page: the modem reports it and takes no more data. What the
// host still sends is counted until it has been quiet for a while, then the modem listens for
// commands again.
void Class2Modem::DropInPage(SentPage& page) {
  ++pages_sent_;
  EndCall(far_.abort_code);
  Clock::time_point quiet = Clock::now();
  char c, last = 0;
  while (!stop_ && MsSince(quiet) < 300) {
    const int r = pty_.ReadByte(&c, 20);
    if (r < 0) break;  // the host closed the port
    if (r == 0) continue;
    if (toupper(last) == 'A' && toupper(c) == 'T') {
      // The host has turned to commands (ATH, most likely): the rest of the line is one.
      --page.bytes_after_drop;
      // Loop adds the rest to these two letters, so a following H and carriage return make ATH.
      line_ = std::string(1, last) + c;
      break;
    }
    ++page.bytes_after_drop;
    last = c;
    quiet = Clock::now();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The broken page is recorded only after the host went quiet or turned to commands, which is
  // later than CallEnded becomes true.
  sent_.push_back(std::move(page));
}

void Class2Modem::PageStatus(const std::string& fet) {
  if (!in_call_ || answered_ || pages_sent_ == 0) {
    Error("a page end without a page");
    return Result("ERROR");
  }
  const int page = pages_sent_;
  if (far_.hangup_after_page == page) return EndCall(far_.abort_code);
  size_t i = size_t(page - 1);
  int result = i < far_.page_results.size() ? far_.page_results[i] : kMcf;
  std::string text = "\r\n" + Tag("+FPTS:", "+FPS:") + std::to_string(result) + "\r\n";
  if (fet == "2") RelaySentPages();
  // Only MCF and RTP hang up after the last page. Any other result keeps the call open, so the
  // host can send a page again.
  if (fet == "2" && (result == kMcf || result == kRtp)) {
    text += Tag("+FHNG:", "+FHS:") + std::to_string(far_.hangup_code) + "\r\n";
    in_call_ = false;
    ended_ = true;
  }
  Reply(text + "OK\r\n");
}

void Class2Modem::EndCall(int code) {
  // The state changes before the report goes out, so whoever sees the report also finds CallEnded
  // true.
  in_call_ = false;
  ended_ = true;
  Reply("\r\n" + Tag("+FHNG:", "+FHS:") + std::to_string(code) + "\r\nOK\r\n");
}

void Class2Modem::RelaySentPages() {
  if (far_.relay_dir.empty()) return;
  std::vector<std::string> pages;
  for (const SentPage& p : SentPages()) pages.push_back(p.data);
  const std::string sent = far_.relay_dir + "/host-sent.tif";
  RelayResult r;
  if (!WriteFaxTiff(sent, pages, far_.dcs.size() > 0 && far_.dcs[0] == '1'))
    Error("cannot write " + sent);
  else
    r = RelayFax(sent, far_.relay_dir + "/far-received.tif", local_id_);
  if (!r.Ok()) Error("the far terminal did not take the pages (T.30 result " + std::to_string(r.completion) + ")");
  std::lock_guard<std::mutex> lock(mutex_);
  relayed_ = r;
}

void Class2Modem::RelayFarPages() {
  const std::string dir = far_.relay_dir.empty() ? "." : far_.relay_dir;
  const std::string received = dir + "/modem-received.tif";
  RelayResult r = RelayFax(far_.far_tx_tiff, received, far_.tsi);
  // A failed relay empties the list, so pages set by the test are not delivered in its place and
  // the first +FDR gets a hang-up.
  far_.rx_pages = r.Ok() ? ReadFaxTiffPages(received) : std::vector<std::string>{};
  if (!r.Ok() || far_.rx_pages.empty())
    Error("the far terminal's pages did not arrive (T.30 result " + std::to_string(r.completion) + ")");
  std::lock_guard<std::mutex> lock(mutex_);
  relayed_ = r;
}

void Class2Modem::DeliverPage() {
  if (!in_call_ || !answered_) {
    Error("+FDR outside an answered call");
    return Result("ERROR");
  }
  // The count of delivered pages is also the index of the next one. With two pages, a third +FDR
  // gets the normal hang-up report.
  const size_t index = size_t(delivered_.load());
  if (index >= far_.rx_pages.size()) return EndCall(far_.hangup_code);
  Result("CONNECT");
  // The host sends DC2 when it is ready for the data.
  Clock::time_point start = Clock::now();
  for (;;) {
    char c;
    int r = pty_.ReadByte(&c, 50);
    if (r == 1 && c == kDc2) break;
    if (r < 0 || MsSince(start) > kDataTimeoutMs) {
      Error("no DC2 after CONNECT");
      in_call_ = false;
      return;
    }
  }
  std::string data = far_.rx_pages[index];
  if (PhaseCReversedOut()) data = ReverseBits(data);
  // Stuffing comes after the reversal: a stored 0x08 becomes 0x10, which is DLE, and must be
  // doubled in that form. The closing DLE ETX is added last so that it is neither reversed nor
  // stuffed.
  data = DleStuff(data) + kDle + kEtx;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    // The host may hold the data with XOFF until it sends XON.
    char c;
    while (pty_.ReadByte(&c, 0) == 1 && c == kXoff) {
      Clock::time_point held = Clock::now();
      while (!(pty_.ReadByte(&c, 50) == 1 && c == kXon)) {
        if (MsSince(held) > kDataTimeoutMs || stop_) {
          Error("XOFF held for too long");
          in_call_ = false;
          return;
        }
      }
    }
    Reply(data.substr(at, kChunk));
  }
  delivered_ = int(index + 1);
  if (far_.hangup_after_page == delivered_) return EndCall(far_.abort_code);
  // The last page carries +FET:2 but leaves the call open; the hang-up report comes in answer to
  // the next +FDR.
  const bool last = index + 1 == far_.rx_pages.size();
  Reply("\r\n" + Tag("+FPTS:", "+FPS:") + "1\r\n+FET:" + (last ? "2" : "0") + "\r\nOK\r\n");
}

}  // namespace c2sim
