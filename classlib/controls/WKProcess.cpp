#include "classlib/controls/WKProcess.h"

#include <atomic>
#include <cstring>
#include <string>

#include "classlib/controls/ClassLibResources.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/process_status.h"
#include "platform/kernel/text.h"

namespace {

constexpr UINT kIdsIdleProcess = 27250;
constexpr UINT kIdsSystemProcess = 27251;
constexpr size_t kMaxPath = 260;

// Shared by the program: which family it runs on (asked once) and whether the functions are bound.
bool IsNtFamily() {
  static const bool nt = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  }();
  return nt;
}
std::atomic<bool> g_bound{false};

CString PathText(const std::string& path) {
  return CString(path.substr(0, vx::kernel::Utf8PrefixLength(path, kMaxPath)));
}

}  // namespace

CWKProcess::~CWKProcess() { g_bound = false; }

BOOL CWKProcess::IsBound() { return g_bound; }

BOOL CWKProcess::Bind() {
  if (g_bound) return TRUE;
  // The process-status and tool-help calls read one process table; binding fails when it cannot
  // be read at all.
  DWORD id = 0, needed = 0;
  g_bound = EnumProcesses(&id, sizeof id, &needed) != FALSE;
  return g_bound;
}

BOOL CWKProcess::GetExecutableName(CString& name) const {
  if (m_dwProcessId == GetCurrentProcessId()) {
    char path[kMaxPath + 1] = {};
    if (GetModuleFileNameA(nullptr, path, sizeof path) == 0) return FALSE;
    // A longer path comes back cut (and terminated) at the buffer's size.
    name = PathText(std::string(path, strnlen(path, sizeof path)));
    return TRUE;
  }
  if (!Bind()) return FALSE;
  if (!IsNtFamily()) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE || !snapshot) return FALSE;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    BOOL found = FALSE;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
      if (entry.th32ProcessID == m_dwProcessId) {
        name = PathText(std::string(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile)));
        found = TRUE;
      }
    CloseHandle(snapshot);
    return found;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, m_dwProcessId);
  bool named = false;
  if (process) {
    HMODULE modules[1024];
    DWORD needed = 0;
    char path[kMaxPath + 1] = {};
    if (EnumProcessModules(process, modules, sizeof modules, &needed) && needed >= sizeof(HMODULE) &&
        GetModuleFileNameExA(process, modules[0], path, sizeof path) > 0) {
      name = PathText(std::string(path, strnlen(path, sizeof path)));
      named = true;
    }
    CloseHandle(process);
  }
  if (named) return TRUE;
  // Processes no one may open: the idle process and the system are still named.
  if (m_dwProcessId == 0) {
    name = vx::classlib::LoadLibraryText(kIdsIdleProcess);
    return TRUE;
  }
  if (m_dwProcessId == 2 || m_dwProcessId == 8) {
    name = vx::classlib::LoadLibraryText(kIdsSystemProcess);
    return TRUE;
  }
  return FALSE;
}
