/*
 * Carries out client commands on ports, settings and fax jobs; FaxList only forwards to Impl,
 * which holds the state. Construction ends in Start, which reads the profile, opens the logs,
 * gives the answer settings to the session factory, loads the devices and then begins receives. A
 * new job goes from page counting through the fax log to an event for the clients, while records
 * that come through the job sink are stored and posted by its two callbacks. Settings live both in
 * the profile file and in running state, so SetSetting changes the two together.
 */
#include "server/FaxList.h"

#include <algorithm>
#include <cctype>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "server/FaxDatabase.h"
#include "server/FaxListImpl.h"
#include "server/ImagingFilters.h"
#include "server/LogSink.h"
#include "server/ProfileSwitch.h"
#include "server/ServerMessages.h"

namespace vx::server {

namespace fsr = shared::fsr;
using shared::DeviceRecord;
using shared::FaxSendRecord;

namespace {

constexpr char kDebug[] = "Debug";

// The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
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
  // Keys match in any letter case, as profile keys do. A key outside the table has the empty
  // string as its default.
  for (const auto& d : kDefaults)
    if (Upper(key) == Upper(d.key)) return d.value;
  return "";
}

// A whole non-negative number, or -1.
int ParseCount(const std::string& text) {
  // Nine digits at most, so the largest value, 999999999, fits an int and atoi cannot overflow.
  // Signs and blanks are refused too: "-1" and " 3" both give -1. An unset profile entry arrives
  // as "" and also gives -1, which callers take as "leave the setting alone".
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::atoi(text.c_str());
}

// -1 for a value that names no answer mode.
int ParseAnswerMode(const std::string& text) {
  const std::string upper = Upper(text);
  if (upper == "AUTO") return kSessionAnswerAuto;
  if (upper == "MANUAL") return kSessionAnswerManual;
  return -1;
}

}  // namespace

// Members initialise in the order the class declares them, so devices_ must be declared before
// profile_path_, which moves the path away. The device callback uses post_event_, so devices_ must
// not call it until Start, when every member is set.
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

// Reads the file anew on each call. Values longer than 255 characters are cut to fit the buffer
// with its terminator.
std::string FaxList::Impl::Profile(const char* section, const char* key, const char* default_value) const {
  char value[256] = {};
  GetPrivateProfileStringA(section, key, default_value, value, sizeof value, profile_path_.c_str());
  return value;
}

void FaxList::Impl::PostDevice(const DeviceRecord& device) {
  post_event_(kEventListDevices, kEventDeviceChanged, device.Data(), device.Size());
}

// Both callbacks hold this, so a sink must not be used after the Impl is gone. A failed store is
// only logged; the caller of the sink is not told. Store adds a row when the ID is absent, so a
// job deleted while its session runs is written back.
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
  auto_receive_ = IsProfileSwitchOn(Profile(kFaxGeneralSection, "AutoReceive", "OFF"));
  auto_shutdown_ = IsProfileSwitchOn(Profile(kFaxGeneralSection, "AutoShutDown", "OFF"));
  Log(kLogCatFaxlist, auto_receive_ ? "AutoReceive is ON\r" : "AutoReceive is OFF\r");
  Log(kLogCatFaxlist, auto_shutdown_ ? "AutoShutDown is ON\r" : "AutoShutDown is OFF\r");
  OpenPortLogs();
  Log(kLogCatFaxlist, "Initializing FaxList\r");
  Log(kLogCatFaxlist, engine::Format("MaxComm = %d\r", shared::kLastFaxPort));

  // Answer settings a client stored earlier hold for every session from the start.
  if (int count = ParseCount(Profile(kFaxGeneralSection, "RingCount", "")); count >= 0) factory_->SetRingCount(count);
  if (int mode = ParseAnswerMode(Profile(kFaxGeneralSection, "AnswerMode", "")); mode >= 0) factory_->SetAnswerMode(mode);

  // Loaded before the loop lists the devices, and after the logs and answer settings, so that the
  // receives begun below find those in place.
  devices_.Load();
  if (auto_receive_)
    for (const DeviceRecord& d : devices_.List())
      if (d.Flags() & shared::kDeviceReceiveEnabled) BeginReceive(d.Port());
}

void FaxList::Impl::OpenPortLogs() {
  // A missing entry, or text that does not start with a number, gives 0. The same limit goes to
  // the main log and to each port's log.
  const uint32_t limit = uint32_t(std::strtoul(Profile(kDebug, "MaxFileSize", "0").c_str(), nullptr, 10));
  log_->SetSizeLimit(limit);
  split_ports_ = IsProfileSwitchOn(Profile(kDebug, "SplitPorts", "OFF"));
  if (!split_ports_) return;
  const bool append = !IsProfileSwitchOn(Profile(kDebug, "SingleSession", "OFF"));
  std::string folder = log_folder_;
  // An empty folder stays empty, giving a relative "Port3.log"; "logs" gives "logs/Port3.log".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (int port = shared::kFirstFaxPort; port <= shared::kLastFaxPort; ++port) {
    LogSink* child = log_->ChildSink(port);
    if (!child) continue;
    child->SetSizeLimit(limit);
    child->OpenLogFile(engine::Format("%sPort%d.log", folder.c_str(), port), append);
  }
}

