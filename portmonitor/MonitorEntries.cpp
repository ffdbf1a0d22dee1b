/*
 * Turns the spooler's calls into work on the monitor and its ports. Handles are plain object
 * addresses, looked up in tables under the state's lock before anything behind them is touched.
 * The document entries take a shared pointer to the port, let go of that lock and then work under
 * the port's own, while opening, closing, enumeration and Xcv calls keep the state's lock
 * throughout. Where both locks are held, the state's is taken first; the reverse order could
 * deadlock.
 */
#include "portmonitor/MonitorEntries.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/JobFlow.h"
#include "portmonitor/PortEnumeration.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/XcvCommands.h"

namespace peltrane {
namespace {

struct XcvHandle {
  std::shared_ptr<FaxPort> port;  // null: opened on the monitor
  ACCESS_MASK access = 0;
};

// Every OpenPort of a port hands out the same handle, the port itself; the handle stays valid until
// each of its openers has closed it.
struct OpenHandle {
  std::shared_ptr<FaxPort> port;
  int openers = 0;
};

// The lock guards the other three members. Both tables are keyed by the address handed out as the
// handle, and they outlast the monitor: replacing or shutting it down leaves their entries in
// place.
struct MonitorState {
  std::mutex lock;
  std::shared_ptr<PortMonitor> monitor;
  std::map<void*, OpenHandle> open_ports;
  std::map<void*, std::unique_ptr<XcvHandle>> xcv_handles;
};

MonitorState& State() {
  static MonitorState state;
  return state;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The current monitor when `handle` is it; else null with the last error set.
std::shared_ptr<PortMonitor> MonitorOf(MonitorState& s, HANDLE handle) {
  // The caller holds the state's lock. Only addresses are compared, so a stale handle is never
  // dereferenced.
  if (handle && s.monitor && handle == s.monitor.get()) return s.monitor;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL EnumPorts(HANDLE monitor, LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
               LPDWORD returned) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto m = MonitorOf(s, monitor);
  if (!m) return FALSE;
  return EnumeratePorts(*m, level, ports, size, needed, returned);
}

BOOL OpenPort(HANDLE monitor, LPWSTR name, PHANDLE port) {
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  *port = nullptr;
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto m = MonitorOf(s, monitor);
  if (!m) return FALSE;
  auto found = name ? m->Find(name) : nullptr;
  if (!found) return Fail(ERROR_INVALID_PARAMETER);
  // The handle is handed back even when the port is busy, as the spooler expects.
  *port = found.get();
  // The first opening creates the entry with a count of 0 and raises it to 1. The count rises
  // before the busy check below, so an opener that gets ERROR_BUSY with its handle still owes a
  // ClosePort.
  OpenHandle& open = s.open_ports[found.get()];
  open.port = found;
  ++open.openers;
  std::lock_guard<std::mutex> port_hold(found->lock);
  if (found->state == FaxPort::kInDocument) return Fail(ERROR_BUSY);
  found->state = FaxPort::kOpen;
  return TRUE;
}

BOOL StartDocPort(HANDLE handle, LPWSTR printer_name, DWORD job_id, DWORD, LPBYTE) {
  // The shared pointer keeps the port alive once the state's lock is released, so the wait for the
  // client does not block other ports. If a close slips in before the port's lock is taken,
  // StartDocument sees the closed state and fails.
  auto port = OpenPortOf(handle);
  if (!port) return FALSE;
  std::lock_guard<std::mutex> hold(port->lock);
  return StartDocument(*port, printer_name, job_id);
}

BOOL EndDocPort(HANDLE handle) {
  auto port = OpenPortOf(handle);
  if (!port) return FALSE;
  std::lock_guard<std::mutex> hold(port->lock);
  return EndDocument(*port);
}

BOOL WritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  if (written) *written = 0;
  auto port = OpenPortOf(handle);
  if (!port) return FALSE;
  std::lock_guard<std::mutex> hold(port->lock);
  if (port->state != FaxPort::kInDocument) return Fail(ERROR_INVALID_HANDLE);
  DWORD consumed = 0;
  BOOL ok = port->parser.Feed(buffer, size, &consumed);
  // Reported on failure too, so the caller learns how much of the buffer the parser took.
  if (written) *written = consumed;
  return ok;
}

// A port gives nothing back: each read succeeds with 0 bytes.
BOOL ReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  if (read) *read = 0;
  return TRUE;
}

BOOL ClosePort(HANDLE handle) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.open_ports.find(handle);
  if (it == s.open_ports.end()) return Fail(ERROR_INVALID_HANDLE);
  std::shared_ptr<FaxPort> port = it->second.port;
  {
    std::lock_guard<std::mutex> port_hold(port->lock);
    // A refused close leaves the opener count as it was, so the handle stays valid and must be
    // closed again after EndDocPort.
    if (port->state == FaxPort::kInDocument) return Fail(ERROR_BUSY);
    port->state = FaxPort::kClosed;
  }
  // With two openers the first close lowers the count to 1 and keeps the entry; the second reaches
  // 0 and removes it.
  if (--it->second.openers <= 0) s.open_ports.erase(it);
  return TRUE;
}

