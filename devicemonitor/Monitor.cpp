/*
 * Runs a tray program that listens to scan devices and turns their button reports into stored scan
 * messages plus a started handler process. startUp reads the configuration, takes the instance
 * lock, enumerates the devices, creates the window, opens the channels and starts the watches, in
 * that order. From then on window messages drive the main thread: the timer retries unopened
 * devices, power events close and reopen channels, and device changes rebuild the list. The
 * library's static callbacks reach the monitor through global(). The device array and its count
 * are shared under devicesLock_, and handles are copied out of it before library calls.
 */
#include "devicemonitor/Monitor.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "devicemonitor/Logger.h"
#include "devicemonitor/ModulePrefix.h"
#include "devicemonitor/ScanHandoff.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/resources.h"

namespace {

// The static callbacks are given no monitor pointer and find theirs through this one.
CMonitor* g_current = nullptr;

// Null while no logger exists, so a caller must test the scope before using it, as
// GetNumOfFailedLocals does before setResult.
std::unique_ptr<LogScope> traceScope(const char* name) {
  if (!BasicLogger::hasInstance()) return nullptr;
  return std::make_unique<LogScope>(BasicLogger::getInstance(), LogMON, name, kLogTrace);
}

std::string loadString(HINSTANCE instance, UINT id) {
  char text[260] = {};
  LoadStringA(instance, id, text, sizeof text);
  return text;
}

typedef int (*CreateSCObjectFunction)(int kind);
typedef int (*DestroySCObjectFunction)(int kind, int handle);

// A library that did not load and a name it does not export both give null, so callers need only
// one test.
template <typename F>
F bound(HMODULE module, const char* name) {
  FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(found));
}

}  // namespace

CMonitor::CMonitor() : CMonitor(getModulePrefix(), getModuleFolder(), GetModuleHandleA(nullptr)) {}

// launcher_ is declared before prefix_ and so is built first; it must take the parameter, not the
// member, which does not exist yet.
CMonitor::CMonitor(std::string prefix, std::string programFolder, HINSTANCE resources)
    : launcher_(std::make_unique<Launcher>(prefix, programFolder)), prefix_(prefix), instance_(resources) {
  sessionId_ = vx::session::SessionId();
  serviceObjects_ = LoadLibraryA((prefix_ + "jmv").c_str());
  // Without the library or its export both object numbers stay 0, and the destructor then skips
  // them.
  if (auto create = bound<CreateSCObjectFunction>(serviceObjects_, "CreateSCObject")) {
    serviceObject0_ = create(0);
    serviceObject2_ = create(2);
  }
  sessionServer_ = std::make_unique<SessionControllerServer>(prefix_);
  // Set last, so global() hands out this monitor only once its members are built.
  g_current = this;
}

CMonitor::~CMonitor() {
  // The watches stop first, as their callbacks send messages that close channels or rebuild the
  // list. closeAll needs both client_ and the entries, so it comes before destroyEntries.
  deviceWatch_.Stop();
  powerWatch_.Stop();
  closeAll();
  destroyEntries();
  if (serviceObjects_) {
    // The function lives in the library, so the objects must be destroyed before FreeLibrary
    // unloads it.
    if (auto destroy = bound<DestroySCObjectFunction>(serviceObjects_, "DestroySCObject")) {
      if (serviceObject0_) destroy(0, serviceObject0_);
      if (serviceObject2_) destroy(2, serviceObject2_);
    }
    FreeLibrary(serviceObjects_);
  }
  launcher_.reset();
  // The client goes while g_current is still set: a callback that found no current monitor would
  // make global() construct a fallback.
  client_.reset();
  sessionServer_.reset();
  // Monitors can overlap. If A was built before B, destroying A leaves both g_current and the
  // logger to B.
  if (g_current == this) {
    g_current = nullptr;
    BasicLogger::destroyInstance();
  }
}

CMonitor& CMonitor::global() {
  if (g_current) return *g_current;
  // Built on the first call that finds no current monitor and never deleted, so its destructor
  // does not run at exit. Its constructor also makes it the current monitor.
  static CMonitor* fallback = new CMonitor();
  return *fallback;
}

void CMonitor::logInfo(const std::string& text) {
  if (!BasicLogger::hasInstance()) return;
  BasicLogger& logger = BasicLogger::getInstance();
  if (logger.isEnabled(LogMON, kLogInfo)) logger.log(LogMON, kLogInfo, text);
}

void CMonitor::logError(const std::string& text) {
  // Errors skip the isEnabled test that logInfo makes; here only a missing logger drops them.
  if (BasicLogger::hasInstance()) BasicLogger::getInstance().log(LogMON, kLogError, text);
}

