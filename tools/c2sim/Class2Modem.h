// A class 2 / class 2.0 fax modem on a pseudo-terminal. The modem runs T.30 itself, so the host
// only speaks AT commands and passes page data; the far machine is modelled by FarMachine.
// What the host sent (pages, page ends, commands) is recorded for the test to inspect, and every
// departure from the protocol is recorded in Errors().
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/c2sim/FarMachine.h"
#include "tools/c2sim/FaxTerminalRelay.h"
#include "tools/c2sim/ModemPty.h"

namespace c2sim {

// How the host ended a page it sent.
enum class PageEnd { kEtx, kMps, kEom, kEop };

struct SentPage {
  std::string data;  // in line order, least significant bit first, DLE stuffing removed
  PageEnd end = PageEnd::kEtx;
  int bytes_against_xoff = 0;  // bytes the host sent while told to hold
  int bytes_after_drop = 0;    // bytes the host sent after the call dropped in the page
};

class Class2Modem {
 public:
  Class2Modem(const std::string& root, int port, FarMachine far);
  ~Class2Modem();

  void Start();
  void Stop();
  // Offers an incoming call: RING every far.ring_ms until the host answers.
  void Ring();
  // Offers the call once the host has sent a command starting with `command` (case ignored), so
  // the rings do not cut into the host's set-up.
  void RingAfter(const std::string& command);

  const std::string& SlavePath() const { return pty_.SlavePath(); }
  std::vector<SentPage> SentPages() const;
  std::vector<std::string> Commands() const;
  std::vector<std::string> Errors() const;
  int ReceivedPagesDelivered() const { return delivered_; }
  // The last store-and-forward relay (completion -1 when none ran or it failed).
  RelayResult Relayed() const;
  // True once the call ended (hang-up reported or ATH) after having connected.
  bool CallEnded() const { return ended_; }

 private:
  enum class Class { kData, k2, k20 };

  void Loop();
  void Command(const std::string& line);
  void Reply(const std::string& text);
  void Result(const std::string& text) { Reply("\r\n" + text + "\r\n"); }
  void Error(const std::string& what);
  bool CheckScript(const std::string& line);
  bool ClassOnly(const std::string& name) const;
  // The report of a connected call: the remote's identity, then its capabilities or the session's.
  void Connected(const std::string& identity, const std::string& parameters);
  void Dial();
  void Answer();
  void SendPageToModem();
  void PageStatus(const std::string& fet);
  void DropInPage(SentPage& page);
  void DeliverPage();
  void EndCall(int code);
  void RelaySentPages();
  void RelayFarPages();
  std::string Tag(const char* class2, const char* class20) const {
    return class_ == Class::k20 ? class20 : class2;
  }
  bool PhaseCReversedIn() const;
  bool PhaseCReversedOut() const;

  ModemPty pty_;
  FarMachine far_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ringing_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> delivered_{0};

  // Modem state, touched by the loop thread only.
  Class class_ = Class::kData;
  bool echo_ = true;
  int fbo_ = 0;
  bool in_call_ = false;
  bool answered_ = false;
  size_t script_pos_ = 0;
  int pages_sent_ = 0;
  std::chrono::steady_clock::time_point next_ring_{};
  std::string local_id_ = "C2SIM HOST";
  std::string line_;  // the command line being read

  mutable std::mutex mutex_;
  std::vector<SentPage> sent_;
  std::vector<std::string> commands_;
  std::vector<std::string> errors_;
  RelayResult relayed_;
  std::string ring_after_;
};

}  // namespace c2sim
