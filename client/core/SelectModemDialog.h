// The choice of the one fax modem the server is to use. The dialog learns the server's devices
// from configuration events (synchronously while the device list is asked for, asynchronously
// while the server detects modems), asks each modem for its name on its serial port, lists them,
// removes every other device from the server and configures the chosen one with the client's
// initialisation string.
//
// While it learns the ports it changes none: a port found busy (sending or receiving) leaves
// every device as the server has it. A choice cancelled gives every port it made idle back the
// flags the server had for it. A port that only waits for calls is made idle, and the
// dialog waits for the server's report that it let go of the port before asking the modem. A
// choice confirmed while a fax is sent or received changes nothing either: the user is told the
// modem is busy and may confirm again once the line is free.
#pragma once

#include <map>
#include <vector>

#include "classlib/controls/WKListBoxEx.h"
#include "client/core/EventListeners.h"
#include "client/core/VendrixDialogTest.h"
#include "platform/mfc/dialog.h"
#include "shared/DeviceRecord.h"

inline constexpr UINT kSelectModemTemplate = 130;
inline constexpr int kModemList = 1002;
inline constexpr int kModemMessage = 1003;
inline constexpr int kModemPortText = 1004;
// The three looks of the dialog in test mode, by test case.
inline constexpr int kModemTestDetecting = 130;
inline constexpr int kModemTestList = 230;
inline constexpr int kModemTestEmpty = 330;

class SelectModemDialog : public ConfigurationEventsIF, public CDialog, public VendrixDialogTest {
 public:
  explicit SelectModemDialog(CWnd* parent = nullptr);

  void Subscribe() override;
  void Unsubscribe() override;

  // Asks the server for its devices; TRUE when it answered and one of them is sending or
  // receiving. When none is, the ports are made idle for the choice.
  BOOL IsModemInUse();
  // Asks the server to detect modems; their devices arrive as events, then the end of the list.
  void RequestDetection();
  void SetAlwaysShow(BOOL show) { AlwaysShow = show; }
  int GetDeviceCount() const { return static_cast<int>(Devices.size()); }
  CString GetSelectedModemName() const { return SelectedName; }
  BOOL HasWarnedUser() const { return UserWarned; }

  void OnSettingChanged(LPVOID setting) override;
  void OnDeviceChanged(LPVOID device) override;
  void OnDeviceListEmpty() override;
  void OnConfigurationReload() override;

  // The device stored in section "Modem", with the client's initialisation string, to the
  // server; FALSE while a fax is sent or received, or when the server refused. With no device
  // stored nothing is sent and nothing refused (TRUE).
  BOOL ConfigureFaxDevice();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void ShowTestContent() override;

  // 0 when "COMn" opens for reading and writing without sharing, else the error
  // (ERROR_ACCESS_DENIED when another program holds it). The port is closed again.
  static DWORD TestComPort(int port);

  // The devices and names as the dialog holds them (for the list and for tests).
  const std::vector<vx::shared::DeviceRecord>& GetDevices() const { return Devices; }
  const std::vector<CString>& GetModemNames() const { return ModemNames; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Makes a port idle for the choice (TRUE), or notes that it is busy (FALSE).
  BOOL CheckDevicePort(vx::shared::DeviceRecord& record);
  // The ports made idle for a choice that is not made get back the flags the server had for them.
  void GiveBackIdledPorts();
  // `record` with the client's initialisation string to the server (see ConfigureFaxDevice).
  BOOL ConfigureDevice(vx::shared::DeviceRecord record);
  void KeepDevice(const vx::shared::DeviceRecord& record);
  // Serves messages until the server has reported every port in AwaitedPorts free.
  void WaitForReleasedPorts();
  void ProbeModems();
  void ScanPortsForAnotherProgram();
  CString AskModemName(const vx::shared::DeviceRecord& record);
  void FillList();
  void ShowListLook();
  static bool IsFirstRun();

  CWKListBoxEx ModemList;
  CString MessageText;
  CString PortText;
  std::vector<vx::shared::DeviceRecord> Devices;
  std::vector<CString> ModemNames;
  // Devices reported while the ports are learnt; changed only when none of them is busy.
  std::vector<vx::shared::DeviceRecord> Learnt;
  // Ports made idle for the choice whose receive session the server has yet to end.
  std::vector<int> AwaitedPorts;
  // By port: whether the server's last report had it held by a receive session.
  std::map<int, bool> ReceiveHolds;
  // By port: the server's record of a port as it was before the choice made it idle.
  std::map<int, vx::shared::DeviceRecord> IdledPorts;
  CString SelectedName;
  bool DetectMode = true;
  bool InitialisingMode = true;
  bool ModemBusy = false;
  bool ListComplete = false;
  bool DetectionRequested = false;
  BOOL AlwaysShow = TRUE;
  BOOL UserWarned = FALSE;
};
