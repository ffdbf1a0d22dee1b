// The older spooler's side of a port monitor: a monitor library's 8-bit build, loaded by name and
// initialised through its InitializeMonitorEx. Its table carries no monitor handle and no
// Shutdown: the monitor lives as long as the module.
//
// Like MonitorHost, a program that hosts the library is linked with its symbols exported.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/spooler.h"

namespace vx::spooler {

class EightBitMonitorHost {
 public:
  EightBitMonitorHost() = default;
  EightBitMonitorHost(const EightBitMonitorHost&) = delete;
  EightBitMonitorHost& operator=(const EightBitMonitorHost&) = delete;
  // Unloads the module.
  ~EightBitMonitorHost();

  // Loads the library by module name and fills the table. FALSE with error() saying why (also
  // when the library refuses to start a second monitor).
  bool Load(const char* module_name);

  const std::string& error() const { return error_; }
  MONITOR& table() { return table_; }
  HMODULE module() const { return module_; }

  // EnumPorts at level 1 or 2 (PORT_INFO_1A / PORT_INFO_2A): asks the size, then reads the
  // records, checking that every string lies inside the buffer; the texts as UTF-16.
  bool EnumPorts(DWORD level, std::vector<PortRecord>& ports);

 private:
  bool Fail(std::string why);

  HMODULE module_ = nullptr;
  MONITOR table_{};
  std::string error_;
};

}  // namespace vx::spooler
