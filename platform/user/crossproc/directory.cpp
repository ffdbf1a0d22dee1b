// The desktop-wide window directory and handle counter under run/.
//
// One small text file per top-level window ("<handle>.win"), replaced atomically whenever the
// window's listed facts change. An entry names its process by id and start time, so an entry of a
// process that has ended (or whose id was reused) is recognised, ignored and removed.
#include "platform/user/crossproc/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/kernel/system_root.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

// Keeps any text on one line of the entry file, so a title with a line break in it cannot start a
// new key line. A newline between a and b is written as a, backslash, n, b.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Reverses Escape. A lone backslash at the end or an unknown escape gives false, and `out` may
// then hold part of the text, so ParseDirectoryEntry decodes into a local entry.
bool Unescape(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      *out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    if (s[i] == '\\') *out += '\\';
    else if (s[i] == 'n') *out += '\n';
    else if (s[i] == 'r') *out += '\r';
    else return false;
  }
  return true;
}

// The handle is padded to eight hex digits: 0x10020 gives "00010020.win". ListDesktopWindows
// relies on that fixed length of 12 characters.
std::string EntryPath(DWORD handle) {
  char name[32];
  snprintf(name, sizeof name, "%08x.win", handle);
  return WindowDirectory() + "/" + name;
}

// Accepts decimal digits alone, with no sign or space. Twenty digits is the length of UINT64_MAX,
// and `v` is left as it was on failure.
bool ParseNumber(const std::string& s, uint64_t* v) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so x never wraps. With x at 1844674407370955161 a next digit of 5
    // still fits, while 6 lowers the limit to ...160 and is refused.
    if (x > (UINT64_MAX - digit) / 10) return false;  // a number that does not fit is no number
    x = x * 10 + digit;
  }
  *v = x;
  return true;
}

struct Listed {
  DirectoryEntry e;
  uint64_t start = 0;
};

bool ReadEntry(const std::string& path, Listed* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buf[2048];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 64 * 1024) text.append(buf, n);
  close(fd);
  if (!ParseDirectoryEntry(text, &out->e)) return false;
  out->start = out->e.start_time;
  return true;
}

// The temporary file lies beside the target, so rename swaps it in whole and a reader sees the old
// entry or the new one. Process and thread ids in its name keep writers apart. A short write
// counts as failure and leaves the old entry in place.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp" + std::to_string(ProcessId()) + "." + std::to_string(CurrentThreadId());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Serialises this process's writes of one entry (a window's facts may change on two threads).
std::mutex& PublishMu() {
  // Allocated and never freed, so it still works when RemoveOwnEntries takes it from an exit
  // handler.
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

// Needs the exact first line and the hwnd, pid and start keys. Other known keys may be absent and
// keep their defaults, and unknown keys are skipped.
bool ParseDirectoryEntry(const std::string& text, DirectoryEntry* out) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "vxwin 1") return false;
  DirectoryEntry e;
  int seen = 0;
  while (std::getline(in, line)) {
    // Splits at the first space only, so a title keeps its own spaces. Without a space the whole
    // line is the key and the value is empty.
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    uint64_t v = 0;
    auto num = [&](auto* field) {
      // A value above 32 bits is refused here, since the cast below would silently cut it down to
      // another handle or id.
      if (!ParseNumber(value, &v) || v > UINT32_MAX) return false;
      *field = static_cast<DWORD>(v);
      return true;
    };
    bool ok = true;
    if (key == "hwnd") ok = num(&e.hwnd), seen |= 1;
    else if (key == "pid") ok = num(&e.pid), seen |= 2;
    else if (key == "start") ok = ParseNumber(value, &e.start_time), seen |= 4;
    else if (key == "tid") ok = num(&e.tid);
    else if (key == "owner") ok = num(&e.owner);
    else if (key == "style") ok = num(&e.style);
    else if (key == "exstyle") ok = num(&e.ex_style);
    else if (key == "visible") e.visible = value == "1";
    else if (key == "class") ok = Unescape(value, &e.class_name);
    else if (key == "title") ok = Unescape(value, &e.title);
    if (!ok) return false;
  }
  // The three required keys set bits 1, 2 and 4, so 7 means that each was seen.
  if (seen != 7) return false;
  *out = std::move(e);
  return true;
}