// Prefix "ABCD" and session "2" give "monitor_abcd_2_running". Only A to Z are lowered, so the
// result does not depend on the locale.
std::string CMonitor::instanceNameFor(const std::string& prefix, const std::string& session) {
  std::string name = "Monitor_" + prefix + "_" + session + "_running";
  // The one name serves as lock, class and title, so every check finds what was registered.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// ---- Devices ----------------------------------------------------------------------------------

void CMonitor::destroyEntries() {
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  devices_.reset();
  deviceCapacity_ = 0;
  deviceCount_ = 0;
}

void CMonitor::createEntries(int count) {
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  // A count of 0 or less leaves the array null, so filledCount stays 0 whatever the callback later
  // adds to deviceCount_.
  devices_.reset(count > 0 ? new DeviceEntry[count] : nullptr);
  deviceCapacity_ = count > 0 ? count : 0;
  deviceCount_ = 0;
}

// Serves both enumeration passes, told apart by whether the array exists. With three devices the
// counting pass raises deviceCount_ to 3, createEntries(3) sets it back to 0 with capacity 3, and
// the filling calls use entries 0, 1 and 2; a fourth device is logged and skipped.
int CMonitor::enumWindowsHidCallback(int value, const char* printerName, const char* portName) {
  (void)value;
  auto scope = traceScope("CMonitor::enumWindowsHidCallback()");
  if (!printerName || !portName) return static_cast<int>(E_FAIL);
  CMonitor& monitor = global();
  std::lock_guard<std::recursive_mutex> hold(monitor.devicesLock_);
  if (!monitor.devices_) {
    ++monitor.deviceCount_;  // the counting pass
    return 0;
  }
  // A device that arrived between the two passes finds no entry; the count never passes the
  // array's size, since every later loop over the entries goes by it.
  if (monitor.deviceCount_ >= monitor.deviceCapacity_) {
    monitor.logError(std::string("No entry left for device ") + portName);
    return 0;
  }
  DeviceEntry& entry = monitor.devices_[monitor.deviceCount_++];
  entry.lookupFriendlyName(printerName);
  entry.setPortName(portName);
  return 0;
}

int CMonitor::Enum() {
  // The logger is made here and not in the constructor because it takes the configured path and
  // product, which readConfiguration fills first. Until then log calls do nothing. A later Enum
  // keeps the existing logger.
  if (!BasicLogger::hasInstance()) {
    const std::string* path = configPath_.empty() ? nullptr : &configPath_;
    const std::string* product = productKey_.empty() ? nullptr : &productKey_;
    BasicLogger::setInstance(std::make_unique<ScanLogger>(prefix_, path, product));
  }
  auto scope = traceScope("CMonitor::Enum()");
  // This drops the previous client, so channels opened through it must be closed beforehand, as
  // rebuildDevices does.
  client_ = std::make_unique<NqsClient>(prefix_ + "ralq", "", 0);

  int counted = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    // The callback counts only while the array is null, so the old entries must go before the
    // first pass.
    devices_.reset();
    deviceCapacity_ = deviceCount_ = 0;
  }
  if (client_->NqsEnumWindowsHids("ALL_TRANSPORT", enumWindowsHidCallback) == 0) {
    // createEntries takes the same lock again, which the recursive mutex permits. Holding it here
    // makes reading the count and replacing the array one step.
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    counted = deviceCount_;
    createEntries(counted);
  } else {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    // A pass that failed halfway may have counted some devices. The array stays null, so the calls
    // below fill nothing.
    deviceCount_ = 0;
  }

  int network = client_->NqsEnumWindowsHids("NETWORK_TRANSPORT", enumWindowsHidCallback);
  logInfo("NQS enumHids NETWORK = " + std::to_string(countDevices("NETWORK_TRANSPORT")));
  if (network) logError("NQS client failure in enumHids Network");
  int local = client_->NqsEnumWindowsHids("LOCAL_TRANSPORT", enumWindowsHidCallback);
  if (local) logError("NQS client failure in enumHids Local");

  int count;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    count = filledCount();
  }
  for (int i = 0; i < count; ++i) {
    std::string port;
    {
      std::lock_guard<std::recursive_mutex> hold(devicesLock_);
      port = devices_[i].portName();
    }
    int handle = 0;
    // The library is asked without the lock; the lock is taken again below only to write the
    // answers into the entry.
    client_->NqsEnumSpecificHid(port.c_str(), &handle);
    char transport[260] = {};
    int length = 0;
    client_->NqsGetStringHid(handle, vx::hid::kTransportProperty, transport, sizeof transport, &length);
    transport[sizeof transport - 1] = 0;
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    devices_[i].setHandle(handle);
    // The transport string alone decides whether a device is local, and with it whether it counts
    // for the tray icon.
    if (std::string(transport) == vx::hid::kTransportUsb) devices_[i].setLocal(1);
    devices_[i].setConfigPath(configPath_);
  }
  // The local count is logged only now because the loop above has just set the flags it depends
  // on.
  logInfo("NQS enumHids LOCAL = " + std::to_string(countDevices("LOCAL_TRANSPORT")));
  // A failed local enumeration discards the network entries too and makes startUp give up, while a
  // failed network enumeration is only logged.
  if (local) {
    destroyEntries();
    return 0;
  }
  return 1;
}

