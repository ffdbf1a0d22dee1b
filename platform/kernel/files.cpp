// Files through handles (CreateFile, ReadFile, WriteFile...) and operations on paths.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/device.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// Carries out Win32 file calls on POSIX descriptors and paths. CreateFileA and CreateFileW go
// through OpenFileHandle, which sends COM ports to OpenDevice and turns other names into a
// DiskFile in the handle table; ReadFile, WriteFile and their like look the object up and call its
// virtual methods. Path calls normalise the name, make the system call and translate errno, with
// NotFoundError telling a missing file from a missing folder. OpenFile and the _l calls work on
// bare descriptors, outside the handle table and its sharing locks.
class DiskFile : public FileObject {
 public:
  DiskFile(int fd, std::string path, bool delete_on_close)
      : fd_(fd), path_(std::move(path)), delete_on_close_(delete_on_close) {}
  ~DiskFile() override {
    // The name goes while the descriptor still holds the file. Closing then frees the data and the
    // flock taken in OpenFileHandle, once no duplicate of the descriptor is left.
    if (delete_on_close_) unlink(path_.c_str());
    close(fd_);
  }
  std::string BackingPath() const override { return path_; }

  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
    if (done) *done = 0;
    ssize_t n;
    do {
      // pread takes its offset from the OVERLAPPED and leaves the file position alone; plain read
      // uses and advances it. End of file gives n = 0, which Complete reports as a success with
      // zero bytes.
      n = overlapped ? pread(fd_, buffer, size, OverlappedOffset(overlapped))
                     : read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    return Complete(n, done, overlapped);
  }

  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
    if (done) *done = 0;
    // A write is whole or failed: loop over short writes.
    size_t total = 0;
    const char* p = static_cast<const char*>(buffer);
    // pwrite does not move the file position, so the offset is advanced by hand: with a start of
    // 100 and 30 bytes accepted, the next pwrite goes to 130.
    off_t offset = overlapped ? OverlappedOffset(overlapped) : 0;
    while (total < size) {
      ssize_t n = overlapped ? pwrite(fd_, p + total, size - total, offset + static_cast<off_t>(total))
                             : write(fd_, p + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The caller still learns how many bytes went out before the failure. A write that returns
        // 0 sets no errno, so it is reported as a full disk instead of looping for ever.
        if (done) *done = static_cast<DWORD>(total);
        return FailWithErrno(n < 0 ? errno : ENOSPC);
      }
      total += static_cast<size_t>(n);
    }
    return Complete(static_cast<ssize_t>(total), done, overlapped);
  }

  DWORD SetPointer(LONG distance, LONG* distance_high, DWORD method) override {
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                                                 : method == FILE_END     ? SEEK_END
                                                                          : -1;
    if (whence < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    // With a high half the two 32-bit parts form one signed 64-bit distance. The low part is cast
    // to unsigned first, or its sign would spill over the high half: high -1 and low -10 join to
    // -10, high 1 and low 0 to 4 GiB. Without a high half, distance is itself signed.
    int64_t move = distance_high
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
    off_t at = lseek(fd_, static_cast<off_t>(move), whence);
    if (at < 0) {
      // whence is known to be valid here, so EINVAL is about the resulting offset, as when a seek
      // lands before the start of the file.
      SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
      return INVALID_SET_FILE_POINTER;
    }
    if (distance_high) *distance_high = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
    SetLastError(ERROR_SUCCESS);  // callers tell a real 0xFFFFFFFF position by the error
    return static_cast<DWORD>(static_cast<uint64_t>(at) & 0xFFFFFFFF);
  }

  DWORD GetSize(DWORD* size_high) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      FailWithErrno();
      return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size_high) *size_high = static_cast<DWORD>(size >> 32);
    // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, so the cleared error is
    // what marks it as real.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
  }

  // Cuts or extends the file at the current position, which SetPointer and transfers without an
  // OVERLAPPED move. An extended part reads as zeros.
  BOOL SetEnd() override {
    off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd_, at) != 0) return FailWithErrno();
    return TRUE;
  }

  BOOL Flush() override {
    if (fsync(fd_) != 0) return FailWithErrno();
    return TRUE;
  }

  int fd() const { return fd_; }
  int Descriptor() const override { return fd_; }

 private:
  static off_t OverlappedOffset(const OVERLAPPED* o) {
    // OffsetHigh 1 and Offset 16 give 0x100000010. Widening before the shift matters, since a
    // 32-bit value cannot be shifted by 32.
    return static_cast<off_t>((static_cast<uint64_t>(o->OffsetHigh) << 32) | o->Offset);
  }
  // Reports a finished transfer; an OVERLAPPED caller also gets its fields and event set, as a
  // device that completed at once would.
  BOOL Complete(ssize_t n, DWORD* done, OVERLAPPED* overlapped) {
    if (n < 0) return FailWithErrno();
    if (done) *done = static_cast<DWORD>(n);
    if (overlapped) {
      // GetOverlappedResult reads these fields back: Internal 0 means success and InternalHigh is
      // the byte count. Both are set before the event, so a thread woken by it finds them filled
      // in.
      overlapped->Internal = 0;
      overlapped->InternalHigh = static_cast<ULONG_PTR>(n);
      if (overlapped->hEvent) SetEvent(overlapped->hEvent);
    }
    return TRUE;
  }

  int fd_;
  std::string path_;
  bool delete_on_close_;
};

