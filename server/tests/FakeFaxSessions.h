// Scripted fax sessions for the scheduler's tests: each session does what its script says (a
// result at once, or a wait the test ends), and remembers what the scheduler asked of it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "server/FaxSession.h"

namespace vx::server::testing {

struct SessionScript {
  int init_result = 0;     // InitSend / InitReceive
  int run_result = 0;      // Run, when nothing stopped it
  bool wait = false;       // Run waits until Release, Cancel or StopWaiting
  bool ignore_cancel = false;  // a Cancel does not end the wait (the test releases it)
  int status_while_running = 2;
  int status_after = 18;   // `fs` after Run (a receive that got a call)
  int cancel_result = 5;   // Run's result after Cancel
};

class FakeSession : public FaxSession {
 public:
  FakeSession(int port, SessionScript script, engine::LogSink* log) : port_(port), script_(script), log_(log) {}

  int InitSend(engine::SessionSetup setup) override { return Init(std::move(setup), false); }
  int InitReceive(engine::SessionSetup setup) override {
    if (script_.status_while_running == 2) script_.status_while_running = 20;
    return Init(std::move(setup), true);
  }
  int Run() override {
    status_ = script_.status_while_running;
    running_ = true;
    int result = script_.run_result;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return !script_.wait || released_ || stopped_ || (cancelled_ && !script_.ignore_cancel); });
      if (stopped_) result = 26;
      else if (cancelled_) result = script_.cancel_result;
    }
    if (!stopped_ && !cancelled_) status_ = script_.status_after;
    run_returned_ = true;
    return result;
  }
  shared::FaxSendRecord& Record() override { return setup_.record; }
  int Status() const override { return status_; }
  void Cancel() override { Signal(&cancelled_); }
  void StopWaiting() override { Signal(&stopped_); }
  void AnswerNow() override { ++answer_now_; }

  // The test ends a waiting Run (with the script's result).
  void Release() { Signal(&released_); }

  int Port() const { return port_; }
  engine::LogSink* Log() const { return log_; }
  bool IsReceive() const { return receive_; }
  const engine::SessionSetup& Setup() const { return setup_; }
  bool Cancelled() const { return cancelled_; }
  bool Stopped() const { return stopped_; }
  bool Running() const { return running_; }
  bool RunReturned() const { return run_returned_; }
  int AnswerNowCalls() const { return answer_now_; }

 private:
  int Init(engine::SessionSetup setup, bool receive) {
    setup_ = std::move(setup);
    receive_ = receive;
    if (receive) setup_.record.Set(shared::fsr::kLog, shared::kLogReceived);
    return script_.init_result;
  }
  void Signal(std::atomic<bool>* flag) {
    {
      std::lock_guard lock(mutex_);
      *flag = true;
    }
    cv_.notify_all();
  }

  int port_;
  SessionScript script_;
  engine::LogSink* log_;
  engine::SessionSetup setup_;
  bool receive_ = false;
  std::atomic<int> status_{0};
  std::atomic<bool> cancelled_{false}, stopped_{false}, released_{false}, running_{false}, run_returned_{false};
  std::atomic<int> answer_now_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
};

// Hands out sessions with the next queued script (or the default one). The scheduler owns each
// session; the factory keeps a pointer to it while it lives, so a test can reach it.
class FakeSessionFactory : public FaxSessionFactory {
 public:
  std::unique_ptr<FaxSession> Create(int port, engine::LogSink* log) override {
    std::lock_guard lock(mutex_);
    SessionScript script = default_script;
    if (!scripts_.empty()) {
      script = scripts_.front();
      scripts_.pop_front();
    }
    auto session = std::make_unique<Tracked>(port, script, log, this);
    created_.push_back(session.get());
    return session;
  }
  void SetRingCount(int count) override { ring_count = count; }
  void SetAnswerMode(int mode) override { answer_mode = mode; }

  void Queue(SessionScript script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(script);
  }
  // The sessions made so far that still exist (nullptr for deleted ones).
  FakeSession* Session(size_t index) {
    std::lock_guard lock(mutex_);
    return index < created_.size() ? created_[index] : nullptr;
  }
  size_t Created() {
    std::lock_guard lock(mutex_);
    return created_.size();
  }

  SessionScript default_script;
  std::atomic<int> ring_count{-1};
  std::atomic<int> answer_mode{-1};

 private:
  class Tracked : public FakeSession {
   public:
    Tracked(int port, SessionScript script, engine::LogSink* log, FakeSessionFactory* owner)
        : FakeSession(port, script, log), owner_(owner) {}
    ~Tracked() override { owner_->Forget(this); }

   private:
    FakeSessionFactory* owner_;
  };
  void Forget(FakeSession* session) {
    std::lock_guard lock(mutex_);
    for (auto& s : created_)
      if (s == session) s = nullptr;
  }

  std::mutex mutex_;
  std::deque<SessionScript> scripts_;
  std::vector<FakeSession*> created_;
};

}  // namespace vx::server::testing
