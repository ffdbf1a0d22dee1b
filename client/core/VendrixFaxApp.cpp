#include "client/core/VendrixFaxApp.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "classlib/controls/WKCommandLine.h"
#include "classlib/controls/WKInstanceManager.h"
#include "client/core/ClientSeams.h"
#include "client/core/DataFolders.h"
#include "client/core/DisplaySettingsWarning.h"
#include "client/core/EventSounds.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/ServerLink.h"
#include "client/core/SettingsFileCheck.h"
#include "client/core/SubmissionJournal.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/held_jobs.h"
#include "platform/kernel/held_prints.h"
#include "platform/imaging/lbitmap.h"
#include "platform/kernel/resources.h"
#include "platform/ole/afxole.h"
#include "platform/registry/registry.h"
#include "platform/shell/shellapi.h"
#include "platform/user/window_station.h"

namespace {

constexpr UINT kAppCaption = 57355;
constexpr UINT kOleFailed = 32774;
constexpr UINT kAlreadyRunning = 57363;
constexpr UINT kNoModemCaption = 32908;
constexpr UINT kNoModem = 32878;
constexpr UINT kContactsNames[2] = {57375, 57348};
constexpr UINT kHeldPrintText = 32989, kHeldPrintNotReleased = 32990;
constexpr int kLanguageArabic = 0x01, kLanguageHebrew = 0x0D, kLanguageJapanese = 0x11;
constexpr LANGID kResourcesArabic = 0x0401, kResourcesHebrew = 0x040D;
// "ＭＳ Ｐゴシック" in code page 932, the banner font of Japanese systems.
constexpr char kJapaneseBannerFont[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
constexpr char kLogTableName[] = "faxlog32.dbf";

void SetNamedEvent(const char* name) {
  HANDLE event = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
  if (!event) return;
  ::SetEvent(event);
  ::CloseHandle(event);
}

// The first language word of the library's version translation; 0 when it has none.
LANGID VersionTranslation(HMODULE module) {
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), RT_VERSION);
  if (!found) return 0;
  const auto* bytes = static_cast<const uint8_t*>(::LockResource(::LoadResource(module, found)));
  const DWORD size = ::SizeofResource(module, found);
  if (!bytes) return 0;
  // The key "Translation" in UTF-16, its value on the next 32-bit boundary after its NUL.
  static const char key[] = "Translation";
  const size_t keyBytes = (sizeof key) * 2;
  for (size_t i = 0; i + keyBytes + 4 <= size; i += 2) {
    bool match = true;
    for (size_t k = 0; k < sizeof key && match; ++k) match = bytes[i + 2 * k] == uint8_t(key[k]) && bytes[i + 2 * k + 1] == 0;
    if (!match) continue;
    const size_t value = (i + keyBytes + 3) & ~size_t(3);
    if (value + 2 > size) return 0;
    return LANGID(bytes[value] | bytes[value + 1] << 8);
  }
  return 0;
}

CString ProgramFolder() { return SystemDataFolders().GetProgramFolder(); }

