// The server's fax list: the fax modems on COM1-66 (device records kept in the profile, modem
// detection, the device and setting commands of the client channel) and the scheduler that runs
// fax jobs on them (queueing, the send scan, receive sessions, retries, re-arming, auto-shutdown).
//
// Everything but the session workers runs on the GUI thread: the channel's commands and SchedulePoll(),
// which the server's idle poll calls. Each session runs on a worker thread of its own; the worker
// writes only its session's copy of the record and the database, and hands the finished session
// back to the poll, which releases the port and re-arms receives. Nothing on the GUI thread sleeps
// or waits for a session (only StopAll, at shutdown, joins the workers), so clients stay served
// while sessions start and stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/FaxSession.h"
#include "server/ServerServices.h"

class ImportFilter;

namespace vx::server {

class FaxDatabase;
class LogSink;

// Posts an event to the subscribed clients: list, operation and the event's data.
using FaxEventPoster = std::function<void(int16_t list, int16_t operation, const void* data, size_t size)>;

// SendFax results.
enum SendFaxResult : int {
  kSendStarted = 0,
  kSendPortNotFree = 11,
  kSendFilesRefused = 19,
  kSendBadRecord = 20,
};
// BeginReceive results.
enum ReceiveResult : int {
  kReceiveStarted = 0,
  kReceiveFailed = 3,
  kReceiveStopping = 18,
};

class FaxList : public FaxListServices {
 public:
  // `profile_path`: the server's INI profile. `log_folder`: where per-port log files go when
  // [Debug] SplitPorts is on. `request_close` asks the main window to close (auto-shutdown).
  // `sessions` makes the fax calls; the fax list applies the profile's RingCount and AnswerMode to
  // it at once. None of the pointers may be null; all must outlive the fax list.
  FaxList(std::string profile_path, FaxDatabase* database, ImportFilter* import_filter, LogSink* log,
          FaxEventPoster post_event, std::function<void()> request_close, FaxSessionFactory* sessions,
          std::string log_folder);
  // Stops every session and joins every worker thread.
  ~FaxList() override;
  FaxList(const FaxList&) = delete;
  FaxList& operator=(const FaxList&) = delete;

  // --- commands of the client channel ---
  // Queues detection of one port (1-66), or of every port whose device is not busy (0). Other
  // port numbers are ignored.
  void AddDevices(int port) override;
  bool CancelById(int32_t record_id) override;
  // Refused for a port without a device and for flags without any bit a client may set. The busy
  // bits stay the server's: a client can neither set nor clear them. A port whose receiving is
  // switched off stops a receive that only waits for a call, and is free (and posted so) as soon
  // as that session has ended, without the usual hold.
  bool ConfigureDevice(const shared::DeviceRecord& device) override;
  std::string GetSetting(const std::string& key) override;
  bool SetSetting(const std::string& key, const std::string& value) override;
  std::vector<shared::DeviceRecord> ListDevices() override;
  bool RemoveDevice(int port) override;
  int32_t ScheduleFax(const shared::FaxSendRecord& record) override;

  // --- the scheduler ---
  // One turn of the idle poll: the send scan (at most every 15 s), one detection step, the end of
  // finished sessions (a port is held 3 s after its session), due receive re-arms, auto-shutdown.
  void SchedulePoll();
  // Starts a send of `record` on `port` (SendFaxResult). On success the record is stored Sending
  // before the session's worker starts.
  int SendFax(const shared::FaxSendRecord& record, int port);
  // Starts a receive session waiting for calls on `port` (ReceiveResult).
  int BeginReceive(int port);
  // Cancels every session, refuses new ones, and joins every worker thread.
  void StopAll();
  // No session runs and no detection waits.
  bool IsIdle() const;
  // No send runs: every running session is a receive waiting for a call.
  bool SessionsIdle() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::server