// ERROR_PATH_NOT_FOUND when the folder of `path` is missing, else ERROR_FILE_NOT_FOUND.
DWORD NotFoundError(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "b.txt" lies in the current directory, so there is no folder part to test.
  if (parent.empty()) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

// Sets the Win32 error for a failed path call. ENOENT covers both a missing file and a missing
// folder, so it alone needs the second look in NotFoundError.
BOOL FailPath(const std::string& path, int err) {
  if (err == ENOENT) return Fail(NotFoundError(path));
  return FailWithErrno(err);
}

// `raw` is the name as the caller wrote it: device names keep their backslashes.
HANDLE OpenFileHandle(const std::string& raw, DWORD access, DWORD share, bool described, DWORD disposition,
                      DWORD flags) {
  std::string device = raw;
  if (!device.empty() && device.back() == ':') device.pop_back();  // "COM1:"
  // Ports are recognised before NormalizePath runs, because a device name must not be rewritten as
  // a disk path.
  if (IsComPortName(device)) {
    int err = 0;
    HANDLE h = OpenDevice(device, access, share, flags, &err);
    if (h == INVALID_HANDLE_VALUE)
      SetLastError(err == EBUSY ? ERROR_ACCESS_DENIED : err == ENOENT ? ERROR_FILE_NOT_FOUND
                                                                      : ErrorFromErrno(err));
    return h;
  }
  const std::string name = NormalizePath(raw);
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  bool want_read = access & (GENERIC_READ | GENERIC_ALL);
  bool want_write = access & (GENERIC_WRITE | GENERIC_ALL);
  // Access 0, or access bits that name neither reading nor writing, still needs a descriptor and
  // opens read-only.
  oflags |= want_read && want_write ? O_RDWR : want_write ? O_WRONLY : O_RDONLY;
  struct stat st;
  // Noted before open, which may create the file; the end of this function uses it to tell the
  // caller whether the file was already there.
  bool exists = stat(name.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  switch (disposition) {
    // O_EXCL makes the existence test and the creation one step, so of two programs creating the
    // same name just one succeeds.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!want_write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Truncation waits until the sharing check has passed: a refused open must not empty the file.
  const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // ftruncate needs a writable descriptor, so CREATE_ALWAYS with read access alone is raised to
  // O_RDWR.
  if (truncate && !want_write) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
  // A file made with a security descriptor is shared for reading at most, whatever the umask.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : described ? 0644 : 0666;
  // The mode counts just when the file is created. Even with 0444 the descriptor returned here can
  // write if that was asked for; the restriction meets later opens.
  int fd = open(name.c_str(), oflags, mode);
  if (fd < 0) {
    // Saved at once, because FailPath may call stat and change errno.
    int err = errno;
    FailPath(name, err == EEXIST ? EEXIST : err);
    // Comes after FailPath, which has already set an error that this one replaces.
    if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  // Sharing: an open that shares nothing excludes every other open of the file, and the reverse.
  if (flock(fd, (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // The lock belongs to this open, not to the process, so two opens in one program conflict as
    // well. LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    // The error is taken before close, which could overwrite errno.
    FailWithErrno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // The DiskFile owns fd from here on. If AddHandle fails, its destructor closes the descriptor,
  // so the next line must not.
  HANDLE h = AddHandle(std::make_shared<DiskFile>(fd, name, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0));
  if (!h) return INVALID_HANDLE_VALUE;
  // The last error carries news on success too: CREATE_ALWAYS or OPEN_ALWAYS on an existing file
  // returns a good handle with ERROR_ALREADY_EXISTS. Otherwise it is cleared, so that an old error
  // is not mistaken for this.
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

// Copies the contents through a 64 KiB buffer and gives a newly created target the permission bits
// of the source, less the umask. Both descriptors are local, so each early return must close what
// is open by then.
BOOL CopyImpl(const std::string& from, const std::string& to, bool fail_if_exists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailPath(from, errno);
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so folders have to be caught here and not by
  // open.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // With fail_if_exists, O_EXCL refuses an existing target in the same step that creates it;
  // without it, the old contents are dropped.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC),
                 st.st_mode & 0777);
  if (out < 0) {
    int err = errno;
    close(in);
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    return FailPath(to, err);
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(in);
      close(out);
      return FailWithErrno(err);
    }
    if (n == 0) break;
    // write may take less than it was given: if 4096 of 65536 bytes go out, the next round starts
    // at buf + 4096. The next read must wait until done reaches n, since it reuses the buffer.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        int err = w < 0 ? errno : ENOSPC;
        close(in);
        close(out);
        // A target that could not be completed is removed, so it cannot pass for a full copy.
        unlink(to.c_str());
        return FailWithErrno(err);
      }
      done += w;
    }
  }
  close(in);
  // Some file systems report a delayed write error at close, so the result for the target counts;
  // the source was just read.
  if (close(out) != 0) return FailWithErrno();
  return TRUE;
}

// Tries a rename first, which moves files and folders in one step, and falls back to CopyImpl and
// unlink when the two paths lie on different file systems.
BOOL MoveImpl(const std::string& from, const std::string& to, DWORD flags) {
  struct stat st;
  // lstat looks at a link itself, since rename moves the link and not what it points to.
  if (lstat(from.c_str(), &st) != 0) return FailPath(from, errno);
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    // Test and rename are one step here, so a target that appears meanwhile is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // EINVAL and ENOSYS mean that the flag or the call is not supported, and EXDEV that the target
    // is on another file system. Those go on to the fallbacks below; anything else is final.
    if (errno != EINVAL && errno != ENOSYS && errno != EXDEV) return FailPath(to, errno);
    if (errno != EXDEV) {
      // The file system cannot rename without replacing: check, then rename.
      struct stat target;
      // lstat also sees a link whose target is gone, which rename would otherwise replace.
      if (lstat(to.c_str(), &target) == 0) return Fail(ERROR_ALREADY_EXISTS);
      if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
      if (errno != EXDEV) return FailPath(to, errno);
    }
  } else {
    struct stat target;
    // A folder in the target's place is refused even when replacing is allowed.
    if (lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
    if (errno != EXDEV) return FailPath(to, errno);
  }
  // Another file system: a file moves as a copy and a delete; folders do not move this way.
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
  // The replace rule holds for the copy as well: without MOVEFILE_REPLACE_EXISTING, an existing
  // target makes CopyImpl fail. The source is unlinked after a complete copy, so a failed one
  // leaves it in place.
  if (!CopyImpl(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
  if (unlink(from.c_str()) != 0) return FailWithErrno();
  return TRUE;
}

// Builds Win32 attributes from the mode bits and the name. A file ".profile" with mode 0444 gives
// READONLY, HIDDEN and ARCHIVE; a folder "src" with mode 0755 gives DIRECTORY alone. Scan in
// find_files.cpp applies the same rules and should be changed along with this.
DWORD AttributesOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? NotFoundError(path) : ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  std::string base = std::filesystem::path(path).filename().string();
  // The size test keeps "." from counting as hidden, and the last test does so for "..".
  if (base.size() > 1 && base[0] == '.' && base != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (!S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  return attributes;
}

}  // namespace

}  // namespace vx::kernel

using namespace vx::kernel;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool described = security && security->lpSecurityDescriptor;
  HANDLE file = OpenFileHandle(name, access, share, described, disposition, flags);
  // Inheritance is a mark on the object behind the handle, so it can be set after the open has
  // succeeded.
  if (file != INVALID_HANDLE_VALUE && security && security->bInheritHandle)
    if (auto object = LookupHandleAs<FileObject>(file)) object->inheritable = true;
  return file;
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE template_file) {
  // Tested here because Narrow(name).c_str() is never null, so CreateFileA could not notice a
  // missing name.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(Narrow(name).c_str(), access, share, security, disposition, flags, template_file);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return FALSE;
  // A null buffer is allowed for a transfer of zero bytes.
  if (!buffer && size) return Fail(ERROR_INVALID_USER_BUFFER);
  return f->Read(buffer, size, read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return FALSE;
  if (!buffer && size) return Fail(ERROR_INVALID_USER_BUFFER);
  return f->Write(buffer, size, written, overlapped);
}

// Works from the OVERLAPPED alone. A finished DiskFile transfer has already filled it in, so the
// pending branch is for objects that complete later.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes, BOOL wait) {
  (void)file;
  if (!overlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (overlapped->Internal == VX_STATUS_PENDING) {
    if (!wait) return Fail(ERROR_IO_INCOMPLETE);
    // The event is the one thing to wait on here, so waiting without one is refused.
    if (!overlapped->hEvent || WaitForSingleObject(overlapped->hEvent, INFINITE) != WAIT_OBJECT_0)
      return Fail(ERROR_INVALID_PARAMETER);
  }
  // The count is stored before the status is tested, so the caller gets it for a failed transfer
  // too. A status other than 0 is passed on as the Win32 error.
  if (bytes) *bytes = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal != 0) return Fail(static_cast<DWORD>(overlapped->Internal));
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  return f->SetPointer(distance, distance_high, method);
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f) return INVALID_FILE_SIZE;
  return f->GetSize(size_high);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = LookupHandleAs<FileObject>(file);
  return f ? f->SetEnd() : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = LookupHandleAs<FileObject>(file);
  return f ? f->Flush() : FALSE;
}

DWORD GetFileType(HANDLE file) {
  auto f = LookupHandleAs<FileObject>(file);
  return f ? f->Type() : FILE_TYPE_UNKNOWN;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  // Asks for a DiskFile and not just a FileObject, since the times come from fstat on its
  // descriptor.
  auto f = LookupHandleAs<DiskFile>(file);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) return FailWithErrno();
  auto put = [](const timespec& ts, LPFILETIME ft) {
    if (!ft) return;
    // FILETIME counts 100-ns units from 1601, Unix time counts from 1970, and the constant bridges
    // the two. One second and 500 ns give 10000000 + 5 + 116444736000000000 = 116444736010000005.
    int64_t v = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
    ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFF);
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  };
  put(st.st_mtim, creation);  // no birth time kept: the last change stands in
  put(st.st_atim, access);
  put(st.st_mtim, write);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  std::string path = NormalizePath(name);
  struct stat st;
  // lstat keeps a link to a folder deletable: the link is unlinked and the folder stays. A real
  // folder is refused and needs RemoveDirectoryA.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(path.c_str()) != 0) return FailPath(path, errno);
  return TRUE;
}
BOOL DeleteFileW(LPCWSTR name) { return DeleteFileA(Narrow(name).c_str()); }

// MOVEFILE_REPLACE_EXISTING is not passed, so an existing target makes the move fail.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileA(Narrow(from).c_str(), Narrow(to).c_str()); }
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  return MoveImpl(NormalizePath(from), NormalizePath(to), flags);
}
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return MoveFileExA(Narrow(from).c_str(), Narrow(to).c_str(), flags);
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  return CopyImpl(NormalizePath(from), NormalizePath(to), fail_if_exists != FALSE);
}
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
  return CopyFileA(Narrow(from).c_str(), Narrow(to).c_str(), fail_if_exists);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  std::string p = NormalizePath(path);
  if (mkdir(p.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // mkdir makes one level, so ENOENT can be put down to the path leading to the new folder, with
    // no need for NotFoundError.
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailWithErrno();
  }
  return TRUE;
}
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  return CreateDirectoryA(Narrow(path).c_str(), security);
}

