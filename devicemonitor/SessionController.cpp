/*
 * Shares open scanner channels within a session by counting references per handle. A client
 * resolves its port name to a handle with a short-lived NqsClient and sends that number to the
 * server's address. The server's windowProc opens the scanner on the first add and closes it on
 * the last release. Both sides derive the address from the same prefix, which must therefore
 * match.
 */
#include "devicemonitor/SessionController.h"

#include "platform/kernel/system_root.h"

std::string sessionControllerName(const std::string& prefix) { return "Session Controller " + prefix; }

std::string sessionControllerAddress(const std::string& windowName) {
  return vx::kernel::RootPath(vx::kernel::RootArea::Run, windowName + "." + vx::session::SessionId());
}

SessionControllerServer::SessionControllerServer(const std::string& prefix)
    : windowName(sessionControllerName(prefix)),
      scannerClient(std::make_unique<NqsClient>(prefix + "ralq", "", 0)) {}

SessionControllerServer::~SessionControllerServer() {
  // Requests change the session list through windowProc, so the server stops before the list is
  // cleared.
  server_.Stop();
  // Records go without closing their scanners; the client's destruction unloads the library.
  sessions.clear();
}

int SessionControllerServer::start() {
  if (server_.running()) return 0;
  std::string address = sessionControllerAddress(windowName);
  // A server already listening at this address counts as success, and this object then serves
  // nothing itself.
  if (vx::session::RequestServerListening(address)) return 0;
  int rc = server_.Start(address, [this](uint32_t message, int32_t handle) {
    return static_cast<int32_t>(windowProc(message, handle));
  });
  return rc ? static_cast<int>(ERROR_ACCESS_DENIED) : 0;
}

int SessionControllerServer::close() {
  server_.Stop();
  return 0;
}

long SessionControllerServer::windowProc(unsigned message, long handle) {
  std::lock_guard<std::mutex> hold(lock_);
  int h = static_cast<int>(handle);
  if (message == kSessionAdd) {
    for (auto& session : sessions)
      if (session.handle == h) {
        ++session.count;
        return 1;
      }
    // A record is made only after a successful open. Two adds and two releases of one handle cause
    // one open and one close.
    if (scannerClient->NqsOpenScanner(h) == 0) sessions.push_back({h, 1});
    return 1;
  }
  if (message == kSessionRelease) {
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
      if (it->handle == h) {
        if (--it->count == 0) {
          scannerClient->NqsCloseScanner(h);
          sessions.erase(it);
        }
        return 1;
      }
    return 1;
  }
  return 0;
}

std::list<SessionControllerServer::Session> SessionControllerServer::sessionsSnapshot() {
  std::lock_guard<std::mutex> hold(lock_);
  return sessions;
}

SessionControllerClient::SessionControllerClient(const std::string& prefix, const std::string& portName)
    : windowName(sessionControllerName(prefix)), portName(portName), libraryPath(prefix + "ralq") {}

int SessionControllerClient::send(unsigned message) {
  std::string address = sessionControllerAddress(windowName);
  if (!vx::session::RequestServerListening(address)) return ERROR_FILE_NOT_FOUND;
  // The empty host name means this computer, and with keepLoaded at 0 the library is unloaded
  // again once the lookup ends.
  NqsClient scanners(libraryPath, "", 0);
  int handle = 0;
  int rc = scanners.NqsEnumSpecificScanner(portName.c_str(), &handle);
  if (rc) return rc;
  int32_t answer = 0;
  // windowProc answers 0 to a message it does not know, which is reported like a failed send.
  if (vx::session::SendRequest(address, message, handle, &answer) != 0 || answer == 0)
    return ERROR_FILE_NOT_FOUND;
  return 0;
}