std::string WindowDirectory() {
  static std::string dir = vx::kernel::RootPath(vx::kernel::RootArea::Run, "windows", true);
  return dir;
}

uint64_t ProcessStartTime(DWORD pid, bool* alive) {
  *alive = false;
  char path[64];
  snprintf(path, sizeof path, "/proc/%u/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  // The name is in parentheses and may hold spaces: fields are counted after the last ')'.
  char* p = strrchr(buf, ')');
  if (!p || p[1] != ' ') return 0;
  p += 2;
  char state = *p;
  // The state letter that p points at is field 3 of the stat line, so the count starts there and
  // reaches the start time at field 22.
  int field = 3;
  uint64_t start = 0;
  char* save = nullptr;
  for (char* tok = strtok_r(p, " ", &save); tok; tok = strtok_r(nullptr, " ", &save), ++field) {
    if (field == 22) {
      start = strtoull(tok, nullptr, 10);
      break;
    }
  }
  *alive = state != 'Z' && state != 'X' && start != 0;
  return start;
}

uint64_t OwnStartTime() {
  static uint64_t start = [] {
    bool alive;
    return ProcessStartTime(ProcessId(), &alive);
  }();
  return start;
}

bool ProcessIsAlive(DWORD pid, uint64_t start) {
  bool alive;
  uint64_t now = ProcessStartTime(pid, &alive);
  return alive && now == start;
}

std::string SocketPath(DWORD pid, uint64_t start) {
  return WindowDirectory() + "/" + std::to_string(pid) + "." + std::to_string(start) + ".sock";
}

// Lists top-level windows only. The facts are copied into text under the window lock, and the file
// is written after that lock is released.
void PublishWindow(const Window& w) {
  if (w.parent || w.state == WindowState::Destroyed) return;
  std::ostringstream out;
  {
    Guard g(Lock());
    out << "vxwin 1\nhwnd " << w.handle << "\npid " << ProcessId() << "\nstart " << OwnStartTime()
        << "\ntid " << w.tid << "\nowner " << w.owner << "\nstyle " << w.style << "\nexstyle "
        << w.ex_style << "\nvisible " << ((w.style & WS_VISIBLE) ? 1 : 0) << "\nclass "
        << Escape(w.cls->name) << "\ntitle " << Escape(w.text) << "\n";
  }
  // The window lock is not held here (callers release it first), so the two locks never nest the
  // other way round. A window destroyed meanwhile must not come back.
  std::lock_guard<std::mutex> lock(PublishMu());
  if (w.state == WindowState::Destroyed) return;
  WriteFileAtomically(EntryPath(w.handle), out.str());
}

void UnpublishWindow(DWORD handle) {
  // The same mutex as in PublishWindow, so the removal cannot fall between that method's state
  // check and its rename, which would bring the file back.
  std::lock_guard<std::mutex> lock(PublishMu());
  unlink(EntryPath(handle).c_str());
}

bool IsForeignWindow(DWORD handle, DirectoryEntry* entry) {
  if (!handle) return false;
  Listed l;
  std::string path = EntryPath(handle);
  // The handle inside the file must agree with the one in its name, or the entry is not believed.
  if (!ReadEntry(path, &l) || l.e.hwnd != handle) return false;
  if (l.e.pid == ProcessId() && l.start == OwnStartTime()) return false;  // ours: the table decides
  if (!ProcessIsAlive(l.e.pid, l.start)) {
    unlink(path.c_str());
    return false;
  }
  if (entry) *entry = l.e;
  return true;
}

// Reads the entry as it stands, without checking that its process still lives; IsForeignWindow
// does that.
uint64_t ForeignStartTime(DWORD handle) {
  Listed l;
  return ReadEntry(EntryPath(handle), &l) ? l.start : 0;
}

// Own windows come from the table in memory and stand first, in the order of TopLevelOrder.
// Windows of other processes come from their files and follow, highest handle first.
std::vector<DirectoryEntry> ListDesktopWindows() {
  std::vector<DirectoryEntry> own, others;
  {
    Guard g(Lock());
    for (DWORD h : TopLevelOrder()) {
      auto w = FindWindowObject(h);
      if (!w || w->state != WindowState::Alive) continue;
      own.push_back(DirectoryEntry{w->handle, ProcessId(), w->tid, w->owner, w->style, w->ex_style,
                                   (w->style & WS_VISIBLE) != 0, w->cls->name, w->text,
                                   OwnStartTime()});
    }
  }
  std::string dir = WindowDirectory();
  DIR* d = opendir(dir.c_str());
  // Remembers the answer for each process, so one with ten windows costs a single look into /proc.
  // The key includes the start time, because two entries may share a reused id.
  std::map<std::pair<DWORD, uint64_t>, bool> alive;
  if (d) {
    while (dirent* de = readdir(d)) {
      std::string name = de->d_name;
      // Lets through just the names EntryPath makes; sockets, temporary files and the dot entries
      // share this directory or its listing.
      if (name.size() != 12 || name.compare(8, 4, ".win") != 0) continue;
      Listed l;
      std::string path = dir + "/" + name;
      if (!ReadEntry(path, &l)) continue;
      if (l.e.pid == ProcessId() && l.start == OwnStartTime()) continue;
      auto key = std::make_pair(l.e.pid, l.start);
      auto it = alive.find(key);
      if (it == alive.end()) it = alive.emplace(key, ProcessIsAlive(l.e.pid, l.start)).first;
      if (!it->second) {
        unlink(path.c_str());
        continue;
      }
      others.push_back(l.e);
    }
    closedir(d);
  }
  // Sockets of ended processes go with their entries.
  for (auto& [key, is_alive] : alive)
    if (!is_alive) unlink(SocketPath(key.first, key.second).c_str());
  // readdir promises no order, so sorting keeps the result steady between calls.
  std::sort(others.begin(), others.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.hwnd > b.hwnd; });
  own.insert(own.end(), others.begin(), others.end());
  return own;
}

