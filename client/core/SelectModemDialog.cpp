#include "client/core/SelectModemDialog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "classlib/controls/WKSerialCommFile.h"
#include "client/core/EventHandler.h"
#include "client/core/ModemSpeaker.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

using vx::shared::DeviceRecord;

namespace {

constexpr UINT kSearching = 32933;
constexpr UINT kChooseModem = 32944;
constexpr UINT kFoundDevice = 32945;
constexpr UINT kAskingModem = 32946;
constexpr UINT kUnknownModem = 32942;
constexpr UINT kModemRow = 32846;
constexpr UINT kPortHeldCaption = 57365;
constexpr UINT kPortHeld = 57364;
constexpr UINT kAppCaption = 57355;
constexpr UINT kModemBusy = 57418;
constexpr int kLastScannedPort = 21;
constexpr uint16_t kPortChosenClear = 0x08;
// How long the choice waits for the server to let go of the ports it waited for calls on.
constexpr DWORD kPortReleaseWaitMs = 10000;

// Serves this thread's windows while `waiting` holds, at most `bound_ms`. A quit message ends the
// wait and is put back for the loop that owns it.
void ServeWindowsWhile(const std::function<bool()>& waiting, DWORD bound_ms) {
  const DWORD start = ::GetTickCount();
  while (waiting()) {
    const DWORD waited = ::GetTickCount() - start;
    if (waited >= bound_ms) break;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(bound_ms - waited, 50), QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

// What the modem on `port` answers to "ati3" (empty when it says nothing); false when the port
// does not open. Runs on a thread of its own: the reads wait out the port's time limits.
bool ReadModemReply(int port, std::string* reply) {
  CWKSerialCommConfig config;
  config.m_nPort = static_cast<BYTE>(port - 1);
  CWKSerialCommFile file;
  if (!file.Open(config)) return false;
  char buffer[129] = {};
  UINT got = 0;
  try {
    // The command alone: a terminating zero byte would reach the modem and come back in its echo.
    static constexpr char kAskName[] = "ati3\r\n";
    file.Write(kAskName, sizeof kAskName - 1);
    // The echo can come before the answer, in a read of its own: read on until the modem's final
    // word, a read that brings nothing, or a full buffer.
    while (got < 128) {
      const UINT more = file.Read(buffer + got, 128 - got);
      if (more == 0) break;
      got += more;
      const std::string so_far(buffer, got);
      if (so_far.find("OK\r") != std::string::npos || so_far.find("ERROR") != std::string::npos) break;
    }
  } catch (CException* e) {
    e->Delete();
  }
  reply->assign(buffer, got);
  return true;
}

bool SendOrReceiveInProgress() {
  EventHandler* events = GetEventHandler();
  return events && events->IsBusy();
}

// A port is in use while it sends, or while a send or a call is under way as the server's
// progress told the event window. The server's "busy receiving" flag alone is no sign of use: it
// stands for a receive session on the port, which is how every port waits for calls while
// auto-receive is on, and the server ends such a session when the choice switches the port's
// receiving off.
bool PortInUse(const DeviceRecord& record) {
  return (record.Flags() & vx::shared::kDeviceBusySending) || SendOrReceiveInProgress();
}

CString Formatted(UINT id, int port) {
  CString text;
  text.Format(LoadResourceString(id), port);
  return text;
}

// The modem's name in its answer to "ati3": the first line that is neither the echo of the
// command nor blank (a stray zero byte ends a line too). A modem echoes the line feed it was sent
// as well, so the name need not follow the echo directly. "OK" or "ERROR" alone is no name.
CString NameFromReply(const std::string& reply) {
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find_first_of(std::string("\r\n\0", 3), start);
    if (end == std::string::npos) end = reply.size();
    const std::string line = reply.substr(start, end - start);
    start = end + 1;
    if (line.empty() || lstrcmpiA(line.c_str(), "ati3") == 0) continue;
    if (line == "OK" || line == "ERROR") return CString();
    return CString(line.c_str());
  }
  return CString();
}

}  // namespace

SelectModemDialog::SelectModemDialog(CWnd* parent)
    : CDialog(kSelectModemTemplate, parent), VendrixDialogTest(kSelectModemTemplate) {}

void SelectModemDialog::Subscribe() { SubscribeToEvents(this); }

void SelectModemDialog::Unsubscribe() { UnsubscribeFromEvents(this); }

bool SelectModemDialog::IsFirstRun() { return AfxGetApp()->GetProfileInt("Settings", "FirstTime", 1) != 0; }

void SelectModemDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kModemList, ModemList);
  DDX_Text(dx, kModemMessage, MessageText);
  DDX_Text(dx, kModemPortText, PortText);
}

