// The spooler's job calls a monitor makes (OpenPrinterW, SetJobW, ClosePrinter); the printer
// calls of programs (OpenPrinterA and friends) share the same handles. Our spooler
// host keeps what the monitor asked for in a ledger: a test reads it, and a host that runs one
// job (the CUPS backend) turns the last control into its exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

BOOL OpenPrinterW(LPWSTR printer_name, PHANDLE printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// Only job control is served: level 0 with no job record. Unknown printer handle:
// ERROR_INVALID_HANDLE; a control code other than 1 to 7: ERROR_INVALID_PARAMETER.
BOOL SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command);
// The 8-bit interface's twin: at level 0 there is no job record to convert, so it does the same.
BOOL SetJobA(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command);

namespace vx::spooler {

struct JobControl {
  std::u16string printer;
  DWORD job_id = 0;
  DWORD command = 0;  // JOB_CONTROL_*
  bool eight_bit = false;  // asked through SetJobA
};

// The printer name an open handle was opened on; false for a handle that is not open.
bool PrinterNameOf(HANDLE printer, std::u16string* name);

// What SetJobW and SetJobA were asked, oldest first.
std::vector<JobControl> JobControls();
void ClearJobControls();

}  // namespace vx::spooler