BOOL RemoveDirectoryA(LPCSTR path) {
  std::string p = NormalizePath(path);
  if (rmdir(p.c_str()) != 0) {
    if (errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return FailPath(p, errno);
  }
  return TRUE;
}
BOOL RemoveDirectoryW(LPCWSTR path) { return RemoveDirectoryA(Narrow(path).c_str()); }

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(NormalizePath(name));
}
DWORD GetFileAttributesW(LPCWSTR name) {
  // As in CreateFileW, a null name would be hidden by the conversion.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesA(Narrow(name).c_str());
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  std::string p = NormalizePath(name);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return FailPath(p, errno);
  mode_t mode = st.st_mode & 07777;
  // Read-only drops all three write bits, but clearing it gives back the owner's alone: 0666
  // becomes 0444, then 0644. Other attributes are not stored; AttributesOf derives hidden from the
  // name and archive from the file type.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (chmod(p.c_str(), mode) != 0) return FailWithErrno();
  return TRUE;
}
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  return SetFileAttributesA(Narrow(name).c_str(), attributes);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (ec) {
    FailWithErrno(ec.value());
    return 0;
  }
  // Too small a buffer yields the size needed with the terminator, a good one the length without
  // it. For "/tmp", size 4 returns 5 and copies nothing; size 5 copies five bytes and returns 4. A
  // result not below size therefore means "try again".
  if (!buffer || size <= cwd.size()) return static_cast<DWORD>(cwd.size() + 1);
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  return static_cast<DWORD>(cwd.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  std::string p = NormalizePath(path);
  // The current directory belongs to the whole process, so this changes how relative names resolve
  // in all threads.
  if (chdir(p.c_str()) != 0) return FailPath(p, errno);
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string p = NormalizePath(name);
  std::filesystem::path full = std::filesystem::path(p).is_absolute()
                                   ? std::filesystem::path(p)
                                   : std::filesystem::current_path() / p;
  // Works on the text alone, so the file need not exist: "a/../b" under "/home" becomes "/home/b".
  std::string text = full.lexically_normal().string();
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  if (file_part) {
    // file_part points into the caller's buffer, not to a copy: for "/a/b.txt" it is the "b". A
    // path that ends in a slash has no file part and gives null.
    char* slash = std::strrchr(buffer, '/');
    *file_part = (slash && slash[1]) ? slash + 1 : nullptr;
  }
  return static_cast<DWORD>(text.size());
}

