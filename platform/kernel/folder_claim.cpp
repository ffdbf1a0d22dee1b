#include "platform/kernel/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vx::kernel {
namespace {

int OpenFolder(const std::string& folder) { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

FolderClaim::FolderClaim(const std::string& folder) : fd_(OpenFolder(folder)) {
  if (fd_ >= 0 && flock(fd_, LOCK_SH) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) close(fd_);
}

bool FolderUnclaimed(const std::string& folder) {
  const int fd = OpenFolder(folder);
  if (fd < 0) return errno == ENOENT;
  // Held for a moment only: a writer that comes now waits that long.
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

}  // namespace vx::kernel
