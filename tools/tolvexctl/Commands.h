// The commands of tolvexctl, the fax server's channel client, callable in the program and in a
// test's own process: a test that looks at the server many times a second costs no program start
// for each look.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tolvexctl {

// Runs one command line (the words after the program's name): replies and events go to `out`,
// one JSON line each; usage and failures to `err`. The exit status: 0 when the server answered,
// 2 on bad usage, 3 when no server or no reply (or fewer replies than owed, or the server ended),
// 4 when the server dropped this client.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace tolvexctl
