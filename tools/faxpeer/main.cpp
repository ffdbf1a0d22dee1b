// faxpeer: a stand-in for the fax client's side of the print monitor's talk, for tests and for
// trying a print queue by hand until the real client serves it.
//
//   faxpeer [InvokeAppFromPrnMon | InvokeForeGround] [options]
//
// It serves the client's endpoint window ("FAXDLL_Corvane" titled "TXClient_Corvane"), answers
// each file-name request with a file in the client's data folder that it reserves empty first, as
// the client does, logs every job-done notice, and sets the named events the monitor waits for.
// Started by the monitor it gets only its command word (as its whole command line, so as argv[0]);
// options also come from the environment variable VX_FAXPEER_OPTIONS (blank-separated).
//
//   --log FILE          append one line per event: "ready", "foreground", "request NAME",
//                       "answer PATH", "notice pages=N flags=F path=P", "bad-message WHY"
//   --answer-dir DIR    where answers point (default: the client's data folder + "/printer")
//   --answer PATH       always answer PATH (hostile answers)
//   --answer-hex HEX    answer these raw bytes, with no NUL added
//   --split             answer in two writes, 200 ms apart
//   --answer-delay MS   wait before answering
//   --never-answer      take requests but never answer
//   --no-idle           never set "Corvane3in1IdleEvent"
//   --no-foreground     do not set "Corvane3in1ForeGround" when asked to come to the front
//   --ready-delay MS    wait before offering the window and setting the idle event
//   --lifetime MS       end after MS (default 120000)
//   --quit-after N      end after N notices
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/user/user.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/MonitorMessages.h"
#include "shared/ChannelListener.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string word;
  std::string log;
  std::string answer_dir;
  std::string answer;
  std::vector<uint8_t> answer_raw;
  bool raw = false;
  bool split = false;
  int answer_delay_ms = 0;
  bool never_answer = false;
  bool no_idle = false;
  bool no_foreground = false;
  int ready_delay_ms = 0;
  int lifetime_ms = 120000;
  int quit_after = 0;
};

Options g_options;
int g_notices = 0;
int g_answers = 0;

