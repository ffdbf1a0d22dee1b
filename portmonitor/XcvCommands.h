// The Xcv commands a port's user interface (or tools/portadmin) sends to the monitor.
//
// | command              | needs administer | input              | output                          |
// | "MonitorUI"          | no               | -                  | u"PELTUI.DLL"                   |
// | "AddPort"            | yes              | port name          | -                               |
// | "DeletePort"         | yes              | port name          | -                               |
// | "PortExists"         | yes              | port name          | 4 bytes: 1 when it exists, or 0 |
// | "SetPortApplication" | yes (port handle)| path (<= 520 bytes)| 1 byte: 1 when stored, or 0     |
// | "GetPortApplication" | yes (port handle)| -                  | the path                        |
//
// Texts are wide and terminated inside the given size. Every input and output size is checked
// before the buffer is touched. Results: 0, ERROR_ACCESS_DENIED (5), ERROR_INVALID_PARAMETER (87),
// ERROR_INSUFFICIENT_BUFFER (122, with the size needed), ERROR_ALREADY_EXISTS (183, AddPort of a
// name in use) or a registry error of DeletePort.
#pragma once

#include <memory>

#include "platform/kernel/types.h"
#include "platform/spooler/spooler.h"

namespace peltrane {

class FaxPort;
class PortMonitor;

struct XcvCall {
  std::shared_ptr<FaxPort> port;        // the port the Xcv handle was opened on, or null
  std::shared_ptr<PortMonitor> monitor;  // the current monitor, or null after Shutdown
  ACCESS_MASK access = 0;               // what the spooler granted this handle
  const BYTE* input = nullptr;
  DWORD input_size = 0;
  BYTE* output = nullptr;
  DWORD output_size = 0;
  DWORD* needed = nullptr;
};

DWORD RunXcvCommand(const char16_t* command, const XcvCall& call);

// The largest SetPortApplication input: 259 characters and the terminator.
constexpr DWORD kMaxApplicationInputBytes = 520;

}  // namespace peltrane