// Falls back to the main log when ports are not split or the port has no child log, so the result
// is as good as log_ and callers need no check of their own.
engine::LogSink* FaxList::Impl::PortLog(int port) {
  if (split_ports_)
    if (LogSink* child = log_->ChildSink(port)) return child;
  return log_;
}

// ---- commands --------------------------------------------------------------------------------

void FaxList::Impl::AddDevices(int port) {
  // Port 0 stands for the whole range of fax ports, any other valid number for that port alone. A
  // number outside the range does nothing.
  if (port < 0 || port > shared::kLastFaxPort) return;
  const int first = port == 0 ? shared::kFirstFaxPort : port;
  const int last = port == 0 ? shared::kLastFaxPort : port;
  for (int p = first; p <= last; ++p) {
    if (devices_.Flags(p) & shared::kDeviceBusyFlags) continue;
    // One detection per port: asking again while one is still listed does not add a second that
    // would compete for the same modem.
    if (std::any_of(detections_.begin(), detections_.end(), [p](const auto& j) { return j->Port() == p; })) continue;
    detections_.push_back(std::make_unique<ModemDetection>(p, PortLog(p)));
  }
}

bool FaxList::Impl::ConfigureDevice(const DeviceRecord& device) {
  if (!devices_.Configure(device)) return false;
  // A port that no longer receives stops waiting for calls and is let go at once, so that the
  // client (asking the modem its name, say) can open it. A call already under way goes on.
  if (!(devices_.Flags(device.Port()) & shared::kDeviceReceiveEnabled))
    if (Running* waiting = ReceiveWithoutCall(device.Port())) {
      // Set even when the session was already stopped for a send; in that case StopWaiting is not
      // called here.
      waiting->free_at_once = true;
      if (!waiting->stopped_for_send) waiting->session->StopWaiting();
    }
  return true;
}

// True means that a session was asked to cancel, not that it has ended. A job that is stored but
// has no running session gives false.
bool FaxList::Impl::CancelById(int32_t id) {
  for (auto& r : sessions_)
    if (!r->done && r->id == id) {
      r->session->Cancel();
      return true;
    }
  return false;
}

// Answers from the profile, not from the running flags. An unset key reads as its default, so
// BannerSize gives "18" until one is stored. Values are cut to 99 bytes.
std::string FaxList::Impl::GetSetting(const std::string& key) {
  std::string value = Profile(kFaxGeneralSection, key.c_str(), GeneralDefault(key));
  if (value.size() > 99) value.resize(99);
  return value;
}

bool FaxList::Impl::SetSetting(const std::string& key, const std::string& value) {
  // The result and the event depend on this write alone; the running state below changes even when
  // it fails.
  const bool written = WritePrivateProfileStringA(kFaxGeneralSection, key.c_str(), value.c_str(), profile_path_.c_str());
  if (written) {
    // Key and value travel as two strings, each with its terminator: RingCount set to 3 makes 9 +
    // 1 + 1 + 1 = 12 bytes.
    std::string data = key + '\0' + value + '\0';
    post_event_(kEventListSettings, kEventSettingChanged, data.data(), data.size());
  }
  const std::string upper_key = Upper(key);
  if (upper_key == "AUTOSHUTDOWN") {
    auto_shutdown_ = IsProfileSwitchOn(value);
    close_requested_ = false;
  } else if (upper_key == "AUTORECEIVE") {
    const bool on = IsProfileSwitchOn(value);
    // Acts only on a change, so a repeated ON does not begin the receives again.
    if (on && !auto_receive_) {
      auto_receive_ = true;
      for (const DeviceRecord& d : devices_.List())
        if (d.Flags() & shared::kDeviceReceiveEnabled) BeginReceive(d.Port());
    } else if (!on && auto_receive_) {
      // The receives without a call, waiting for one or still setting their modems up, are told
      // to end; later polls release their ports. Nothing waits here, so the clients are served
      // meanwhile.
      auto_receive_ = false;
      rearms_.clear();
      for (const DeviceRecord& d : devices_.List())
        if (Running* r = ReceiveWithoutCall(d.Port())) r->session->Cancel();
    }
  } else if (upper_key == "RINGCOUNT") {
    // A value that does not parse, such as "abc", is still written and posted, but the factory
    // keeps its present count. The answer mode below works the same way.
    if (int count = ParseCount(value); count >= 0) factory_->SetRingCount(count);
  } else if (upper_key == "ANSWERMODE") {
    if (int mode = ParseAnswerMode(value); mode >= 0) factory_->SetAnswerMode(mode);
  } else if (upper_key == "ANSWERNOW") {
    // Only a receive waiting for a call can answer; a send must never see the port's cancel signal.
    for (auto& r : sessions_) {
      // The value of AnswerNow is not looked at: setting the key is itself the signal, and it
      // reaches the waiting receives on all ports.
      if (r->done || !r->receive) continue;
      const int status = r->session->Status();
      if (status == kStatusReceiveWaiting || status == kStatusReceiveIdle) r->session->AnswerNow();
    }
  }
  return written;
}