// Follows the same size rule as GetCurrentDirectoryA.
static UINT CopyDirectory(const std::string& dir, LPSTR buffer, UINT size) {
  if (!buffer || size <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return CopyDirectory(RootDir(RootArea::Machine), buffer, size);
}
// Gives the same folder as GetWindowsDirectoryA; both names map to one machine area.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return CopyDirectory(RootDir(RootArea::Machine), buffer, size);
}

// Returns a bare descriptor for _lread, _lwrite, _llseek and _lclose, not a handle for ReadFile.
// The order of the style tests decides when flags are combined: parse, create, delete, exist, then
// a plain open.
HFILE OpenFile(LPCSTR name, LPOFSTRUCT info, UINT style) {
  if (!name || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  std::string path = NormalizePath(name);
  std::filesystem::path full = std::filesystem::path(path).is_absolute()
                                   ? std::filesystem::path(path)
                                   : std::filesystem::current_path() / path;
  std::memset(info, 0, sizeof *info);
  info->cBytes = sizeof *info;
  info->fFixedDisk = 1;
  // Filled in before the file is touched, so the caller has the full path even if the call then
  // fails.
  CopyOutA(full.lexically_normal().string(), info->szPathName, OFS_MAXPATHNAME);
  if (style & OF_PARSE) return 0;
  auto fail = [&](DWORD error) {
    info->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
  };
  const int access_flags = (style & OF_READWRITE) ? O_RDWR : (style & OF_WRITE) ? O_WRONLY : O_RDONLY;
  // Handled before the stat below, because the file need not exist yet. An existing one is
  // emptied.
  if (style & OF_CREATE) {
    int fd = open(path.c_str(), access_flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno == ENOENT ? NotFoundError(path) : ErrorFromErrno(errno));
    return fd;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(errno == ENOENT ? NotFoundError(path) : ErrorFromErrno(errno));
  // A folder cannot be opened as a file: callers probing a path read that as "a folder".
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (style & OF_DELETE) {
    if (unlink(path.c_str()) != 0) return fail(ErrorFromErrno(errno));
    // This 1 marks success and is not a descriptor. Nothing was opened, so it must not go to
    // _lclose, which would close the process's own descriptor 1. The same holds for OF_EXIST.
    return 1;
  }
  if (style & OF_EXIST) {
    int mode = (style & (OF_WRITE | OF_READWRITE)) ? W_OK : R_OK;
    if (access(path.c_str(), mode) != 0) return fail(ErrorFromErrno(errno));
    return 1;
  }
  int fd = open(path.c_str(), access_flags | O_CLOEXEC);
  if (fd < 0) return fail(ErrorFromErrno(errno));
  return fd;
}

HFILE _lclose(HFILE file) {
  if (file < 0 || close(file) != 0) return HFILE_ERROR;
  return 0;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  const int whence = origin == FILE_CURRENT ? SEEK_CUR : origin == FILE_END ? SEEK_END : SEEK_SET;
  off_t at = file < 0 ? -1 : lseek(file, off_t(offset), whence);
  // The result is a signed 32-bit position, so one above 0x7FFFFFFF cannot be told to the caller
  // and counts as an error.
  return at < 0 || at > 0x7FFFFFFF ? HFILE_ERROR : LONG(at);
}

// Keeps reading until count is reached, so a short result means end of file or an error. If 60 of
// 100 bytes arrive before an error, 60 is returned; HFILE_ERROR is returned when the error comes
// first.
UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  UINT done = 0;
  while (file >= 0 && buffer && done < count) {
    ssize_t n = read(file, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? done : UINT(HFILE_ERROR);
    if (n == 0) break;
    done += UINT(n);
  }
  return done;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  UINT done = 0;
  while (file >= 0 && buffer && done < count) {
    ssize_t n = write(file, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is treated as a failure, or the loop could spin without progress. Bytes
    // already written take precedence over the error.
    if (n <= 0) return done ? done : UINT(HFILE_ERROR);
    done += UINT(n);
  }
  return done;
}
