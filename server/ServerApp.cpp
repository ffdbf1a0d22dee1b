/*
 * Builds the server's parts, drives them from the idle loop and takes them down again.
 * InitInstance() links the parts by raw pointers and by callbacks that capture this object, so the
 * order of creation and release matters. Events from the fax list pass through a callback into the
 * channel's queue, and OnIdle() sends them on. Close requests reach the frame as posted messages.
 * Shutdown() serves both ExitInstance() and the destructor.
 */
#include "server/ServerApp.h"

#include "engine/LogSink.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/shell/shellapi.h"
#include "platform/user/user.h"
#include "server/LocationDialing.h"
#include "server/ProfileSwitch.h"

namespace vx::server {

// The widths pad with zeros: 1, 0 and 4 print as "Version 1.00 (Build: 0004".
std::string ServerVersionText() { return engine::Format("Version %d.%02d (Build: %04d, %s)", 1, 0, 4, "Jul 12 2005"); }

ServerApp::ServerApp(ServerSwitches switches) : CWinApp("sarvane"), switches_(std::move(switches)) {}

ServerApp::~ServerApp() { Shutdown(); }

// Returns false so that InitInstance() can return the call itself; the stored text later makes
// ExitInstance() report kServerStartFailed.
bool ServerApp::Fail(const std::string& message) {
  startup_error_ = message;
  return false;
}

std::string ServerDataFolder() {
  char app_data[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, app_data)))
    return {};
  std::string folder = std::string(app_data) + "/" + kServerDataFolder;
  // A folder left by an earlier start is the normal case, so ERROR_ALREADY_EXISTS counts as
  // success.
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  return folder;
}

BOOL ServerApp::InitInstance() {
  // The server's texts, menus and dialogs; without the bundle the program's own resources serve.
  resources_ = LoadLibraryA("sarvres");
  if (resources_) AfxSetResourceHandle(resources_);
  else resources_ = m_hInstance;

  data_folder_ = ServerDataFolder();
  if (data_folder_.empty()) return Fail("Error - the server's data folder cannot be made in the user's application data folder");
  profile_path_ = data_folder_ + "/" + kServerProfileName;
  m_pszProfileName = profile_path_.c_str();

  import_filter_ = std::make_unique<ImportFilter>();
  if (!import_filter_->Load(kImportFilterName))
    return Fail("Error - PX32FAX.DIL Not Found! (the page import filter px32fax.dil is not in the program's "
                "folder nor on VX_MODULE_PATH)");

  // The profile can turn hidden on but not off: a switch already set stays set. The profile name
  // must be in place before this read.
  if (IsProfileSwitchOn(std::string(GetProfileString("FaxGeneral", "Hidden", "OFF")))) switches_.hidden = true;

  log_ = std::make_unique<LogWindowSink>();
  RegisterLogCategories();
  log_->EnableAll(switches_.debug);
  if (!switches_.log_file.empty()) log_->OpenLogFile(switches_.log_file, false);

  // The channel starts without services because the fax list does not exist yet; requests stay
  // unread until SetServices() below. The frame is also made later, so the callback tests it
  // first.
  comm_ = std::make_unique<ServerComm>(m_hInstance, nullptr, nullptr, log_.get(),
                                       [this] { if (frame_ && frame_->Window()) PostMessageA(frame_->Window(), WM_CLOSE, 0, 0); });
  log_->Write(kLogCatGeneral, data_folder_);
  log_->Write(kLogCatGeneral, "\r");

  database_ = std::make_unique<FaxDatabase>();
  if (database_->Open(data_folder_ + "/" + kFaxLogName) != kDbOk)
    return Fail("Failed to Open or Initialize the Tolvex database");
  database_services_ = std::make_unique<FaxDatabaseServices>(database_.get());
  log_->Write(kLogCatGeneral, ServerVersionText() + "\r");

  EngineSessionSettings session_settings;
  session_settings.import_filter = import_filter_.get();
  session_settings.comm = comm_.get();
  session_settings.log = log_.get();
  session_settings.data_folder = data_folder_;
  session_settings.profile_path = profile_path_;
  // Passed as a function, so each call builds its dialing data from the location current at that
  // moment.
  session_settings.location = [] { return std::make_unique<LocationDialing>(LocationDialing::Current()); };
  sessions_ = std::make_unique<EngineFaxSessionFactory>(std::move(session_settings));
  fax_list_ = std::make_unique<FaxList>(
      profile_path_, database_.get(), import_filter_.get(), log_.get(),
      [this](int16_t list, int16_t operation, const void* data, size_t size) {
        comm_->PostEvent(list, operation, data, size);
      },
      [this] { if (frame_ && frame_->Window()) PostMessageA(frame_->Window(), WM_CLOSE, 0, 0); }, sessions_.get(),
      data_folder_);
  comm_->SetServices(fax_list_.get(), database_services_.get());

  ServerFrameHooks hooks;
  // The hooks test their targets because Shutdown() frees these parts while this object lives on;
  // without a fax list the server counts as idle.
  hooks.sessions_idle = [this] { return !fax_list_ || fax_list_->IsIdle(); };
  hooks.stop_all = [this] { if (fax_list_) fax_list_->StopAll(); };
  hooks.pending_count = [this] { return database_services_ ? int(database_services_->Count(1)) : 0; };
  document_ = std::make_unique<CTolvexDoc>();
  document_->OnNewDocument();
  frame_ = std::make_unique<CMainFrame>(m_hInstance, resources_, switches_.debug, switches_.hidden, std::move(hooks));
  if (!frame_->Create()) return Fail("The server's main window could not be created");
  log_window_ = std::make_unique<CTolvexView>(*log_);
  if (!log_window_->Create(resources_, frame_->Window())) return Fail("The server's log window could not be created");

  // Any answer other than 1 ends the run. The close is posted and the start still succeeds, so the
  // server leaves through the normal message loop and ExitInstance() returns -1.
  if (switches_.only_when_pending && database_->AnyPending() != 1) {
    end_with_failure_ = true;
    PostMessageA(frame_->Window(), WM_CLOSE, 0, 0);
  }
  return TRUE;
}

