/*
 * Helpers for the kernel's Win32 calls: errno values become Win32 errors, processes are tested for
 * life, paths and texts are converted, and results are copied into callers' buffers. FailWithErrno
 * joins the error table to the Win32 convention by setting the last error and returning FALSE, so
 * a failing call can return it directly.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <string>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/text.h"

namespace vx::kernel {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // A non-blocking flock() reports a lock held elsewhere this way; on Linux EAGAIN is the same
    // number.
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESRCH: return ERROR_INVALID_PARAMETER;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_GEN_FAILURE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // An errno without an entry still becomes an error, never success.
    default: return ERROR_GEN_FAILURE;
  }
}

// Call it right after the failing call, before anything else can change errno.
BOOL FailWithErrno() { return FailWithErrno(errno); }
BOOL FailWithErrno(int err) {
  SetLastError(ErrorFromErrno(err));
  return FALSE;
}

bool ProcessAlive(pid_t pid) {
  // kill() takes 0 and negative numbers as process groups, so they must not reach it.
  if (pid <= 0) return false;
  // Only ESRCH means gone: EPERM comes from a living process of another user.
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  // A process that has ended but was not reaped yet still answers kill(): read its state.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  // If the entry exists but cannot be opened, the process counts as alive.
  if (!f) return errno != ENOENT;
  char buf[512];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // "pid (comm) S ...": the state follows the last ')' (comm may hold ')' itself).
  const char* close = std::strrchr(buf, ')');
  if (!close || close[1] != ' ') return true;
  // For "42 (a) b) S 1" the last ')' is the one before " S", so this reads 'S'.
  char state = close[2];
  return state != 'Z' && state != 'X' && state != 'x';
}

std::string NormalizePath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string NormalizePath(const char* path) { return NormalizePath(std::string(path ? path : "")); }

std::string Narrow(const char16_t* text) {
  if (!text) return std::string();
  return Utf16ToUtf8(std::u16string_view(text));
}

std::u16string Widen(const std::string& text) { return Utf8ToUtf16(text); }

DWORD CopyOutA(const std::string& text, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // The size includes the NUL, so at most size - 1 units are copied, and the returned length
  // leaves the NUL out.
  size_t n = Utf8PrefixLength(text, size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

DWORD CopyOutW(const std::u16string& text, char16_t* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = Utf16PrefixLength(text, size - 1);
  // The length counts UTF-16 units while memcpy counts bytes.
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = u'\0';
  return static_cast<DWORD>(n);
}

}  // namespace vx::kernel