int CMonitor::countDevices(const char* transport) {
  // Any other name, and null, selects the devices that are not local.
  bool wantLocal = std::string(transport ? transport : "") == "LOCAL_TRANSPORT";
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  int n = 0;
  // Adds 1 when the entry's kind matches the wanted one. With one local entry among three,
  // "LOCAL_TRANSPORT" gives 1 and "NETWORK_TRANSPORT" gives 2.
  for (int i = 0; i < filledCount(); ++i) n += (devices_[i].local() == 1) == wantLocal;
  return n;
}

int CMonitor::countUnopened() {
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  int n = 0;
  // An entry that is open but not registered still counts, since it delivers no reports yet;
  // openAll then retries only the registration.
  for (int i = 0; i < filledCount(); ++i) n += !devices_[i].open() || !devices_[i].registered();
  return n;
}

int CMonitor::GetNumOfFailedLocals() {
  auto scope = traceScope("CMonitor::GetNumOfFailedLocals()");
  struct Local {
    int handle;
    bool usable;
  };
  // What the check needs is copied under the lock, so that the state queries below run without it.
  std::vector<Local> locals;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    for (int i = 0; i < filledCount(); ++i)
      if (devices_[i].local())
        locals.push_back({devices_[i].handle(), devices_[i].open() && devices_[i].registered()});
  }
  int failed = 0;
  for (const auto& local : locals) {
    int state = 0;
    // The tests short-circuit: a device that is not open and registered fails without a library
    // call. A state query that returns an error counts as a failure too.
    if (!local.usable || !client_ || client_->NqsGetCurrentStateHid(local.handle, &state) != 0 ||
        state == vx::hid::kStateFailed)
      ++failed;
  }
  if (scope) scope->setResult(failed);
  return failed;
}

void CMonitor::setDeviceState(int handle, int state) {
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  // A handle that no entry has changes nothing.
  for (int i = 0; i < filledCount(); ++i)
    if (devices_[i].handle() == handle) {
      devices_[i].setState(state);
      return;
    }
}

int CMonitor::Init() {
  auto scope = traceScope("CMonitor::Init()");
  // The channels are opened first because chooseStateIcon judges the local devices by their open
  // and registered flags.
  openAll();
  int locals = countDevices("LOCAL_TRANSPORT");
  if (locals > 0) setTrayIcon(chooseStateIcon(), NIM_MODIFY);
  return 1;
}

void CMonitor::openAll() {
  int count;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    count = filledCount();
  }
  if (count == 0 || !client_) {
    logError("No Devices attached!");
    return;
  }
  for (int i = 0; i < count; ++i) {
    int handle, open, registered;
    {
      std::lock_guard<std::recursive_mutex> hold(devicesLock_);
      // The lock was released since the count was taken, so the array may have shrunk in the
      // meantime.
      if (i >= filledCount()) return;
      handle = devices_[i].handle();
      open = devices_[i].open();
      registered = devices_[i].registered();
    }
    if (open && registered) continue;
    // A device already open goes straight to registration and is not opened a second time.
    bool opened = open || client_->NqsOpenHid(handle) == 0;
    if (!opened) {
      std::lock_guard<std::recursive_mutex> hold(devicesLock_);
      // One device that will not open does not hold up the rest. It stays unopened, so
      // countUnopened makes the timer try it again.
      devices_[i].setRegistered(0);
      logInfo("NQS openHid = FAILED");
      logInfo("Opening: " + std::to_string(handle));
      continue;
    }
    logInfo("NQS openHid = 0");
    logInfo("Opening: " + std::to_string(handle));
    {
      std::lock_guard<std::recursive_mutex> hold(devicesLock_);
      devices_[i].setOpen(1);
    }
    if (registered) continue;
    // Starts as a failure, so the entry is marked registered only when both the report and the
    // notification registration succeed. If either fails, the device stays open and the next
    // openAll repeats both.
    int result = 1;
    if (client_->NqsRegisterForReportsHid(handle, reportCallback) != 0) {
      logError("NQS client failure in registerForReportsHid");
    } else {
      int rc = client_->NqsRegisterForNotificationsHid(handle, notificationCallback);
      logInfo("NQS registerForNotificationsHid = " + std::to_string(rc));
      if (rc) logError("NQS client failure in registerForNotificationsHid");
      result = rc;
    }
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    devices_[i].setRegistered(result == 0 ? 1 : 0);
  }
}

