// faxdesk: the fax client. The arguments steer its start (see CVendrixFaxApp): "/RegServer",
// "/UnregServer", "dlg" N, "InvokeForeGround", "InvokeAppFromPrnMon".
#include <string>

#include "client/core/VendrixFaxApp.h"

int main(int argc, char** argv) {
  CVendrixFaxApp app;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    const std::string arg = argv[i];
    // An argument with blanks stays one argument for the command-line splitter.
    line += arg.find_first_of(" \t=") == std::string::npos ? arg : "\"" + arg + "\"";
  }
  app.CommandLine = line.c_str();
  return AfxRunApplication(&app);
}
