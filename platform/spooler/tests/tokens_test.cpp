// Starting a program as the user who printed: wholly that user (ids and groups), in that user's
// session, never with the starter's system root; refused to anyone but root. The session is the
// one systemd-logind knows, else the one the user's own programs recorded while its display
// answers; a program for the interactive desktop is not started where there is none.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/desktop_session.h"
#include "platform/kernel/text.h"
#include "platform/spooler/tokens.h"
#include "platform/spooler/user_session.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/xvfb.h"

namespace vx::spooler {
namespace {

// Real `sleep` processes are started here under tokens of chosen users and then judged from
// outside, by what the kernel shows under /proc or by the error of a refused start. The starting
// tests share a path: PrimaryTokenOf impersonates a user and yields a token, CreateProcessAsUserW
// uses it, and the test stops the child and closes the handles. The session test starts no such
// program and asks FindUserSession directly about a record it keeps damaging. The tests steer the
// code through the environment of their own process, so variables must be set or unset before the
// call that reads them.
std::string ProcFile(DWORD pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The primary token of `user` as a monitor makes it from the spooler's impersonation.
HANDLE PrimaryTokenOf(const std::string& user) {
  // The order matters: the thread carries a token to open only while it impersonates, and
  // RevertToSelf must come before the return, or the rest of the test would go on as `user`. The
  // copy is separate from the thread's token, so it outlasts both the close and the revert; the
  // caller closes it.
  EXPECT_TRUE(ImpersonatePrintingUser(user));
  HANDLE thread = nullptr, primary = nullptr;
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &thread));
  EXPECT_TRUE(DuplicateTokenEx(thread, 0x2000F, nullptr, SecurityImpersonation, TokenPrimary, &primary));
  CloseHandle(thread);
  RevertToSelf();
  return primary;
}

// On success the caller owns both handles in `info` and has to stop the child; the 30 seconds
// bound its life if a test ends early. No startup information is passed, so no desktop is named
// and the need for a display does not arise.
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
  // The kernel lists real, effective, saved and filesystem ids on this line, so a uid of 65534
  // must appear four times. A child that had changed only its effective id would still show root's
  // in the other places.
  EXPECT_NE(status.find("Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id), std::string::npos) << status;
  EXPECT_NE(status.find("Gid:\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid), std::string::npos) << status;
  std::string groups = "Groups:\t";
  // The kernel writes a space after each group, the last one too, so groups 5 and 7 give
  // "Groups:\t5 7 ".
  for (gid_t g : nobody.groups) groups += std::to_string(g) + " ";
  EXPECT_NE(status.find(groups), std::string::npos) << status << "root's groups must not follow";
  std::string environ = ProcFile(info.dwProcessId, "environ");
  // Entries in environ end in a zero byte. Turning those into newlines lets the searches below
  // include an entry's end, so USER=nobody does not match USER=nobody2, and makes the text
  // readable in a failure message.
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
  // The test creates this folder and deletes it at the end, so it must not touch one that a live
  // session is using.
  if (std::filesystem::exists(runtime)) GTEST_SKIP() << runtime << " exists: a session of that user is running";
  // Remembered before create_directories makes the parent as well, so that the cleanup removes
  // /run/user only if this test brought it into being.
  const bool had_run_user = std::filesystem::exists("/run/user");
  ASSERT_TRUE(std::filesystem::create_directories(runtime));
  const int bus = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/bus", runtime.c_str());
  // Binding is what creates the socket file at the path; the test never listens on it, as only the
  // bus address handed to the child is checked.
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string own_root = vx::test::Root() + "/nobody";
  std::filesystem::create_directories(own_root);
  // Root created these three, so they are handed over to the user; the root folder in particular
  // has to be the user's own to be passed on.
  for (const std::string& path : {runtime, runtime + "/bus", own_root})
    ASSERT_EQ(chown(path.c_str(), nobody.uid, nobody.gid), 0) << path;
  setenv("VENDRIX_ROOT", own_root.c_str(), 1);

  HANDLE token = PrimaryTokenOf("nobody");
  PROCESS_INFORMATION info{};
  const bool started = StartSleep(token, info);
  // Read while the child still runs, since its /proc entry goes away with it. A failed start
  // leaves the text empty.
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
  // The cleanup comes before the assertions, because a failing ASSERT_TRUE returns at once and
  // would leave the folder behind to make the next run skip.
  std::filesystem::remove_all(had_run_user ? runtime : "/run/user");
  ASSERT_TRUE(started) << GetLastError();
  EXPECT_NE(environ.find("XDG_RUNTIME_DIR=" + runtime + "\n"), std::string::npos) << environ;
  EXPECT_NE(environ.find("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus\n"), std::string::npos) << environ;
  EXPECT_NE(environ.find("VENDRIX_ROOT=" + own_root + "\n"), std::string::npos) << environ;
}

TEST(ProcessAsUser, OnlyRootMayStartAnotherUsersProgram) {
  if (geteuid() == 0) GTEST_SKIP() << "root may start anyone's program";
  // Making the token is expected to succeed even without root; the refusal comes only when a
  // program is started with it.
  HANDLE token = PrimaryTokenOf("root");
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(StartSleep(token, info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  CloseHandle(token);
}

// The record the user's programs left names the session's display while that display answers;
// a record another user could have written, or a link, names nothing.
TEST(UserSession, TheRecordOfTheUsersProgramsNamesTheDisplayWhileItAnswers) {
  UserAccount self;
  ASSERT_TRUE(LookUpUser(geteuid(), self));
  // A session found already would answer in place of the record, and the cases below would prove
  // nothing.
  if (!FindUserSession(self).display.empty()) GTEST_SKIP() << "this user has a desktop session already";
  vx::xtest::Xvfb xvfb;
  std::string why;
  if (!xvfb.Start(&why)) GTEST_SKIP() << why;
  const std::string record = vx::test::Root() + "/user/" + vx::kernel::kDesktopSessionFile;
  const std::string authority = vx::test::Root() + "/tmp/Xauthority";
  std::ofstream(authority) << "";
  setenv("XAUTHORITY", authority.c_str(), 1);
  setenv("CUPS_SERVER", "/tmp/cups.sock", 1);
  ASSERT_TRUE(vx::kernel::RecordDesktopSession(&why)) << why;
  // The record has been written by now, so a display found below has to come from it and not from
  // this process's own environment.
  unsetenv("DISPLAY");

  // `change` spoils a freshly written, acceptable record in one way, and `found` tells whether its
  // display may still be named. The unchanged case comes first and shows that the rewritten text
  // is accepted, so the later refusals are due to the change.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool found;
  } cases[] = {
      {"as written", [] {}, true},
      {"group-writable", [&] { chmod(record.c_str(), 0620); }, false},
      {"a link to the record", [&] {
         // The link leads to the very file that was accepted as written, with the same owner and
         // mode, so only its being a link can turn it down.
         std::filesystem::rename(record, record + ".real");
         std::filesystem::create_symlink(record + ".real", record);
       }, false},
      {"a display that does not answer", [&] {
         std::ofstream(record) << "DISPLAY=:6999\n";
         chmod(record.c_str(), 0600);
       }, false},
      {"a line broken by a control character", [&] {
         // Rewriting an existing file keeps its mode of 0600, so the permissions are not what
         // refuses this record.
         std::ofstream(record) << "DISPLAY=" << xvfb.display() << "\x1b[2J\nCUPS_SERVER=/tmp/cups.sock\n";
       }, false},
  };
  std::stringstream written;
  written << std::ifstream(record).rdbuf();
  // Kept in memory because the loop deletes the file before every case.
  const std::string text = written.str();
  for (const Case& c : cases) {
    // Both names are cleared first: after the link case, writing to `record` would otherwise go
    // through the link into the .real file and leave the link in place.
    std::filesystem::remove(record);
    std::filesystem::remove(record + ".real");
    std::ofstream(record) << text;
    chmod(record.c_str(), 0600);
    c.change();
    const UserSession session = FindUserSession(self);
    std::string env;
    for (const std::string& entry : session.environment) env += entry + "\n";
    if (!c.found) {
      EXPECT_EQ(session.display, "") << c.what;
      EXPECT_EQ(env.find("DISPLAY="), std::string::npos) << c.what << "\n" << env;
      continue;
    }
    EXPECT_EQ(session.display, xvfb.display()) << c.what;
    EXPECT_EQ(session.found_by, record) << c.what;
    // The leading newline ties the match to the start of an entry, so a longer name ending in
    // DISPLAY does not count. It also means that some other entry has to come before this one.
    EXPECT_NE(env.find("\nDISPLAY=" + xvfb.display() + "\n"), std::string::npos) << c.what << "\n" << env;
    EXPECT_NE(env.find("\nXAUTHORITY=" + authority + "\n"), std::string::npos) << c.what << "\n" << env;
    EXPECT_NE(env.find("\nCUPS_SERVER=/tmp/cups.sock\n"), std::string::npos) << c.what << "\n" << env;
  }
}

// A program for the interactive desktop needs a display to show on, or to be asked to go without.
TEST(ProcessAsUser, AProgramForTheDesktopIsNotStartedWhereNobodySeesIt) {
  // The token is for the user running the test, so this case works with or without root.
  HANDLE token = PrimaryTokenOf(ProcessUserName());
  STARTUPINFOW startup{};
  startup.cb = 68;
  std::u16string desktop = u"Winsta0\\Default";
  startup.lpDesktop = desktop.data();
  // Returns 0 for a start that succeeded, otherwise the error. It captures `startup` by reference,
  // so clearing lpDesktop later changes what the next call asks for.
  auto start = [&] {
    std::u16string line = u"sleep 30";
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessAsUserW(token, u"/bin/sleep", line.data(), nullptr, nullptr, FALSE,
                                              NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info);
    // Taken at once, before the calls below can overwrite the last error.
    const DWORD error = GetLastError();
    if (started) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, 20000);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
    return started ? DWORD(0) : error;
  };
  unsetenv("DISPLAY");
  unsetenv("VX_DISPLAY");
  EXPECT_EQ(start(), DWORD(ERROR_NO_SUCH_LOGON_SESSION));
  setenv("VX_DISPLAY", "none", 1);
  EXPECT_EQ(start(), DWORD(0)) << "a headless start was asked for";
  unsetenv("VX_DISPLAY");
  // The name alone is enough here: `sleep` never opens a display, so no server has to answer at
  // :0.
  setenv("DISPLAY", ":0", 1);
  EXPECT_EQ(start(), DWORD(0)) << "the program has a display";
  unsetenv("DISPLAY");
  // The environment is again that of the refused first start, so the desktop's name is the only
  // difference between the two.
  startup.lpDesktop = nullptr;
  EXPECT_EQ(start(), DWORD(0)) << "not for the desktop";
  CloseHandle(token);
}

}  // namespace
}  // namespace vx::spooler