void CMonitor::closeAll() {
  if (!client_) return;
  // The library is called without devicesLock_ because its callbacks take that lock themselves;
  // holding it during a call that waits for a callback would block both threads.
  std::vector<int> handles;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    for (int i = 0; i < filledCount(); ++i) handles.push_back(devices_[i].handle());
  }
  for (int handle : handles) {
    // Both registrations are withdrawn before the handle they belong to is closed. A failure is
    // logged and the remaining steps still run.
    if (client_->NqsUnregisterForReportsHid(handle)) logError("NQS client failure in unregisterForReportsHid");
    if (client_->NqsUnregisterForNotificationsHid(handle))
      logError("NQS client failuer in unregisterForNotificationsHid");
    if (client_->NqsCloseHid(handle)) logError("NQS client failure in closeHid");
  }
  // Clearing the flags makes countUnopened report every entry, which is what lets the timer reopen
  // the channels later.
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  for (int i = 0; i < filledCount(); ++i) {
    devices_[i].setRegistered(0);
    devices_[i].setState(0);
    devices_[i].setOpen(0);
  }
}

// ---- Tray icon --------------------------------------------------------------------------------

int CMonitor::chooseStateIcon() {
  // With two local devices and one failed, 2 differs from 1 and the working icon is chosen. With
  // no local devices 0 equals 0 and gives the failed icon, so callers check for a local device
  // first.
  return countDevices("LOCAL_TRANSPORT") == GetNumOfFailedLocals() ? kIconFailed : kIconWorking;
}

void CMonitor::setTrayIcon(int iconId, DWORD action) {
  // A notification can arrive before the window exists, and an icon needs a window to send its
  // messages to.
  if (!window_) return;
  trayIcon_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  trayIcon_.hWnd = window_;
  trayIcon_.uID = kTrayIconId;
  trayIcon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  trayIcon_.uCallbackMessage = kTrayCallback;
  trayIcon_.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(iconId));
  // The tip field holds 63 characters and a NUL.
  std::string tip = tipText_.substr(0, 63);
  // Clearing the whole field ends the shorter text with a NUL and leaves nothing of an earlier
  // tip.
  std::memset(trayIcon_.szTip, 0, sizeof trayIcon_.szTip);
  std::memcpy(trayIcon_.szTip, tip.data(), tip.size());
  // There is nothing to modify until an add has succeeded, so such a change is dropped.
  if (action == NIM_MODIFY && !trayAdded_) return;
  if (Shell_NotifyIconA(action, &trayIcon_)) {
    // Recorded only on success, so trayIconId_ names the icon the shell last accepted.
    trayIconId_ = iconId;
    if (action == NIM_ADD) trayAdded_ = true;
  }
}

void CMonitor::updateInkIcon() {
  std::vector<int> locals;
  bool low = false;
  {
    std::lock_guard<std::recursive_mutex> hold(devicesLock_);
    // One local device that is low on ink is enough to choose the low-ink icon.
    for (int i = 0; i < filledCount(); ++i)
      if (devices_[i].local() && devices_[i].isInkLow(DeviceEntry::kInkThreshold)) low = true;
  }
  setTrayIcon(low ? kIconInkLow : kIconWorking, NIM_MODIFY);
}

// ---- Start-up and the window ------------------------------------------------------------------

void CMonitor::readConfiguration() {
  // Without a configured path nothing is set and settingsKey_ stays empty. A path "Software\X"
  // with product "P" gives the settings key "Software\X\P\AIO"; with no product the key is the
  // path itself.
  if (auto path = launcher_->configText(kConfigRegistryPath)) {
    configPath_ = *path;
    settingsKey_ = *path;
    // The substring test is case-sensitive. Only a flag of 1 makes onTimer look at the ink.
    oemFlag_ = configPath_.find("Vorn") != std::string::npos ? 1 : 0;
    if (auto product = launcher_->configText(kConfigProductKey)) {
      productKey_ = *product;
      settingsKey_ += "\\" + *product + "\\AIO";
    }
  }
}

