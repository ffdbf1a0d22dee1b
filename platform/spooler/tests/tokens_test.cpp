// Starting a program as the user who printed: wholly that user (ids and groups), in that user's
// session, never with the starter's system root; refused to anyone but root.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/text.h"
#include "platform/spooler/tokens.h"
#include "platform/spooler/user_session.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler {
namespace {

std::string ProcFile(DWORD pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The primary token of `user` as a monitor makes it from the spooler's impersonation.
HANDLE PrimaryTokenOf(const std::string& user) {
  EXPECT_TRUE(ImpersonatePrintingUser(user));
  HANDLE thread = nullptr, primary = nullptr;
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &thread));
  EXPECT_TRUE(DuplicateTokenEx(thread, 0x2000F, nullptr, SecurityImpersonation, TokenPrimary, &primary));
  CloseHandle(thread);
  RevertToSelf();
  return primary;
}

BOOL StartSleep(HANDLE token, PROCESS_INFORMATION& info) {
  std::u16string line = u"sleep 30";
  return CreateProcessAsUserW(token, u"/bin/sleep", line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                              nullptr, nullptr, nullptr, &info);
}

TEST(ProcessAsUser, RootStartsTheProgramWhollyAsTheUserInThatUsersSession) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a program as another user needs root";
  UserAccount nobody;
  ASSERT_TRUE(LookUpUser("nobody", nobody));
  HANDLE token = PrimaryTokenOf("nobody");
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(StartSleep(token, info)) << GetLastError();
  const std::string status = ProcFile(info.dwProcessId, "status");
  const std::string id = std::to_string(nobody.uid), gid = std::to_string(nobody.gid);
  EXPECT_NE(status.find("Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id), std::string::npos) << status;
  EXPECT_NE(status.find("Gid:\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid), std::string::npos) << status;
  std::string groups = "Groups:\t";
  for (gid_t g : nobody.groups) groups += std::to_string(g) + " ";
  EXPECT_NE(status.find(groups), std::string::npos) << status << "root's groups must not follow";
  std::string environ = ProcFile(info.dwProcessId, "environ");
  for (char& c : environ)
    if (c == '\0') c = '\n';
  EXPECT_NE(environ.find("USER=nobody\n"), std::string::npos) << environ;
  EXPECT_NE(environ.find("HOME=" + nobody.home + "\n"), std::string::npos) << environ;
  EXPECT_EQ(environ.find("VENDRIX_ROOT="), std::string::npos) << "the test's root belongs to root, not the user";
  TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, 20000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  CloseHandle(token);
}

// The user's runtime folder and session bus, and a system root that is the user's own, reach the
// program; a root that is not the user's stays behind (see the case above).
TEST(ProcessAsUser, TheProgramGetsTheUsersRuntimeFolderBusAndOwnRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a program as another user needs root";
  UserAccount nobody;
  ASSERT_TRUE(LookUpUser("nobody", nobody));
  const std::string runtime = "/run/user/" + std::to_string(nobody.uid);
  if (std::filesystem::exists(runtime)) GTEST_SKIP() << runtime << " exists: a session of that user is running";
  const bool had_run_user = std::filesystem::exists("/run/user");
  ASSERT_TRUE(std::filesystem::create_directories(runtime));
  const int bus = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/bus", runtime.c_str());
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string own_root = vx::test::Root() + "/nobody";
  std::filesystem::create_directories(own_root);
  for (const std::string& path : {runtime, runtime + "/bus", own_root})
    ASSERT_EQ(chown(path.c_str(), nobody.uid, nobody.gid), 0) << path;
  setenv("VENDRIX_ROOT", own_root.c_str(), 1);

  HANDLE token = PrimaryTokenOf("nobody");
  PROCESS_INFORMATION info{};
  const bool started = StartSleep(token, info);
  std::string environ = started ? ProcFile(info.dwProcessId, "environ") : "";
  for (char& c : environ)
    if (c == '\0') c = '\n';
  if (started) {
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, 20000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(token);
  close(bus);
  std::filesystem::remove_all(had_run_user ? runtime : "/run/user");
  ASSERT_TRUE(started) << GetLastError();
  EXPECT_NE(environ.find("XDG_RUNTIME_DIR=" + runtime + "\n"), std::string::npos) << environ;
  EXPECT_NE(environ.find("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus\n"), std::string::npos) << environ;
  EXPECT_NE(environ.find("VENDRIX_ROOT=" + own_root + "\n"), std::string::npos) << environ;
}

TEST(ProcessAsUser, OnlyRootMayStartAnotherUsersProgram) {
  if (geteuid() == 0) GTEST_SKIP() << "root may start anyone's program";
  HANDLE token = PrimaryTokenOf("root");
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(StartSleep(token, info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  CloseHandle(token);
}

}  // namespace
}  // namespace vx::spooler
