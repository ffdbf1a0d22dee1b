/*
 * Offers the monitor through an entry table with 8-bit texts. InitializeMonitorEx comes first: it
 * builds the monitor, installs the 8-bit launcher and job control, and fills the table. OpenPort
 * and StartDocPort convert their names and hand over to the wide table, whose write, read, end and
 * close entries are used directly. The port entries work on the current monitor through
 * WithMonitor, with dialogs supplying what AddPort and ConfigurePort need. Failures found here are
 * reported through the last error.
 */
#include "portmonitor/EightBitEntries.h"

#include <memory>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/dialogs.h"
#include "platform/spooler/job_control.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/JobFlow.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/MonitorEntries.h"
#include "portmonitor/PortDialogs.h"
#include "portmonitor/PortEnumeration.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/WideText.h"

namespace peltrane {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The port of exactly that name in the current monitor, or null.
std::shared_ptr<FaxPort> FindPort(const std::u16string& name) {
  std::shared_ptr<FaxPort> port;
  WithMonitor([&](PortMonitor& m) {
    // The shared pointer is copied out of the callback, so the port object outlives a removal from
    // the monitor. It stays null if the callback does not run.
    port = m.Find(name);
    return TRUE;
  });
  return port;
}

// Stores what the port-application dialog took. A refused store is a failure: the port stays as
// it was, and the caller must not report success.
BOOL StoreDialogApplication(FaxPort& port, const std::string& path) {
  const std::u16string wide = WideFromEightBit(path.c_str());
  if (wide.empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (port.StoreApplication(wide)) return TRUE;
  // The lock is taken after StoreApplication has returned, just to read the state that explains
  // the refusal: a port in a document is busy, otherwise the store could not be written.
  std::lock_guard<std::mutex> hold(port.lock);
  return Fail(port.state == FaxPort::kInDocument ? ERROR_BUSY : ERROR_CANTWRITE);
}

BOOL EnumPorts(LPSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  // Both counts are cleared first, so the caller finds zeros rather than old values if no monitor
  // can be reached.
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  return WithMonitor([&](PortMonitor& m) { return EnumeratePortsA(m, level, ports, size, needed, returned); });
}

BOOL OpenPort(LPSTR name, PHANDLE port) {
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  *port = nullptr;
  HANDLE monitor = CurrentMonitorHandle();
  if (!monitor) return Fail(ERROR_INVALID_HANDLE);
  std::u16string wide = WideFromEightBit(name);
  if (wide.empty()) return Fail(ERROR_INVALID_PARAMETER);
  // The wide entry takes a writable pointer, so it gets the local string's buffer, which lives
  // until the call returns.
  return WideEntryTable().pfnOpenPort(monitor, wide.data(), port);
}

BOOL StartDocPort(HANDLE port, LPSTR printer_name, DWORD job_id, DWORD level, LPBYTE doc_info) {
  if (!port || !printer_name) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string wide = WideFromEightBit(printer_name);
  if (wide.empty()) return Fail(ERROR_INVALID_PARAMETER);
  return WideEntryTable().pfnStartDocPort(port, wide.data(), job_id, level, doc_info);
}

BOOL AddPort(LPSTR, HWND window, LPSTR monitor_name) {
  if (!monitor_name || !CurrentMonitorHandle()) return Fail(ERROR_INVALID_PARAMETER);
  // The name dialog comes back until the name is new, or the user gives up.
  AddPortRecord name_dialog(window);
  std::u16string name;
  for (;;) {
    if (name_dialog.Show() != IDOK) return Fail(ERROR_CANCELLED);
    name = WideFromEightBit(name_dialog.port_name.c_str());
    BOOL taken = FALSE;
    // The answer travels in `taken`, apart from the result of WithMonitor. A FALSE here therefore
    // means the monitor could not be asked, and ends the loop instead of showing the dialog again.
    if (!WithMonitor([&](PortMonitor& m) {
          taken = m.NameTaken(name);
          return TRUE;
        }))
      return FALSE;
    if (!taken) break;
  }
  PortApplicationRecord program_dialog(window);
  program_dialog.port_name = name_dialog.port_name;
  // Nothing has been added yet, so giving up in either dialog leaves no port to clean up.
  if (program_dialog.Show() != IDOK) return Fail(ERROR_CANCELLED);
  // This value stands if the callback does not run, so a missing monitor is not taken for success.
  DWORD added = ERROR_INVALID_HANDLE;
  WithMonitor([&](PortMonitor& m) {
    // The name was checked before the program dialog opened and may have been taken since, so the
    // result of this call decides.
    added = m.AddPort(name);
    return TRUE;
  });
  if (added != ERROR_SUCCESS) return Fail(added);
  std::shared_ptr<FaxPort> port = FindPort(name);
  if (port && StoreDialogApplication(*port, program_dialog.application)) return TRUE;
  // A port without its program is not what the user asked for: it goes again.
  const DWORD error = port ? GetLastError() : static_cast<DWORD>(ERROR_INVALID_HANDLE);
  // The error was saved above because deleting the port may change the last error.
  WithMonitor([&](PortMonitor& m) {
    m.DeletePort(name);
    return TRUE;
  });
  return Fail(error);
}

BOOL ConfigurePort(LPSTR, HWND window, LPSTR port_name) {
  if (!port_name || !CurrentMonitorHandle()) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FaxPort> port = FindPort(WideFromEightBit(port_name));
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  PortApplicationRecord dialog(window);
  dialog.port_name = port_name;
  {
    // The lock covers just the copy of the application. It is released before the dialog shows, so
    // an open dialog does not hold up other users of the port.
    std::lock_guard<std::mutex> hold(port->lock);
    dialog.application = EightBitFromWide(port->application());
  }
  if (dialog.Show() != IDOK) return Fail(ERROR_CANCELLED);
  return StoreDialogApplication(*port, dialog.application);
}

BOOL DeletePort(LPSTR, HWND, LPSTR port_name) {
  if (!port_name) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string name = WideFromEightBit(port_name);
  return WithMonitor([&](PortMonitor& m) {
    const DWORD r = m.DeletePort(name);
    return r == ERROR_SUCCESS ? TRUE : Fail(r);
  });
}

}  // namespace

HANDLE LaunchClientProgramA(const std::u16string& application, const char16_t* command_word) {
  const std::string path = EightBitFromWide(application);
  if (path.empty() || !command_word) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // CreateProcess takes the command line as a writable buffer, so the word is converted into a
  // string of its own.
  std::string command_line = vx::kernel::Utf16ToUtf8(command_word);
  STARTUPINFOA startup{};
  startup.cb = 68;
  char desktop[] = "";
  startup.lpDesktop = desktop;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &startup, &info))
    return nullptr;
  if (info.hThread) CloseHandle(info.hThread);
  // The caller owns the process handle and must close it, as StartAndWait does after its wait.
  return info.hProcess;
}

BOOL InitializeMonitorEx(LPSTR, MONITOR* table) {
  if (!table) return Fail(ERROR_INVALID_PARAMETER);
  // This comes before the launcher and job control are set, so a refused second call leaves the
  // running monitor's hooks as they are.
  if (!BuildMonitorUnlessRunning()) return Fail(ERROR_ALREADY_EXISTS);
  UseClientLauncher(LaunchClientProgramA);
  UseJobControl(SetJobA);
  const MONITOR2& wide = WideEntryTable();
  *table = MONITOR{};
  table->pfnEnumPorts = EnumPorts;
  table->pfnOpenPort = OpenPort;
  table->pfnStartDocPort = StartDocPort;
  // These four take no 8-bit text, and the port handles come from the wide OpenPort, so the wide
  // entries fit unchanged.
  table->pfnWritePort = wide.pfnWritePort;
  table->pfnReadPort = wide.pfnReadPort;
  table->pfnEndDocPort = wide.pfnEndDocPort;
  table->pfnClosePort = wide.pfnClosePort;
  table->pfnAddPort = AddPort;
  table->pfnConfigurePort = ConfigurePort;
  table->pfnDeletePort = DeletePort;
  return TRUE;
}

}  // namespace peltrane
