// uidrive: drives the windows of a running faxdesk (or any program of the suite started with
// VX_UIDRIVE=1) from outside, for demonstrations, end-to-end tests and screenshots.
//
//   uidrive list [PID]                      the top-level windows: handle, process, class, shown, title
//   uidrive wait (--title T | --class C) [--pid P] [--timeout S]
//                                           waits for a shown window, prints its handle
//   uidrive idle PID [--timeout S]          waits until the process has nothing left to do
//   uidrive modal PID                       the modal dialog the process runs (0: none)
//   uidrive command HWND ID                 sends the command, as a menu item would
//   uidrive click HWND ID                   clicks the control of that id in the window
//   uidrive text HWND ID TEXT               sets the control's text
//   uidrive gettext HWND ID                 prints the control's text
//   uidrive select HWND ID INDEX            selects a row of a list box, combo box or list view
//   uidrive rows HWND ID                    prints the rows of a list box, combo box or list view
//                                           (a list view's columns separated by tabs)
//   uidrive choosefile PID PATH             answers the process's next file dialog with PATH
//   uidrive filedialogs PID                 what each file dialog of the process showed so far
//   uidrive answer HWND ID                  ends the modal dialog with that button's answer
//   uidrive prepare PID TEMPLATE ID         the next modal dialog of that template id (the print
//                                           dialog: 1538) ends at once with that button's answer
//   uidrive class HWND                      the run-time class of the window's object
//   uidrive rect HWND                       the window's place on the screen: left top right bottom
//   uidrive png HWND FILE [--x11]           a PNG of the window (its surface, or the X window)
//   uidrive close HWND                      asks the window to close
// Handles are decimal or 0x-hex. Exit status 0 when done, 1 when not, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "tools/uidrive/UiDriveClient.h"

using namespace vx::uidrive;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: uidrive list|wait|idle|modal|command|click|text|gettext|select|rows|choosefile|filedialogs|answer|prepare|class|rect|png|close ...\n");
  return 2;
}

std::string Option(std::vector<std::string>& args, const std::string& name, const std::string& fallback = "") {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) {
      std::string value = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      return value;
    }
  return fallback;
}

bool Flag(std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      args.erase(args.begin() + long(i));
      return true;
    }
  return false;
}

int Done(bool ok) { return ok ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string verb = args[0];
  args.erase(args.begin());
  const int timeoutMs = int(std::atof(Option(args, "--timeout", "30").c_str()) * 1000);
  const bool fromX = Flag(args, "--x11");
  auto number = [&](size_t i) { return std::atoi(args[i].c_str()); };
  auto handle = [&](size_t i) { return ParseHandle(args[i]); };

  if (verb == "list") {
    for (const TopWindow& w : ListWindows(args.empty() ? 0 : DWORD(number(0))))
      std::printf("%s %u %s %d %s\n", HandleText(w.hwnd).c_str(), unsigned(w.pid), w.cls.c_str(), int(w.visible),
                  w.title.c_str());
    return 0;
  }
  if (verb == "wait") {
    const std::string title = Option(args, "--title"), cls = Option(args, "--class");
    const DWORD pid = DWORD(std::atoi(Option(args, "--pid", "0").c_str()));
    if (title.empty() && cls.empty()) return Usage();
    const TopWindow w = WaitForWindow(
        [&](const TopWindow& w) {
          return w.visible && (!pid || w.pid == pid) && (title.empty() || w.title == title) &&
                 (cls.empty() || w.cls == cls);
        },
        timeoutMs);
    if (!w.hwnd) return 1;
    std::printf("%s\n", HandleText(w.hwnd).c_str());
    return 0;
  }
  if (args.empty()) return Usage();
  if (verb == "idle") return Done(WaitIdle(DWORD(number(0)), timeoutMs));
  if (verb == "modal") {
    std::printf("%s\n", HandleText(ModalDialog(DWORD(number(0)))).c_str());
    return 0;
  }
  if (verb == "class") {
    const std::string name = RuntimeClass(handle(0));
    std::printf("%s\n", name.c_str());
    return Done(!name.empty());
  }
  if (verb == "rect") {
    const RECT r = WindowRect(handle(0));
    std::printf("%d %d %d %d\n", int(r.left), int(r.top), int(r.right), int(r.bottom));
    return Done(r.right > r.left);
  }
  if (verb == "filedialogs") {
    for (const std::string& shown : FileDialogsShown(DWORD(number(0)))) std::printf("%s\n", shown.c_str());
    return 0;
  }
  if (verb == "close") return Done(PostMessageA(handle(0), WM_CLOSE, 0, 0) != FALSE);
  if (args.size() < 2) return Usage();
  if (verb == "png") return Done(SavePng(handle(0), args[1], fromX));
  if (verb == "command") return Done(Command(handle(0), number(1)));
  if (verb == "click") return Done(Click(handle(0), number(1)));
  if (verb == "answer") return Done(Answer(handle(0), number(1)));
  if (verb == "gettext") {
    std::printf("%s\n", GetText(handle(0), number(1)).c_str());
    return 0;
  }
  if (verb == "rows") {
    for (const std::string& row : Rows(handle(0), number(1))) std::printf("%s\n", row.c_str());
    return 0;
  }
  if (verb == "choosefile") return Done(ChooseFile(DWORD(number(0)), args[1]));
  if (args.size() < 3) return Usage();
  if (verb == "prepare") return Done(PrepareAnswer(DWORD(number(0)), number(1), number(2)));
  if (verb == "select") return Done(Select(handle(0), number(1), number(2)));
  if (verb == "text") {
    std::string text = args[2];
    for (size_t i = 3; i < args.size(); ++i) text += " " + args[i];
    return Done(SetText(handle(0), number(1), text));
  }
  return Usage();
}
