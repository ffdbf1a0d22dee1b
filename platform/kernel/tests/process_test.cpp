// Command-line splitting and CreateProcess: no shell, exit codes, waiting on the process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/kernel/command_line.h"
#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

namespace {

using Words = std::vector<std::string>;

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
  Words words = {"prog", "plain", "two words", "", "quote\"inside", "trail\\", "mid\\\"dle",
                 "\\\\server\\share", "tab\there"};
  std::string line = words[0];
  for (size_t i = 1; i < words.size(); ++i) line += " " + vx::kernel::QuoteCommandLineWord(words[i]);
  EXPECT_EQ(vx::kernel::SplitCommandLine(line), words) << line;
}

// Child: writes the words it was given, one a line, and exits with their count.
VX_CHILD(record_args) {
  std::ofstream out(std::string(std::getenv("VENDRIX_ROOT")) + "/args.txt");
  for (const auto& a : args) out << a << "\n";
  return static_cast<int>(args.size());
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(Processes, StartWithoutAShellAndReportTheExitCode) {
  std::string line = "\"" + Self() + "\" --vx-child record_args \"two words\" $HOME 'single' a\\\"b";
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &pi))
      << GetLastError();
  EXPECT_NE(pi.dwProcessId, 0u);
  HANDLE both[2] = {pi.hProcess, pi.hThread};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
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
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), (DWORD)WAIT_TIMEOUT);
  // OpenProcess sees it while it runs.
  HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, pi.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(opened, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 9u);
  CloseHandle(opened);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  char missing[] = "no-such-program-vx --help";
  EXPECT_FALSE(CreateProcessA(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFF0), nullptr);
}

TEST(Processes, WaitingOnAProcessWeDidNotStart) {
  // A process of another parent: this test's own child started with fork, watched by id only.
  pid_t child = vx::test::SpawnChild("sleep_long");
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 50), (DWORD)WAIT_TIMEOUT);
  kill(child, SIGKILL);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  vx::test::WaitChild(child);
  CloseHandle(h);
}

}  // namespace
