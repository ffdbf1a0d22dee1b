#include "platform/registry/store.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"

namespace vx::registry {
namespace {

using vx::kernel::RootArea;
using vx::kernel::RootDir;

// A string value's bytes: UTF-16LE with its terminator.
std::vector<uint8_t> TextData(const std::string& utf8) {
  std::vector<uint8_t> data;
  for (char16_t c : vx::kernel::Utf8ToUtf16(utf8)) {
    data.push_back(uint8_t(c));
    data.push_back(uint8_t(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// What a hive holds before its file exists. The user's shell folders point into the user area,
// where the programs keep their data, in the shell's own layout: SHGetFolderPath's application
// data folder is "<user area>/Application Data", and programs that derive it from "Local AppData"
// by dropping its last two backslash-separated components land on the same folder.
std::unique_ptr<Key> InitialHive(HiveId hive) {
  auto root = std::make_unique<Key>();
  if (hive == HiveId::User) {
    const std::string user = RootDir(RootArea::User);
    Key* k = root.get();
    bool created;
    for (const char* part : {"Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders"})
      k = k->FindOrAdd(part, &created);
    k->SetValue("Local AppData", 1, TextData(user + "\\Local Settings\\Application Data"));
    k->SetValue("AppData", 1, TextData(user + "\\Application Data"));
    k->SetValue("Personal", 1, TextData(user + "/Documents"));
  }
  return root;
}

struct Snapshot {
  bool exists = false;
  std::string content;
  std::shared_ptr<const Key> tree;  // null when the content is damaged
  std::string error;
};

std::mutex g_mutex;        // guards g_cache
std::mutex g_write_mutex;  // serialises this process's writers (the file lock does it across)
std::map<std::string, Snapshot> g_cache;
std::set<std::string> g_reported;  // damaged lines already reported, by file and text

// Says once per process which lines of a hive file could not be read. The lines stay in the
// file (the hive keeps them), so every later read would otherwise say it again. Called with
// g_mutex held.
void ReportDamagedLines(const std::string& path, const std::vector<std::string>& faults, const Key& root) {
  std::vector<std::string> kept;
  std::function<void(const Key&)> collect = [&](const Key& key) {
    kept.insert(kept.end(), key.kept_lines().begin(), key.kept_lines().end());
    for (const auto& sub : key.subkeys()) collect(*sub);
  };
  collect(root);
  bool fresh = false;
  for (const std::string& line : kept) fresh |= g_reported.insert(path + '\n' + line).second;
  if (!fresh) return;
  for (const std::string& fault : faults)
    std::fprintf(stderr, "registry: %s: %s; the line is skipped and kept in the file\n", path.c_str(), fault.c_str());
}

// Parses a hive file's text, reporting the lines it skips.
std::unique_ptr<Key> ParseFile(const std::string& path, const std::string& content, std::string* why) {
  std::vector<std::string> faults;
  std::unique_ptr<Key> tree = ParseHive(content, why, &faults);
  if (tree && !faults.empty()) ReportDamagedLines(path, faults, *tree);
  return tree;
}

// Reads the whole file. False on an error other than "missing".
bool ReadFile(const std::string& path, bool* exists, std::string* content) {
  *exists = false;
  content->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  *exists = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

// Parses `content` into a snapshot, reusing the cached tree when the bytes are unchanged.
// Called with g_mutex held.
const Snapshot& Current(HiveId hive, const std::string& path, bool exists, std::string content) {
  Snapshot& s = g_cache[path];
  if (s.tree || !s.error.empty()) {
    if (s.exists == exists && s.content == content) return s;
  }
  s.exists = exists;
  s.content = std::move(content);
  s.error.clear();
  s.tree.reset();
  if (!exists) {
    s.tree = InitialHive(hive);
  } else {
    std::string why;
    std::unique_ptr<Key> tree = ParseFile(path, s.content, &why);
    if (tree) {
      s.tree = std::move(tree);
    } else {
      s.error = why;
      std::fprintf(stderr, "registry: %s is damaged (%s); it is left as it is and not used\n",
                   path.c_str(), why.c_str());
    }
  }
  return s;
}

// The tree just written is what the file now holds: kept instead of parsed again.
void RememberWritten(const std::string& path, std::string text, std::shared_ptr<const Key> tree) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Snapshot& s = g_cache[path];
  s.exists = true;
  s.content = std::move(text);
  s.error.clear();
  s.tree = std::move(tree);
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// "registry.txt" gives "registry.damaged.txt", then "registry.damaged-2.txt" and so on.
std::string SetAsideName(const std::string& path, int n) {
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + ".damaged" + (n > 1 ? "-" + std::to_string(n) : std::string()) + path.substr(dot);
}

// Writes `text` to a temporary file and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Holds the cross-process lock of one hive while alive.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A hive's file read afresh under the locks that serialise its writers (this process's threads,
// then all processes), held while the object lives.
struct LockedFile {
  explicit LockedFile(const std::string& path) : writers(g_write_mutex), lock(path + ".lock") {
    if (!lock.ok()) result = ERROR_CANTWRITE;
    else if (!ReadFile(path, &exists, &content)) result = ERROR_CANTREAD;
  }
  std::lock_guard<std::mutex> writers;
  FileLock lock;
  LONG result = ERROR_SUCCESS;
  bool exists = false;
  std::string content;
};

}  // namespace

std::string HivePath(HiveId hive) {
  switch (hive) {
    case HiveId::Machine: return RootDir(RootArea::Machine) + "/registry.txt";
    case HiveId::User: return RootDir(RootArea::User) + "/registry.txt";
    case HiveId::Users: return RootDir(RootArea::Machine) + "/users-registry.txt";
  }
  return std::string();
}

LONG ReadHive(HiveId hive, const std::function<LONG(const Key& root)>& read) {
  const std::string path = HivePath(hive);
  bool exists;
  std::string content;
  if (!ReadFile(path, &exists, &content)) return ERROR_CANTREAD;
  std::shared_ptr<const Key> tree;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Snapshot& s = Current(hive, path, exists, std::move(content));
    if (!s.tree) return ERROR_REGISTRY_CORRUPT;
    tree = s.tree;
  }
  return read(*tree);
}

LONG ChangeHive(HiveId hive, const std::function<LONG(Key& root, bool* changed)>& change) {
  const std::string path = HivePath(hive);
  LockedFile file(path);
  if (file.result != ERROR_SUCCESS) return file.result;
  const bool exists = file.exists;
  std::string& content = file.content;
  // Change a private tree: a fresh parse when the file changed since this process last saw it,
  // else a copy of the snapshot (which readers may be using).
  std::shared_ptr<const Key> cached;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Snapshot& s = g_cache[path];
    if (s.tree && s.exists == exists && s.content == content) cached = s.tree;
  }
  std::unique_ptr<Key> fresh;
  if (!cached) {
    std::string why;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      fresh = exists ? ParseFile(path, content, &why) : InitialHive(hive);
      if (!fresh) {
        Current(hive, path, exists, std::move(content));  // records and reports the damage
        return ERROR_REGISTRY_CORRUPT;
      }
    }
  }
  Key root = fresh ? std::move(*fresh) : Key(*cached);
  bool changed = false;
  const LONG result = change(root, &changed);
  if (result != ERROR_SUCCESS || !changed) return result;

  std::string text = WriteHive(root);
  if (!ReplaceFile(path, text)) return ERROR_CANTWRITE;
  RememberWritten(path, std::move(text), std::make_shared<const Key>(std::move(root)));
  return ERROR_SUCCESS;
}

LONG CheckHive(HiveId hive, HiveCheck* check) {
  *check = HiveCheck();
  const std::string path = HivePath(hive);
  check->path = path;
  LockedFile file(path);
  if (file.result != ERROR_SUCCESS || !file.exists) return file.result;
  std::string why;
  if (ParseHive(file.content, &why, &check->skipped_lines)) return ERROR_SUCCESS;
  check->damage = why;
  // The damaged file keeps its name until its copy has one of its own: a second link, never a
  // rename over a file that is there.
  std::string kept;
  for (int n = 1;; ++n) {
    kept = SetAsideName(path, n);
    if (::link(path.c_str(), kept.c_str()) == 0) break;
    if (errno != EEXIST || n == 1000) return ERROR_CANTWRITE;
  }
  std::unique_ptr<Key> fresh = InitialHive(hive);
  std::string text = WriteHive(*fresh);
  if (!ReplaceFile(path, text)) {
    ::unlink(kept.c_str());
    return ERROR_CANTWRITE;
  }
  check->kept_copy = kept;
  RememberWritten(path, std::move(text), std::shared_ptr<const Key>(std::move(fresh)));
  return ERROR_SUCCESS;
}

uint64_t HiveWriteTime(HiveId hive) {
  struct stat st;
  if (::stat(HivePath(hive).c_str(), &st) != 0) return 0;
  const uint64_t unix_100ns = uint64_t(st.st_mtim.tv_sec) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100;
  return unix_100ns + 11644473600ull * 10000000ull;
}

}  // namespace vx::registry