int CMonitor::Run(HINSTANCE instance, const char* commandLine) {
  int exitCode = 0;
  if (!startUp(instance, commandLine, &exitCode)) return exitCode;
  MSG message;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

bool CMonitor::startUp(HINSTANCE instance, const char* commandLine, int* exitCode) {
  *exitCode = 0;
  // A null instance keeps the resource module given to the constructor.
  if (instance) instance_ = instance;
  readConfiguration();
  instanceName_ = instanceNameFor(prefix_, sessionId_);
  tipText_ = loadString(instance_, kStringTip);
  // The switch must be the whole command line; case does not matter.
  bool closeRunning = commandLine && lstrcmpiA(commandLine, "-u") == 0;

  bool taken = false;
  instanceLock_ = vx::session::InstanceLock::Acquire(instanceName_, &taken);
  if (!instanceLock_) {
    // Another monitor holds the lock. Its window is found by the same name as class and title, and
    // SendMessageA returns only after that window has handled the close request.
    if (taken && closeRunning)
      if (HWND running = FindWindowA(instanceName_.c_str(), instanceName_.c_str()))
        SendMessageA(running, WM_CLOSE, 0, 0);
    return false;
  }
  // Nothing was running, so there is nothing to close. The lock just taken is given back and no
  // monitor starts.
  if (closeRunning) {
    instanceLock_.reset();
    return false;
  }
  // Enumeration comes before the window because onCreate asks for the local devices when it
  // decides whether to add the tray icon.
  if (!Enum()) return false;
  // The value -1 covers every thread of the process, and the call has to precede the first
  // top-level window.
  ImmDisableIME(static_cast<DWORD>(-1));
  if (!createWindow()) return false;
  // Init needs the window for its icon change. The watches come last, since their callbacks
  // capture the window handle.
  Init();
  startWatches();
  return true;
}

int CMonitor::createWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TrayWndProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(kIconClass));
  wc.hIconSm = LoadIconA(instance_, MAKEINTRESOURCEA(kIconClassSmall));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The name must match the one FindWindowA looks for in startUp, or a later start could not close
  // this monitor.
  wc.lpszClassName = instanceName_.c_str();
  RegisterClassExA(&wc);
  // CreateWindowExA sends WM_CREATE before it returns, so onCreate can already have set window_
  // and added the icon by the next line.
  HWND window = CreateWindowExA(0, instanceName_.c_str(), instanceName_.c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                instance_, nullptr);
  if (window) window_ = window;
  return window != nullptr;
}

void CMonitor::startWatches() {
  // The callbacks keep their own copy of the handle, so they read no member of the monitor.
  HWND window = window_;
  std::string why;
  if (!powerWatch_.Start(prefix_ + "rune",
                         [window](bool sleeping) {
                           // Synchronous, so the channels are closed before the system sleeps.
                           SendMessageA(window, WM_POWERBROADCAST,
                                        sleeping ? PBT_APMSUSPEND : PBT_APMRESUMEAUTOMATIC, 0);
                         },
                         &why))
    logError("Power events are not watched: " + why);
  // Posted, not sent: the watch does not wait while the message loop rebuilds the list.
  if (!deviceWatch_.Start([window] { PostMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); }, &why))
    logError("Device changes are not watched: " + why);
}

void CMonitor::onCreate(HWND window) {
  window_ = window;
  // Makes the first timer tick run openAll even if no device is left unopened.
  reopenPending_ = 1;
  // No channel is open yet, so the icon starts as failed; Init changes it once openAll has run.
  if (countDevices("LOCAL_TRANSPORT") > 0) setTrayIcon(kIconFailed, NIM_ADD);
  logInfo("Starting Session Controller Server: ");
  sessionServer_->start();
  SetTimer(window, kTimerId, kTimerPeriodMs, nullptr);
}

void CMonitor::onDestroy() {
  logInfo("Received WM_DESTROY");
  if (window_) KillTimer(window_, kTimerId);
  instanceLock_.reset();
  // WM_CLOSE and WM_DESTROY both lead here, so this can run twice for one window. Clearing
  // trayAdded_ keeps the icon from being deleted a second time.
  if (trayAdded_) {
    Shell_NotifyIconA(NIM_DELETE, &trayIcon_);
    trayAdded_ = false;
  }
  logInfo("Ending Session Controller Server: ");
  sessionServer_->close();
  PostQuitMessage(0);
}

void CMonitor::onTimer() {
  // With no devices at all, openAll only says so, on every tick.
  if (countUnopened() > 0 || filledCount() == 0) openAll();
  // The count is taken again after the attempt above, so a device that still failed gets a second
  // try within the same tick.
  if (reopenPending_ == 1 || countUnopened() > 0) {
    reopenPending_ = 0;
    openAll();
  }
  if (countDevices("LOCAL_TRANSPORT") > 0) setTrayIcon(chooseStateIcon(), NIM_MODIFY);
  if (oemFlag_ == 1) updateInkIcon();
}

bool CMonitor::suspendChannels() {
  // The timer stops before the channels close; a tick in between would find them unopened and open
  // them again.
  if (window_) KillTimer(window_, kTimerId);
  closeAll();
  // Tells later power events that the channels are already closed, so PBT_APMSUSPEND after a query
  // does not close them twice.
  suspendPending_ = 1;
  return true;
}