BOOL XcvOpenPort(HANDLE monitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv) {
  if (!monitor || !xcv) return Fail(ERROR_INVALID_PARAMETER);
  *xcv = nullptr;
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto m = MonitorOf(s, monitor);
  if (!m) return FALSE;
  auto handle = std::make_unique<XcvHandle>();
  // A null object, or a name that matches no port, leaves the port null, which marks a handle
  // opened on the monitor.
  handle->port = object ? m->Find(object) : nullptr;
  handle->access = granted;
  *xcv = handle.get();
  // std::move is only a cast here: the pointer changes hands in the assignment itself, after
  // handle.get() has supplied the key.
  s.xcv_handles[handle.get()] = std::move(handle);
  return TRUE;
}

// Returns the error code itself instead of setting the last error, unlike the BOOL entries.
DWORD XcvDataPort(HANDLE xcv, LPCWSTR command, PBYTE input, DWORD input_size, PBYTE output,
                  DWORD output_size, PDWORD needed) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.xcv_handles.find(xcv);
  if (it == s.xcv_handles.end()) return ERROR_INVALID_HANDLE;
  XcvCall call;
  call.port = it->second->port;
  // Null when the monitor was shut down after this handle was opened.
  call.monitor = s.monitor;
  call.access = it->second->access;
  call.input = input;
  call.input_size = input_size;
  call.output = output;
  call.output_size = output_size;
  call.needed = needed;
  // Runs under the state's lock, so a command must not call back into a function that takes it.
  return RunXcvCommand(command, call);
}

BOOL XcvClosePort(HANDLE xcv) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.xcv_handles.erase(xcv) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

void Shutdown(HANDLE monitor) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // A handle other than the current monitor's changes nothing.
  if (monitor && monitor == s.monitor.get()) s.monitor.reset();
}

MONITOR2 MakeTable() {
  // Zeroed first, so the entries not set below stay null.
  MONITOR2 t{};
  t.cbSize = sizeof(MONITOR2);
  t.pfnEnumPorts = EnumPorts;
  t.pfnOpenPort = OpenPort;
  t.pfnStartDocPort = StartDocPort;
  t.pfnWritePort = WritePort;
  t.pfnReadPort = ReadPort;
  t.pfnEndDocPort = EndDocPort;
  t.pfnClosePort = ClosePort;
  t.pfnXcvOpenPort = XcvOpenPort;
  t.pfnXcvDataPort = XcvDataPort;
  t.pfnXcvClosePort = XcvClosePort;
  t.pfnShutdown = Shutdown;
  return t;
}

}  // namespace

// Takes the state's lock itself, so a caller that already holds it would deadlock.
std::shared_ptr<FaxPort> OpenPortOf(HANDLE handle) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.open_ports.find(handle);
  if (it != s.open_ports.end()) return it->second.port;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

const MONITOR2& WideEntryTable() {
  static const MONITOR2 table = MakeTable();
  return table;
}

HANDLE CurrentMonitorHandle() {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // The bare address carries no ownership; it serves to be matched by MonitorOf.
  return s.monitor.get();
}

bool BuildMonitorUnlessRunning() {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // Check and build share one hold of the lock, so two callers at once cannot both build a
  // monitor.
  if (s.monitor) return false;
  s.monitor = std::make_shared<PortMonitor>();
  return true;
}

BOOL WithMonitor(const std::function<BOOL(PortMonitor&)>& fn) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.monitor) return Fail(ERROR_INVALID_HANDLE);
  // The lock is held during the call: fn must not use OpenPortOf, CurrentMonitorHandle or another
  // function here that takes it.
  return fn(*s.monitor);
}

MONITOR2* InitializeMonitor2(MONITORINIT* init, PHANDLE monitor) {
  // Static because the spooler goes on using the returned pointer after this call.
  static MONITOR2 table = WideEntryTable();
  if (!init || !init->bLocal || !monitor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MonitorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // Puts back the wide launcher and SetJobW, in case the 8-bit entry chose its own in this
  // process.
  UseClientLauncher(nullptr);
  UseJobControl(nullptr);
  s.monitor.reset();  // ports that handles still hold live on with them
  s.monitor = std::make_shared<PortMonitor>();
  *monitor = s.monitor.get();
  return &table;
}

}  // namespace peltrane