BOOL SelectModemDialog::IsModemInUse() {
  ModemBusy = false;
  Learnt.clear();
  ReceiveHolds.clear();
  const BOOL answered = CallFaxEnumDevices() == 1;
  // Every port's state is known now; only when none is busy is any of them changed. A device made
  // idle for the choice is one to choose from: it is kept at once, rather than when the server's
  // report of the change comes back (which replaces it), so the list does not hang on when that
  // report arrives. (The reports can come while the changes are asked for, so the loop walks a
  // copy of what was learnt.)
  const std::vector<DeviceRecord> learnt = std::move(Learnt);
  Learnt.clear();
  if (answered && !ModemBusy) {
    for (DeviceRecord record : learnt) {
      const uint16_t flags = record.Flags();
      if (!CheckDevicePort(record) || record.Flags() == flags) continue;
      KeepDevice(record);
      // A port waiting for calls is held by the server's receive until the change ends it.
      if (flags & vx::shared::kDeviceBusyReceiving) AwaitedPorts.push_back(record.Port());
    }
    WaitForReleasedPorts();
  }
  Learnt.clear();
  InitialisingMode = false;
  return answered && ModemBusy;
}

void SelectModemDialog::WaitForReleasedPorts() {
  // The server reports each port it lets go of. A call answered meanwhile keeps its port, and the
  // probe then says so; the bound only keeps a server that never reports from holding the start.
  // The report can come before the wait starts (while the change is still being asked for).
  const auto held = [this] {
    return std::any_of(AwaitedPorts.begin(), AwaitedPorts.end(), [this](int port) { return ReceiveHolds[port]; });
  };
  ServeWindowsWhile([&] { return held() && !SendOrReceiveInProgress(); }, kPortReleaseWaitMs);
  AwaitedPorts.clear();
}

void SelectModemDialog::RequestDetection() {
  DetectionRequested = true;
  // What the server reports from now on is what its detection found, even when the reports come
  // while the request is still being answered, before the dialog is made.
  InitialisingMode = false;
  if (CallFaxAddDevice(nullptr) == 1) DetectMode = false;
}

void SelectModemDialog::OnSettingChanged(LPVOID) {}

// A client the server dropped for a while (a machine too busy to take its reports in time) may
// have missed the end of the detection, and would wait for it for ever: it asks again. Ports the
// server still detects are not detected twice, and each device reported again replaces its entry.
void SelectModemDialog::OnConfigurationReload() {
  if (DetectionRequested && !ListComplete) CallFaxAddDevice(nullptr);
}

BOOL SelectModemDialog::CheckDevicePort(DeviceRecord& record) {
  if (PortInUse(record)) {
    ModemBusy = true;
    return FALSE;
  }
  if (record.Flags() & vx::shared::kDeviceSendEnabled) {
    // The first time a port is made idle its flags are noted: a choice that is not made gives
    // them back.
    IdledPorts.emplace(record.Port(), record);
    record.SetFlags(record.Flags() & 0xFFFE & 0xFFFD);
    std::vector<uint8_t> bytes(record.Data(), record.Data() + DeviceRecord::Size());
    CallFaxConfigureDevice(bytes.data());
  }
  return TRUE;
}

void SelectModemDialog::OnDeviceChanged(LPVOID device) {
  if (ListComplete || !device) return;
  DeviceRecord record;
  if (!DeviceRecord::FromBytes(static_cast<const uint8_t*>(device), DeviceRecord::Size(), &record)) return;
  ReceiveHolds[record.Port()] = (record.Flags() & vx::shared::kDeviceBusyReceiving) != 0;
  if (InitialisingMode) {
    if (PortInUse(record)) ModemBusy = true;
    Learnt.push_back(record);
    return;
  }
  if (ModemBusy) return;
  CheckDevicePort(record);
  KeepDevice(record);
  PortText = Formatted(kFoundDevice, record.Port());
  if (GetSafeHwnd()) SetDlgItemText(kModemPortText, PortText);
}

// One entry per port: a later record of a port replaces the earlier one where it stands, so the
// list keeps the order the ports were first reported in (the detection's port order), however
// late the server's echo of a change comes.
void SelectModemDialog::KeepDevice(const DeviceRecord& record) {
  auto same = std::find_if(Devices.begin(), Devices.end(), [&](const DeviceRecord& d) { return d.Port() == record.Port(); });
  if (same != Devices.end()) *same = record;
  else Devices.push_back(record);
}

void SelectModemDialog::ScanPortsForAnotherProgram() {
  for (int port = 1; port <= kLastScannedPort; ++port) {
    if (TestComPort(port) != ERROR_ACCESS_DENIED) continue;
    ShowMessageBox(kPortHeldCaption, kPortHeld, MB_ICONEXCLAMATION, 0);
    UserWarned = TRUE;
    return;
  }
}