void CMonitor::onPowerBroadcast(WPARAM event) {
  logInfo("Received WM_POWERBROADCAST");
  switch (event) {
    case PBT_APMQUERYSUSPEND:
      logInfo("WM_POWERBROADCAST --> PBT_APMQUERYSUSPEND");
      suspendChannels();
      break;
    case PBT_APMQUERYSUSPENDFAILED:
      // Undoes the query only if it was acted on here; otherwise the channels are still open and
      // the timer is still running.
      if (suspendPending_ == 1) {
        logInfo("WM_POWERBROADCAST --> PBT_APMQUERYSUSPENDFAILED");
        reopenPending_ = 1;
        suspendPending_ = 0;
        SetTimer(window_, kTimerId, kTimerPeriodMs, nullptr);
      }
      break;
    case PBT_APMSUSPEND:
      logInfo("WM_POWERBROADCAST --> PBT_APMSUSPEND");
      // Systems that sleep without asking first close the channels here.
      if (suspendPending_ != 1) suspendChannels();
      break;
    case PBT_APMRESUMECRITICAL:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
      logInfo("WM_POWERBROADCAST --> PBT_APMRESUMESUSPEND");
      // Nothing is opened at once. The channels come back on the first tick, 60000 ms after the
      // timer is set.
      reopenPending_ = 1;
      suspendPending_ = 0;
      // Several resume events may arrive for one wake-up. Setting a timer with the same window and
      // id replaces it, so only one runs.
      SetTimer(window_, kTimerId, kTimerPeriodMs, nullptr);
      break;
    default:
      logInfo("Unhandled WM_POWERBROADCAST --> " + std::to_string(event));
  }
}

void CMonitor::rebuildDevices(const char* why) {
  logInfo(why);
  // The order matters: closeAll takes the handles from the entries, and Enum then replaces the
  // client those handles were opened through.
  closeAll();
  destroyEntries();
  if (Enum() == 1) {
    // An icon that is already shown is kept and only modified by Init; a first local device
    // plugged in later gets its icon here.
    if (countDevices("LOCAL_TRANSPORT") > 0 && !trayAdded_) setTrayIcon(kIconFailed, NIM_ADD);
    Init();
  }
}

int CMonitor::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shell broadcasts this registered message when the taskbar is created. Its number is known
  // only at run time, so it cannot be a case label.
  if (!taskbarCreated_) taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  switch (message) {
    case WM_CREATE:
      onCreate(window);
      return 1;
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
      onDestroy();
      return 1;
    case WM_TIMER:
      onTimer();
      return 1;
    case WM_POWERBROADCAST:
      onPowerBroadcast(wParam);
      return 0;
    case WM_DEVICECHANGE:
      // A device came or went: the list is read afresh.
      rebuildDevices("Received WM_DEVICECHANGE");
      return 0;
    case WM_DEVMODECHANGE:
      rebuildDevices("Received WM_DEVMODECHANGE");
      return 0;
    default:
      break;
  }
  if (message == taskbarCreated_) {
    if (countDevices("LOCAL_TRANSPORT") > 0) {
      // The new taskbar has lost the old icon, so it must be added afresh, not modified.
      trayAdded_ = false;
      setTrayIcon(chooseStateIcon(), NIM_ADD);
    }
    return 0;
  }
  return 1;
}

// ---- Reports ----------------------------------------------------------------------------------

int CMonitor::GetFriendlyName(int handle, char friendlyName[260], std::string* port) {
  std::lock_guard<std::recursive_mutex> hold(devicesLock_);
  for (int i = 0; i < filledCount(); ++i)
    if (devices_[i].handle() == handle) {
      const std::string& name = devices_[i].printerName();
      // The caller's buffer must hold 260 bytes: a longer name is cut to 259 characters plus the
      // NUL. When no entry matches, neither the buffer nor the port is touched.
      size_t n = std::min<size_t>(name.size(), 259);
      std::memcpy(friendlyName, name.data(), n);
      friendlyName[n] = 0;
      currentPort_ = devices_[i].portName();
      if (port) *port = devices_[i].portName();
      return 0;
    }
  return static_cast<int>(ERROR_NOT_FOUND);
}

