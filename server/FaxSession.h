// One fax call on one port as the scheduler sees it. The server runs the engine's FaxModem behind
// it; the scheduler's tests run scripted fakes, so the retry, event and port hand-over rules are
// tested without modems or waiting.
#pragma once

#include <memory>

#include "engine/FaxModem.h"
#include "engine/LogSink.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

class FaxSession {
 public:
  virtual ~FaxSession() = default;
  // Prepares a send or a receive on the calling (GUI) thread: 0 ready, else the cause
  // (3 port or script, 19 page files, 25 receive port, ...).
  virtual int InitSend(engine::SessionSetup setup) = 0;
  virtual int InitReceive(engine::SessionSetup setup) = 0;
  // Runs the call on the session's worker thread: 0 success, else the cause stored in `fe`.
  virtual int Run() = 0;
  // The session's copy of the record (status, pages, speed, remote ID, ...). Written by the
  // session's thread while Run runs; read by others only after Run has returned.
  virtual shared::FaxSendRecord& Record() = 0;
  // The session status `fs` as last set by the call (19, 20 while a receive waits for a call).
  // Any thread.
  virtual int Status() const = 0;
  // Any thread: end the call; stop a receive that waits for a call; answer a waiting call now.
  virtual void Cancel() = 0;
  virtual void StopWaiting() = 0;
  virtual void AnswerNow() = 0;
};

// The answer modes a client sets ([FaxGeneral] AnswerMode "AUTO" or "MANUAL"), as the factory
// takes them. Sessions answer by themselves until told otherwise.
enum SessionAnswerMode : int {
  kSessionAnswerAuto = 0,    // answer after the ring count
  kSessionAnswerManual = 1,  // wait for AnswerNow
};

class FaxSessionFactory {
 public:
  virtual ~FaxSessionFactory() = default;
  // A new session for a port; it logs to `log` (the port's sink).
  virtual std::unique_ptr<FaxSession> Create(int port, engine::LogSink* log) = 0;
  // Process-wide answer settings: every session, running or started later, uses them.
  virtual void SetRingCount(int count) = 0;
  virtual void SetAnswerMode(int mode) = 0;  // a SessionAnswerMode
};

}  // namespace vx::server