// Whether a person sees this program's windows and answers them.
bool WindowsAreSeen() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  return ::GetUserObjectInformationA(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A list of one path for the shell's file operation: the path and two NULs.
std::string DoubleNulPath(const CString& path) {
  std::string list = path.GetString();
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

}  // namespace

BOOL IsRightToLeftLanguage(LANGID language) {
  const int primary = PRIMARYLANGID(language);
  return primary == kLanguageArabic || primary == kLanguageHebrew;
}

long CountTableRows(const CString& path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  uint8_t header[8] = {};
  DWORD got = 0;
  const BOOL read = ::ReadFile(file, header, sizeof header, &got, nullptr);
  ::CloseHandle(file);
  if (!read || got < sizeof header) return -1;
  return long(header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24);
}

CVendrixFaxApp::CVendrixFaxApp() : CWinApp(kClientAppName) {
  LBase::LoadLibraries(15);
  RightToLeft = IsRightToLeftLanguage(::GetSystemDefaultLangID());
}

CVendrixFaxApp::~CVendrixFaxApp() { ShutDown(); }

// Safe to run again: only what is still there is closed.
void CVendrixFaxApp::ShutDown() {
  if (IsFaxServerLibraryLoaded() && ShouldCloseServerOnExit()) CallFaxCloseServer();
  UnloadFaxServerLibrary();
  LBase::UnloadLibraries(15);
  SetEventHandler(nullptr);
  if (Events.GetSafeHwnd()) Events.DestroyWindow();
}

BOOL CVendrixFaxApp::ShouldCloseServerOnExit() {
  // The user keeps the modem for this client alone: the server stays with it.
  if (GetProfileInt("Modem", "Exclusive", 0) == 1) return FALSE;
  if ((CallFaxLogQuery("Log = 1 .or. Log = 2") & 0xFFFF) == 1) return FALSE;
  return !Events.IsBusy();
}

BOOL CVendrixFaxApp::ProcessCommandLine(const CString& commandLine) {
  CWKCommandLine args(commandLine);
  const int count = args.GetCount();
  for (int i = 0; i < count; ++i) {
    const CString arg = args.GetToken(i);
    if (arg.CompareNoCase("/UnregServer") == 0 || arg.CompareNoCase("/RegServer") == 0) {
      COleObjectFactory::UpdateRegistryAll(arg.CompareNoCase("/RegServer") == 0);
      return TRUE;
    }
  }
  for (int i = 0; i < count; ++i) {
    const CString arg = args.GetToken(i);
    if (arg == "dlg" && i + 1 < count) {
      DialogTestNumber = std::atoi(args.GetToken(++i));
    } else if (arg == "InvokeForeGround") {
      InvokedForeground = TRUE;
    } else if (arg == "InvokeAppFromPrnMon") {
      InvokedFromPrinterMonitor = TRUE;
    }
  }
  return FALSE;
}

void CVendrixFaxApp::LoadResourceLibrary() {
  ResourceLibrary = ::LoadLibraryA("Halvyn");
  if (ResourceLibrary) AfxSetResourceHandle(ResourceLibrary);
}

void CVendrixFaxApp::CheckRightToLeftResources() {
  if (!RightToLeft || !ResourceLibrary) return;
  const LANGID language = VersionTranslation(ResourceLibrary);
  if (language) RightToLeft = language == kResourcesArabic || language == kResourcesHebrew;
}

void CVendrixFaxApp::BringRunningCopyForward() {
  const int stored = static_cast<int>(GetProfileInt("Wizard", "Window", -1));
  if (stored != -1) ::SetForegroundWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(stored)));
  SetNamedEvent(kForegroundEventName);
}

void CVendrixFaxApp::SignalMonitorIdle() {
  if (InvokedFromPrinterMonitor) SetNamedEvent(kIdleEventName);
}

void CVendrixFaxApp::DeclineStart() {
  CallFaxSetConfig(kCfgAutoReceive, "off");
  SignalMonitorIdle();
}

