// The monitor: its list of fax ports, read from the registry when it is built.
//
// Ports are shared: the list holds them, and so does every handle the spooler holds on one, so a
// port that is deleted, or a monitor that is rebuilt, never frees a port while a handle to it is
// open. Calls that change the list are serialised by the monitor's entries (MonitorEntries.cpp).
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/kernel/types.h"
#include "portmonitor/FaxPort.h"

namespace peltrane {

class PortMonitor {
 public:
  // Reads the port list. Without a "SOFTWARE\TolvexPorts" key the monitor has no ports and the
  // last error is the registry's result.
  PortMonitor();

  // The first port of exactly that name (case counts), or null.
  std::shared_ptr<FaxPort> Find(const std::u16string& name) const;
  const std::list<std::shared_ptr<FaxPort>>& ports() const { return ports_; }

  // Whether a port of that name exists in any case: registry key names do not keep case apart,
  // so such a name cannot be a new port.
  bool NameTaken(const std::u16string& name) const;
  // A new port with its registry keys: ERROR_SUCCESS; ERROR_INVALID_PARAMETER for a name no
  // port may have or when its keys cannot be made; ERROR_ALREADY_EXISTS when a port of that name
  // exists (also in another case, since registry key names do not keep case apart).
  DWORD AddPort(const std::u16string& name);
  // Removes the port from the list and its keys from the registry, for good:
  // ERROR_INVALID_PARAMETER when there is no such port, else the registry's result.
  DWORD DeletePort(const std::u16string& name);

 private:
  std::list<std::shared_ptr<FaxPort>> ports_;
};

}  // namespace peltrane
