/*
 * Answers process and module queries from the system's process table. ReadTable walks the numbered
 * folders under the table's root and ProgramOf reads each program's path. EnumProcesses reads the
 * table anew on each call, while CreateToolhelp32Snapshot stores the entries in a Snapshot, which
 * the First and Next calls walk through the shared Step template. The root is one string under
 * g_root_mutex that tests can replace.
 */
#include "platform/kernel/process_status.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

namespace fs = std::filesystem;

std::mutex g_root_mutex;
// The caller must hold g_root_mutex for as long as it uses the reference. TableRoot returns a
// copy, which stays good after the lock is released.
std::string& TableRootLocked() {
  static std::string root = "/proc";
  return root;
}
std::string TableRoot() {
  std::lock_guard<std::mutex> hold(g_root_mutex);
  return TableRootLocked();
}

// The one module a process lists: its program.
HMODULE const kProgramOfProcess = reinterpret_cast<HMODULE>(uintptr_t(0x10000));

// Reads the target of the process's "exe" link. On failure `path` is left as it was, which
// ReadTable relies on when it falls back to the short name.
bool ProgramOf(DWORD pid, std::string* path) {
  std::error_code error;
  fs::path target = fs::read_symlink(fs::path(TableRoot()) / std::to_string(pid) / "exe", error);
  if (error || target.empty()) return false;
  *path = target.string();
  return true;
}

struct TableEntry {
  DWORD pid;
  std::string program;
};

std::vector<TableEntry> ReadTable() {
  std::vector<TableEntry> entries;
  const fs::path root = TableRoot();
  std::error_code error;
  // An error ends the walk and keeps the entries read so far; a root that cannot be opened gives
  // an empty table.
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    DWORD pid = 0;
    // The table also holds entries that are no processes, such as "meminfo"; their names are no
    // numbers.
    if (!ParseDecimalU32(it->path().filename().string(), &pid)) continue;
    TableEntry entry{pid, {}};
    if (!ProgramOf(pid, &entry.program)) {
      // If the process has ended in the meantime this fails too, and the entry stays in the list
      // with an empty name.
      std::ifstream comm(it->path() / "comm");
      std::getline(comm, entry.program);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Copies `text` into `out` of `size` bytes, cut at size - 1 and terminated; the bytes copied.
DWORD CopyCut(const std::string& text, char* out, size_t size) {
  if (!out || size == 0) return 0;
  // With size 8, the 12 bytes of "/usr/bin/cat" are cut to the 7 of "/usr/bi", the NUL goes to
  // out[7] and 7 is returned.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return DWORD(n);
}

// A frozen list with a read position. The entries do not change after construction, so a pointer
// from Step stays valid while the snapshot lives; the lock guards the position.
class Snapshot : public KernelObject {
 public:
  explicit Snapshot(std::vector<TableEntry> entries, bool modules) : entries_(std::move(entries)), modules_(modules) {}
  // The entry at the walk's position (from the start when `first`), or nullptr at the end.
  const TableEntry* Step(bool first, bool modules) {
    std::lock_guard<std::mutex> hold(lock_);
    // Walking a process snapshot with the module calls, or the reverse, looks like an empty list.
    if (modules != modules_) return nullptr;
    next_ = first ? 0 : next_;
    // At the end the position stays put, so further Next calls keep failing until a First call
    // starts over.
    return next_ < entries_.size() ? &entries_[next_++] : nullptr;
  }

 private:
  std::mutex lock_;
  std::vector<TableEntry> entries_;
  bool modules_;
  size_t next_ = 0;
};

// Fills `entry` from the snapshot's next entry (its first when `first`); false at the end.
template <typename Entry, typename Fill>
BOOL Step(HANDLE snapshot, Entry* entry, bool first, bool modules, Fill fill) {
  auto s = LookupHandleAs<Snapshot>(snapshot);
  if (!s) return FALSE;
  // The caller must set dwSize beforehand. The test precedes the step, so a rejected record does
  // not use up an entry.
  if (!entry || entry->dwSize < sizeof *entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const TableEntry* e = s->Step(first, modules);
  if (!e) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  entry->th32ProcessID = e->pid;
  fill(*e, entry);
  return TRUE;
}

BOOL StepProcess(HANDLE snapshot, PROCESSENTRY32* entry, bool first) {
  return Step(snapshot, entry, first, false, [](const TableEntry& e, PROCESSENTRY32* out) {
    CopyCut(e.program, out->szExeFile, sizeof out->szExeFile);
  });
}

BOOL StepModule(HANDLE snapshot, MODULEENTRY32* entry, bool first) {
  return Step(snapshot, entry, first, true, [](const TableEntry& e, MODULEENTRY32* out) {
    // The same fixed value for every process: a marker that GetModuleFileNameExA recognises, not
    // an address to read from.
    out->hModule = kProgramOfProcess;
    CopyCut(fs::path(e.program).filename().string(), out->szModule, sizeof out->szModule);
    CopyCut(e.program, out->szExePath, sizeof out->szExePath);
  });
}

}  // namespace

// Affects later reads of the table; snapshots already taken keep their entries.
void SetProcessTableRootForTesting(const std::string& root) {
  std::lock_guard<std::mutex> hold(g_root_mutex);
  TableRootLocked() = root.empty() ? "/proc" : root;
}

}  // namespace vx::kernel

using namespace vx::kernel;

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed) {
  if (!needed || (bytes && !ids)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<TableEntry> table = ReadTable();
  if (table.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // As many as fit; `needed` tells the bytes filled, so a full buffer means "ask again larger".
  const size_t n = std::min<size_t>(table.size(), bytes / sizeof(DWORD));
  for (size_t i = 0; i < n; ++i) ids[i] = table[i].pid;
  *needed = DWORD(n * sizeof(DWORD));
  return TRUE;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed) {
  if (!needed || (bytes && !modules)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD pid = GetProcessId(process);
  std::string program;
  // Id 0 is how GetProcessId says that the handle leads to no process.
  if (!pid && process != GetCurrentProcess()) return FALSE;
  if (!ProgramOf(pid, &program)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A buffer that is too small is left untouched and the call still succeeds, so a caller can pass
  // 0 bytes to learn the size needed.
  if (bytes >= sizeof(HMODULE)) modules[0] = kProgramOfProcess;
  *needed = sizeof(HMODULE);
  return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR name, DWORD size) {
  // A null module stands for the program itself; any handle but the marker is refused.
  if (module && module != kProgramOfProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string program;
  const DWORD pid = GetProcessId(process);
  if ((!pid && process != GetCurrentProcess()) || !ProgramOf(pid, &program)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return CopyCut(program, name, size);
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) {
  // With both flags set, the process list wins.
  if (flags & TH32CS_SNAPPROCESS) return AddHandle(std::make_shared<Snapshot>(ReadTable(), false));
  if (flags & TH32CS_SNAPMODULE) {
    const DWORD pid = process_id ? process_id : GetCurrentProcessId();
    std::vector<TableEntry> modules;
    std::string program;
    // A program that cannot be read still gives a snapshot, an empty one, and Module32First then
    // reports ERROR_NO_MORE_FILES.
    if (ProgramOf(pid, &program)) modules.push_back({pid, program});
    return AddHandle(std::make_shared<Snapshot>(std::move(modules), true));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return INVALID_HANDLE_VALUE;
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) { return StepProcess(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) { return StepProcess(snapshot, entry, false); }
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) { return StepModule(snapshot, entry, true); }
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) { return StepModule(snapshot, entry, false); }
