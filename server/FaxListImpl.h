// The fax list's inner state, shared by its two halves: FaxList.cpp (start-up, the channel's
// commands and settings) and FaxListScheduler.cpp (the send scan, session workers, port hand-over,
// re-arming and shutdown). Private to those two files.
#pragma once

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/DeviceTable.h"
#include "server/FaxList.h"
#include "server/JobOutcome.h"
#include "server/LogSink.h"
#include "server/ModemDetection.h"

namespace vx::server {

inline constexpr char kFaxGeneralSection[] = "FaxGeneral";

class FaxList::Impl {
 public:
  Impl(std::string profile_path, FaxDatabase* database, ImportFilter* import_filter, LogSink* log,
       FaxEventPoster post_event, std::function<void()> request_close, FaxSessionFactory* sessions,
       std::string log_folder);
  ~Impl() { StopAll(); }

  // One session and its worker. The worker sets `done` last; until then only the worker touches
  // the session's record.
  struct Running {
    std::unique_ptr<FaxSession> session;
    std::thread thread;
    int port = 0;
    bool receive = false;
    int32_t id = 0;
    bool stopped_for_send = false;  // a due send waits for this receive's port
    bool free_at_once = false;      // stopped because its port no longer receives: no port hold
    std::atomic<bool> done{false};
    uint64_t done_ms = 0;
    int result = 0;
  };
  struct ReArm {
    int port;
    uint64_t due_ms;
  };

  void AddDevices(int port);
  bool ConfigureDevice(const shared::DeviceRecord& device);
  bool CancelById(int32_t id);
  std::string GetSetting(const std::string& key);
  bool SetSetting(const std::string& key, const std::string& value);
  int32_t ScheduleFax(const shared::FaxSendRecord& record);
  void SchedulePoll();
  int StartSend(shared::FaxSendRecord& record, int port, int* cause);
  int BeginReceive(int port);
  void StopAll();
  bool IsIdle() const;
  bool SessionsIdle() const;

  DeviceTable devices_;

 private:
  void Start();
  void OpenPortLogs();
  engine::LogSink* PortLog(int port);
  void Log(int category, const std::string& text) { engine::Log(log_, category, text); }
  std::string Profile(const char* section, const char* key, const char* default_value) const;
  void PostDevice(const shared::DeviceRecord& device);
  JobSink Sink();
  bool CountPages(const std::string& name, int* pages);

  void SendScan();
  void DetectionStep();
  void ReleaseFinished(bool all);
  void ReArmDue();
  void AutoShutdown();
  void StartWorker(std::unique_ptr<FaxSession> session, int port, bool receive, int32_t id);
  void Release(Running& running);
  Running* WaitingReceive(int port);
  // A receive on `port` without a call: still setting its modem up, or waiting for a ring.
  Running* ReceiveWithoutCall(int port);
  bool Detecting(int port) const;

  std::string profile_path_;
  FaxDatabase* database_;
  ImportFilter* import_filter_;
  LogSink* log_;
  FaxEventPoster post_event_;
  std::function<void()> request_close_;
  FaxSessionFactory* factory_;
  std::string log_folder_;
  bool split_ports_ = false;

  std::deque<std::unique_ptr<ModemDetection>> detections_;
  // Sessions and re-arms are touched only on the GUI thread; workers signal through `done`.
  std::list<std::unique_ptr<Running>> sessions_;
  std::vector<ReArm> rearms_;
  bool stopping_ = false;
  bool auto_receive_ = false;
  bool auto_shutdown_ = false;
  bool close_requested_ = false;
  bool scan_soon_ = true;  // the first poll scans at once
  uint64_t last_activity_ms_ = 0;
  uint64_t last_scan_ms_ = 0;
};

}  // namespace vx::server
