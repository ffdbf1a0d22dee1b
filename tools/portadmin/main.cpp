// portadmin: lists, adds, deletes and configures the fax ports of the port monitor, through the
// monitor's Xcv commands, as the port user interface would.
//
//   portadmin list                      ports with their applications, one a line (name TAB path)
//   portadmin add NAME                  a new port
//   portadmin delete NAME               removes a port for good
//   portadmin exists NAME               exit status 0 when it exists, 1 when not
//   portadmin set-app NAME PATH         the program that receives the port's faxes
//   portadmin get-app NAME
//
// The caller administers the ports when it is root or in the group lpadmin, as for printers.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/monitor_host.h"

namespace {

using vx::spooler::MonitorHost;
using vx::spooler::WideInput;
using vx::spooler::XcvAnswer;

std::u16string Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::u16string& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool MayAdminister() {
  if (geteuid() == 0) return true;
  const group* admins = getgrnam("lpadmin");
  if (!admins) return false;
  std::vector<gid_t> groups(getgroups(0, nullptr) + 1);
  int n = getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[i] == admins->gr_gid) return true;
  return getegid() == admins->gr_gid;
}

std::string Explain(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return "permission denied (run as root or as a member of lpadmin)";
    case ERROR_INVALID_PARAMETER: return "no such port, or a name or path the monitor refuses";
    case ERROR_ALREADY_EXISTS: return "a port of that name exists already";
    default: return "error " + std::to_string(code);
  }
}

int Usage() {
  std::fputs("usage: portadmin list | add NAME | delete NAME | exists NAME | set-app NAME PATH | get-app NAME\n",
             stderr);
  return 2;
}

int Report(const std::string& what, DWORD code) {
  if (code == ERROR_SUCCESS) return 0;
  std::fprintf(stderr, "portadmin: %s: %s\n", what.c_str(), Explain(code).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const ACCESS_MASK access = MayAdminister() ? SERVER_ALL_ACCESS : SERVER_ACCESS_ENUMERATE;

  MonitorHost host;
  if (!host.Load("PELTRANE")) {
    std::fprintf(stderr, "portadmin: %s\n", host.error().c_str());
    return 1;
  }
  if (command == "list" && args.empty()) {
    std::vector<vx::spooler::PortRecord> ports;
    if (!host.EnumPorts(1, ports)) {
      std::fprintf(stderr, "portadmin: %s\n", host.error().c_str());
      return 1;
    }
    for (const auto& port : ports) {
      XcvAnswer app = host.XcvSized(port.name, access, u"GetPortApplication", {});
      std::printf("%s\t%s\n", Narrow(port.name).c_str(), app.code == 0 ? Narrow(app.Text()).c_str() : "");
    }
    return 0;
  }
  if (command == "add" && args.size() == 1)
    return Report("add " + args[0], host.Xcv(u"", access, u"AddPort", WideInput(Wide(args[0])), 0).code);
  if (command == "delete" && args.size() == 1)
    return Report("delete " + args[0], host.Xcv(u"", access, u"DeletePort", WideInput(Wide(args[0])), 0).code);
  if (command == "exists" && args.size() == 1) {
    XcvAnswer r = host.Xcv(u"", access, u"PortExists", WideInput(Wide(args[0])), 4);
    if (r.code != 0) return Report("exists " + args[0], r.code);
    return r.output[0] == 1 ? 0 : 1;
  }
  if (command == "set-app" && args.size() == 2) {
    // The command needs a handle on the port itself; an unknown port gets the monitor's handle.
    XcvAnswer r = host.Xcv(Wide(args[0]), access, u"SetPortApplication", WideInput(Wide(args[1])), 1);
    if (r.code != 0) return Report("set-app " + args[0], r.code);
    if (r.output[0] == 1) return 0;
    std::fprintf(stderr, "portadmin: set-app %s: not stored (the port is printing, or its key is gone)\n",
                 args[0].c_str());
    return 1;
  }
  if (command == "get-app" && args.size() == 1) {
    XcvAnswer r = host.XcvSized(Wide(args[0]), access, u"GetPortApplication", {});
    if (r.code != 0) return Report("get-app " + args[0], r.code);
    std::printf("%s\n", Narrow(r.Text()).c_str());
    return 0;
  }
  return Usage();
}
