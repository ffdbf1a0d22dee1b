/*
 * Looks a command up by name in a table, checks the handle's access and runs the handler on the
 * caller's raw buffers. RunXcvCommand is the way in; the handlers behind it decode wide input,
 * work on the port or monitor carried in the XcvCall, and check the output size before they write.
 * They keep no state between calls, and their result is an error code.
 */
#include "portmonitor/XcvCommands.h"

#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/PortMonitor.h"
#include "portmonitor/WideText.h"

namespace peltrane {
namespace {

constexpr char16_t kMonitorUi[] = u"PELTUI.DLL";

void SetNeeded(const XcvCall& call, DWORD bytes) {
  if (call.needed) *call.needed = bytes;
}

// Checks the output size before a command writes `bytes` there.
bool OutputFits(const XcvCall& call, DWORD bytes) {
  // Reported even when the output is missing or short, so a caller can ask without a buffer first
  // and come back with one of that size.
  SetNeeded(call, bytes);
  return call.output && call.output_size >= bytes;
}

bool MayAdminister(const XcvCall& call) { return (call.access & SERVER_ACCESS_ADMINISTER) != 0; }

DWORD MonitorUi(const XcvCall& call) {
  // sizeof counts the terminator too: 11 units, 22 bytes.
  const DWORD bytes = sizeof(kMonitorUi);
  if (!OutputFits(call, bytes)) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(call.output, kMonitorUi, bytes);
  return ERROR_SUCCESS;
}

DWORD AddPort(const XcvCall& call) {
  std::u16string name;
  if (!call.monitor || !DecodeWideInput(call.input, call.input_size, name)) return ERROR_INVALID_PARAMETER;
  return call.monitor->AddPort(name);
}

DWORD DeletePort(const XcvCall& call) {
  std::u16string name;
  if (!call.monitor || !DecodeWideInput(call.input, call.input_size, name)) return ERROR_INVALID_PARAMETER;
  return call.monitor->DeletePort(name);
}

DWORD PortExists(const XcvCall& call) {
  std::u16string name;
  if (!call.monitor || !DecodeWideInput(call.input, call.input_size, name)) return ERROR_INVALID_PARAMETER;
  if (!OutputFits(call, sizeof(DWORD))) return ERROR_INSUFFICIENT_BUFFER;
  const DWORD exists = call.monitor->Find(name) ? 1 : 0;
  std::memcpy(call.output, &exists, sizeof exists);
  return ERROR_SUCCESS;
}

DWORD SetPortApplication(const XcvCall& call) {
  std::u16string path;
  if (!call.port || call.input_size > kMaxApplicationInputBytes ||
      !DecodeWideInput(call.input, call.input_size, path))
    return ERROR_INVALID_PARAMETER;
  // Checked before the store, so a call without room for the answer byte leaves the port's path as
  // it was.
  if (!OutputFits(call, 1)) return ERROR_INSUFFICIENT_BUFFER;
  call.output[0] = call.port->StoreApplication(path) ? 1 : 0;
  return ERROR_SUCCESS;
}

DWORD GetPortApplication(const XcvCall& call) {
  if (!call.port) return ERROR_INVALID_PARAMETER;
  std::u16string path;
  {
    // The path is copied under the port's lock; size and bytes then come from that one copy, even
    // if the port's path changes meanwhile.
    std::lock_guard<std::mutex> hold(call.port->lock);
    path = call.port->application();
  }
  const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
  if (!OutputFits(call, bytes)) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(call.output, path.c_str(), bytes);
  return ERROR_SUCCESS;
}

struct Command {
  const char16_t* name;
  bool needs_administer;
  DWORD (*run)(const XcvCall&);
};
constexpr Command kCommands[] = {
    {u"MonitorUI", false, MonitorUi},
    {u"AddPort", true, AddPort},
    {u"DeletePort", true, DeletePort},
    {u"PortExists", true, PortExists},
    {u"SetPortApplication", true, SetPortApplication},
    {u"GetPortApplication", true, GetPortApplication},
};

}  // namespace

DWORD RunXcvCommand(const char16_t* command, const XcvCall& call) {
  if (!command) return ERROR_INVALID_PARAMETER;
  const std::u16string name(command);
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    // Comes before the handler's own checks: without the right, even malformed input gives
    // ERROR_ACCESS_DENIED.
    if (c.needs_administer && !MayAdminister(call)) return ERROR_ACCESS_DENIED;
    return c.run(call);
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace peltrane
