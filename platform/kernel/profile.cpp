// The INI profile functions. Every call reads the file afresh; every write is a whole rewrite
// (temp file + rename) under a lock file in run/, so readers see the old or the new file and
// concurrent writers in any process lose nothing.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// A bare file name lives in the user area, as the profile of a program does.
std::string ProfilePath(const std::string& file) {
  std::string path = NormalizePath(file);
  if (path.find('/') == std::string::npos) return RootDir(RootArea::User) + "/" + path;
  return path;
}

// The file's text; a missing file is empty. False (with the last error) when it cannot be read.
bool ReadText(const std::string& path, std::string* text) {
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    FailWithErrno();
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailWithErrno();
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The lock belongs to the file, not to the name a caller gave it: processes may reach one file by
// different paths (a relative name, a linked folder), and must still take turns.
std::string FileIdentity(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) return path;  // the write fails on its own then
  return std::string(real) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// Holds the cross-process write lock of one profile file.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    char name[64];
    std::snprintf(name, sizeof name, "/ini-%016llx.lock",
                  static_cast<unsigned long long>(Fnv1a(FileIdentity(path))));
    std::string lock_path = RootPath(RootArea::Run, "locks", true) + name;
    fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool WriteAtomically(const std::string& path, const std::string& text) {
  struct stat st;
  mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  std::string temp = path + "." + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadId()) + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return FailWithErrno(errno == ENOENT ? ENOTDIR : errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(temp.c_str());
      return FailWithErrno(err);
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return FailWithErrno(err);
  }
  return TRUE;
}

// The double-NUL-terminated list callers get for all sections or all keys; cut to fit with the
// count the callers expect (size - 2) when it does not.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD at = 0;
  for (const std::string& item : items) {
    if (at + item.size() + 2 > size) {
      size_t room = size - 2 - at;
      size_t n = Utf8PrefixLength(item, room);
      std::memcpy(buffer + at, item.data(), n);
      std::memset(buffer + at + n, 0, size - at - n);
      return size - 2;
    }
    std::memcpy(buffer + at, item.c_str(), item.size() + 1);
    at += static_cast<DWORD>(item.size() + 1);
  }
  buffer[at] = '\0';
  return at;
}

DWORD GetString(const char* section, const char* key, const char* default_value, char* buffer,
                DWORD size, const std::string& file) {
  if (!buffer || size == 0) return 0;
  std::string text;
  if (!ReadText(ProfilePath(file), &text)) {
    buffer[0] = '\0';
    return 0;
  }
  IniFile ini = IniFile::Parse(text);
  if (!section) return CopyList(ini.SectionNames(), buffer, size);
  if (!key) return CopyList(ini.Keys(section), buffer, size);
  if (const std::string* value = ini.Find(section, key)) {
    SetLastError(ERROR_SUCCESS);
    return CopyOutA(*value, buffer, size);
  }
  // The default loses trailing blanks, as callers have always seen it.
  std::string fallback = default_value ? default_value : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) fallback.pop_back();
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyOutA(fallback, buffer, size);
}

UINT GetInt(const char* section, const char* key, INT default_value, const std::string& file) {
  if (!section || !key) return static_cast<UINT>(default_value);
  std::string text;
  if (!ReadText(ProfilePath(file), &text)) return static_cast<UINT>(default_value);
  IniFile ini = IniFile::Parse(text);
  const std::string* value = ini.Find(section, key);
  if (!value || value->empty()) return static_cast<UINT>(default_value);
  // Leading digits count; anything else gives 0.
  const char* p = value->c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t n = 0;
  while (*p >= '0' && *p <= '9' && n < 0x100000000LL) n = n * 10 + (*p++ - '0');
  return static_cast<UINT>(negative ? -n : n);
}

BOOL WriteString(const char* section, const char* key, const char* value, const std::string& file) {
  if (!section) {
    // (NULL, NULL, NULL) asks for cached changes to be written: nothing is cached here.
    return key || value ? Fail(ERROR_INVALID_PARAMETER) : TRUE;
  }
  if (key && value && !IniFile::Writable(section, key, value)) return Fail(ERROR_INVALID_PARAMETER);
  if (key && !value && !IniFile::Writable(section, key, "")) return Fail(ERROR_INVALID_PARAMETER);
  const std::string path = ProfilePath(file);
  WriteLock lock(path);
  if (!lock.ok()) return FailWithErrno();
  std::string text;
  if (!ReadText(path, &text)) return FALSE;
  IniFile ini = IniFile::Parse(text);
  bool changed = !key ? ini.DeleteSection(section) : !value ? ini.DeleteKey(section, key)
                                                             : ini.Set(section, key, value);
  if (!changed) return TRUE;
  return WriteAtomically(path, ini.Serialize());
}

}  // namespace
}  // namespace vx::kernel

using namespace vx::kernel;

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GetString(section, key, default_value, buffer, size, file);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer,
                               DWORD size, LPCWSTR file) {
  if (!file || !buffer || size == 0) {
    if (!file) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string s = Narrow(section), k = Narrow(key), d = Narrow(default_value);
  // Read into UTF-8 at its largest (4 bytes a unit), then convert and cut to the caller's size.
  std::vector<char> narrow(static_cast<size_t>(size) * 4 + 4);
  DWORD n = GetString(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                      default_value ? d.c_str() : nullptr, narrow.data(),
                      static_cast<DWORD>(narrow.size()), Narrow(file));
  DWORD error = GetLastError();
  if (!section || !key) {
    // A list: convert each item, then cut as the narrow form does.
    std::vector<std::string> items;
    for (DWORD at = 0; at < n && narrow[at];) {
      items.emplace_back(narrow.data() + at);
      at += static_cast<DWORD>(items.back().size() + 1);
    }
    std::u16string joined;
    for (auto& item : items) joined += Widen(item) + u'\0';
    if (joined.size() + 1 > size) {
      size_t keep = size >= 2 ? size - 2 : 0;
      std::memcpy(buffer, joined.data(), keep * sizeof(char16_t));
      for (DWORD i = static_cast<DWORD>(keep); i < size; ++i) buffer[i] = u'\0';
      return size >= 2 ? size - 2 : 0;
    }
    std::memcpy(buffer, joined.data(), joined.size() * sizeof(char16_t));
    buffer[joined.size()] = u'\0';
    return static_cast<DWORD>(joined.size());
  }
  DWORD copied = CopyOutW(Widen(std::string(narrow.data(), n)), buffer, size);
  SetLastError(error);
  return copied;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  if (!file) return static_cast<UINT>(default_value);
  return GetInt(section, key, default_value, file);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file) {
  if (!file || !section || !key) return static_cast<UINT>(default_value);
  return GetInt(Narrow(section).c_str(), Narrow(key).c_str(), default_value, Narrow(file));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) return Fail(ERROR_INVALID_PARAMETER);
  return WriteString(section, key, value, file);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!file) return Fail(ERROR_INVALID_PARAMETER);
  std::string s = Narrow(section), k = Narrow(key), v = Narrow(value);
  return WriteString(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                     value ? v.c_str() : nullptr, Narrow(file));
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, file);
}
