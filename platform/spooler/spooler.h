// The print spooler as a port monitor sees it: the records a monitor's entry table trades with the
// spooler. A monitor fills the table; the spooler (our monitor host, the CUPS backend) calls it.
//
// Layouts are ours, in our own pointer size (8 bytes): a table or record size is what sizeof says
// here, not the 32-bit figures of the original platform, and callers must compute sizes from
// these definitions.
#pragma once

#include "platform/kernel/types.h"

// What the spooler tells a monitor at initialisation. Only `bLocal` is read by our monitors.
struct MONITORINIT {
  DWORD cbSize;
  HANDLE hSpooler;
  BOOL bLocal;
  LPCWSTR pszServerName;
};

// Port records of EnumPorts (levels 1 and 2). The strings live in the caller's buffer.
struct PORT_INFO_1W {
  LPWSTR pName;
};
struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
// The 8-bit forms (UTF-8 texts), for the 8-bit entry table.
struct PORT_INFO_1A {
  LPSTR pName;
};
struct PORT_INFO_2A {
  LPSTR pPortName;
  LPSTR pMonitorName;
  LPSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L  // EnumPorts at a level the monitor does not serve
#endif

// Granted access of an Xcv handle; bit 0 is the right to administer the server's ports.
typedef DWORD ACCESS_MASK;
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define SERVER_ALL_ACCESS 0x000F0003

// Job control codes a monitor hands to SetJob.
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7

// The wide entry table, slots in the spooler's order. A slot the monitor does not serve is null.
struct MONITOR2 {
  DWORD cbSize;  // sizeof(MONITOR2) of this build
  BOOL (*pfnEnumPorts)(HANDLE monitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD size,
                       LPDWORD needed, LPDWORD returned);
  BOOL (*pfnOpenPort)(HANDLE monitor, LPWSTR name, PHANDLE port);
  BOOL (*pfnOpenPortEx)(HANDLE monitor, HANDLE monitor_port, LPWSTR port_name, LPWSTR printer_name,
                        PHANDLE port, void* other_monitor);
  BOOL (*pfnStartDocPort)(HANDLE port, LPWSTR printer_name, DWORD job_id, DWORD level, LPBYTE doc_info);
  BOOL (*pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
  BOOL (*pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
  BOOL (*pfnEndDocPort)(HANDLE port);
  BOOL (*pfnClosePort)(HANDLE port);
  BOOL (*pfnAddPort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR monitor_name);
  BOOL (*pfnAddPortEx)(HANDLE monitor, LPWSTR name, DWORD level, LPBYTE buffer, LPWSTR monitor_name);
  BOOL (*pfnConfigurePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port_name);
  BOOL (*pfnDeletePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port_name);
  BOOL (*pfnGetPrinterDataFromPort)(HANDLE port, DWORD control_id, LPWSTR value_name,
                                    LPWSTR in_buffer, DWORD in_size, LPWSTR out_buffer,
                                    DWORD out_size, LPDWORD returned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE port, void* timeouts, DWORD reserved);
  BOOL (*pfnXcvOpenPort)(HANDLE monitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv);
  DWORD (*pfnXcvDataPort)(HANDLE xcv, LPCWSTR command, PBYTE input, DWORD input_size, PBYTE output,
                          DWORD output_size, PDWORD needed);
  BOOL (*pfnXcvClosePort)(HANDLE xcv);
  void (*pfnShutdown)(HANDLE monitor);
};

// The monitor library's initialisation entry, found by name in the loaded module.
typedef MONITOR2* (*InitializePrintMonitor2Proc)(MONITORINIT* init, PHANDLE monitor);
#define VX_MONITOR2_ENTRY "InitializePrintMonitor2"

// The 8-bit entry table of the older spooler interface, slots in its order. It carries no monitor
// handle: the entries reach the one monitor of the process. AddPort and ConfigurePort show the
// monitor's own dialogs, owned by `window`. A slot the monitor does not serve is null.
struct MONITOR {
  BOOL (*pfnEnumPorts)(LPSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                       LPDWORD returned);
  BOOL (*pfnOpenPort)(LPSTR name, PHANDLE port);
  BOOL (*pfnOpenPortEx)(LPSTR port_name, LPSTR printer_name, PHANDLE port, MONITOR* other_monitor);
  BOOL (*pfnStartDocPort)(HANDLE port, LPSTR printer_name, DWORD job_id, DWORD level, LPBYTE doc_info);
  BOOL (*pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
  BOOL (*pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
  BOOL (*pfnEndDocPort)(HANDLE port);
  BOOL (*pfnClosePort)(HANDLE port);
  BOOL (*pfnAddPort)(LPSTR name, HWND window, LPSTR monitor_name);
  BOOL (*pfnConfigurePort)(LPSTR name, HWND window, LPSTR port_name);
  BOOL (*pfnDeletePort)(LPSTR name, HWND window, LPSTR port_name);
  BOOL (*pfnGetPrinterDataFromPort)(HANDLE port, DWORD control_id, LPSTR value_name, LPSTR in_buffer,
                                    DWORD in_size, LPSTR out_buffer, DWORD out_size, LPDWORD returned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE port, void* timeouts, DWORD reserved);
};

// The 8-bit library's initialisation entry: fills `table`; FALSE when the monitor runs already.
typedef BOOL (*InitializeMonitorExProc)(LPSTR registry_root, MONITOR* table);
#define VX_MONITOR_EX_ENTRY "InitializeMonitorEx"
