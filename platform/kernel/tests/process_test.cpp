// Command-line splitting and CreateProcess: no shell, exit codes, waiting on the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/kernel/command_line.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/process_status.h"
#include "tools/testmain/vx_test.h"

namespace {

using Words = std::vector<std::string>;

// Before a quote, two backslashes make one, and an odd one left over makes the quote a plain
// character: three and a quote give \" within the word, four and a quote give two backslashes and
// open a quoted part. Inside quotes a doubled quote gives one quote and the quoted part goes on,
// so a"b"" c d is a single word. In the last case the quote comes after the start of the program
// word: it is kept, and the space still ends the word.
TEST(CommandLine, SplitsByTheQuotingRules) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"prog", {"prog"}},
      {"  prog  ", {"prog"}},
      {"", {}},
      {"prog \"abc\" d e", {"prog", "abc", "d", "e"}},
      {R"(prog a\\b d"e f"g h)", {"prog", R"(a\\b)", "de fg", "h"}},
      {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
      {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
      {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog\ta\t\tb", {"prog", "a", "b"}},
      {R"(prog C:\path\to\file.txt)", {"prog", R"(C:\path\to\file.txt)"}},
      {R"(prog "trailing\\")", {"prog", R"(trailing\)"}},
      {R"(prog "unterminated words)", {"prog", "unterminated words"}},
      // The program word: quotes group, backslashes stay.
      {R"("C:\Program Files\x\faxdesk.exe" /L file)", {R"(C:\Program Files\x\faxdesk.exe)", "/L", "file"}},
      {R"(dir\prog\" a)", {R"(dir\prog\")", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vx::kernel::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLine, QuotedWordsComeBackUnchanged) {
  // Words that are lost or changed when joined carelessly: an empty one, one ending in a backslash
  // that would escape the closing quote, and ones holding a quote, a space or a tab.
  Words words = {"prog", "plain", "two words", "", "quote\"inside", "trail\\", "mid\\\"dle",
                 "\\\\server\\share", "tab\there"};
  std::string line = words[0];
  // The first word is joined as it is, because the program word is split by rules of its own and
  // the quoting is meant for the words after it.
  for (size_t i = 1; i < words.size(); ++i) line += " " + vx::kernel::QuoteCommandLineWord(words[i]);
  EXPECT_EQ(vx::kernel::SplitCommandLine(line), words) << line;
}

// Child: writes the words it was given, one a line, and exits with their count.
VX_CHILD(record_args) {
  // One word a line lets the parent compare them exactly, as long as no word holds a line break.
  std::ofstream out(std::string(std::getenv("VENDRIX_ROOT")) + "/args.txt");
  for (const auto& a : args) out << a << "\n";
  return static_cast<int>(args.size());
}

// The path of the running test program. The children are this same program, started with
// --vx-child and the name of a child.
std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(Processes, StartWithoutAShellAndReportTheExitCode) {
  // A shell would replace $HOME and strip the single quotes. The last word reaches the splitter as
  // a\"b and has to arrive as a"b.
  std::string line = "\"" + Self() + "\" --vx-child record_args \"two words\" $HOME 'single' a\\\"b";
  PROCESS_INFORMATION pi{};
  // With no application name, the program is taken from the first word of the line. The line is
  // passed as a writable buffer, as the call's signature demands, hence data() on a string of our
  // own.
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &pi))
      << GetLastError();
  EXPECT_NE(pi.dwProcessId, 0u);
  HANDLE both[2] = {pi.hProcess, pi.hThread};
  // Waits for all, so the thread handle has to be signalled at the end of the process as well.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The child returns the number of its words, and four follow its name.
  EXPECT_EQ(code, 4u);
  std::ifstream in(std::string(std::getenv("VENDRIX_ROOT")) + "/args.txt");
  Words got;
  for (std::string s; std::getline(in, s);) got.push_back(s);
  // No shell: no expansion, single quotes are plain characters.
  EXPECT_EQ(got, (Words{"two words", "$HOME", "'single'", "a\"b"}));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

VX_CHILD(sleep_long) {
  Sleep(30000);
  return 0;
}

TEST(Processes, RunningTerminatedAndMissingPrograms) {
  std::string line = "\"" + Self() + "\" --vx-child sleep_long";
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &pi));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // Asking for the code of a running process succeeds and gives this value, so a caller has to
  // wait on the handle to know that the process ended.
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), (DWORD)WAIT_TIMEOUT);
  // OpenProcess sees it while it runs.
  HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, pi.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
  // The wait uses the handle from OpenProcess although the other one did the terminating: both
  // must follow the same process.
  EXPECT_EQ(WaitForSingleObject(opened, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The code handed to TerminateProcess is the one reported.
  EXPECT_EQ(code, 9u);
  CloseHandle(opened);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  // An array and not a literal, because the call takes a writable command line.
  char missing[] = "no-such-program-vx --help";
  EXPECT_FALSE(CreateProcessA(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi));
  // The missing program must show as a failure of the call itself, not as a child that starts and
  // then ends with an error code.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Far above the highest process id Linux gives out, so no process can have it.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFF0), nullptr);
}

TEST(Processes, WaitingOnAProcessWeDidNotStart) {
  // A process of another parent: this test's own child started with fork, watched by id only.
  pid_t child = vx::test::SpawnChild("sleep_long");
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 50), (DWORD)WAIT_TIMEOUT);
  kill(child, SIGKILL);
  // WaitChild collects the child after this wait, so the process may still be in the table as a
  // zombie here. The wait must count that as ended.
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  vx::test::WaitChild(child);
  CloseHandle(h);
}

