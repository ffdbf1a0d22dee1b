// faxdesk's application: one start of the program becomes a registration run, a developer run
// that opens one dialog, a hand-over to the copy already running, a refusal, or the normal run
// that registers with the fax server, pushes the client's settings and shows the main window.
//
// The print-to-fax port monitor starts the client with "InvokeAppFromPrnMon" and waits for
// "Corvane3in1IdleEvent": the client sets it once it is ready, and on every way out before that.
#pragma once

#include <memory>

#include "client/core/EventHandler.h"
#include "platform/mfc/winapp.h"

class CWKInstanceManager;

inline constexpr char kClientAppName[] = "Brindle";
inline constexpr char kClientRegistryKey[] = "VendrixFax";
inline constexpr char kIdleEventName[] = "Corvane3in1IdleEvent";
inline constexpr char kForegroundEventName[] = "Corvane3in1ForeGround";
// The fax server's main window: while it exists, the server runs.
inline constexpr char kServerWindowName[] = "Tolvex-3.0";
// The sound files every event of the scheme starts with, beside the program.
inline constexpr const char* kDefaultEventSounds[5][2] = {{"Answer\\.Current\\", "Answer.wav"},
                                                          {"Send\\.Current\\", "SendS.wav"},
                                                          {"Received\\.Current\\", "RecS.wav"},
                                                          {"Busy\\.Current\\", "Busy.wav"},
                                                          {"Ring\\.Current\\", "Ring.wav"}};
// The stock cover pages the first run localises, in order.
inline constexpr const char* kStockCoverPages[4] = {"standard.pg", "simple.pg", "cnfdentl.pg", "urgent.pg"};

class CVendrixFaxApp : public CWinApp {
 public:
  CVendrixFaxApp();
  ~CVendrixFaxApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Reads the arguments; TRUE when the program is to exit at once (a registration run).
  BOOL ProcessCommandLine(const CString& commandLine);
  void RegisterWithFaxServer();
  void PushServerSettings();
  BOOL CheckDisplaySettings();
  BOOL RunFirstUserInformation();
  void InstallDefaultEventSounds();
  // FALSE while jobs wait or are sent, a fax is sent or received, or the user keeps the modem
  // for this client alone.
  BOOL ShouldCloseServerOnExit();
  EventHandler& GetEventHandler() { return Events; }

  // The command line InitInstance reads (the program's arguments joined).
  CString CommandLine;
  BOOL InvokedFromPrinterMonitor = FALSE;
  BOOL InvokedForeground = FALSE;
  BOOL FirstRun = FALSE;
  BOOL RightToLeft = FALSE;
  // The dialog number of a developer run ("dlg" N); -1 when none.
  int DialogTestNumber = -1;

 protected:
  // Starts the object libraries; FALSE when they cannot be used.
  virtual BOOL InitOle();

 private:
  void LoadResourceLibrary();
  void CheckRightToLeftResources();
  void BringRunningCopyForward();
  void FirstRunFolders();
  void DeclineStart();
  void SignalMonitorIdle();
  // FALSE when the start is refused (the modem step of the first run).
  BOOL RunFirstModemCheck(class SelectModemDialog& modem);
  void LocaliseStockCoverPages();
  // Tells of each document printed to fax that reached no fax program and still waits in the
  // print queue, and lets it print again when the user wants it faxed now.
  void OfferHeldPrints();
  void ShutDown();

  EventHandler Events;
  HMODULE ResourceLibrary = nullptr;
  std::unique_ptr<CWKInstanceManager> InstanceGuard;
};

// Arabic or Hebrew: the languages the client shows right to left.
BOOL IsRightToLeftLanguage(LANGID language);
// The number of rows an xBase table's header announces; -1 when it cannot be read.
long CountTableRows(const CString& path);
