// The Session Controller keeps the scanner channels of running scan sessions open, counting
// references per scanner handle, whichever thread or process of the session asked. It listens
// on a socket of the session named after its window name; clients add and release references.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "devicemonitor/NqsClient.h"
#include "platform/session/session.h"

constexpr unsigned kSessionAdd = 1025;      // WM_USER + 1
constexpr unsigned kSessionRelease = 1026;  // WM_USER + 2

// "Session Controller " followed by the prefix.
std::string sessionControllerName(const std::string& prefix);
// Where the server of that name listens in this session.
std::string sessionControllerAddress(const std::string& windowName);

class SessionControllerServer {
 public:
  explicit SessionControllerServer(const std::string& prefix);
  virtual ~SessionControllerServer();
  SessionControllerServer(const SessionControllerServer&) = delete;
  SessionControllerServer& operator=(const SessionControllerServer&) = delete;

  // 0 once a server of this name serves the session (this one, or one already running); else
  // the system error of the failed start.
  int start();
  int close();
  // Serves one request; the answer is 1 for adds and releases.
  long windowProc(unsigned message, long handle);

  struct Session {
    int handle;
    int count;
  };
  std::list<Session> sessionsSnapshot();
  bool serving() const { return server_.running(); }

 private:
  std::string windowName;
  std::unique_ptr<NqsClient> scannerClient;
  std::mutex lock_;  // requests are served one at a time
  std::list<Session> sessions;
  vx::session::RequestServer server_;
};

class SessionControllerClient {
 public:
  SessionControllerClient(const std::string& prefix, const std::string& portName);
  virtual ~SessionControllerClient() = default;

  int add() { return send(kSessionAdd); }
  int release() { return send(kSessionRelease); }
  // 0, or the system or library error; nothing is sent when no server runs.
  int send(unsigned message);

 private:
  std::string windowName;
  std::string portName;
  std::string libraryPath;
};