int CMonitor::reportCallback(int value, int handle, const unsigned char* report, int length) {
  auto scope = traceScope("CMonitor::reportCallback()");
  // A report shorter than the 8 bytes it is read as is refused.
  if (!report || length < static_cast<int>(kScanReportSize) || !value || !handle)
    return static_cast<int>(ERROR_INVALID_DATA);
  CMonitor& monitor = global();
  monitor.logInfo("HID Report = " + hexDump(report, static_cast<size_t>(length), true));
  int button = 0;
  ButtonReport decoded;
  // A report that does not decode is dropped, and the library is still told 0.
  if (decodeScanReport(&button, &decoded, report) != 0) return 0;
  // The mode decides which buttons count: modes 0 and 1 accept scan buttons, the end of a session
  // and the utility, while mode 2 accepts only button 1 and the end of a session.
  switch (decoded.mode) {
    case 0:
    case 1:
      if (button == 1 || button == 2 || button == 3 || button == 6 || button == kButtonEndSession)
        monitor.RequestScan(button, decoded, handle);
      else if (button == kButtonStartUtility) {
        // A configured program is started as given; without one, the plain name is looked up on
        // the search path.
        std::string tandrel = monitor.launcher().configuredProgram("tandrel");
        monitor.launcher().runProgram({tandrel.empty() ? "tandrel" : tandrel, "-h202"}, false,
                                      /*searchPath=*/tandrel.empty());
      }
      return 0;
    case 2:
      if (button == 1 || button == kButtonEndSession) monitor.RequestScan(button, decoded, handle);
      return 0;
    default:
      return static_cast<int>(ERROR_INVALID_DATA);
  }
}

int CMonitor::RequestScan(int buttonCode, ButtonReport report, int handle) {
  auto scope = traceScope("CMonitor::RequestScan()");
  // One monitor runs per desktop session, so a press is acted on only in the session that is
  // active.
  if (!vx::session::SessionActive()) {
    logInfo("CMonitor::RequestScan Not Active session");
    return 0;
  }
  if (buttonCode < 0 || handle == 0) {
    logError("ERROR_INVALID_DATA");
    return static_cast<int>(ERROR_INVALID_DATA);
  }
  char name[260] = {};
  std::string port;  // this request's own port, whatever other threads report meanwhile
  // Ending a session stores no message and starts no handler. If the device has gone from the list
  // there is no port, and nothing is released.
  if (buttonCode == kButtonEndSession) {
    if (GetFriendlyName(handle, name, &port) == 0) {
      logInfo("Ending Session for Port: " + port);
      SessionControllerClient(prefix_, port).release();
    }
    return 0;
  }
  ScanMessage message;
  if (report.reportId == kScanReportId) {
    if (report.mode == 0 || report.mode == 1) {
      message.Request = SCAN_TO_APP;
    } else if (report.mode == 2 && buttonCode == 1) {
      // In mode 2 the device asks for the list of applications, and this also opens a session for
      // its port, which the end-session button releases.
      message.Request = SEND_APPLIST;
      if (GetFriendlyName(handle, name, &port) == 0) {
        logInfo("Starting Session for Port: " + port);
        SessionControllerClient(prefix_, port).add();
      }
    }
  }
  // A resolution of 0 becomes 150. This has to happen before paperExtents below, which computes
  // the extents from these values.
  message.dpiX = report.dpiX ? report.dpiX : 150;
  message.dpiY = report.dpiY ? report.dpiY : 150;
  message.ColorMode = buttonCode == kButtonColor ? 1 : 2;
  message.ButtonID = static_cast<uint32_t>(buttonCode);
  message.AppIndex = static_cast<uint32_t>(report.appIndex);
  message.Content = 2;
  char transport[260] = {};
  int length = 0;
  if (client_) client_->NqsGetStringScanner(handle, vx::hid::kTransportProperty, transport, sizeof transport, &length);
  // The last byte is forced to NUL, so the comparisons below end within the buffer whatever the
  // library wrote.
  transport[sizeof transport - 1] = 0;
  // A transport that matches neither string leaves the message's initial TransportType.
  if (std::string(transport) == vx::hid::kTransportUsb) message.TransportType = SC_TRANSPORT_LOCAL;
  if (std::string(transport) == vx::hid::kTransportNetwork) message.TransportType = SC_TRANSPORT_NETWORK;
  // The device may have gone in a rebuild since the press; without its name no request is made.
  if (GetFriendlyName(handle, name, &port) != 0) {
    logError("GetFriendlyName failure");
    return 0;
  }
  message.FriendlyName = name;
  paperExtents(report.paperCode, message.dpiX, message.dpiY, &message.xExtent, &message.yExtent);

  // The message is stored before the handler starts, because the handler is passed only the
  // number.
  int number = storeScanMessage(message);
  if (number < 0) {
    // Without the message the scan handler has nothing to do: it is not started.
    logError("The scan message could not be stored under " + settingsKey_);
    return 0;
  }
  LogScanDataMsg(&message);
  std::string handler = launcher_->configuredProgram("oqle");
  // With prefix "abcd" the fallback is "abcdoqle" in the program folder.
  if (handler.empty()) handler = launcher_->programFolder() + "/" + prefix_ + "oqle";
  std::vector<std::string> argv{handler, "DeviceMonitorRequest", std::to_string(number)};
  logInfo("LaunchProgram =>" + argv[0] + " " + argv[1] + " " + argv[2]);
  // The handler runs in the program's folder, as the monitor's siblings expect.
  launcher_->runProgram(argv, false, false, launcher_->programFolder());
  return 0;
}

