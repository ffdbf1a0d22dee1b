// The fax server application: starts the log, the page import filter, the client channel, the
// fax log database and the fax list in that order, runs everything from the idle poll of its
// hidden main window "Tolvex-3.0" (woken at least every 25 ms by a timer, and at once by channel
// data), closes once no session runs, and frees everything in reverse after stopping the
// sessions and joining their threads.
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/winapp.h"
#include "server/EngineFaxSession.h"
#include "server/FaxDatabase.h"
#include "server/FaxList.h"
#include "server/ImagingFilters.h"
#include "server/LogSink.h"
#include "server/LogWindow.h"
#include "server/ServerComm.h"
#include "server/ServerFrame.h"
#include "server/ServerSwitches.h"
#include "server/TolvexDoc.h"

namespace vx::server {

inline constexpr char kServerDataFolder[] = "Halvyn";
inline constexpr char kServerProfileName[] = "sarvane.INI";
// The server's data folder: kServerDataFolder in the user's application data folder, made when
// missing, so the server's profile and log lie in the client's data root. "" when it cannot be had.
std::string ServerDataFolder();
inline constexpr char kImportFilterName[] = "px32fax.dil";
inline constexpr char kFaxLogName[] = "faxlog32.dbf";
// The exit code of a start that failed (the import filter or the database).
inline constexpr int kServerStartFailed = 1;
// The program's version line, also shown by the about box.
std::string ServerVersionText();

class ServerApp : public CWinApp {
 public:
  explicit ServerApp(ServerSwitches switches);
  ~ServerApp() override;

  BOOL InitInstance() override;
  BOOL OnIdle(LONG count) override;
  int ExitInstance() override;
  // The message loop runs until the frame window is destroyed (the frame is a plain window, not a
  // framework object, so the framework's "no main window" shortcut must not apply).
  int Run() override { return CWinThread::Run(); }

  // Why the start failed ("" when it did not).
  const std::string& StartupError() const { return startup_error_; }
  const std::string& DataFolder() const { return data_folder_; }
  CTolvexDoc* Document() const { return document_.get(); }

 private:
  void RegisterLogCategories();
  // Stops the sessions, joins their threads, then frees in reverse order of the start.
  void Shutdown();
  bool Fail(const std::string& message);

  ServerSwitches switches_;
  std::string data_folder_;
  std::string profile_path_;
  std::string startup_error_;
  std::unique_ptr<LogWindowSink> log_;
  std::unique_ptr<ImportFilter> import_filter_;
  std::unique_ptr<ServerComm> comm_;
  std::unique_ptr<FaxDatabase> database_;
  std::unique_ptr<FaxDatabaseServices> database_services_;
  std::unique_ptr<EngineFaxSessionFactory> sessions_;  // outlives the fax list that runs them
  std::unique_ptr<FaxList> fax_list_;
  HINSTANCE resources_ = nullptr;
  std::unique_ptr<CTolvexDoc> document_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CTolvexView> log_window_;  // the frame's view; goes before the frame and the log
  bool end_with_failure_ = false;  // /S found nothing to send
};

}  // namespace vx::server
