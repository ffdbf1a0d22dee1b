// Naming the executable of a process: the program itself, another program, the processes that
// cannot be opened, and both system families.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/process_status.h"
#include "classlib/controls/WKProcess.h"
#include "platform/kernel/kernel.h"
#include "classlib/controls/tests/EndedProcess.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;

// A program we start ourselves, so we know what it runs.
struct Sleeper {
  PROCESS_INFORMATION info{};
  Sleeper() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    char command[] = "sleep 30";
    EXPECT_TRUE(CreateProcessA("/bin/sleep", command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &info));
  }
  ~Sleeper() {
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
};

std::string Text(UINT id) {
  char text[256] = {};
  LoadStringA(LoadLibraryA("Halvyn"), id, text, sizeof text);
  return text;
}

TEST(ProcessLookup, NamesItselfWithoutBinding) {
  CWKProcess self(GetCurrentProcessId());
  CString name;
  ASSERT_TRUE(self.GetExecutableName(name));
  EXPECT_EQ(std::string(name), fs::canonical("/proc/self/exe").string());
  EXPECT_FALSE(CWKProcess::IsBound());
}

TEST(ProcessLookup, NamesAnotherProgram) {
  Sleeper sleeper;
  CString name;
  {
    CWKProcess other(sleeper.info.dwProcessId);
    ASSERT_TRUE(other.GetExecutableName(name));
    EXPECT_TRUE(CWKProcess::IsBound());
  }
  EXPECT_EQ(std::string(name), fs::canonical("/bin/sleep").string());
  EXPECT_FALSE(CWKProcess::IsBound());  // forgotten when the lookup object ends
  EXPECT_FALSE(CWKProcess(EndedProcessId()).GetExecutableName(name));
}

TEST(ProcessLookup, ProcessesThatCannotBeOpenedAreNamedByText) {
  ASSERT_FALSE(Text(27250).empty());
  ASSERT_FALSE(Text(27251).empty());
  // A table where nothing can be read: 2 and 8 are the system however the machine numbers them.
  const std::string table = vx::test::Root() + "/tmp/proc";
  fs::create_directories(table + "/2");
  fs::create_directories(table + "/8");
  vx::kernel::SetProcessTableRootForTesting(table);
  struct Case {
    DWORD pid;
    bool named;
    std::string text;
  } cases[] = {{0, true, Text(27250)}, {2, true, Text(27251)}, {8, true, Text(27251)},
               {EndedProcessId(), false, ""}, {3, false, ""}};
  for (const Case& c : cases) {
    CString name = "unchanged";
    EXPECT_EQ(CWKProcess(c.pid).GetExecutableName(name) != FALSE, c.named) << c.pid;
    if (c.named) {
      EXPECT_EQ(std::string(name), c.text) << c.pid;
    }
  }
  vx::kernel::SetProcessTableRootForTesting("");
}

TEST(ProcessLookup, LongPathsAreCutAt260Characters) {
  Sleeper sleeper;
  const std::string table = vx::test::Root() + "/tmp/proc";
  const std::string folder = table + "/" + std::to_string(sleeper.info.dwProcessId);
  fs::create_directories(folder);
  const std::string long_path = "/opt/" + std::string(300, 'x');
  fs::create_symlink(long_path, folder + "/exe");
  vx::kernel::SetProcessTableRootForTesting(table);
  CString name;
  ASSERT_TRUE(CWKProcess(sleeper.info.dwProcessId).GetExecutableName(name));
  EXPECT_EQ(std::string(name), long_path.substr(0, 260));
  vx::kernel::SetProcessTableRootForTesting("");
}

TEST(ProcessLookup, On95FamilyWalksASnapshot) {
  vx::kernel::SetVersionForTesting(4, 10, VER_PLATFORM_WIN32_WINDOWS);
  Sleeper sleeper;
  CString name;
  ASSERT_TRUE(CWKProcess(sleeper.info.dwProcessId).GetExecutableName(name));
  EXPECT_EQ(std::string(name), fs::canonical("/bin/sleep").string());
  // No texts stand in on this family: a process missing from the snapshot is not named.
  EXPECT_FALSE(CWKProcess(0).GetExecutableName(name));
  EXPECT_FALSE(CWKProcess(EndedProcessId()).GetExecutableName(name));
}

}  // namespace
