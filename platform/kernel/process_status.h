// The process-status calls and the tool-help snapshots over the system's process table (/proc on
// Linux): which processes exist and the program each one runs. A process's module list holds its
// program only: it is what a lookup of "the first module" asks for.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

// Process status. EnumProcessModules fails (ERROR_ACCESS_DENIED) for a process whose program
// cannot be read (another user's, a kernel thread); GetModuleFileNameExA copies the program's
// path cut to size - 1 bytes and gives the bytes copied, 0 on failure.
BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed);
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR name, DWORD size);

// Tool help: a snapshot of the processes, or of one process's modules, walked from its first
// entry and closed with CloseHandle.
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPMODULE 0x00000008
struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD th32ProcessID;
  CHAR szExeFile[MAX_PATH];  // the program, or its short name when the program cannot be read
};
struct MODULEENTRY32 {
  DWORD dwSize;
  DWORD th32ProcessID;
  HMODULE hModule;
  CHAR szModule[256];
  CHAR szExePath[MAX_PATH];
};
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD process_id);
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry);

namespace vx::kernel {

// Tests read a table of their own making (folders named by process id holding an "exe" link and
// a "comm" file); an empty path goes back to the system's.
void SetProcessTableRootForTesting(const std::string& root);

}  // namespace vx::kernel
