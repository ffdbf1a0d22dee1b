// Test support shared by every test binary.
//
// Each test process gets a fresh system root (VENDRIX_ROOT) with machine/, user/, run/ and tmp/,
// removed when the process ends, so tests run side by side and leave nothing behind.
//
// Two-process tests: register a child body with VX_CHILD(name) and start it with SpawnChild; the
// child is this same test binary re-executed, sharing the parent's system root.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace vx::test {

// The system root of this test process.
const std::string& Root();

// Starts this binary as a child running the body registered under `name`.
pid_t SpawnChild(const std::string& name, const std::vector<std::string>& args = {});

// Waits for a child; returns its exit code, 128+signal if it was killed, or -1 on time-out
// (the child is then killed).
int WaitChild(pid_t pid, int timeout_ms = 30000);

// Path of a file in the source tree (for fixtures).
std::string SourcePath(const std::string& relative);

// Path of a file in the build tree, and of a program the build made (bin/<name>). Tests find
// programs and generated files through these at run time rather than through compile-time
// definitions, so a test's object file does not depend on where the tree was checked out and the
// compiler cache serves a clone in another folder.
std::string BuildPath(const std::string& relative);
std::string ProgramPath(const std::string& name);

// Runs a command through the shell; returns what it wrote to stdout and stderr together, and its
// wait status in `status` (-1 when it could not be started). For independent readers and tools.
std::string RunCommand(const std::string& command, int& status);

// The exit code in a wait status such as RunCommand's, or -1 when the command did not exit.
int ExitCode(int wait_status);

// Bytes as lower-case hex digits, two a byte.
std::string Hex(const std::string& bytes);

// Makes `folder` an office user profile that the installed soffice has started in before:
// HOME/.config/libreoffice/4 for a HOME of the test's own, or the folder a test names with
// -env:UserInstallation. In a fresh profile soffice runs its graphics self-test at every start,
// most of the processor time of a test's conversion (tools/testmain/seed-office-profile).
void SeedOfficeProfile(const std::string& folder);

using ChildBody = int (*)(const std::vector<std::string>& args);
bool RegisterChild(const char* name, ChildBody body);

}  // namespace vx::test

#define VX_CHILD(name)                                                                  \
  static int vx_child_##name(const std::vector<std::string>& args);                    \
  [[maybe_unused]] static bool vx_child_registered_##name =                             \
      ::vx::test::RegisterChild(#name, vx_child_##name);                                \
  static int vx_child_##name([[maybe_unused]] const std::vector<std::string>& args)