// Child: lists what each of its open descriptors names ("N target" a line), then stays a while
// when asked, so the parent can watch pipes it shares.
VX_CHILD(list_descriptors) {
  std::string listing;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // An entry may be gone by the time it is read. The error code form skips it where the other
    // form would throw.
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec) listing += entry.path().filename().string() + " " + target.string() + "\n";
  }
  // Opened after the loop, so the output file is not in its own listing. The stream is a temporary
  // and is closed at the end of this statement, so the text is on file before the child starts to
  // sleep.
  std::ofstream(std::string(std::getenv("VENDRIX_ROOT")) + "/fds.txt") << listing;
  if (!args.empty()) Sleep(30000);
  return 0;
}

VX_CHILD(say_hello) {
  std::fputs("hello from the child\n", stdout);
  return 0;
}

// A file that does not exist reads as an empty string, which lets a caller ask again and again
// until the child has written it.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For a pipe the link reads "pipe:[number]", the same in every process that holds the pipe and for
// both of its ends. That makes it fit for a search in a child's listing.
std::string PipeName(int fd) { return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); }

// Returns a value, so it cannot use the ASSERT macros, which return nothing. After a failed start
// the record is still all zero, and Finish then does nothing.
PROCESS_INFORMATION StartChild(const std::string& child, BOOL inherit, STARTUPINFOA* startup = nullptr) {
  std::string line = "\"" + Self() + "\" --vx-child " + child;
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, startup, &pi))
      << GetLastError();
  return pi;
}

