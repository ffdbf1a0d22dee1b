// EnumPorts: the port list as packed records in the caller's buffer.
#pragma once

#include "platform/kernel/types.h"

namespace peltrane {

class PortMonitor;

// Level 1 (PORT_INFO_1W) or 2 (PORT_INFO_2W): the records one after another from the front of
// the buffer, each port's strings from the back downwards (at level 2 the port name highest,
// then the monitor name, then the description). Per port the size is the name with its
// terminator plus sizeof(PORT_INFO_1W), or at level 2 plus sizeof(PORT_INFO_2W) and both texts
// with their terminators: our records hold 8-byte pointers, so the sizes follow our own layout
// (8 and 32 bytes), not the 4 and 20 bytes of a 32-bit spooler. `monitor_name` and `description`
// are strings 11 and 12 of "PELTRES".
BOOL EnumeratePorts(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size,
                    DWORD* needed, DWORD* returned);
// The same with PORT_INFO_1A / PORT_INFO_2A and UTF-8 texts, sizes counted in bytes.
BOOL EnumeratePortsA(const PortMonitor& monitor, DWORD level, BYTE* buffer, DWORD size,
                     DWORD* needed, DWORD* returned);

}  // namespace peltrane