void ServerApp::RegisterLogCategories() {
  log_->RegisterCategory("General Dbug Msg", kLogCatGeneral);
  log_->RegisterCategory("Transmitted Chars", kLogCatTransmittedChars, "-->> %s\r");
  log_->RegisterCategory("Received Chars", kLogCatReceivedChars, "<<-- %s\r");
  log_->RegisterCategory("Commport Class", kLogCatCommport);
  log_->RegisterCategory("Faxmodem Class", kLogCatFaxmodem);
  log_->RegisterCategory("Faxlist Class", kLogCatFaxlist);
  log_->RegisterCategory("Tolvex Class", kLogCatTolvex);
  log_->RegisterCategory("FaxEngine Class", kLogCatFaxEngine);
  log_->RegisterCategory("ServerComm Class", kLogCatServerComm);
}

BOOL ServerApp::OnIdle(LONG count) {
  CWinApp::OnIdle(count);
  // The scheduler first, then the channel, then the deferred close.
  if (fax_list_) fax_list_->SchedulePoll();
  if (comm_) comm_->ServerPoll();
  if (frame_) frame_->Poll();
  // FALSE asks for no further idle call until another message arrives, so the loop sleeps in
  // between instead of spinning.
  return FALSE;
}

int ServerApp::ExitInstance() {
  int code = CWinApp::ExitInstance();
  Shutdown();
  // A failed start takes precedence over the -1 of a run with nothing to send, and that over the
  // framework's code.
  if (!startup_error_.empty()) return kServerStartFailed;
  return end_with_failure_ ? -1 : code;
}

// May run twice, first from ExitInstance() and then from the destructor; the null tests and resets
// make the second pass do nothing to parts already freed.
void ServerApp::Shutdown() {
  // Sessions stop and their threads are joined before anything they use is freed.
  if (fax_list_) fax_list_->StopAll();
  frame_.reset();
  document_.reset();
  // The channel outlives the services, so its pointers are cleared before their objects go.
  if (comm_) comm_->SetServices(nullptr, nullptr);
  // The fax list goes before the factory, database, filter and channel, to all of which it was
  // given pointers or a callback.
  fax_list_.reset();
  sessions_.reset();
  database_services_.reset();
  if (database_) database_->Close();
  database_.reset();
  import_filter_.reset();
  comm_.reset();
  if (log_) log_->CloseLogFile();
  // Only a loaded bundle is released; the program's own module handle was never loaded here.
  if (resources_ && resources_ != m_hInstance) FreeLibrary(resources_);
  resources_ = nullptr;
}

}  // namespace vx::server
