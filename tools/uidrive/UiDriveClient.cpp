#include "tools/uidrive/UiDriveClient.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/kernel/system_root.h"
#include "platform/user/user.h"
#include "tools/uidrive/UiDriveProtocol.h"
#include "tools/uidrive/XWindowPng.h"

namespace vx::uidrive {
namespace {

// One reading of the window directory: walking the agents with FindWindowEx read the whole
// directory again for each window it passed, and every request looks its agent up.
HWND AgentOf(DWORD pid) {
  for (const vx::user::DirectoryEntry& e : vx::user::ListDesktopWindows())
    if (e.pid == pid && e.class_name == kAgentClass) return VxUlongToHandle<HWND>(e.hwnd);
  return nullptr;
}

// A file of the driving process's own for the agent's answer, in the system root's scratch folder.
std::filesystem::path ReplyFile() {
  static int counter = 0;
  const char* root = std::getenv("VENDRIX_ROOT");
  std::filesystem::path dir = root ? std::filesystem::path(root) / "tmp" : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(dir);
  return dir / ("uidrive-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".txt");
}

bool ToWindow(HWND top, const std::string& request, std::string* reply = nullptr) {
  return Request(ProcessOf(top), request, reply);
}

}  // namespace

std::string HandleText(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }
HWND ParseHandle(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 0)));
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

// The facts of every window from one reading of the window directory (EnumWindows's own order).
// Asking for each window's process, class, title and visibility apart read its entry and its
// process's start time four times more, and a waiting test lists the windows again and again.
std::vector<TopWindow> ListWindows(DWORD pid) {
  std::vector<TopWindow> found;
  for (const vx::user::DirectoryEntry& e : vx::user::ListDesktopWindows()) {
    if (e.class_name == kAgentClass || (pid && e.pid != pid)) continue;
    found.push_back(TopWindow{VxUlongToHandle<HWND>(e.hwnd), e.pid, e.class_name, e.title, e.visible});
  }
  return found;
}

WindowChanges::WindowChanges() {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const std::string dir = vx::kernel::RootPath(vx::kernel::RootArea::Run, "windows", true);
  // An entry is written whole under another name and renamed into place, and removed when its
  // window goes.
  if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_DELETE) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

WindowChanges::~WindowChanges() {
  if (fd_ >= 0) close(fd_);
}

bool WindowChanges::Wait(int timeoutMs) {
  if (fd_ < 0) {  // no watch: look again after a short while
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
    return true;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool changed = false;
  for (;;) {
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    // Once something changed, only the rest of its burst is awaited (a window is made, sized,
    // titled and shown in a few quick writes), so that one look follows the whole burst.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, changed ? std::min(std::max(left, 0), 5) : std::max(left, 0)) <= 0) return changed;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0)
      for (char* at = buf; at < buf + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const std::string name = event->len ? event->name : "";
        changed |= (event->mask & IN_Q_OVERFLOW) || (name.size() > 4 && name.compare(name.size() - 4, 4, ".win") == 0);
        at += sizeof(inotify_event) + event->len;
      }
    // A burst that never pauses still ends the wait at its time.
    if (std::chrono::steady_clock::now() >= end) return changed;
  }
}

TopWindow WaitForWindow(const std::function<bool(const TopWindow&)>& match, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  WindowChanges changes;
  do {
    for (const TopWindow& w : ListWindows())
      if (match(w)) return w;
    // A look at most every quarter second even without a change seen, as a safeguard.
    changes.Wait(250);
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

bool Request(DWORD pid, const std::string& request, std::string* reply) {
  HWND agent = AgentOf(pid);
  if (!agent) return false;
  const std::filesystem::path file = reply ? ReplyFile() : std::filesystem::path();
  const std::string bytes = file.string() + "\n" + request;
  COPYDATASTRUCT data{kRequestTag, DWORD(bytes.size()), const_cast<char*>(bytes.data())};
  const bool done = SendMessageA(agent, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) == 1;
  if (reply) {
    std::ifstream in(file, std::ios::binary);
    reply->assign(std::istreambuf_iterator<char>(in), {});
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return done;
}

bool WaitIdle(DWORD pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int quiet = 0;
  while (std::chrono::steady_clock::now() < end) {
    quiet = Request(pid, "idle") ? quiet + 1 : 0;
    if (quiet == 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet ? 30 : 10));
  }
  return false;
}

bool Click(HWND top, int id) { return ToWindow(top, "click " + HandleText(top) + " " + std::to_string(id)); }
bool SetText(HWND top, int id, const std::string& text) {
  return ToWindow(top, "text " + HandleText(top) + " " + std::to_string(id) + " " + text);
}
std::string GetText(HWND top, int id) {
  std::string text;
  ToWindow(top, "gettext " + HandleText(top) + " " + std::to_string(id), &text);
  return text;
}
bool Select(HWND top, int id, int index) {
  return ToWindow(top, "select " + HandleText(top) + " " + std::to_string(id) + " " + std::to_string(index));
}
static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
std::vector<std::string> Rows(HWND top, int id) {
  std::string text;
  if (!ToWindow(top, "rows " + HandleText(top) + " " + std::to_string(id), &text)) return {};
  return Lines(text);
}
bool ChooseFile(DWORD pid, const std::string& path) { return Request(pid, "choosefile " + path); }
std::vector<std::string> FileDialogsShown(DWORD pid) {
  std::string text;
  Request(pid, "filedialogs", &text);
  return Lines(text);
}
bool Command(HWND top, int id) { return PostMessageA(top, WM_COMMAND, MAKEWPARAM(id, 0), 0) != FALSE; }
bool Answer(HWND dialog, int id) { return ToWindow(dialog, "answer " + HandleText(dialog) + " " + std::to_string(id)); }
bool PrepareAnswer(DWORD pid, int templateId, int id) {
  return Request(pid, "prepare " + std::to_string(templateId) + " " + std::to_string(id));
}
HWND ModalDialog(DWORD pid) {
  std::string reply;
  return Request(pid, "modal", &reply) ? ParseHandle(reply) : nullptr;
}
std::string RuntimeClass(HWND top) {
  std::string name;
  ToWindow(top, "class " + HandleText(top), &name);
  return name;
}
RECT WindowRect(HWND top) { return ControlRect(top, 0); }
RECT ControlRect(HWND top, int id, int item) {
  std::string text;
  RECT r{};
  std::string request = "rect " + HandleText(top);
  if (id) request += " " + std::to_string(id) + (item >= 0 ? " " + std::to_string(item) : std::string());
  if (ToWindow(top, request, &text)) {
    long values[4] = {};
    std::istringstream in(text);
    in >> values[0] >> values[1] >> values[2] >> values[3];
    r = RECT{LONG(values[0]), LONG(values[1]), LONG(values[2]), LONG(values[3])};
  }
  return r;
}
unsigned long XWindowOf(HWND top) {
  std::string xid;
  return ToWindow(top, "xid " + HandleText(top), &xid) ? std::strtoul(xid.c_str(), nullptr, 10) : 0;
}
bool SavePng(HWND top, const std::string& path, bool fromX) {
  if (!fromX) return ToWindow(top, "png " + HandleText(top) + " " + path);
  const unsigned long xid = XWindowOf(top);
  return xid && SaveXWindowPng(xid, path);
}

}  // namespace vx::uidrive
