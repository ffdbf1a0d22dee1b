#include "client/core/SelectModemDialog.h"

#include <algorithm>
#include <cstring>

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
constexpr int kLastScannedPort = 21;
constexpr uint16_t kPortChosenClear = 0x08;

bool SendOrReceiveInProgress() {
  EventHandler* events = GetEventHandler();
  return events && events->IsBusy();
}

CString Formatted(UINT id, int port) {
  CString text;
  text.Format(LoadResourceString(id), port);
  return text;
}

// The modem's answer to "ati3": the first line after the echoed command.
CString NameFromReply(const std::string& reply) {
  const size_t first = reply.find("\r\n");
  if (first == std::string::npos) return CString(reply.c_str());
  const size_t start = std::min(reply.size(), first + 2);
  const size_t end = reply.find("\r\n", start);
  return CString(reply.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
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
  const BOOL answered = CallFaxEnumDevices() == 1;
  // Every port's state is known now; only when none is busy is any of them changed.
  if (answered && !ModemBusy)
    for (DeviceRecord& record : Learnt) CheckDevicePort(record);
  Learnt.clear();
  InitialisingMode = false;
  return answered && ModemBusy;
}

void SelectModemDialog::RequestDetection() {
  DetectionRequested = true;
  if (CallFaxAddDevice(nullptr) == 1) DetectMode = false;
}

void SelectModemDialog::OnSettingChanged(LPVOID) {}

BOOL SelectModemDialog::CheckDevicePort(DeviceRecord& record) {
  if ((record.Flags() & vx::shared::kDeviceBusyFlags) || SendOrReceiveInProgress()) {
    ModemBusy = true;
    return FALSE;
  }
  if (record.Flags() & vx::shared::kDeviceSendEnabled) {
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
  if (InitialisingMode) {
    if (record.Flags() & vx::shared::kDeviceBusyFlags) ModemBusy = true;
    Learnt.push_back(record);
    return;
  }
  if (ModemBusy) return;
  std::erase_if(Devices, [&](const DeviceRecord& d) { return d.Port() == record.Port(); });
  CheckDevicePort(record);
  Devices.push_back(record);
  PortText = Formatted(kFoundDevice, record.Port());
  if (GetSafeHwnd()) SetDlgItemText(kModemPortText, PortText);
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
  CWKSerialCommConfig config;
  config.m_nPort = static_cast<BYTE>(record.Port() - 1);
  if (TestComPort(record.Port()) != 0) {
    ShowMessageBox(kPortHeldCaption, kPortHeld, MB_ICONEXCLAMATION, 0);
    UserWarned = TRUE;
    return LoadResourceString(kUnknownModem);
  }
  CWKSerialCommFile file;
  if (!file.Open(config)) return LoadResourceString(kUnknownModem);
  PortText = Formatted(kAskingModem, record.Port());
  if (GetSafeHwnd()) SetDlgItemText(kModemPortText, PortText);
  char reply[129] = {};
  UINT got = 0;
  try {
    file.Write("ati3\r\n", 7);
    got = file.Read(reply, 128);
  } catch (CException* e) {
    e->Delete();
    got = 0;
  }
  // A modem that does not answer stays configured under a name that says so.
  if (got == 0) return LoadResourceString(kUnknownModem);
  return NameFromReply(std::string(reply, got));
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
    EndDialog(IDOK);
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
  ConfigureFaxDevice();
  EndDialog(IDOK);
}

void SelectModemDialog::OnCancel() {
  if (!IsTestMode()) ConfigureFaxDevice();
  EndDialog(IDCANCEL);
}

BOOL SelectModemDialog::ConfigureFaxDevice() {
  CWinApp* app = AfxGetApp();
  DeviceRecord record;
  record.SetPort(static_cast<int32_t>(app->GetProfileInt("Modem", "Port", 0)));
  record.SetQueue(static_cast<int16_t>(app->GetProfileInt("Modem", "queue", 0)));
  record.SetFlags(static_cast<uint16_t>(app->GetProfileInt("Modem", "wFlags", 0)));
  record.SetResetText(app->GetProfileString("Modem", "szReset", "").GetString());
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
