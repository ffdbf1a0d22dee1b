// Verbs on documents: "open" and "explore" through the desktop's opener, "print" through CUPS or
// the office suite. Programs start from an argument vector, never through a shell, so a name
// with blanks, quotes or ';' stays one argument.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gdi/print.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/shell/file_type.h"
#include "platform/shell/shellapi.h"

extern char** environ;

namespace vx::shell {
namespace {

namespace fs = std::filesystem;

// Any value above 32 means success to callers; this one is easy to spot in a log.
HINSTANCE Success() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42)); }
HINSTANCE Failure(int code) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(code)); }

std::string Setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

bool IsUrl(const std::string& target) {
  size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" is a drive, not a scheme
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(target[i])) && target[i] != '+' && target[i] != '-' &&
        target[i] != '.')
      return false;
  return true;
}

// Starts `argv`; with `wait` the exit status is returned (-1 when it could not start or died).
int Run(const std::vector<std::string>& args, const std::string& directory, bool wait) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (!wait) {
    // The opener may outlive the caller's interest; it is reaped when it ends.
    std::thread([pid] {
      int status;
      waitpid(pid, &status, 0);
    }).detach();
    return 0;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of the system's temporary area, removed with everything in it.
struct TempFolder {
  std::string path;
  bool Make() {
    std::string pattern = kernel::RootDir(kernel::RootArea::Tmp) + "/print-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    path = pattern;
    return true;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::string DefaultDestination() {
  char name[256];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? std::string(name) : std::string();
}

HINSTANCE Print(const std::string& path, const std::string& directory) {
  FileType type = FileTypeOf(path);
  if (type == FileType::Unknown) return Failure(SE_ERR_NOASSOC);
  std::string destination = DefaultDestination();
  if (destination.empty()) return Failure(SE_ERR_NOASSOC);  // nothing to print to
  const std::string title = fs::path(path).filename().string();
  std::string printable = path, error;
  TempFolder converted;
  if (type == FileType::Office) {
    // The office program makes a PDF of it, which prints like any other: the headless office
    // build prints nowhere by itself.
    if (!converted.Make()) return Failure(SE_ERR_OOM);
    std::string office = Setting("VX_SHELL_OFFICE", "soffice");
    int status = Run({office, "--headless", "--norestore", "--convert-to", "pdf", "--outdir", converted.path, path},
                     directory, true);
    printable = converted.path + "/" + fs::path(path).stem().string() + ".pdf";
    std::error_code ec;
    if (status != 0 || !fs::is_regular_file(printable, ec))
      return Failure(status < 0 ? SE_ERR_NOASSOC : SE_ERR_ACCESSDENIED);
  }
  if (!gdi::CupsPrintFile(destination, printable, title, "", &error)) return Failure(SE_ERR_ACCESSDENIED);
  return Success();
}

}  // namespace
}  // namespace vx::shell

using namespace vx::shell;

HINSTANCE ShellExecuteA(HWND, LPCSTR verb_in, LPCSTR file, LPCSTR, LPCSTR directory_in, INT) {
  std::string verb = verb_in ? verb_in : "";
  for (char& c : verb) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (!file || !*file) return Failure(SE_ERR_FNF);
  std::string target = file, directory = directory_in ? directory_in : "";
  for (std::string* s : {&target, &directory})
    if (!IsUrl(*s))
      for (char& c : *s)
        if (c == '\\') c = '/';
  if (verb == "print" && IsUrl(target)) return Failure(SE_ERR_NOASSOC);
  if (!IsUrl(target)) {
    fs::path p(target);
    if (p.is_relative() && !directory.empty()) p = fs::path(directory) / p;
    std::error_code ec;
    if (!fs::exists(p, ec)) {
      fs::path parent = p.parent_path();
      return Failure(parent.empty() || fs::is_directory(parent, ec) ? SE_ERR_FNF : SE_ERR_PNF);
    }
    target = p.string();
  }
  if (verb.empty() || verb == "open" || verb == "explore") {
    if (Run({Setting("VX_SHELL_OPENER", "xdg-open"), target}, directory, false) < 0)
      return Failure(SE_ERR_NOASSOC);
    return Success();
  }
  if (verb == "print") return Print(target, directory);
  return Failure(SE_ERR_NOASSOC);  // a verb no type of ours has
}