CString SelectModemDialog::AskModemName(const DeviceRecord& record) {
  if (TestComPort(record.Port()) != 0) {
    ShowMessageBox(kPortHeldCaption, kPortHeld, MB_ICONEXCLAMATION, 0);
    UserWarned = TRUE;
    return LoadResourceString(kUnknownModem);
  }
  PortText = Formatted(kAskingModem, record.Port());
  if (GetSafeHwnd()) SetDlgItemText(kModemPortText, PortText);
  // A modem that is slow to answer, or silent, holds the asking for seconds: the dialog goes on
  // painting and showing which port it asks meanwhile.
  std::string reply;
  bool opened = false;  // read once the asker has been joined
  std::atomic<bool> asking{true};
  std::thread asker([&] {
    opened = ReadModemReply(record.Port(), &reply);
    asking = false;
  });
  ServeWindowsWhile([&] { return asking.load(); }, INFINITE);
  asker.join();
  // A modem that does not answer stays configured under a name that says so.
  const CString name = opened && !reply.empty() ? NameFromReply(reply) : CString();
  return name.IsEmpty() ? LoadResourceString(kUnknownModem) : name;
}

void SelectModemDialog::ProbeModems() {
  if (ModemBusy) return;
  if (Devices.empty()) {
    if (IsFirstRun()) ScanPortsForAnotherProgram();
    return;
  }
  ModemNames.clear();
  for (const DeviceRecord& record : Devices) ModemNames.push_back(AskModemName(record));
  if (GetSafeHwnd()) FillList();
}

void SelectModemDialog::FillList() {
  ModemList.ResetContent();
  for (size_t i = 0; i < Devices.size() && i < ModemNames.size(); ++i) {
    CString row;
    row.Format(LoadResourceString(kModemRow), ModemNames[i].GetString(), Devices[i].Port());
    ModemList.AddString(row);
  }
  if (ModemList.GetCount() > 0) ModemList.SetCurSel(0);
  const bool hideButtons = IsFirstRun() && ModemList.GetCount() < 2;
  GetDlgItem(IDOK)->ShowWindow(hideButtons ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDCANCEL)->ShowWindow(hideButtons ? SW_HIDE : SW_SHOW);
}

void SelectModemDialog::ShowListLook() {
  GetDlgItem(kModemPortText)->ShowWindow(SW_HIDE);
  ModemList.ShowWindow(SW_SHOW);
  MessageText = LoadResourceString(kChooseModem);
  SetDlgItemText(kModemMessage, MessageText);
}

void SelectModemDialog::OnDeviceListEmpty() {
  // A second end of the list while the first is still being handled (a message box of the probe
  // lets events in) has nothing to add.
  if (ListComplete) return;
  DetectMode = true;
  ListComplete = true;
  ProbeModems();
  DetectionRequested = false;
  if (!GetSafeHwnd()) return;
  ShowListLook();
  GetDlgItem(IDOK)->EnableWindow(TRUE);
  GetDlgItem(IDOK)->SetFocus();
  if (Devices.empty()) {
    // Nothing to choose from: the dialog ends without taking a device.
    if (IsWindowVisible()) EndDialog(IDOK);
    return;
  }
  if (Devices.size() == 1 && !AlwaysShow && IsWindowVisible()) SendMessage(WM_COMMAND, IDOK);
}

BOOL SelectModemDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyle(WS_SYSMENU, 0);
  GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
  GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
  if (IsTestMode()) {
    ShowTestContent();
  } else if (ListComplete && !Devices.empty()) {
    FillList();
    ShowListLook();
    // The list can end before the dialog is made: a single modem is then taken as it is when the
    // list ends later, rather than shown alone where a first run has no button to go on with.
    if (Devices.size() == 1 && !AlwaysShow) PostMessage(WM_COMMAND, IDOK);
  } else if (ListComplete) {
    EndDialog(IDOK);
  } else {
    MessageText = LoadResourceString(kSearching);
    SetDlgItemText(kModemMessage, MessageText);
    ModemList.ShowWindow(SW_HIDE);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
  }
  InitialisingMode = false;
  return TRUE;
}

void SelectModemDialog::ShowTestContent() {
  switch (GetTestCase()) {
    case kModemTestList: {
      ListComplete = true;
      Devices.assign(2, DeviceRecord());
      Devices[0].SetPort(1);
      Devices[1].SetPort(3);
      ModemNames = {"Class 1 Fax Modem", "USB Data/Fax Modem"};
      FillList();
      ShowListLook();
      GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
      GetDlgItem(IDCANCEL)->ShowWindow(SW_SHOW);
      break;
    }
    case kModemTestEmpty:
      ModemList.ResetContent();
      ShowListLook();
      GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
      GetDlgItem(IDCANCEL)->ShowWindow(SW_SHOW);
      break;
    default:
      MessageText = LoadResourceString(kSearching);
      SetDlgItemText(kModemMessage, MessageText);
      SetDlgItemText(kModemPortText, Formatted(kFoundDevice, 3));
      ModemList.ShowWindow(SW_HIDE);
      break;
  }
}

