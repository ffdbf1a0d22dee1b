#include "platform/imaging/file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vx::imaging {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int CreateFileBeside(const std::string& path, std::string* temp, std::string* error) {
  // The system makes the name, so neither another writer nor a file left behind by a killed one
  // can hold it (a name made of the process id alone meets such leftovers once ids come round).
  *temp = path + ".part-XXXXXX";
  int fd = mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, path + ": no file can be made beside it: " + std::strerror(errno));
    return -1;
  }
  fchmod(fd, 0644);
  return fd;
}

bool BuildFileBeside(const std::string& path, const std::vector<uint8_t>& initial,
                     const std::function<bool(const std::string& temp, std::string* error)>& build,
                     std::string* error) {
  std::string temp;
  int fd = CreateFileBeside(path, &temp, error);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, initial);
  if (!ok) SetError(error, temp + ": " + std::strerror(errno));
  if (::close(fd) != 0 && ok) {
    SetError(error, temp + ": " + std::strerror(errno));
    ok = false;
  }
  ok = ok && build(temp, error);
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, path + ": " + std::strerror(errno));
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace vx::imaging
