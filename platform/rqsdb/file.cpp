/*
 * Wraps one POSIX descriptor: Open or Create sets it, the positioned reads and writes, the locks
 * and the mapping work on it, and Close gives up mapping and descriptor together. Each read or
 * write carries its own offset, so calls share no file position. Failed opens, writes, locks and
 * maps leave their reason in error_; reads, Truncate and Sync report only through their result.
 */
#include "platform/rqsdb/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::rqsdb {

File::~File() { Close(); }

bool File::Open(const std::string& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  if (mode == Mode::ReadOnly) {
    flags |= O_RDONLY;
  } else if (mode == Mode::CreateNew) {
    // O_EXCL makes the open fail when the name already exists, so this mode cannot take over an
    // existing file.
    flags |= O_RDWR | O_CREAT | O_EXCL;
  } else {
    flags |= O_RDWR;
  }
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool File::Create(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void File::Close() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a repeated Close harmless; Open, Create and the destructor all call it.
  fd_ = -1;
}

size_t File::ReadSome(uint64_t offset, void* buf, size_t n) const {
  size_t done = 0;
  while (done < n) {
    // pread may return less than asked: with n = 100 and a first read of 60, the next asks for 40
    // bytes at offset + 60.
    ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  return done;
}

bool File::Publish(const std::string& from, const std::string& to, bool replace, std::string& error) {
  // link fails when `to` exists, while rename replaces it; both need the two names on one
  // filesystem.
  if (replace ? ::rename(from.c_str(), to.c_str()) == 0 : ::link(from.c_str(), to.c_str()) == 0) {
    if (!replace) ::unlink(from.c_str());
    return true;
  }
  error = to + ": " + std::strerror(errno);
  return false;
}

bool File::Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool File::ReadAt(uint64_t offset, void* buf, size_t n) const { return ReadSome(offset, buf, n) == n; }

bool File::WriteAt(uint64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      error_ = std::strerror(errno);
      return false;
    }
    done += size_t(r);
  }
  return true;
}

uint64_t File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return uint64_t(st.st_size);
}

bool File::Truncate(uint64_t size) { return ::ftruncate(fd_, off_t(size)) == 0; }

bool File::Sync() { return ::fdatasync(fd_) == 0; }

bool File::LockRange(uint64_t offset, uint64_t len, Lock type, bool wait) {
  struct flock fl {};
  fl.l_type = type == Lock::Shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  // A length of 0 means up to the end of the file, however far it grows.
  fl.l_len = off_t(len);
  for (;;) {
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return false;
  }
}

void File::UnlockRange(uint64_t offset, uint64_t len) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(len);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

}  // namespace vx::rqsdb

namespace vx::rqsdb {

const uint8_t* File::Map(uint64_t length) {
  // One view at a time: a pointer from an earlier Map is dead after this.
  Unmap();
  void* p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    error_ = std::strerror(errno);
    return nullptr;
  }
  map_ = p;
  map_len_ = length;
  return static_cast<const uint8_t*>(p);
}

void File::Unmap() {
  if (map_) ::munmap(map_, size_t(map_len_));
  map_ = nullptr;
  map_len_ = 0;
}

}  // namespace vx::rqsdb
