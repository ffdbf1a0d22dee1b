/*
 * Builds engine fax sessions and connects them to the server's folders, banner, cover pages and
 * client events. The factory's Seams gathers these connections for a session, and Create passes
 * them to an EngineFaxSession, which puts in its own cover renderer and, if given one, its own
 * dialing location. The sessions share the factory's page source and event poster by pointer, so
 * the factory has to outlive them. The ring count and answer mode are held by the engine class
 * itself and not by one session.
 */
#include "server/EngineFaxSession.h"

#include "engine/ModemDataPath.h"
#include "platform/kernel/kernel.h"
#include "server/BannerLine.h"
#include "server/ColorPageBanner.h"
#include "server/ServerComm.h"
#include "shared/CoverFile.h"

namespace vx::server {

namespace fsr = shared::fsr;

namespace {

constexpr char kExportFilterName[] = "px32xfax.del";
constexpr char kReceivedFolderName[] = "Received";

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and any missing parents; true when it is a folder afterwards.
bool MakeFolder(const std::string& path) {
  // Searching from position 1 skips a leading slash. For "/a/b/c" the loop makes "/a" and "/a/b",
  // and the line after it makes the full path. Results of the single calls are ignored because the
  // final IsFolder decides, so a folder that someone else makes meanwhile does no harm.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (!IsFolder(path.substr(0, slash))) CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
  if (!IsFolder(path)) CreateDirectoryA(path.c_str(), nullptr);
  return IsFolder(path);
}

// The path must not be empty, as back() needs a character; both callers pass a path that
// MakeFolder accepted.
std::string WithSlash(std::string path) {
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string ReceiveFolder(const EngineSessionSettings& settings, engine::LogSink* log) {
  char value[MAX_PATH] = "";
  GetPrivateProfileStringA("FaxGeneral", "ReceivePath", "", value, sizeof value, settings.profile_path.c_str());
  std::string configured = value;
  // Brings the setting to one form: "C:\Fax\" becomes "C:/Fax", while a lone "/" is kept as the
  // root.
  for (char& c : configured)
    if (c == '\\') c = '/';
  while (configured.size() > 1 && configured.back() == '/') configured.pop_back();
  // "0" is what the setting holds until someone chooses a folder.
  if (!configured.empty() && configured != "0") {
    if (MakeFolder(configured)) return WithSlash(configured);
    engine::Log(log, engine::kLogFaxModem,
                engine::Format("ReceivePath %s is not a folder; using the data folder\r", configured.c_str()));
  }
  std::string fallback = settings.data_folder + "/" + kReceivedFolderName;
  if (MakeFolder(fallback)) return WithSlash(fallback);
  engine::Log(log, engine::kLogFaxModem, engine::Format("Cannot make the folder %s\r", fallback.c_str()));
  return "";
}

int EngineAnswerMode(int session_answer_mode) {
  // Any mode other than manual, even an unknown value, answers automatically.
  return session_answer_mode == kSessionAnswerManual ? kEngineAnswerManual : kEngineAnswerAuto;
}

std::unique_ptr<engine::T30DataPath> DataPathForClass(engine::FaxModem& modem) {
  // The class is read from the session's record, so it must be set there before the engine asks
  // for a data path.
  switch (modem.GetFaxRecord().Get(fsr::kFaxClass)) {
    case 1:
    case 4: return std::make_unique<engine::ModemDataPath>(modem);
    default: return nullptr;
  }
}

std::vector<uint8_t> BannerRows(const shared::FaxSendRecord& record, const std::string& profile_path,
                                engine::LogSink* log) {
  if (record.Text(shared::FaxText::kBannerText).empty()) return {};
  BannerStrip strip;
  // The profile is read anew for each banner, so changed settings show without a restart. Any
  // nonzero kFaxRes selects the same resolution.
  if (!RenderRecordBanner(record, record.Get(fsr::kFaxRes) != 0, ReadBannerSettings(profile_path.c_str()), &strip, log))
    return {};
  // A member is not moved implicitly on return; without the move the rows would be copied.
  return std::move(strip.rows);
}

// ---- session -----------------------------------------------------------------------------------

EngineFaxSession::EngineFaxSession(engine::FaxModemSeams seams, ImportFilter* import_filter,
                                   std::unique_ptr<engine::DialingLocation> location)
    : cover_(import_filter, seams.log), location_(std::move(location)) {
  // The engine gets the address of a member, so the session must stay where it was built. modem_
  // is declared last and thus destroyed first, while the renderer, location and status it points
  // to still exist.
  seams.cover = &cover_;
  if (location_) seams.location = location_.get();
  modem_ = std::make_unique<StatusModem>(std::move(seams), &status_);
}

EngineFaxSession::~EngineFaxSession() = default;

int EngineFaxSession::InitSend(engine::SessionSetup setup) {
  int result = modem_->InitFaxSend(std::move(setup));
  // Takes the status over from the record, so Status() is right before the script runs, even if
  // the setup wrote it there without calling SetSessionStatus.
  status_ = modem_->GetFaxRecord().Get(fsr::kFs);
  return result;
}

int EngineFaxSession::InitReceive(engine::SessionSetup setup) {
  int result = modem_->InitFaxReceive(std::move(setup));
  status_ = modem_->GetFaxRecord().Get(fsr::kFs);
  return result;
}

// ---- factory -----------------------------------------------------------------------------------

// A session's record as a "changed" event of the list of its state.
class EngineFaxSessionFactory::CommEvents : public engine::SessionEvents {
 public:
  explicit CommEvents(ServerComm* comm) : comm_(comm) {}
  void PostChanged(const shared::FaxSendRecord& record) override {
    // The record's kLog value selects the list the event is for.
    if (comm_) comm_->PostEvent(int16_t(record.Get(fsr::kLog)), kEventRecordChanged, record.Data(), record.Size());
  }

 private:
  ServerComm* comm_;
};

// The later members read settings_ and not the parameter, which has been moved from by then; this
// relies on settings_ being declared first.
EngineFaxSessionFactory::EngineFaxSessionFactory(EngineSessionSettings settings)
    : settings_(std::move(settings)),
      pages_(settings_.import_filter),
      events_(std::make_unique<CommEvents>(settings_.comm)) {
  // The mode is shared by all sessions of the process, so constructing another factory sets it
  // back to automatic.
  engine::FaxModem::SetAnswerMode(kEngineAnswerAuto);
}

// Defined here because CommEvents is complete only in this file, and destroying events_ needs the
// complete type.
EngineFaxSessionFactory::~EngineFaxSessionFactory() = default;

engine::FaxModemSeams EngineFaxSessionFactory::Seams(engine::LogSink* log) {
  engine::FaxModemSeams seams;
  seams.log = log;
  seams.events = events_.get();
  seams.pages = &pages_;
  seams.export_filter_available = [] {
    // The filter is loaded just to see whether it can be; the local object ends with the call.
    ExportFilter filter;
    return filter.Load(kExportFilterName) != FALSE;
  };
  seams.data_path = DataPathForClass;
  seams.temp_dir = settings_.temp_folder;
  // Worked out for each session, so a changed ReceivePath reaches the next one.
  seams.receive_path = ReceiveFolder(settings_, log);
  if (!settings_.data_folder.empty()) {
    const std::string data_folder = settings_.data_folder;
    // The lambdas hold their own copies of the strings, as they are called after this method has
    // returned. An empty path tells the engine that the folder could not be made.
    seams.sent_cover_path = [data_folder](int32_t job_id) {
      return MakeFolder(data_folder + "/" + shared::kSentCoverFolderName) ? shared::SentCoverPagePath(data_folder, job_id)
                                                                           : std::string();
    };
  }
  std::string profile = settings_.profile_path;
  seams.banner = [profile, log](const shared::FaxSendRecord& record) { return BannerRows(record, profile, log); };
  // Colour pages carry their header line inside the JPEG: the page is composed under it per session.
  seams.compose_color_page = [profile, log](const shared::FaxSendRecord& record, const std::string& image_file,
                                            bool fine, const std::string& out_path) {
    return ComposeColorPage(image_file, RecordBannerText(record), fine, ReadBannerSettings(profile.c_str()), false,
                            out_path, log);
  };
  return seams;
}

std::unique_ptr<FaxSession> EngineFaxSessionFactory::Create(int, engine::LogSink* log) {
  // The port is not used here. The location is made per session, and without a location function
  // null is passed, which leaves the engine's default.
  return std::make_unique<EngineFaxSession>(Seams(log), settings_.import_filter,
                                            settings_.location ? settings_.location() : nullptr);
}

void EngineFaxSessionFactory::SetRingCount(int count) {
  engine::FaxModem::SetRingCount(count);
  engine::Log(settings_.log, engine::kLogFaxModem, engine::Format("Ring Count set to %d\r", count));
}

void EngineFaxSessionFactory::SetAnswerMode(int mode) {
  const int engine_mode = EngineAnswerMode(mode);
  engine::FaxModem::SetAnswerMode(engine_mode);
  // Logs the engine's value, which can differ from the mode the client sent.
  engine::Log(settings_.log, engine::kLogFaxModem, engine::Format("Answer Mode set to %d\r", engine_mode));
}

}  // namespace vx::server
