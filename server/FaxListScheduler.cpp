// The scheduling half of the fax list: the send scan, starting sends and receives, the session
// workers and what happens when they end, the port hold, re-arming, auto-shutdown and stopping.
#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "server/FaxDatabase.h"
#include "server/FaxListImpl.h"
#include "server/LogSink.h"
#include "server/ServerMessages.h"

namespace vx::server {

namespace fsr = shared::fsr;
using shared::DeviceRecord;
using shared::FaxSendRecord;

namespace {

constexpr uint64_t kSendScanMs = 15000;
constexpr uint64_t kPortHoldMs = 3000;
constexpr uint64_t kReArmMs = 3000;
constexpr uint64_t kIdleShutdownMs = 60000;

const char* ClassLogText(int fax_class) {
  switch (fax_class) {
    case shared::kFaxClass1: return "Fax on port %d is Class 1\r";
    case shared::kFaxClass2: return "Fax on port %d is Class 2\r";
    case shared::kFaxClass20: return "Fax on port %d is Class 2.0\r";
    case shared::kFaxClass10: return "Fax on port %d is Class 1.0\r";
    default: return "Fax on port %d is Not Valid!\r";
  }
}

}  // namespace

// ---- sessions --------------------------------------------------------------------------------

bool FaxList::Impl::Detecting(int port) const {
  return !detections_.empty() && detections_.front()->Port() == port;
}

FaxList::Impl::Running* FaxList::Impl::WaitingReceive(int port) {
  for (auto& r : sessions_)
    if (!r->done && r->receive && r->port == port && r->session->Status() == kStatusReceiveWaiting) return r.get();
  return nullptr;
}

FaxList::Impl::Running* FaxList::Impl::ReceiveWithoutCall(int port) {
  for (auto& r : sessions_) {
    if (r->done || !r->receive || r->port != port) continue;
    const int status = r->session->Status();
    // 0: the session's script has not set a status yet.
    if (status == 0 || status == kStatusReceiveIdle || status == kStatusReceiveWaiting) return r.get();
  }
  return nullptr;
}

int FaxList::Impl::StartSend(FaxSendRecord& record, int port, int* cause) {
  *cause = 0;
  if (stopping_ || Detecting(port) ||
      !devices_.MarkBusy(port, shared::kDeviceBusySending, shared::kDeviceSendEnabled))
    return kSendPortNotFree;
  if (!record.HasValidSignature()) {
    devices_.ClearBusy(port, shared::kDeviceBusySending);
    Log(kLogCatFaxlist, "Error: the job's record is not a fax record of this version\r");
    record.Set(fsr::kRetries, 0);  // it never becomes one: no retry
    *cause = kSendBadRecord;
    return kSendBadRecord;
  }
  const DeviceRecord device = *devices_.Find(port);
  const int fax_class = shared::FaxClassOfFlags(device.Flags());
  record.Set(fsr::kPort, int16_t(port));
  record.Set(fsr::kSpeed, 0);
  record.Set(fsr::kFaxClass, int16_t(fax_class));
  Log(kLogCatFaxlist, engine::Format(ClassLogText(fax_class), port));
  record.SetTime(fsr::kSendTime, LocalTimeAfter(0));
  Sink().store(record);

  engine::SessionSetup setup;
  setup.record = record;
  setup.reset_text = WithOneReturn(device.ResetText());
  setup.init_text = WithOneReturn(device.InitText());
  std::unique_ptr<FaxSession> session = factory_->Create(port, PortLog(port));
  const int init = session ? session->InitSend(std::move(setup)) : kResultPortFailed;
  if (init != 0) {
    Log(kLogCatFaxlist, "Error: fax file(s) not queued!\r");
    if (session) record = session->Record();  // what the session learnt (a job it will not retry)
    *cause = init;
    devices_.ClearBusy(port, shared::kDeviceBusySending);
    return kSendFilesRefused;
  }
  // The job is Sending before its worker exists, so the worker's end state is always the last
  // one written.
  FaxSendRecord& running = session->Record();
  const JobSink sink = Sink();
  sink.post(shared::kLogPending, kEventRemoved, running);
  running.Set(fsr::kLog, shared::kLogSending);
  sink.store(running);
  sink.post(shared::kLogSending, kEventAdded, running);
  StartWorker(std::move(session), port, false, running.Get(fsr::kID));
  std::erase_if(rearms_, [port](const ReArm& e) { return e.port == port; });  // after the send, not during
  Log(kLogCatFaxlist, "Fax queued successfully\r");
  return kSendStarted;
}

int FaxList::Impl::BeginReceive(int port) {
  if (stopping_) return kReceiveStopping;
  if (Detecting(port) || !devices_.MarkBusy(port, shared::kDeviceBusyReceiving, shared::kDeviceReceiveEnabled))
    return kReceiveFailed;
  FaxSendRecord record;
  record.Set(fsr::kPort, int16_t(port));
  record.Set(fsr::kFaxClass, int16_t(shared::FaxClassOfFlags(devices_.Flags(port))));
  record.SetChars(fsr::kLocalID, GetSetting("ReceiveID"));
  int32_t id = 0;
  std::unique_ptr<FaxSession> session;
  if (database_->NewID(&id) == kDbOk) {
    record.Set(fsr::kID, id);
    const DeviceRecord device = *devices_.Find(port);
    engine::SessionSetup setup;
    setup.record = record;
    setup.reset_text = WithOneReturn(device.ResetText());
    setup.init_text = WithOneReturn(device.InitText());
    session = factory_->Create(port, PortLog(port));
    if (session && session->InitReceive(std::move(setup)) != 0) session.reset();
  }
  if (!session) {
    Log(kLogCatFaxlist, "Unable to begin receive!\r");
    devices_.ClearBusy(port, shared::kDeviceBusyReceiving);
    return kReceiveFailed;
  }
  StartWorker(std::move(session), port, true, id);
  return kReceiveStarted;
}

void FaxList::Impl::StartWorker(std::unique_ptr<FaxSession> session, int port, bool receive, int32_t id) {
  auto running = std::make_unique<Running>();
  running->session = std::move(session);
  running->port = port;
  running->receive = receive;
  running->id = id;
  Running* r = running.get();
  sessions_.push_back(std::move(running));
  JobSink sink = Sink();
  r->thread = std::thread([r, sink] {
    const int result = r->session->Run();
    if (r->receive) {
      // The outcome is stored from a copy: the session's record stays a receive's, so that its
      // last event (when the session is freed) still reads as the end of a receive, never of a
      // send on another line.
      FaxSendRecord record = r->session->Record();
      // The call is over, whatever its end: the clients hear it now, not after the port's hold.
      // (A receive that only waited told them so with its last status.)
      const int status = r->session->Status();
      if (status != kStatusReceiveIdle && status != kStatusReceiveWaiting) {
        FaxSendRecord ended = record;
        ended.Set(fsr::kFs, int16_t(kStatusSessionEnded));
        sink.post(int16_t(ended.Get(fsr::kLog)), kEventRecordChanged, ended);
      }
      FinishReceive(record, result, status, sink);
    } else {
      FinishSend(r->session->Record(), result, sink);
    }
    r->result = result;
    r->done_ms = kernel::NowMonotonicMs();
    r->done.store(true);
  });
}

void FaxList::Impl::Release(Running& r) {
  if (r.thread.joinable()) r.thread.join();
  devices_.ClearBusy(r.port, r.receive ? shared::kDeviceBusyReceiving : shared::kDeviceBusySending);
  // A receive stopped for a due send is re-armed too: the send takes the port on the next poll
  // (which drops this entry), and when it cannot start after all, the port still gets its
  // receive back instead of staying deaf.
  if (r.stopped_for_send) scan_soon_ = true;
  if (!stopping_ && auto_receive_ && (r.result != kResultStopped || r.stopped_for_send) &&
      (devices_.Flags(r.port) & shared::kDeviceReceiveEnabled))
    rearms_.push_back({r.port, kernel::NowMonotonicMs() + kReArmMs});
}

void FaxList::Impl::ReleaseFinished(bool all) {
  const uint64_t now = kernel::NowMonotonicMs();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Running& r = **it;
    if (all || (r.done.load() && (r.free_at_once || now - r.done_ms >= kPortHoldMs))) {
      Release(r);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- the poll --------------------------------------------------------------------------------

void FaxList::Impl::SendScan() {
  const JobSink sink = Sink();
  for (const DeviceRecord& device : devices_.List()) {
    const int port = device.Port();
    if (!(device.Flags() & shared::kDeviceSendEnabled)) continue;
    Running* waiting = nullptr;
    if (device.Flags() & shared::kDeviceBusyFlags) {
      waiting = WaitingReceive(port);
      if (!waiting) continue;
    }
    FaxSendRecord record;
    bool found = false;
    if (database_->NextSendable(&record, &found, device.Queue(), port) != kDbOk || !found) continue;
    if (waiting) {
      // The receive gives the port up; the send starts on the poll after its worker has ended.
      if (!waiting->stopped_for_send) {
        waiting->stopped_for_send = true;
        waiting->session->StopWaiting();
      }
      continue;
    }
    int cause = 0;
    const int result = StartSend(record, port, &cause);
    if (result != kSendStarted && result != kSendPortNotFree) FinishFailedStart(record, cause, sink);
  }
}

void FaxList::Impl::DetectionStep() {
  if (detections_.empty()) return;
  last_activity_ms_ = kernel::NowMonotonicMs();
  ModemDetection& job = *detections_.front();
  // A port a session took since the job was queued is left alone.
  const bool busy = devices_.Flags(job.Port()) & shared::kDeviceBusyFlags;
  const int result = busy ? kDetectBadReply : job.Step();
  if (result == kDetectRunning) return;
  if (result == kDetectFound) devices_.StoreDetected(job.Port(), job.ClassFlags());
  detections_.pop_front();
  if (detections_.empty()) post_event_(kEventListDevices, kEventDetectionFinished, nullptr, 0);
}

void FaxList::Impl::ReArmDue() {
  const uint64_t now = kernel::NowMonotonicMs();
  std::vector<int> due;
  std::erase_if(rearms_, [&](const ReArm& e) {
    if (now < e.due_ms) return false;
    due.push_back(e.port);
    return true;
  });
  for (int port : due) BeginReceive(port);
}

void FaxList::Impl::AutoShutdown() {
  if (!auto_shutdown_ || close_requested_ || stopping_) return;
  if (!detections_.empty() || !sessions_.empty()) return;
  if (kernel::NowMonotonicMs() - last_activity_ms_ <= kIdleShutdownMs) return;
  int32_t pending = 0;
  if (database_->Count(shared::kLogPending, &pending) != kDbOk || pending != 0) return;
  close_requested_ = true;
  request_close_();
}

void FaxList::Impl::SchedulePoll() {
  const uint64_t now = kernel::NowMonotonicMs();
  if (!stopping_ && (scan_soon_ || now - last_scan_ms_ >= kSendScanMs)) {
    scan_soon_ = false;
    last_scan_ms_ = now;
    SendScan();
  }
  DetectionStep();
  ReleaseFinished(false);
  ReArmDue();
  AutoShutdown();
}

void FaxList::Impl::StopAll() {
  stopping_ = true;
  detections_.clear();
  rearms_.clear();
  for (auto& r : sessions_)
    if (!r->done) r->session->Cancel();
  ReleaseFinished(true);
}

bool FaxList::Impl::IsIdle() const {
  return detections_.empty() && std::all_of(sessions_.begin(), sessions_.end(), [](const auto& r) { return r->done.load(); });
}

bool FaxList::Impl::SessionsIdle() const {
  return std::all_of(sessions_.begin(), sessions_.end(), [](const auto& r) {
    if (r->done.load()) return true;
    const int status = r->session->Status();
    return r->receive && (status == kStatusReceiveIdle || status == kStatusReceiveWaiting);
  });
}

}  // namespace vx::server
