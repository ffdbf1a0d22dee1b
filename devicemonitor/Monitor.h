// The device monitor: one instance per program and desktop session. It enumerates the devices
// the communication library knows, keeps a report channel open to each, shows a tray icon for
// the locally attached ones and turns scan-button reports into scan requests.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "devicemonitor/DeviceEntry.h"
#include "devicemonitor/Launcher.h"
#include "devicemonitor/NqsClient.h"
#include "devicemonitor/ScanMessage.h"
#include "devicemonitor/SessionController.h"
#include "platform/hid/device_watch.h"
#include "platform/session/session.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#ifndef WM_DEVMODECHANGE
#define WM_DEVMODECHANGE 0x001B
#endif
#ifndef WM_POWERBROADCAST
#define WM_POWERBROADCAST 0x0218
#endif
#ifndef WM_DEVICECHANGE
#define WM_DEVICECHANGE 0x0219
#endif
#ifndef PBT_APMQUERYSUSPEND
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMQUERYSUSPENDFAILED 0x0002
#define PBT_APMSUSPEND 0x0004
#define PBT_APMRESUMECRITICAL 0x0006
#define PBT_APMRESUMESUSPEND 0x0007
#define PBT_APMRESUMEAUTOMATIC 0x0012
#endif
#ifndef DBT_DEVNODES_CHANGED
#define DBT_DEVNODES_CHANGED 0x0007
#endif

// Resources of the monitor's bundle.
constexpr int kIconClass = 107;
constexpr int kIconClassSmall = 108;
constexpr int kIconWorking = 131;
constexpr int kIconFailed = 132;
constexpr int kIconInkLow = 135;
constexpr int kStringTip = 115;
constexpr UINT kTrayCallback = 1025;
constexpr UINT kTrayIconId = 107;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 60000;

// Menu commands of the tray menu.
constexpr UINT kCommandExit = 105;
constexpr UINT kCommandSupport = 32772;
constexpr UINT kCommandButtonSettings = 32773;
constexpr UINT kCommandAdvisor = 32780;
constexpr UINT kCommandImaging = 32781;

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The command chosen in the tray menu, 0 when it was dismissed.
int showTrayMenu(HWND window);

class CMonitor {
 public:
  // The prefix, program folder and resources of the running program.
  CMonitor();
  // For tests: a given prefix, folder for sibling programs, and resource module.
  CMonitor(std::string prefix, std::string programFolder, HINSTANCE resources);
  virtual ~CMonitor();
  CMonitor(const CMonitor&) = delete;
  CMonitor& operator=(const CMonitor&) = delete;

  // The program's monitor: the one most recently constructed and alive.
  static CMonitor& global();

  virtual void destroyEntries();
  // 0 with the printer name and port of the device with that handle; 1168 when none has it.
  virtual int GetFriendlyName(int handle, char friendlyName[260], std::string* port = nullptr);
  virtual void LogScanDataMsg(const ScanMessage* message);

  // The whole life of the program; the exit code.
  int Run(HINSTANCE instance, const char* commandLine);
  // Run up to its message loop: false with the exit code when the program stops early.
  bool startUp(HINSTANCE instance, const char* commandLine, int* exitCode);
  int Enum();
  int Init();
  void openAll();
  void closeAll();
  int countDevices(const char* transport);
  int countUnopened();
  int GetNumOfFailedLocals();
  void setDeviceState(int handle, int state);
  // 0 = handled; anything else is passed to DefWindowProcA.
  int WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void updateInkIcon();

  static int enumWindowsHidCallback(int value, const char* printerName, const char* portName);
  static int reportCallback(int value, int handle, const unsigned char* report, int length);
  static int notificationCallback(int handle, int kind, int code);
  int RequestScan(int buttonCode, ButtonReport report, int handle);

  // Makes an array of `count` fresh entries for the filling pass and resets the count to 0.
  void createEntries(int count);
  int deviceCount() const { return deviceCount_; }
  int deviceCapacity() const { return deviceCapacity_; }
  DeviceEntry* devices() { return devices_.get(); }
  const std::string& configPath() const { return configPath_; }
  void setConfigPath(const std::string& path) { configPath_ = path; }

  // For the tray code and tests.
  Launcher& launcher() { return *launcher_; }
  HWND window() const { return window_; }
  HINSTANCE resources() const { return instance_; }
  const std::string& prefix() const { return prefix_; }
  const std::string& instanceName() const { return instanceName_; }
  const std::string& settingsKey() const { return settingsKey_; }
  int trayIconId() const { return trayIconId_; }
  int oemFlag() const { return oemFlag_; }
  SessionControllerServer& sessionServer() { return *sessionServer_; }
  // "Monitor_<prefix>_<session>_running" in lower case: the lock, window class and title.
  static std::string instanceNameFor(const std::string& prefix, const std::string& session);

 private:
  void readConfiguration();
  int createWindow();
  void setTrayIcon(int iconId, DWORD action);
  int chooseStateIcon();  // 132 when every local device failed, else 131
  void onCreate(HWND window);
  void onDestroy();
  void onTimer();
  void onPowerBroadcast(WPARAM event);
  void rebuildDevices(const char* why);
  void startWatches();
  bool suspendChannels();
  // The free value number for a scan message, its value written; -1 when writing failed.
  int storeScanMessage(const ScanMessage& message);
  // The entries filled so far; 0 during the counting pass, when the count has no array yet.
  int filledCount() const { return devices_ ? deviceCount_ : 0; }
  void logInfo(const std::string& text);
  void logError(const std::string& text);

  std::unique_ptr<Launcher> launcher_;
  HMODULE serviceObjects_ = nullptr;
  int serviceObject0_ = 0;
  int serviceObject2_ = 0;
  HWND window_ = nullptr;
  std::string tipText_;
  std::string instanceName_;
  std::string prefix_;
  std::string settingsKey_;
  std::string configPath_;
  std::string productKey_;
  NOTIFYICONDATAA trayIcon_{};
  std::unique_ptr<vx::session::InstanceLock> instanceLock_;
  std::string sessionId_;
  int suspendPending_ = 0;
  std::unique_ptr<NqsClient> client_;
  // Guards the device array and the entries' flags: the library's threads read them while the
  // main thread rebuilds the array. Never held across a library call.
  std::recursive_mutex devicesLock_;
  std::unique_ptr<DeviceEntry[]> devices_;
  int deviceCapacity_ = 0;
  int deviceCount_ = 0;
  std::unique_ptr<SessionControllerServer> sessionServer_;
  std::string currentPort_;
  int oemFlag_ = 0;
  int reopenPending_ = 0;
  HINSTANCE instance_ = nullptr;
  int trayIconId_ = 0;
  bool trayAdded_ = false;
  UINT taskbarCreated_ = 0;
  std::mutex valueLock_;  // picks and writes scan-message values one at a time
  unsigned nextValue_ = 0;
  vx::session::PowerWatch powerWatch_;
  vx::hid::DeviceWatch deviceWatch_;
};
