#include "server/FaxList.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <list>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "server/DeviceTable.h"
#include "server/FaxDatabase.h"
#include "server/ImagingFilters.h"
#include "server/JobOutcome.h"
#include "server/LogSink.h"
#include "server/ModemDetection.h"
#include "server/ProfileSwitch.h"
#include "server/ServerMessages.h"

namespace vx::server {

namespace fsr = shared::fsr;
using shared::DeviceRecord;
using shared::FaxSendRecord;

namespace {

constexpr char kGeneral[] = "FaxGeneral";
constexpr char kDebug[] = "Debug";
constexpr uint64_t kSendScanMs = 15000;
constexpr uint64_t kPortHoldMs = 3000;
constexpr uint64_t kReArmMs = 3000;
constexpr uint64_t kIdleShutdownMs = 60000;
constexpr int kAnswerAuto = 0;
constexpr int kAnswerManual = 1;

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The [FaxGeneral] defaults clients read back.
const char* GeneralDefault(const std::string& key) {
  static const struct {
    const char* key;
    const char* value;
  } kDefaults[] = {{"AutoReceive", "OFF"}, {"AutoShutDown", "OFF"}, {"ReceiveID", ""},
                   {"BannerFont", "Arial"}, {"BannerSize", "18"},  {"Hidden", "OFF"}};
  for (const auto& d : kDefaults)
    if (Upper(key) == Upper(d.key)) return d.value;
  return "";
}

// A whole non-negative number, or -1.
int ParseCount(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::atoi(text.c_str());
}

// -1 for a value that names no answer mode.
int ParseAnswerMode(const std::string& text) {
  const std::string upper = Upper(text);
  if (upper == "AUTO") return kAnswerAuto;
  if (upper == "MANUAL") return kAnswerManual;
  return -1;
}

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
    std::atomic<bool> done{false};
    uint64_t done_ms = 0;
    int result = 0;
  };
  struct ReArm {
    int port;
    uint64_t due_ms;
  };

