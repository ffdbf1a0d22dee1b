// Where the run and tmp areas go without VENDRIX_ROOT or a runtime folder: a private folder of the
// user's in the shared temporary place, else (when that cannot be had safely) the user's cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/kernel/system_root.h"
#include "tools/testmain/run_as_nobody.h"

namespace {

namespace fs = std::filesystem;
using vx::kernel::RootArea;
using vx::kernel::RootDir;

class SystemRootFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::getenv("VENDRIX_ROOT");
    unsetenv("VENDRIX_ROOT");
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::string scratch_;
};

bool PrivateFolderOfThisUser(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 022) == 0 && access(path.c_str(), W_OK) == 0;
}

TEST_F(SystemRootFallback, TheTmpAreaIsTheUsersOwnFolderOrElseTheUsersCache) {
  const std::string own = "vendrix-tmp-" + std::to_string(getuid());
  const std::string cache = scratch_ + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  struct Case {
    const char* what;
    std::function<void(const std::string& tmp)> prepare;  // what the temporary place holds first
    bool shared_place_taken;
  } cases[] = {
      {"nothing yet: the folder is made, closed to others", [](const std::string&) {}, true},
      {"the user's own closed folder", [&](const std::string& tmp) { fs::create_directory(tmp + "/" + own); }, true},
      {"a folder anyone may write to",
       [&](const std::string& tmp) {
         fs::create_directory(tmp + "/" + own);
         chmod((tmp + "/" + own).c_str(), 0777);
       },
       false},
      {"a link to another folder",
       [&](const std::string& tmp) {
         fs::create_directory(tmp + "/elsewhere");
         chmod((tmp + "/elsewhere").c_str(), 0700);
         fs::create_directory_symlink(tmp + "/elsewhere", tmp + "/" + own);
       },
       false},
      {"a file", [&](const std::string& tmp) { std::ofstream(tmp + "/" + own) << "x"; }, false},
      {"no temporary place at all", [](const std::string& tmp) { fs::remove(tmp); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string tmp = scratch_ + "/t" + std::to_string(n++);
    fs::remove_all(cache);
    fs::create_directories(tmp);
    c.prepare(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string dir = RootDir(RootArea::Tmp);
    EXPECT_EQ(dir, c.shared_place_taken ? tmp + "/" + own : cache + "/vendrix/tmp") << c.what;
    EXPECT_TRUE(fs::is_directory(dir)) << c.what;
    if (c.shared_place_taken) EXPECT_TRUE(PrivateFolderOfThisUser(dir)) << c.what;
  }
}

TEST_F(SystemRootFallback, AnotherUsersFolderInTheTemporaryPlaceIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string tmp = scratch_ + "/tmp";
  const std::string planted = tmp + "/vendrix-tmp-" + std::to_string(getuid());
  fs::create_directories(planted);
  chmod(planted.c_str(), 0700);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("XDG_CACHE_HOME", (scratch_ + "/cache").c_str(), 1);
  EXPECT_EQ(RootDir(RootArea::Tmp), scratch_ + "/cache/vendrix/tmp");
}

// An ordinary user with no runtime folder, on any machine (its /tmp open to all or closed to
// users): the run area, where windows, events and sockets meet, is a folder the user may write
// to and no one else can.
TEST_F(SystemRootFallback, AnOrdinaryUserWithoutARuntimeFolderGetsAPrivateRunArea) {
  const std::string home = scratch_ + "/home";
  fs::create_directories(home);
  if (geteuid() == 0) ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  chmod(scratch_.c_str(), 0755);
  const int result = vx::test::RunAsNobody([&] {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    const std::string in_tmp = "/tmp/vendrix-run-" + std::to_string(getuid());
    const bool was_there = fs::exists(in_tmp);
    const std::string run = RootDir(RootArea::Run);
    if (run != in_tmp && run != home + "/.cache/vendrix/run") return 1;
    if (!PrivateFolderOfThisUser(run)) return 2;
    const std::string probe = vx::kernel::RootPath(RootArea::Run, "probe");
    const bool writable = std::ofstream(probe).is_open();
    std::error_code ec;
    fs::remove(probe, ec);
    if (!was_there) fs::remove(in_tmp, ec);  // /tmp keeps nothing of this test
    return writable ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "1: an unexpected folder, 2: not private, 3: not writable";
}

}  // namespace