int CMonitor::storeScanMessage(const ScanMessage& message) {
  // The test for a free name and the write must be one step, or two simultaneous requests could
  // pick the same number.
  std::lock_guard<std::mutex> hold(valueLock_);
  if (nextValue_ == 0) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The set bit keeps the counter from being 0, which means not yet seeded, and the mask below
    // removes it again. A random 5 is stored as 0x8005 and gives number 5, then 6.
    nextValue_ = static_cast<unsigned>(std::rand()) | 0x8000u;
  }
  auto bytes = message.toBytes();
  // The number is unique among the values waiting for the handler, so no request overwrites
  // another.
  for (int tries = 0; tries < 32768; ++tries) {
    int number = static_cast<int>(nextValue_++ & 0x7fff);
    std::string name = scanValueName(number);
    if (scanValueExists(settingsKey_, name)) continue;
    // A failed write ends the search with -1; no other number is tried.
    return writeRegistryBinary(HKEY_LOCAL_MACHINE, settingsKey_, name, bytes.data(), bytes.size()) ? number : -1;
  }
  return -1;
}

void CMonitor::LogScanDataMsg(const ScanMessage* message) {
  if (!BasicLogger::hasInstance()) return;
  BasicLogger& logger = BasicLogger::getInstance();
  // The heading and the fields belong to different log categories, so either can appear without
  // the other. A null message logs the heading alone.
  if (logger.isEnabled(LogSCW, kLogInfo)) logger.log(LogSCW, kLogInfo, "CMonitor::LogScanDataMsg");
  if (!message || !logger.isEnabled(LogMON, kLogInfo)) return;
  auto line = [&](const std::string& field, const std::string& value) {
    logger.log(LogMON, kLogInfo, "pScanMsg->" + field + " = " + value);
  };
  line("Request", message->Request == SCAN_TO_APP    ? "SCAN_TO_APP"
                  : message->Request == SEND_APPLIST ? "SEND_APPLIST"
                                                     : "UNKNOWN");
  line("FriendlyName", message->FriendlyName);
  line("TransportType", message->TransportType == SC_TRANSPORT_LOCAL     ? "SC_TRANSPORT_LOCAL"
                        : message->TransportType == SC_TRANSPORT_NETWORK ? "SC_TRANSPORT_NETWORK"
                                                                         : "UNKNOWN");
  line("DPI.x", std::to_string(message->dpiX));
  line("DPI.y", std::to_string(message->dpiY));
  line("ButtonID", std::to_string(message->ButtonID));
  line("AppIndex", std::to_string(message->AppIndex));
  line("Content", std::to_string(message->Content));
  line("ColorMode", std::to_string(message->ColorMode));
  line("Area.xPos", std::to_string(message->xPos));
  line("Area.yPos", std::to_string(message->yPos));
  line("Area.xExtent", std::to_string(message->xExtent));
  line("Area.yExtent", std::to_string(message->yExtent));
}

int CMonitor::notificationCallback(int handle, int kind, int code) {
  auto scope = traceScope("CMonitor::notificationCallback()");
  CMonitor& monitor = global();
  // The tray icon speaks only for local devices, so without one a notification has nothing to
  // change.
  if (kind != vx::hid::kNotifyHid || monitor.countDevices("LOCAL_TRANSPORT") == 0) return 0;
  if (code == vx::hid::kNotifyOpenOkay) {
    monitor.logInfo("received notificationCallback NOTIFICATION_HID_OPEN_OKAY");
    monitor.setDeviceState(handle, 1);
    // One device that opened is enough for the working icon, the same rule as in chooseStateIcon.
    monitor.setTrayIcon(kIconWorking, NIM_MODIFY);
  } else if (code == vx::hid::kNotifyOpenError) {
    monitor.logInfo("received notificationCallback NOTIFICATION_HID_OPEN_ERROR");
    monitor.setDeviceState(handle, 0);
    // With two local devices and one failure the icon stays as it is; only when both fail does it
    // change. The failures are asked from the library afresh, not read from the state just stored.
    if (monitor.countDevices("LOCAL_TRANSPORT") == monitor.GetNumOfFailedLocals())
      monitor.setTrayIcon(kIconFailed, NIM_MODIFY);
  } else {
    monitor.logInfo("notificationCallback NOT HANDLED");
  }
  return 0;
}