// Handles come from one counter file for the whole desktop, taken in blocks so that a process
// creating many windows touches the file rarely. A handle is never given while it is listed.
DWORD AllocateWindowHandle() {
  constexpr DWORD kFirst = 0x10020, kLast = 0xFFFF0000, kBlock = 16;
  static std::mutex mu;
  // Equal at the start, so the first call fetches a block. The mutex guards both between threads.
  static DWORD next = 0, end = 0;
  std::lock_guard<std::mutex> lock(mu);
  for (int attempts = 0; attempts < 1 << 20; ++attempts) {
    if (next == end) {
      std::string path = vx::kernel::RootPath(vx::kernel::RootArea::Run, "window-handles");
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) return 0;
      // Makes the read and the update of the counter one step among processes; without it two of
      // them could take the same block.
      flock(fd, LOCK_EX);
      char buf[32] = {};
      ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
      uint64_t value = kFirst;
      if (n > 0) {
        buf[n] = 0;
        uint64_t v;
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        // A missing, garbled or out-of-range counter restarts at kFirst. The check for listed
        // handles further down then passes over those in use.
        if (ParseNumber(s, &v) && v >= kFirst && v < kLast) value = v;
      }
      // With no file yet, value is 65568: 65584 is stored and this process may hand out 65568 to
      // 65583.
      uint64_t after = value + kBlock;
      if (after >= kLast) after = kFirst;
      std::string text = std::to_string(after) + "\n";
      // The truncation matters after a wrap, when the five digits of kFirst replace a ten-digit
      // number whose tail would otherwise remain.
      bool ok = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                ftruncate(fd, static_cast<off_t>(text.size())) == 0;
      flock(fd, LOCK_UN);
      close(fd);
      // next and end are still equal here, so a later call tries the file again. Zero tells the
      // caller that no handle was given.
      if (!ok) return 0;
      next = static_cast<DWORD>(value);
      end = static_cast<DWORD>(value + kBlock);
    }
    DWORD h = next++;
    // After the counter wraps, skip what is still alive anywhere on the desktop.
    if (FindWindowObject(h) || IsForeignWindow(h, nullptr)) continue;
    return h;
  }
  return 0;
}

// Copies the handles under the window lock and deletes the files after releasing it, so the
// publish mutex is not taken inside that lock.
void RemoveOwnEntries() {
  std::vector<DWORD> tops;
  {
    Guard g(Lock());
    tops = TopLevelOrder();
  }
  for (DWORD h : tops) UnpublishWindow(h);
}

}  // namespace vx::user
