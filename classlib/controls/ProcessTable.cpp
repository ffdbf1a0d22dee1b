/*
 * Reads process data from a /proc-style folder tree whose root is one shared, replaceable string.
 * The snapshot walks that folder, keeps the entries with decimal names and resolves each one's
 * executable through its exe link.
 */
#include "classlib/controls/ProcessTable.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/kernel/text.h"

namespace vx::classlib {
namespace {

namespace fs = std::filesystem;

std::string& TableRoot() {
  static std::string root = "/proc";
  return root;
}

fs::path ProcessFolder(DWORD pid) { return fs::path(TableRoot()) / std::to_string(pid); }

bool ParsePid(const std::string& name, DWORD* pid) { return kernel::ParseDecimalU32(name, pid); }

}  // namespace

bool ProcessTableAvailable() {
  std::error_code error;
  return fs::is_directory(TableRoot(), error);
}

bool ProcessExecutable(DWORD pid, std::string* path) {
  std::error_code error;
  fs::path target = fs::read_symlink(ProcessFolder(pid) / "exe", error);
  if (error || target.empty()) return false;
  *path = target.string();
  return true;
}

std::vector<ProcessEntry> ProcessSnapshot() {
  std::vector<ProcessEntry> entries;
  std::error_code error;
  // An error ends the walk quietly, so the result may be partial, or empty when the root cannot be
  // opened.
  for (fs::directory_iterator it(TableRoot(), error), end; !error && it != end; it.increment(error)) {
    DWORD pid = 0;
    if (!ParsePid(it->path().filename().string(), &pid)) continue;
    ProcessEntry entry{pid, {}};
    // The link can be unreadable, so the comm file's first line stands in; the name stays empty if
    // that fails too.
    if (!ProcessExecutable(pid, &entry.exe_file)) {
      std::ifstream comm(it->path() / "comm");
      std::getline(comm, entry.exe_file);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void SetProcessTableRootForTesting(const std::string& root) {
  TableRoot() = root.empty() ? "/proc" : root;
}

}  // namespace vx::classlib
