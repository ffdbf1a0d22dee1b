#include "classlib/controls/WKProcess.h"

#include <atomic>
#include <cstring>
#include <string>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/controls/ProcessTable.h"
#include "platform/kernel/kernel.h"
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
  // Both families read the same table here; binding fails when it cannot be read at all.
  g_bound = vx::classlib::ProcessTableAvailable();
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
  std::string path;
  if (!IsNtFamily()) {
    for (const vx::classlib::ProcessEntry& entry : vx::classlib::ProcessSnapshot())
      if (entry.pid == m_dwProcessId) {
        name = PathText(entry.exe_file);
        return TRUE;
      }
    return FALSE;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, m_dwProcessId);
  bool named = process && vx::classlib::ProcessExecutable(m_dwProcessId, &path);
  if (process) CloseHandle(process);
  if (named) {
    name = PathText(path);
    return TRUE;
  }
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