  void DetectModems(int port);
  bool CancelSession(int32_t id);
  std::string GetSetting(const std::string& key);
  bool WriteSetting(const std::string& key, const std::string& value);
  int32_t ScheduleFax(const FaxSendRecord& record);
  void Poll();
  int StartSend(FaxSendRecord& record, int port, int* cause);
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
  void PostDevice(const DeviceRecord& device);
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

FaxList::Impl::Impl(std::string profile_path, FaxDatabase* database, ImportFilter* import_filter, LogSink* log,
                    FaxEventPoster post_event, std::function<void()> request_close, FaxSessionFactory* sessions,
                    std::string log_folder)
    : devices_(profile_path, log, [this](const DeviceRecord& d) { PostDevice(d); }),
      profile_path_(std::move(profile_path)),
      database_(database),
      import_filter_(import_filter),
      log_(log),
      post_event_(std::move(post_event)),
      request_close_(std::move(request_close)),
      factory_(sessions),
      log_folder_(std::move(log_folder)) {
  Start();
}

std::string FaxList::Impl::Profile(const char* section, const char* key, const char* default_value) const {
  char value[256] = {};
  GetPrivateProfileStringA(section, key, default_value, value, sizeof value, profile_path_.c_str());
  return value;
}

void FaxList::Impl::PostDevice(const DeviceRecord& device) {
  post_event_(kEventListDevices, kEventDeviceChanged, device.Data(), device.Size());
}

JobSink FaxList::Impl::Sink() {
  JobSink sink;
  sink.store = [this](const FaxSendRecord& record) {
    if (int r = database_->Store(record); r != kDbOk)
      Log(kLogCatFaxlist, engine::Format("Error storing fax %d: %d\r", int(record.Get(fsr::kID)), r));
  };
  sink.post = [this](int16_t list, int16_t operation, const FaxSendRecord& record) {
    post_event_(list, operation, record.Data(), record.Size());
  };
  return sink;
}

void FaxList::Impl::Start() {
  last_activity_ms_ = kernel::NowMonotonicMs();
  auto_receive_ = IsProfileSwitchOn(Profile(kGeneral, "AutoReceive", "OFF"));
  auto_shutdown_ = IsProfileSwitchOn(Profile(kGeneral, "AutoShutDown", "OFF"));
  Log(kLogCatFaxlist, auto_receive_ ? "AutoReceive is ON\r" : "AutoReceive is OFF\r");
  Log(kLogCatFaxlist, auto_shutdown_ ? "AutoShutDown is ON\r" : "AutoShutDown is OFF\r");
  OpenPortLogs();
  Log(kLogCatFaxlist, "Initializing FaxList\r");
  Log(kLogCatFaxlist, engine::Format("MaxComm = %d\r", shared::kLastFaxPort));

  // Answer settings a client stored earlier hold for every session from the start.
  if (int count = ParseCount(Profile(kGeneral, "RingCount", "")); count >= 0) factory_->SetRingCount(count);
  if (int mode = ParseAnswerMode(Profile(kGeneral, "AnswerMode", "")); mode >= 0) factory_->SetAnswerMode(mode);

  devices_.Load();
  if (auto_receive_)
    for (const DeviceRecord& d : devices_.List())
      if (d.Flags() & shared::kDeviceReceiveEnabled) BeginReceive(d.Port());
}

void FaxList::Impl::OpenPortLogs() {
  const uint32_t limit = uint32_t(std::strtoul(Profile(kDebug, "MaxFileSize", "0").c_str(), nullptr, 10));
  log_->SetSizeLimit(limit);
  split_ports_ = IsProfileSwitchOn(Profile(kDebug, "SplitPorts", "OFF"));
  if (!split_ports_) return;
  const bool append = !IsProfileSwitchOn(Profile(kDebug, "SingleSession", "OFF"));
  std::string folder = log_folder_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (int port = shared::kFirstFaxPort; port <= shared::kLastFaxPort; ++port) {
    LogSink* child = log_->ChildSink(port);
    if (!child) continue;
    child->SetSizeLimit(limit);
    child->OpenLogFile(engine::Format("%sPort%d.log", folder.c_str(), port), append);
  }
}

engine::LogSink* FaxList::Impl::PortLog(int port) {
  if (split_ports_)
    if (LogSink* child = log_->ChildSink(port)) return child;
  return log_;
}

// ---- commands --------------------------------------------------------------------------------

void FaxList::Impl::DetectModems(int port) {
  if (port < 0 || port > shared::kLastFaxPort) return;
  const int first = port == 0 ? shared::kFirstFaxPort : port;
  const int last = port == 0 ? shared::kLastFaxPort : port;
  for (int p = first; p <= last; ++p) {
    if (devices_.Flags(p) & shared::kDeviceBusyFlags) continue;
    if (std::any_of(detections_.begin(), detections_.end(), [p](const auto& j) { return j->Port() == p; })) continue;
    detections_.push_back(std::make_unique<ModemDetection>(p, PortLog(p)));
  }
}

bool FaxList::Impl::CancelSession(int32_t id) {
  for (auto& r : sessions_)
    if (!r->done && r->id == id) {
      r->session->Cancel();
      return true;
    }
  return false;
}

std::string FaxList::Impl::GetSetting(const std::string& key) {
  std::string value = Profile(kGeneral, key.c_str(), GeneralDefault(key));
  if (value.size() > 99) value.resize(99);
  return value;
}

bool FaxList::Impl::WriteSetting(const std::string& key, const std::string& value) {
  const bool written = WritePrivateProfileStringA(kGeneral, key.c_str(), value.c_str(), profile_path_.c_str());
  if (written) {
    std::string data = key + '\0' + value + '\0';
    post_event_(kEventListSettings, kEventSettingChanged, data.data(), data.size());
  }
  const std::string upper_key = Upper(key);
  if (upper_key == "AUTOSHUTDOWN") {
    auto_shutdown_ = IsProfileSwitchOn(value);
    close_requested_ = false;
  } else if (upper_key == "AUTORECEIVE") {
    const bool on = IsProfileSwitchOn(value);
    if (on && !auto_receive_) {
      auto_receive_ = true;
      for (const DeviceRecord& d : devices_.List())
        if (d.Flags() & shared::kDeviceReceiveEnabled) BeginReceive(d.Port());
    } else if (!on && auto_receive_) {
      // The waiting receives are told to end; later polls release their ports. Nothing waits here,
      // so the clients are served meanwhile.
      auto_receive_ = false;
      rearms_.clear();
      for (auto& r : sessions_)
        if (!r->done && r->receive && r->session->Status() == kStatusReceiveWaiting) r->session->Cancel();
    }
  } else if (upper_key == "RINGCOUNT") {
    if (int count = ParseCount(value); count >= 0) factory_->SetRingCount(count);
  } else if (upper_key == "ANSWERMODE") {
    if (int mode = ParseAnswerMode(value); mode >= 0) factory_->SetAnswerMode(mode);
  } else if (upper_key == "ANSWERNOW") {
    // Only a receive waiting for a call can answer; a send must never see the port's cancel signal.
    for (auto& r : sessions_) {
      if (r->done || !r->receive) continue;
      const int status = r->session->Status();
      if (status == kStatusReceiveWaiting || status == kStatusReceiveIdle) r->session->AnswerNow();
    }
  }
  return written;
}

bool FaxList::Impl::CountPages(const std::string& name, int* pages) {
  HFAXIMAGE image = nullptr;
  if (!import_filter_ || import_filter_->OpenImage(name.c_str(), &image) != 1) {
    Log(kLogCatGeneral, engine::Format("Error initializing queued image: %s\r", name.c_str()));
    return false;
  }
  FAXIMAGEINFO info{};
  bool ok = false;
  if (import_filter_->GetImageInfo(image, &info) != 1) {
    Log(kLogCatGeneral, engine::Format("Unable to read image header: %s\r", name.c_str()));
  } else if (info.type != FAXIMAGE_TYPE_FAX) {
    Log(kLogCatGeneral, engine::Format("Image has wrong compression type: %s\r", name.c_str()));
  } else {
    *pages = info.use_stated_pages ? info.pages_stated : info.pages;
    ok = true;
  }
  import_filter_->CloseImage(image);
  return ok;
}

int32_t FaxList::Impl::ScheduleFax(const FaxSendRecord& job) {
  FaxSendRecord record = job;
  int total = record.Text(shared::FaxText::kCoverFile).empty() ? 0 : 1;
  const std::string list(record.Text(shared::FaxText::kFileList));
  size_t start = 0;
  while (start <= list.size()) {
    size_t plus = list.find('+', start);
    const std::string name = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    start = plus == std::string::npos ? list.size() + 1 : plus + 1;
    if (name.empty()) continue;
    int pages = 0;
    if (!CountPages(name, &pages)) return 0;
    total += pages;
  }
  Log(kLogCatGeneral, engine::Format("%d Pages\r", total));
  if (total == 0) {
    Log(kLogCatGeneral, "Error - No szFileList or Cover Page!\r");
    return 0;
  }
  record.Set(fsr::kTotalPages, int16_t(std::min(total, 0x7FFF)));
  int32_t id = 0;
  if (database_->NewID(&id) != kDbOk) return 0;
  record.Set(fsr::kID, id);
  record.Set(fsr::kLog, shared::kLogPending);
  if (database_->Store(record) != kDbOk) return 0;
  post_event_(shared::kLogPending, kEventAdded, record.Data(), record.Size());
  return id;
}

// ---- sessions --------------------------------------------------------------------------------

bool FaxList::Impl::Detecting(int port) const {
  return !detections_.empty() && detections_.front()->Port() == port;
}

FaxList::Impl::Running* FaxList::Impl::WaitingReceive(int port) {
  for (auto& r : sessions_)
    if (!r->done && r->receive && r->port == port && r->session->Status() == kStatusReceiveWaiting) return r.get();
  return nullptr;
}

int FaxList::Impl::StartSend(FaxSendRecord& record, int port, int* cause) {
  *cause = 0;
  if (stopping_ || Detecting(port) ||
      !devices_.MarkBusy(port, shared::kDeviceBusySending, shared::kDeviceSendEnabled))
    return kSendPortNotFree;
  if (!record.HasValidSignature()) {
    devices_.ClearBusy(port, shared::kDeviceBusySending);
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
    FaxSendRecord& record = r->session->Record();
    if (r->receive) FinishReceive(record, result, r->session->Status(), sink);
    else FinishSend(record, result, sink);
    r->result = result;
    r->done_ms = kernel::NowMonotonicMs();
    r->done.store(true);
  });
}