// Ends the child if it still runs and waits before closing, so it holds no descriptors or files
// when the next round starts. The handles are not cleared, so call it once for a child.
void Finish(PROCESS_INFORMATION& pi) {
  if (!pi.hProcess) return;
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// A spooler's backend holds the spooler's pipes, standard error among them, open without
// close-on-exec. A program it starts must not keep them: the spooler waits for their end of file.
TEST(ProcessDescriptors, AChildKeepsNoneOfItsParentsPipesOpen) {
  // Plain pipe() leaves close-on-exec off, so an exec without further care would pass on all four
  // ends.
  int job[2], status[2];
  ASSERT_EQ(pipe(job), 0);
  ASSERT_EQ(pipe(status), 0);
  const int saved_stderr = dup(2);
  // From here on this process's standard error is the write end of the status pipe, as it would be
  // in a spooler's backend.
  ASSERT_EQ(dup2(status[1], 2), 2);
  for (BOOL inherit : {FALSE, TRUE}) {
    SCOPED_TRACE(inherit ? "with inheritance" : "without inheritance");
    // A listing from the round before would end the polling below at once and be checked in place
    // of the new one.
    std::filesystem::remove(vx::test::Root() + "/fds.txt");
    PROCESS_INFORMATION pi = StartChild("list_descriptors stay", inherit);
    // The child stays running, so its end cannot be waited for. The file is polled instead, for up
    // to 200 times 50 ms, or 10 seconds.
    for (int i = 0; i < 200 && Slurp(vx::test::Root() + "/fds.txt").empty(); ++i) Sleep(50);
    const std::string listing = Slurp(vx::test::Root() + "/fds.txt");
    EXPECT_EQ(listing.find(PipeName(job[0])), std::string::npos) << listing;
    EXPECT_EQ(listing.find(PipeName(job[1])), std::string::npos) << listing;
    // Without inheritance even standard error is replaced, so the status pipe must not appear at
    // all. With it, descriptor 2 has to stay that pipe, while the job pipe is still kept out.
    if (!inherit) {
      EXPECT_EQ(listing.find(PipeName(status[1])), std::string::npos) << listing;
      // The null device, or its sealed stand-in on a machine whose /dev/null is broken.
      EXPECT_TRUE(listing.find("2 /dev/null") != std::string::npos ||
                  listing.find("2 /memfd:null") != std::string::npos)
          << listing;
    } else {
      EXPECT_NE(listing.find("2 " + PipeName(status[1])), std::string::npos) << "handle inheritance passes on the standard streams";
    }
    Finish(pi);
  }
  // Without inheritance the status pipe reaches end of file as soon as the parent lets go, while
  // the child still runs.
  PROCESS_INFORMATION pi = StartChild("list_descriptors stay", FALSE);
  // Puts the real standard error back, which also drops the copy of the write end at descriptor 2.
  // With status[1] closed below, this process holds no write end, so end of file depends on the
  // child alone.
  dup2(saved_stderr, 2);
  close(saved_stderr);
  close(status[1]);
  pollfd p{status[0], POLLIN, 0};
  // Five seconds is well under the child's stay of 30, so a child holding the pipe would make this
  // time out. A closed pipe wakes poll even though just POLLIN is asked for.
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  char byte;
  // Zero bytes means end of file, where poll alone could also mean waiting data.
  EXPECT_EQ(read(status[0], &byte, 1), 0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The child still runs, so the end of file did not come from its exit.
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  Finish(pi);
  for (int fd : {job[0], job[1], status[0]}) close(fd);
}

TEST(ProcessDescriptors, OnlyFilesMarkedInheritableReachAChildThatInherits) {
  const std::string root = vx::test::Root();
  // The last field is the inherit flag: a file created with this record is marked from the start,
  // while the other two files begin unmarked.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE marked = CreateFileA((root + "/marked.txt").c_str(), GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS, 0, nullptr);
  HANDLE plain = CreateFileA((root + "/plain.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  HANDLE later = CreateFileA((root + "/later.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(marked, INVALID_HANDLE_VALUE);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  // The second argument picks the flags to change and the third gives their new values, so the
  // same call with 0 clears the mark further down.
  ASSERT_TRUE(SetHandleInformation(later, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(later, &flags));
  EXPECT_EQ(flags, (DWORD)HANDLE_FLAG_INHERIT);
  // With inheritance on, the marked files reach the child. With it off they do not, whatever their
  // marks say.
  struct Case {
    BOOL inherit;
    bool marked, later;
  } cases[] = {{TRUE, true, true}, {FALSE, false, false}};
  for (const Case& c : cases) {
    PROCESS_INFORMATION pi = StartChild("list_descriptors", c.inherit);
    // No stay argument is given, so the child ends by itself and its listing is complete after
    // this wait. Opening the file for writing empties it, so no old listing needs removing.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    const std::string listing = Slurp(root + "/fds.txt");
    EXPECT_EQ(listing.find("/marked.txt") != std::string::npos, c.marked) << listing;
    EXPECT_EQ(listing.find("/later.txt") != std::string::npos, c.later) << listing;
    EXPECT_EQ(listing.find("/plain.txt"), std::string::npos) << listing;
    Finish(pi);
  }
  // Cleared again, the file stays behind.
  ASSERT_TRUE(SetHandleInformation(later, HANDLE_FLAG_INHERIT, 0));
  PROCESS_INFORMATION pi = StartChild("list_descriptors", TRUE);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  // The mark is read when a child starts: clearing it after two earlier starts still takes effect.
  EXPECT_EQ(Slurp(root + "/fds.txt").find("/later.txt"), std::string::npos);
  Finish(pi);
  for (HANDLE h : {marked, plain, later}) CloseHandle(h);
}

TEST(ProcessDescriptors, StandardHandlesOfTheStartupRecordBecomeTheChildsStreams) {
  const std::string out = vx::test::Root() + "/out.txt";
  // A handle meant to be a child's stream has to be inheritable, and the child must be started
  // with inheritance on.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Without this flag the handle fields of the record are ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file;
  PROCESS_INFORMATION pi = StartChild("say_hello", TRUE, &startup);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(file);
  // Read after the child has ended, because its text may sit in the stdio buffer until exit.
  EXPECT_EQ(Slurp(out), "hello from the child\n");
  Finish(pi);
}

// The process table through both families' calls: the same processes, the same program.
TEST(ProcessTable, StatusCallsAndSnapshotsAgree) {
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const DWORD me = GetCurrentProcessId();
  std::vector<DWORD> ids(4096);
  DWORD needed = 0;
  ASSERT_TRUE(EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &needed));
  // The call counts in bytes, so a result of 12 would mean three ids of four bytes. The unused
  // rest is cut off, or its zeros would pass for ids.
  ids.resize(needed / sizeof(DWORD));
  EXPECT_NE(std::find(ids.begin(), ids.end(), me), ids.end());

  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, me);
  ASSERT_NE(process, nullptr);
  HMODULE modules[8];
  ASSERT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
  // Exactly one module is listed, the program itself, and the size is again in bytes.
  EXPECT_EQ(needed, sizeof(HMODULE));
  char path[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameExA(process, modules[0], path, sizeof path), DWORD(self.size()));
  EXPECT_EQ(std::string(path), self);
  char cut[5] = {};
  // A cut name gives the number of characters stored, 4 of the 5 bytes, unlike GetModuleFileNameA,
  // which gives the whole buffer size in that case.
  EXPECT_EQ(GetModuleFileNameExA(process, modules[0], cut, sizeof cut), 4u);  // cut and terminated
  EXPECT_EQ(std::string(cut), self.substr(0, 4));
  CloseHandle(process);

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  // The record's size has to be filled in before the first call.
  entry.dwSize = sizeof entry;
  std::string seen;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == me) seen = entry.szExeFile;
  // The end of the list shows as a FALSE result with this error, so it must be read before another
  // call can change it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  // szExeFile holds the full path here, while szModule below holds just the file name.
  EXPECT_EQ(seen, self);
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  EXPECT_FALSE(Module32First(snapshot, &module)) << "a process snapshot holds no modules";
  CloseHandle(snapshot);

  snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, me);
  ASSERT_TRUE(Module32First(snapshot, &module));
  EXPECT_EQ(std::string(module.szExePath), self);
  EXPECT_EQ(std::string(module.szModule), std::filesystem::path(self).filename().string());
  EXPECT_FALSE(Module32Next(snapshot, &module));
  CloseHandle(snapshot);
  // With nothing asked for the call fails, and failure is INVALID_HANDLE_VALUE and not null, so a
  // null check would miss it.
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
}

// The sound applet of the control panel starts the desktop's sound settings, the first of its
// candidates on the path; with none installed the start fails as for a missing program.
TEST(Processes, TheSoundAppletRunsTheDesktopsSoundSettings) {
  // In the second case both programs are installed and gnome-control-center starts, although it is
  // listed last: the order of choice is the applet's own. The third case has no .EXE and other
  // capitals, and must be recognised all the same.
  struct Case {
    std::vector<std::string> installed;
    const char* line;
    std::string started;  // "" when nothing starts
  } cases[] = {
      {{"pavucontrol"}, "RUNDLL32.EXE SHELL32.DLL,Control_RunDLL mmsys.cpl,@1", "pavucontrol"},
      {{"pavucontrol", "gnome-control-center"}, "RUNDLL32.EXE SHELL32.DLL,Control_RunDLL mmsys.cpl,@1",
       "gnome-control-center sound"},
      {{"kcmshell5"}, "rundll32 shell32.dll,Control_RunDLL MMSYS.CPL,@1", "kcmshell5 kcm_pulseaudio"},
      {{}, "RUNDLL32.EXE SHELL32.DLL,Control_RunDLL mmsys.cpl,@1", ""},
  };
  const std::string saved_path = std::getenv("PATH");
  const std::string record = vx::test::Root() + "/applet.txt";
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + std::string(" with ") + std::to_string(c.installed.size()) + " installed");
    // A new folder for each round, so the programs of earlier rounds cannot be found.
    const std::string bin = vx::test::Root() + "/bin" + std::to_string(round++);
    std::filesystem::create_directories(bin);
    for (const std::string& name : c.installed) {
      std::ofstream(bin + "/" + name) << "#!/bin/sh\necho \"${0##*/} $*\" > '" << record << "'\n";
      std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    std::filesystem::remove(record);
    // The whole path is replaced, not added to, so sound settings installed on the machine cannot
    // start.
    setenv("PATH", bin.c_str(), 1);
    std::string line = c.line;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi);
    // Read at once, before the calls that follow can change it.
    const DWORD error = GetLastError();
    // Put back before any check, because a failed ASSERT leaves the function and would leave later
    // tests with the wrong path.
    setenv("PATH", saved_path.c_str(), 1);
    if (c.started.empty()) {
      EXPECT_FALSE(started);
      EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
      continue;
    }
    ASSERT_TRUE(started) << error;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // A program started without arguments records its name and a space, so trailing spaces and
    // line breaks are cut before comparing.
    std::string got = Slurp(record);
    while (!got.empty() && (got.back() == '\n' || got.back() == ' ')) got.pop_back();
    EXPECT_EQ(got, c.started);
  }
}

}  // namespace