void CVendrixFaxApp::InstallDefaultEventSounds() {
  HKEY scheme = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSoundSchemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scheme, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD subkeys = 0;
  const bool empty = RegQueryInfoKeyA(scheme, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subkeys == 0;
  // A scheme with keys holds the user's choices; they stay.
  if (empty) {
    const CString folder = ProgramFolder();
    for (const auto& sound : kDefaultEventSounds) {
      const CString file = folder + sound[1];
      RegSetValueA(scheme, sound[0], REG_SZ, file, DWORD(file.GetLength() + 1));
    }
  }
  RegCloseKey(scheme);
}

void CVendrixFaxApp::RegisterWithFaxServer() {
  if (!Events.GetSafeHwnd()) Events.Create();
  SetEventHandler(&Events);
  if (!IsFaxServerLibraryLoaded()) LoadFaxServerLibrary("Corvane", Events.GetSafeHwnd());
  CallFaxSubscribe(kLogAllStates);
}

void CVendrixFaxApp::PushServerSettings() {
  CWaitCursor wait;
  CallFaxSetConfig(kCfgAutoReceive, "on");
  CallFaxSetConfig(kCfgAutoShutdown, "off");
  CallFaxSetConfig(kCfgReceivePath, GetReceivedFolder());
  CallFaxSetConfig(kCfgBannerFont, PRIMARYLANGID(::GetSystemDefaultLangID()) == kLanguageJapanese
                                       ? kJapaneseBannerFont
                                       : "Courier New");
  CallFaxSetConfig(kCfgBannerSize, "33");
  CallFaxSetConfig(kCfgReceiveID, GetProfileString("UserInformation", "FaxId", ""));
  CString rings;
  rings.Format("%d", static_cast<int>(GetProfileInt("Receiving", "Rings", 2)));
  CallFaxSetConfig(kCfgRingCount, rings);
}

BOOL CVendrixFaxApp::CheckDisplaySettings() {
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  const int bits = ::GetDeviceCaps(memory, BITSPIXEL) * ::GetDeviceCaps(memory, PLANES);
  // The colours a bitmap for the screen gets; the size of the screen itself.
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return bits >= 16 && width >= 800 && height >= 600;
}

BOOL CVendrixFaxApp::RunFirstUserInformation() {
  UserInformationDialog sender;
  sender.FirstRun = true;
  if (sender.DoModal() != IDOK) return FALSE;
  sender.Save();
  return TRUE;
}

// The all-users data joins the user's without replacing anything the user has; the old log
// table goes only while no server has it open and it holds no job.
void CVendrixFaxApp::FirstRunFolders() {
  const std::string from = DoubleNulPath(GetCommonDataRoot());
  const std::string to = DoubleNulPath(GetUserDataRoot());
  SHFILEOPSTRUCTA copy{};
  copy.wFunc = FO_COPY;
  copy.pFrom = from.c_str();
  copy.pTo = to.c_str();
  copy.fFlags = FOF_SILENT | FOF_NOCONFIRMMKDIR;
  SHFileOperationA(&copy);

  PrepareDataFolders();
  CString root = GetDataRootFolder();
  if (!root.IsEmpty() && root[root.GetLength() - 1] != '\\' && root[root.GetLength() - 1] != '/') root += "\\";
  if (!::FindWindowA(nullptr, kServerWindowName)) {
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(root + "*", &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (lstrcmpiA(found.cFileName, kLogTableName) != 0) continue;
        const CString table = root + found.cFileName;
        if (CountTableRows(table) == 0) ::DeleteFileA(table);
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
  }

  HKEY contacts = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Contacts", 0, KEY_READ, &contacts) != ERROR_SUCCESS) return;
  char name[260] = {};
  LONG size = sizeof name;
  if (RegQueryValueA(contacts, nullptr, name, &size) == ERROR_SUCCESS && name[0]) {
    for (UINT id : kContactsNames)
      if (LoadResourceString(id).CompareNoCase(name) == 0) WriteProfileString("PhoneBook", "DefaultPhoneBookName", name);
  }
  RegCloseKey(contacts);
}

BOOL CVendrixFaxApp::RunFirstModemCheck(SelectModemDialog& modem) {
  modem.Subscribe();
  if (modem.IsModemInUse()) return TRUE;
  modem.RequestDetection();
  modem.SetAlwaysShow(FALSE);
  if (modem.DoModal() != IDOK) return FALSE;
  if (modem.GetDeviceCount() > 0) return TRUE;
  if (!modem.HasWarnedUser()) ShowMessageBox(kNoModemCaption, kNoModem, MB_ICONEXCLAMATION, 0);
  return FALSE;
}

// The name a stock page has in `folder`, whatever its case there (the pages are installed as
// "Standard.pg" and the like); the name as given when none is there.
static CString StockCoverPageIn(const CString& folder, const char* page) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(folder + "*.pg", &found);
  CString name = page;
  if (search == INVALID_HANDLE_VALUE) return name;
  do {
    if (lstrcmpiA(found.cFileName, page) == 0) {
      name = found.cFileName;
      break;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return name;
}

void CVendrixFaxApp::LocaliseStockCoverPages() {
  CString folder = GetCoverPagesFolder();
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/') folder += "\\";
  for (const char* page : kStockCoverPages) LocaliseCoverPageFile(folder + StockCoverPageIn(folder, page));
}

void CVendrixFaxApp::OfferHeldPrints() {
  for (const vx::kernel::HeldPrint& held : vx::kernel::HeldPrints()) {
    // Told once; a job released or cancelled in the queue meanwhile is not told at all.
    vx::kernel::ForgetHeldPrint(held);
    if (!vx::gdi::CupsJobHeld(held.printer, held.job)) continue;
    CString text;
    text.Format(LoadResourceString(kHeldPrintText), held.title.c_str(), held.reason.c_str());
    if (ShowMessageBoxText(kAppCaption, text, MB_YESNO | MB_ICONQUESTION, 0) != IDYES) continue;
    std::string why;
    if (vx::gdi::CupsReleaseJob(held.printer, held.job, &why)) continue;
    text.Format(LoadResourceString(kHeldPrintNotReleased), why.c_str());
    ShowMessageBoxText(kAppCaption, text, MB_ICONEXCLAMATION, 0);
  }
}

BOOL CVendrixFaxApp::InitOle() { return AfxOleInit(); }

BOOL CVendrixFaxApp::InitInstance() {
  DisplaySettingsWarning warning;
  SelectModemDialog modem;
  LoadResourceLibrary();
  if (ProcessCommandLine(CommandLine)) return FALSE;
  CheckRightToLeftResources();
  SetRegistryKey(kClientRegistryKey);
  if (InvokedForeground) {
    BringRunningCopyForward();
    return FALSE;
  }
  // Before anything reads or writes a setting: a settings file that cannot be read is put aside
  // and a new one started, so that what this start asks and stores is kept.
  CheckAndReportSettingsFile();
  InstallDefaultEventSounds();
  if (!InitOle()) {
    ShowMessageBox(kAppCaption, kOleFailed, MB_ICONSTOP, 0);
    SignalMonitorIdle();
    return FALSE;
  }
  // A developer run sees the client as a normal run would: its settings, folders and server.
  if (DialogTestNumber >= 0) {
    PrepareDataFolders();
    RegisterWithFaxServer();
    RunDialogTest(DialogTestNumber);
    CallFaxSetConfig(kCfgAutoReceive, "off");
    return FALSE;
  }
  if (!InstanceGuard) InstanceGuard = std::make_unique<CWKInstanceManager>("Halvyn");
  if (InstanceGuard->IsAnotherInstanceRunning()) {
    ShowMessageBox(kAppCaption, kAlreadyRunning, MB_ICONSTOP, 0);
    SignalMonitorIdle();
    return FALSE;
  }
  // Started for a printed document where nobody sees its windows, the program would answer its
  // own dialogs with their defaults: the first start's "later", the send wizard's Cancel, which
  // drops the document. It declines before any of them instead, and the document waits in the
  // print queue for the user.
  if (InvokedFromPrinterMonitor && !WindowsAreSeen()) {
    ::OutputDebugStringA("faxdesk: started for a printed document with no display to show it on; declined\n");
    SignalMonitorIdle();
    return FALSE;
  }
  FirstRun = GetProfileInt("Settings", "FirstTime", 1) != 0;
  if (FirstRun) FirstRunFolders();
  PrepareDataFolders();
  RegisterWithFaxServer();

  if (GetProfileInt("Settings", "DisplayWarning", 0) == 0 && !CheckDisplaySettings() &&
      warning.DoModal() == IDCANCEL) {
    DeclineStart();
    return FALSE;
  }
  if (FirstRun && !RunFirstUserInformation()) {
    DeclineStart();
    return FALSE;
  }
  if (FirstRun && !RunFirstModemCheck(modem)) {
    DeclineStart();
    return FALSE;
  }
  if (FirstRun) WriteProfileInt("Settings", "FirstTime", 0);

  PushServerSettings();
  SignalMonitorIdle();
  if (FirstRun) LocaliseStockCoverPages();
  RepairDefaultPrinter();
  // A submission the last run left half done is told while its jobs are still in the log to see.
  ReportInterruptedSubmission();
  RemoveLeftOverFiles({});
  OfferHeldPrints();

  std::unique_ptr<CDialog> main = CreateVendrixFaxDlg();
  if (!main) return FALSE;
  m_pMainWnd = main.get();
  main->DoModal();
  m_pMainWnd = nullptr;
  return TRUE;
}

int CVendrixFaxApp::ExitInstance() {
  PurgeOldLogEntries();
  ReleaseEventSound();
  if (ResourceLibrary) {
    AfxSetResourceHandle(nullptr);
    ::FreeLibrary(ResourceLibrary);
    ResourceLibrary = nullptr;
  }
  const int code = CWinApp::ExitInstance();
  ShutDown();
  return code;
}