bool FaxList::Impl::CountPages(const std::string& name, int* pages) {
  HFAXIMAGE image = nullptr;
  // Without an import filter no image can be opened, so a job that names a page file is refused.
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
  // Reached after every successful open, whether or not the header could be used, so the handle is
  // not leaked. The page count is written only on success.
  import_filter_->CloseImage(image);
  return ok;
}

// Returns the new job's ID, or 0 when it is refused; IDs start at 1, so the two cannot be
// confused. The caller's record is left as it was, because the changes go into a copy.
int32_t FaxList::Impl::ScheduleFax(const FaxSendRecord& job) {
  FaxSendRecord record = job;
  // A cover sheet counts as one page.
  int total = record.Text(shared::FaxText::kCoverFile).empty() ? 0 : 1;
  const std::string list(record.Text(shared::FaxText::kFileList));
  size_t start = 0;
  // Runs once past the last separator: "a.TXF+b.TXF" has 11 characters, start goes 0, 6, 12 and
  // the loop ends. Empty names, from an empty list or a trailing plus, are skipped.
  while (start <= list.size()) {
    size_t plus = list.find('+', start);
    const std::string name = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    start = plus == std::string::npos ? list.size() + 1 : plus + 1;
    if (name.empty()) continue;
    int pages = 0;
    // One unreadable file refuses the whole job, before an ID is drawn or anything is stored.
    if (!CountPages(name, &pages)) return 0;
    total += pages;
  }
  // A job without pages is stored as it is: its send session refuses it ("Error - No szFileList
  // or Cover Page!") and the job ends Failed, where its client sees it.
  Log(kLogCatGeneral, engine::Format("%d Pages\r", total));
  // The field holds 16 bits: 40000 pages are kept as 32767 instead of wrapping to -25536.
  record.Set(fsr::kTotalPages, int16_t(std::min(total, 0x7FFF)));
  // The log keeps the version but not the magic: a record without "TLVX" is stored with version
  // 0, so that it still fails its start with 20 rather than coming back as one of ours.
  if (!record.HasValidSignature() && record.Get(fsr::kVersion) == shared::kFaxRecordVersion)
    record.Set(fsr::kVersion, uint16_t(0));
  // Refused before an ID is drawn: a job the log cannot hold changes nothing.
  if (!FaxDatabase::ValuesFit(record)) {
    Log(kLogCatGeneral, "Error - the job holds values the fax log cannot store!\r");
    return 0;
  }
  int32_t id = 0;
  if (database_->NewID(&id) != kDbOk) return 0;
  record.Set(fsr::kID, id);
  // ID and Log replace whatever the client sent. ValuesFit does not check them, but Store refuses
  // a record without a positive ID and a valid state.
  record.Set(fsr::kLog, shared::kLogPending);
  // If this fails, the drawn ID is not given back, so gaps in the numbering are normal.
  if (database_->Store(record) != kDbOk) return 0;
  // Posted only once the row is stored, so a client that hears of the job can already find it. The
  // record carries its new ID and page total.
  post_event_(shared::kLogPending, kEventAdded, record.Data(), record.Size());
  return id;
}

// ---- FaxList ---------------------------------------------------------------------------------

FaxList::FaxList(std::string profile_path, FaxDatabase* database, ImportFilter* import_filter, LogSink* log,
                 FaxEventPoster post_event, std::function<void()> request_close, FaxSessionFactory* sessions,
                 std::string log_folder)
    : impl_(std::make_unique<Impl>(std::move(profile_path), database, import_filter, log, std::move(post_event),
                                   std::move(request_close), sessions, std::move(log_folder))) {}

// Defaulted here because unique_ptr needs the complete Impl type to delete it.
FaxList::~FaxList() = default;

void FaxList::AddDevices(int port) { impl_->AddDevices(port); }
bool FaxList::CancelById(int32_t record_id) { return impl_->CancelById(record_id); }
bool FaxList::ConfigureDevice(const DeviceRecord& device) { return impl_->ConfigureDevice(device); }
std::string FaxList::GetSetting(const std::string& key) { return impl_->GetSetting(key); }
bool FaxList::SetSetting(const std::string& key, const std::string& value) { return impl_->SetSetting(key, value); }
std::vector<DeviceRecord> FaxList::ListDevices() { return impl_->devices_.List(); }
bool FaxList::RemoveDevice(int port) { return impl_->devices_.Remove(port); }
int32_t FaxList::ScheduleFax(const FaxSendRecord& record) { return impl_->ScheduleFax(record); }
void FaxList::SchedulePoll() { impl_->SchedulePoll(); }
// Works on a copy, so the caller's record stays unchanged. The cause is dropped, leaving the
// caller only the return value.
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