void SelectModemDialog::OnOK() {
  CWaitCursor wait;
  const int chosen = ModemList.GetCurSel();
  if (IsTestMode() || chosen < 0 || chosen >= static_cast<int>(Devices.size())) {
    if (!IsTestMode()) GiveBackIdledPorts();
    EndDialog(IDOK);
    return;
  }
  // Removing the other devices during a call would take the line from under it, and the chosen
  // device could not be configured until the call ends: nothing is changed, and the user may
  // confirm again (or cancel) once the line is free.
  if (SendOrReceiveInProgress()) {
    ShowMessageBox(kAppCaption, kModemBusy, MB_ICONEXCLAMATION, 0);
    GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
    GetDlgItem(IDCANCEL)->ShowWindow(SW_SHOW);
    return;
  }
  for (int i = 0; i < static_cast<int>(Devices.size()); ++i)
    if (i != chosen) CallFaxRemoveDevice(Devices[static_cast<size_t>(i)].Port());
  DeviceRecord& record = Devices[static_cast<size_t>(chosen)];
  record.SetFlags(static_cast<uint16_t>((record.Flags() | vx::shared::kDeviceSendEnabled |
                                         vx::shared::kDeviceReceiveEnabled) & ~kPortChosenClear));
  CWinApp* app = AfxGetApp();
  app->WriteProfileInt("Modem", "Port", record.Port());
  app->WriteProfileInt("Modem", "queue", record.Queue());
  app->WriteProfileInt("Modem", "wFlags", record.Flags());
  app->WriteProfileString("Modem", "szReset", record.ResetText().c_str());
  CString row;
  ModemList.GetText(chosen, row);
  app->WriteProfileString("Modem", "Name", row);
  if (static_cast<size_t>(chosen) < ModemNames.size()) SelectedName = ModemNames[static_cast<size_t>(chosen)];
  // The device goes to the server as it was chosen, not as read back from the settings: settings
  // that could not be written would leave the port idle, neither sending nor receiving.
  ConfigureDevice(record);
  IdledPorts.clear();
  EndDialog(IDOK);
}

void SelectModemDialog::OnCancel() {
  if (!IsTestMode()) {
    GiveBackIdledPorts();
    ConfigureFaxDevice();
  }
  EndDialog(IDCANCEL);
}

void SelectModemDialog::GiveBackIdledPorts() {
  for (const auto& [port, record] : IdledPorts) {
    std::vector<uint8_t> bytes(record.Data(), record.Data() + DeviceRecord::Size());
    CallFaxConfigureDevice(bytes.data());
  }
  IdledPorts.clear();
}

BOOL SelectModemDialog::ConfigureFaxDevice() {
  CWinApp* app = AfxGetApp();
  // Settings that are not there (a first start cancelled, a settings file that could not be
  // written) would reach the server as port 0 with no flags, and the server would take that as
  // "neither send nor receive" on its device: a missing setting is no device change. Nothing is
  // refused either: the settings stored now (the speaker) go to the device once one is chosen.
  constexpr UINT kAbsent = 0xFFFFFFFFu;
  if (app->GetProfileInt("Modem", "Port", 0) == 0 || app->GetProfileInt("Modem", "wFlags", kAbsent) == kAbsent)
    return TRUE;
  DeviceRecord record;
  record.SetPort(static_cast<int32_t>(app->GetProfileInt("Modem", "Port", 0)));
  record.SetQueue(static_cast<int16_t>(app->GetProfileInt("Modem", "queue", 0)));
  record.SetFlags(static_cast<uint16_t>(app->GetProfileInt("Modem", "wFlags", 0)));
  record.SetResetText(app->GetProfileString("Modem", "szReset", "").GetString());
  return ConfigureDevice(record);
}

BOOL SelectModemDialog::ConfigureDevice(DeviceRecord record) {
  record.SetInitText(ModemInitString().GetString());
  if (SendOrReceiveInProgress()) return FALSE;
  std::vector<uint8_t> bytes(record.Data(), record.Data() + DeviceRecord::Size());
  CallFaxSetConfig(kCfgAutoReceive, "off");
  const LONG answer = CallFaxConfigureDevice(bytes.data());
  CallFaxSetConfig(kCfgAutoReceive, "on");
  return answer == 1;
}

DWORD SelectModemDialog::TestComPort(int port) {
  CString name;
  name.Format("COM%d", port);
  HANDLE h = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(h);
  return 0;
}