void FaxList::Impl::Release(Running& r) {
  if (r.thread.joinable()) r.thread.join();
  devices_.ClearBusy(r.port, r.receive ? shared::kDeviceBusyReceiving : shared::kDeviceBusySending);
  if (r.stopped_for_send) scan_soon_ = true;
  if (!stopping_ && auto_receive_ && r.result != kResultStopped &&
      (devices_.Flags(r.port) & shared::kDeviceReceiveEnabled))
    rearms_.push_back({r.port, kernel::NowMonotonicMs() + kReArmMs});
}

void FaxList::Impl::ReleaseFinished(bool all) {
  const uint64_t now = kernel::NowMonotonicMs();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Running& r = **it;
    if (all || (r.done.load() && now - r.done_ms >= kPortHoldMs)) {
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

void FaxList::Impl::Poll() {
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

// ---- FaxList ---------------------------------------------------------------------------------

FaxList::FaxList(std::string profile_path, FaxDatabase* database, ImportFilter* import_filter, LogSink* log,
                 FaxEventPoster post_event, std::function<void()> request_close, FaxSessionFactory* sessions,
                 std::string log_folder)
    : impl_(std::make_unique<Impl>(std::move(profile_path), database, import_filter, log, std::move(post_event),
                                   std::move(request_close), sessions, std::move(log_folder))) {}

FaxList::~FaxList() = default;

void FaxList::DetectModems(int port) { impl_->DetectModems(port); }
bool FaxList::CancelSession(int32_t record_id) { return impl_->CancelSession(record_id); }
bool FaxList::ConfigureDevice(const DeviceRecord& device) { return impl_->devices_.Configure(device); }
std::string FaxList::GetSetting(const std::string& key) { return impl_->GetSetting(key); }
bool FaxList::WriteSetting(const std::string& key, const std::string& value) { return impl_->WriteSetting(key, value); }
std::vector<DeviceRecord> FaxList::Devices() { return impl_->devices_.List(); }
bool FaxList::RemoveDevice(int port) { return impl_->devices_.Remove(port); }
int32_t FaxList::ScheduleFax(const FaxSendRecord& record) { return impl_->ScheduleFax(record); }
void FaxList::Poll() { impl_->Poll(); }
int FaxList::SendFax(const FaxSendRecord& record, int port) {
  FaxSendRecord copy = record;
  int cause = 0;
  return impl_->StartSend(copy, port, &cause);
}
int FaxList::BeginReceive(int port) { return impl_->BeginReceive(port); }
void FaxList::StopAll() { impl_->StopAll(); }
bool FaxList::IsIdle() const { return impl_->IsIdle(); }
bool FaxList::SessionsIdle() const { return impl_->SessionsIdle(); }

}  // namespace vx::server
