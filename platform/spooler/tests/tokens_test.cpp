// Starting a program as the user who printed: wholly that user (ids and groups), in that user's
// session, never with the starter's system root; refused to anyone but root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/text.h"
#include "platform/spooler/tokens.h"
#include "platform/spooler/user_session.h"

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
