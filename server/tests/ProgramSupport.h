// Test support for running the server's programs as processes and reading what they wrote.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vx::server::testing {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `program` with `args`; its standard error (and, with `with_stdout`, its standard output)
// goes to `out_path`. A non-empty `module_path` replaces VX_MODULE_PATH for it.
//
// A program the test stops (SIGSTOP) needs `own_process_group`, whose parent (the test) is outside
// it: in a group where no member has its parent outside (the test's own may be such a group, when
// the shell that started the run has ended), every member is sent SIGHUP and SIGCONT as soon as
// any member ends while one is stopped.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out_path,
                          bool with_stdout, const std::string& module_path = "", bool own_process_group = false) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (own_process_group) setpgid(0, 0);
  int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 2);
    if (with_stdout) dup2(fd, 1);
  }
  if (!module_path.empty()) setenv("VX_MODULE_PATH", module_path.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace vx::server::testing
