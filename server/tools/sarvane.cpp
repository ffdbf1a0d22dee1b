// sarvane: the fax server. One runs per desktop session; a second one ends at once with -1.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "server/ServerApp.h"

int main(int argc, char** argv) {
  if (FindWindowA(nullptr, vx::server::kServerWindowTitle)) return -1;
  std::vector<std::string> args(argv + 1, argv + argc);
  vx::server::ServerApp app(vx::server::ParseServerSwitches(args));
  int code = AfxRunApplication(&app);
  if (!app.StartupError().empty()) std::fprintf(stderr, "sarvane: %s\n", app.StartupError().c_str());
  return code;
}
