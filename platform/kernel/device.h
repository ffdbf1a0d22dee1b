// Devices opened by name through CreateFile: "\\.\COMn" and "COMn" are serial ports, kept in the
// kernel's handle table (CloseHandle closes them).
#pragma once

#include <string>

#include "platform/kernel/serial.h"
#include "platform/kernel/types.h"

namespace vx::kernel {

// Opens a device by its Win32 name. INVALID_HANDLE_VALUE on failure, with *error set to an errno
// value (EBUSY: another holder; ENOENT: no such port) when error is given.
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags,
                  int* error = nullptr);

// The serial port behind a handle from OpenDevice; null for any other handle.
SerialPort* SerialPortFromHandle(HANDLE handle);

// True when the handle came from OpenDevice (then it is closed, as CloseHandle does).
bool CloseDevice(HANDLE handle);

}  // namespace vx::kernel

// The comm functions on a handle from OpenDevice. They fail on any other handle.
BOOL GetCommState(HANDLE file, LPDCB dcb);
BOOL SetCommState(HANDLE file, LPDCB dcb);
BOOL SetupComm(HANDLE file, DWORD in_queue, DWORD out_queue);
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL PurgeComm(HANDLE file, DWORD flags);
BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT stat);
BOOL EscapeCommFunction(HANDLE file, DWORD function);
BOOL GetCommModemStatus(HANDLE file, LPDWORD status);
BOOL SetCommBreak(HANDLE file);
BOOL ClearCommBreak(HANDLE file);
BOOL SetCommMask(HANDLE file, DWORD mask);
BOOL GetCommMask(HANDLE file, LPDWORD mask);