void Log(const std::string& line) {
  if (g_options.log.empty()) return;
  if (FILE* f = std::fopen(g_options.log.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

bool Parse(std::vector<std::string> args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "InvokeAppFromPrnMon" || a == "InvokeForeGround") o.word = a;
    else if (a == "--log") o.log = value();
    else if (a == "--answer-dir") o.answer_dir = value();
    else if (a == "--answer") o.answer = value();
    else if (a == "--answer-hex") { o.answer_raw = FromHex(value()); o.raw = true; }
    else if (a == "--split") o.split = true;
    else if (a == "--answer-delay") o.answer_delay_ms = std::atoi(value().c_str());
    else if (a == "--never-answer") o.never_answer = true;
    else if (a == "--no-idle") o.no_idle = true;
    else if (a == "--no-foreground") o.no_foreground = true;
    else if (a == "--ready-delay") o.ready_delay_ms = std::atoi(value().c_str());
    else if (a == "--lifetime") o.lifetime_ms = std::atoi(value().c_str());
    else if (a == "--quit-after") o.quit_after = std::atoi(value().c_str());
    else {
      std::fprintf(stderr, "faxpeer: unknown argument %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

void SetNamedEvent(const char16_t* name) {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
  if (!event) return;  // nobody waits for it
  SetEvent(event);
  CloseHandle(event);
}

std::vector<uint8_t> AnswerBytes() {
  if (g_options.raw) return g_options.answer_raw;
  std::string path = g_options.answer;
  if (path.empty()) {
    std::string dir = g_options.answer_dir.empty() ? peltrane::ClientDataFolder() + "/printer" : g_options.answer_dir;
    // A fresh user has none of the folders yet, the application data folder included.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    path = dir + "/fax-" + std::to_string(getpid()) + "-" + std::to_string(++g_answers) + ".tif";
    HANDLE reserved = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reserved != INVALID_HANDLE_VALUE) CloseHandle(reserved);
  }
  std::vector<uint8_t> bytes(path.begin(), path.end());
  bytes.push_back(0);
  return bytes;
}

// One monitor connected to the window: what it sent so far, and an answer it is owed.
struct Peer {
  peltrane::MonitorMessageReader reader;
  bool owed = false;
  Clock::time_point answer_at;
};

// Keeps a reader per connection, and reads a connection's last bytes before it goes: a monitor
// disconnects right after its job-done notice.
class Connections : public vx::shared::ConnectionList {
 public:
  void Add(vx::shared::ChannelEndpoint* endpoint) override {
    order_.push_back(endpoint);
    peers_[endpoint] = std::make_unique<Peer>();
  }
  void Remove(vx::shared::ChannelEndpoint* endpoint) override {
    Drain(endpoint);
    peers_.erase(endpoint);
    for (auto it = order_.begin(); it != order_.end(); ++it)
      if (*it == endpoint) {
        order_.erase(it);
        break;
      }
  }
  size_t Count() const override { return order_.size(); }
  vx::shared::ChannelEndpoint* Get(size_t index) const override { return order_[index]; }

  // Takes what arrived and handles whole messages.
  void Drain(vx::shared::ChannelEndpoint* endpoint) {
    Peer* peer = peers_[endpoint].get();
    if (!peer) return;
    for (int32_t pending; (pending = endpoint->Read(nullptr, 0)) > 0;) {
      std::vector<uint8_t> bytes(size_t(pending), 0);
      int32_t got = endpoint->Read(bytes.data(), pending);
      peer->reader.Append(bytes.data(), size_t(got > 0 ? got : 0));
    }
    peltrane::MonitorMessageReader::Message m;
    while (peer->reader.Next(m)) {
      if (m.type == peltrane::kFileNameRequest) {
        Log("request " + m.client_name);
        if (!g_options.never_answer) {
          peer->owed = true;
          peer->answer_at = Clock::now() + std::chrono::milliseconds(g_options.answer_delay_ms);
        }
      } else {
        ++g_notices;
        Log("notice pages=" + std::to_string(m.job_done.pages) + " flags=" + std::to_string(m.job_done.flags) +
            " path=" + m.job_done.path);
      }
    }
    if (peer->reader.failed()) Log("bad-message " + peer->reader.error());
  }

  void AnswerDue(vx::shared::ChannelEndpoint* endpoint) {
    Peer* peer = peers_[endpoint].get();
    if (!peer || !peer->owed || Clock::now() < peer->answer_at) return;
    peer->owed = false;
    std::vector<uint8_t> bytes = AnswerBytes();
    Log("answer " + std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0))));
    size_t first = g_options.split ? bytes.size() / 2 : bytes.size();
    endpoint->Write(bytes.data(), int32_t(first));
    if (first < bytes.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      endpoint->Write(bytes.data() + first, int32_t(bytes.size() - first));
    }
  }

 private:
  std::vector<vx::shared::ChannelEndpoint*> order_;
  std::map<vx::shared::ChannelEndpoint*, std::unique_ptr<Peer>> peers_;
};

bool ClientRuns() { return FindWindowA(peltrane::kClientWindowClass, peltrane::kClientWindowTitle) != nullptr; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const char* env = std::getenv("VX_FAXPEER_OPTIONS")) {
    std::istringstream words(env);
    for (std::string w; words >> w;) args.push_back(w);
  }
  // The monitor gives the command word as the whole command line, so it arrives as argv[0].
  const std::string first = argc > 0 ? argv[0] : "";
  if (first == "InvokeAppFromPrnMon" || first == "InvokeForeGround") args.push_back(first);
  args.insert(args.end(), argv + 1, argv + argc);
  if (!Parse(args, g_options)) return 2;
  Log("started " + (g_options.word.empty() ? std::string("-") : g_options.word));

  if (ClientRuns()) {
    // A second start: the running client answers for both, as the real one does.
    if (g_options.word == "InvokeForeGround" && !g_options.no_foreground) {
      Log("foreground");
      SetNamedEvent(peltrane::kForeGroundEvent);
    } else if (g_options.word == "InvokeAppFromPrnMon" && !g_options.no_idle) {
      SetNamedEvent(peltrane::kIdleEvent);
    }
    return 0;
  }
  if (g_options.ready_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_options.ready_delay_ms));

  Connections connections;
  vx::shared::ChannelListener listener(nullptr, peltrane::kClientWindowClass, peltrane::kClientWindowTitle,
                                       &connections);
  if (!listener.HasWindow()) {
    std::fprintf(stderr, "faxpeer: cannot make the client's window\n");
    return 1;
  }
  Log("ready");
  if (g_options.word == "InvokeAppFromPrnMon" && !g_options.no_idle) SetNamedEvent(peltrane::kIdleEvent);

  const auto end = Clock::now() + std::chrono::milliseconds(g_options.lifetime_ms);
  while (Clock::now() < end && !(g_options.quit_after > 0 && g_notices >= g_options.quit_after)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    listener.Lock();
    for (size_t i = 0; i < connections.Count(); ++i) {
      connections.Drain(connections.Get(i));
      connections.AnswerDue(connections.Get(i));
    }
    // The walk drops monitors that have gone (their last bytes are read on the way out).
    for (auto* e = listener.First(); e; e = listener.Next()) (void)e;
    listener.Unlock();
  }
  Log("end");
  return 0;
}
