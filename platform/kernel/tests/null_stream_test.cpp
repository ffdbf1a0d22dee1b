// The null stream a child's unused standard streams get: the real null device when /dev/null is
// one, else (a machine where a plain file took its place, or none is there) an empty sealed file,
// so the child's output neither fails its start nor lands in a file others can read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/kernel/null_stream.h"
#include "tools/testmain/vx_test.h"

namespace {

std::string Target(int fd) {
  char link[PATH_MAX] = {};
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

// Reads end at once and writes reach nothing; the descriptor closes on exec.
void ExpectNullBehaviour(int fd) {
  ASSERT_GE(fd, 0);
  char byte;
  EXPECT_EQ(read(fd, &byte, 1), 0);
  const ssize_t wrote = write(fd, "output", 6);
  (void)wrote;  // the null device takes it, the stand-in refuses it: either way it is gone
  EXPECT_EQ(read(fd, &byte, 1), 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_END) > 0, false) << "nothing was kept";
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

TEST(NullStream, IsTheNullDeviceWhenTheSystemHasOne) {
  struct stat st;
  if (stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "this machine's /dev/null is broken";
  const int fd = vx::kernel::OpenNullStream();
  ExpectNullBehaviour(fd);
  EXPECT_EQ(Target(fd), "/dev/null");
  close(fd);
}

TEST(NullStream, AStandInWhenTheNullDeviceIsAPlainFileOrMissing) {
  const std::string plain = vx::test::Root() + "/null-as-a-file";
  std::ofstream(plain) << "another program's output";
  chmod(plain.c_str(), 0644);
  for (const std::string& device : {plain, vx::test::Root() + "/no-such-device"}) {
    SCOPED_TRACE(device);
    const int fd = vx::kernel::OpenNullStream(device.c_str());
    ExpectNullBehaviour(fd);
    EXPECT_NE(Target(fd), device);
    close(fd);
  }
  std::ifstream in(plain);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another program's output") << "left alone";
}

}  // namespace
