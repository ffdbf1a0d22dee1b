// Users of the installed suite, as the install tests make them: accounts of their own with a home
// in the test's scratch folder, and programs started as those users with exactly the environment
// a login gives. Needs root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::dist::testing {

// Runs a shell command with none of the test's own variables (the system root, the module path,
// the display choice): what an administrator's shell would have. Its output (standard error too)
// in `out`; its exit status.
int Shell(const std::string& command, std::string* out = nullptr);

// A scratch folder "/tmp/<tag>.XXXXXX" that the test's users and cupsd's filters may enter, with
// the build installed in its "prefix" (the default component and `components`). "" with `why`
// when it cannot be made.
std::string ScratchWithInstallation(const std::string& tag, const std::vector<std::string>& components,
                                    std::string* why);

struct User {
  std::string name, home;
  uid_t uid = 0;
  gid_t gid = 0;
  // The user's own area of the suite (its settings, its records, the fax client's data).
  std::string Config() const { return home + "/.config/vendrix"; }
  std::string PrinterFolder() const { return Config() + "/Application Data/Halvyn/printer"; }
};

// A new account "vx<tag><pid>" whose home is `home`; its name empty when it could not be made.
User MakeUser(const std::string& tag, const std::string& home);
void RemoveUser(const User& user);

// What a login gives the user's programs; the sanitizers' options of the test run reach them too.
std::vector<std::string> LoginEnvironment(const User& user);

// Starts `argv` as `user` with exactly `env` ("NAME=value" each), in the user's home, its output
// appended to `log`.
pid_t SpawnAs(const User& user, const std::vector<std::string>& env, std::vector<std::string> argv,
              const std::string& log);

// Runs the child body `child` of this test program (VX_CHILD) as `user` with `env`, from a copy of
// the program in `scratch` that the user may run; its exit code.
int RunChildAs(const User& user, const std::vector<std::string>& env, const std::string& child,
               const std::string& scratch);

// The processes whose program is `program`.
std::vector<pid_t> ProcessesRunning(const std::string& program);
// The processes running as `uid`.
std::vector<pid_t> ProcessesOf(uid_t uid);

}  // namespace vx::dist::testing
