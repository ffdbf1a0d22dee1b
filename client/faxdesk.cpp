// faxdesk: the fax client. The arguments steer its start (see CVendrixFaxApp): "/RegServer",
// "/UnregServer", "dlg" N, "InvokeForeGround", "InvokeAppFromPrnMon".
#include <cstdio>
#include <string>

#include "client/ClientParts.h"
#include "client/core/VendrixFaxApp.h"
#include "platform/provision/provision.h"
#include "tools/uidrive/UiDriveAgent.h"

// The server's client library, loaded at run time, carries its own copies of the tables both
// link; under the address sanitizer that is not a fault of the program.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

int main(int argc, char** argv) {
  InstallClientParts();
  // Demonstrations and end-to-end tests drive the windows from outside with uidrive.
  vx::uidrive::StartAgentIfAsked();
  // What the client looks for in the system's folders (the address book, the scanner manager, the
  // event sounds, the installation's stock cover pages) is made here, before the first start copies
  // the all-users data; the installation has no set-up step of its own for a user. Cheap when all
  // is there, and a part that cannot be made only leaves that part missing.
  std::string provisionError;
  if (!vx::provision::ProvisionRoot(&provisionError)) fprintf(stderr, "faxdesk: %s\n", provisionError.c_str());
  CVendrixFaxApp app;
  std::string line;
  // The port monitor starts the client with its command word as the whole command line, so the
  // word arrives as argv[0]; a program path always holds a '/'.
  const int first = argc > 0 && std::string(argv[0]).find('/') == std::string::npos ? 0 : 1;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    const std::string arg = argv[i];
    // An argument with blanks stays one argument for the command-line splitter.
    line += arg.find_first_of(" \t=") == std::string::npos ? arg : "\"" + arg + "\"";
  }
  app.CommandLine = line.c_str();
  return AfxRunApplication(&app);
}
