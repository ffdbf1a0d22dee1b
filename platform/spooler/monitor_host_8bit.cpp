/*
 * Hosts a monitor library through the 8-bit entry table, which the library fills in place inside
 * this object. Load comes first: until then the table is all null, and EnumPorts tells from its
 * empty slot that no monitor is there. Port records go through the same reader as in the wide
 * host, with narrow record types and a text reader that converts to UTF-16.
 */
#include "platform/spooler/monitor_host_8bit.h"

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/spooler/port_records.h"

namespace vx::spooler {

EightBitMonitorHost::~EightBitMonitorHost() {
  if (module_) FreeLibrary(module_);
}

bool EightBitMonitorHost::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool EightBitMonitorHost::Load(const char* module_name) {
  // Stored before the entry is looked up, so a library that lacks it or refuses to start is still
  // unloaded by the destructor.
  module_ = LoadLibraryA(module_name);
  if (!module_) return Fail(std::string("cannot load the monitor library ") + module_name);
  auto init = reinterpret_cast<InitializeMonitorExProc>(
      reinterpret_cast<void*>(GetProcAddress(module_, VX_MONITOR_EX_ENTRY)));
  if (!init) return Fail(std::string(module_name) + " has no " VX_MONITOR_EX_ENTRY);
  if (!init(nullptr, &table_))
    return Fail(std::string(module_name) + " did not start (error " + std::to_string(GetLastError()) + ")");
  return true;
}

bool EightBitMonitorHost::EnumPorts(DWORD level, std::vector<PortRecord>& ports) {
  ports.clear();
  if (!table_.pfnEnumPorts) return Fail("no monitor is loaded");
  auto enumerate = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    return table_.pfnEnumPorts(nullptr, level, buffer, size, needed, returned);
  };
  const std::string why = ReadPortRecords<PORT_INFO_1A, PORT_INFO_2A, char>(enumerate, NarrowTextInBuffer, level, ports);
  return why.empty() || Fail(why);
}

}  // namespace vx::spooler
