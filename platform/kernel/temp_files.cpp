// The temp folder and unique temp names. A name is claimed by creating its file exclusively, so no
// two threads or processes ever get the same one.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/system_root.h"

namespace vx::kernel {
namespace {

// Only the low 16 bits of the number and the first three characters of the prefix reach the name:
// "ABCD" with 0x1F gives "ABC1f.tmp". A shorter prefix is used as it is.
std::string TempName(const std::string& dir, const std::string& prefix, UINT number) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", number & 0xFFFF);
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base.push_back('/');
  return base + prefix.substr(0, 3) + hex + ".tmp";
}

// Where the search for a free number starts: different in each process and each call.
UINT StartNumber() {
  // The random seed is drawn once, on the first call. Unsigned arithmetic wraps, so neither the
  // growing counter nor the multiplied process id can overflow.
  static std::atomic<UINT> counter{static_cast<UINT>(std::random_device{}())};
  return counter.fetch_add(7919) ^ static_cast<UINT>(getpid() * 2654435761u);
}

UINT TempFileName(const std::string& dir, const std::string& prefix, UINT unique, std::string* out) {
  // A number chosen by the caller is only turned into a name: nothing is created, and an existing
  // file is not noticed.
  if (unique != 0) {
    *out = TempName(dir, prefix, unique);
    return unique & 0xFFFF;
  }
  UINT start = StartNumber();
  // The sum wraps at 16 bits, so the loop tries each number once wherever it starts: from 0xFFFE
  // it goes on to 0xFFFF, skips 0, then tries 1.
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT number = ((start + i) & 0xFFFF);
    if (number == 0) continue;  // 0 means failure to callers
    std::string name = TempName(dir, prefix, number);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The empty file stays on disk, which is what keeps the name taken.
      close(fd);
      *out = name;
      return number;
    }
    // Only a taken name is worth another try; a missing folder, for example, would fail in the
    // same way for each number.
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT ? ERROR_DIRECTORY : ErrorFromErrno(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace
}  // namespace vx::kernel

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string dir = vx::kernel::RootDir(vx::kernel::RootArea::Tmp) + "/";
  // The two results differ by the NUL: for a path of 10 characters, a size of 10 returns 11, the
  // room needed, while a size of 11 copies the path and returns 10.
  if (!buffer || size <= dir.size()) return static_cast<DWORD>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<DWORD>(dir.size());
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::u16string dir = vx::kernel::Widen(vx::kernel::RootDir(vx::kernel::RootArea::Tmp) + "/");
  if (!buffer || size <= dir.size()) return static_cast<DWORD>(dir.size() + 1);
  // Sizes count UTF-16 units here, so the copy, NUL included, is scaled to bytes.
  std::memcpy(buffer, dir.c_str(), (dir.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(dir.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR temp_file) {
  if (!path || !temp_file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  UINT n = vx::kernel::TempFileName(vx::kernel::NormalizePath(path), prefix ? prefix : "", unique, &name);
  if (n == 0) return 0;
  if (name.size() >= MAX_PATH) {
    // With unique 0 the search has just created this file, so it is removed again. With a number
    // given no file was made, and one found under that name would belong to somebody else.
    if (unique == 0) unlink(name.c_str());
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  std::memcpy(temp_file, name.c_str(), name.size() + 1);
  return n;
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR temp_file) {
  if (!path || !temp_file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // MAX_PATH is enough, because the narrow call refuses a name that does not fit with its NUL.
  char narrow[MAX_PATH];
  UINT n = GetTempFileNameA(vx::kernel::Narrow(path).c_str(), vx::kernel::Narrow(prefix).c_str(),
                            unique, narrow);
  if (n == 0) return 0;
  vx::kernel::CopyOutW(vx::kernel::Widen(narrow), temp_file, MAX_PATH);
  return n;
}
