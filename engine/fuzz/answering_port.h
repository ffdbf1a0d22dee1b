// A modem port that answers each command the script sends with a text of the subclass's choosing
// and never waits: with nothing to read a read times out at once, and after many such reads in a
// row the port is gone, so every wait of a script ends.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "engine/ModemIo.h"

namespace vx::engine {

class AnsweringPort : public ModemIo {
 public:
  int Status() const override { return status_; }
  int SendString(const char* text) override { return Send(text); }
  int TransmitLow(const BYTE* data, DWORD length) override {
    return Send(std::string(reinterpret_cast<const char*>(data), length));
  }
  BYTE GetBufferedChar() override {
    if (pending_.empty()) WhenQuiet();
    if (!pending_.empty()) {
      quiet_reads_ = 0;
      char c = pending_.front();
      pending_.pop_front();
      status_ = kPortOk;
      return BYTE(c);
    }
    if (++quiet_reads_ > kQuietReads && Exhausted()) dead_ = true;
    status_ = dead_ ? kPortError : kPortTimeout;
    return 0;
  }
  int Flush(int side) override {
    if (side == 1) pending_.clear();
    return 0;
  }
  DWORD SetReadTimeout(DWORD ms) override { return std::exchange(timeout_, ms); }
  DWORD ReadTimeout() const override { return timeout_; }
  int SetFlowControl(DWORD) override { return 1; }
  BOOL SetBaud(DWORD) override { return TRUE; }
  void ClearCancel() override {}
  int LineSignal(int, int) override { return 1; }

 protected:
  // The answer to one command (or to bytes sent).
  virtual std::string Answer(const std::string& command) = 0;
  // Called when a read finds nothing waiting; may Say() something unasked.
  virtual void WhenQuiet() {}
  // True once nothing more will be answered.
  virtual bool Exhausted() const { return true; }
  void Say(const std::string& text) { pending_.insert(pending_.end(), text.begin(), text.end()); }

 private:
  static constexpr int kQuietReads = 64;

  int Send(const std::string& command) {
    if (dead_) return status_ = kPortError;
    Say(Answer(command));
    return status_ = kPortOk;
  }

  std::deque<char> pending_;
  DWORD timeout_ = 0;
  int status_ = kPortOk;
  int quiet_reads_ = 0;
  bool dead_ = false;
};

}  // namespace vx::engine
