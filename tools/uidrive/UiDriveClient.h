// The driving end of uidrive: finds a program's windows through the window directory and asks
// the agent inside it (see UiDriveProtocol.h) to act on their controls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::uidrive {

struct TopWindow {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  std::string cls;
  std::string title;
  bool visible = false;
};

// The top-level windows of the desktop (of one process when `pid` is not 0), agents left out.
std::vector<TopWindow> ListWindows(DWORD pid = 0);

// Wakes a waiting driver when a top-level window of the desktop is made, changes or goes, in
// place of looking at the windows every few milliseconds. Made before the awaited program starts,
// it misses none of that program's changes.
class WindowChanges {
 public:
  WindowChanges();
  ~WindowChanges();
  WindowChanges(const WindowChanges&) = delete;
  WindowChanges& operator=(const WindowChanges&) = delete;
  // Until some window changed since the last call, at most `timeoutMs`; true when one did.
  bool Wait(int timeoutMs);

 private:
  int fd_ = -1;
};
// The first window `match` accepts within `timeoutMs`; a null handle after that.
TopWindow WaitForWindow(const std::function<bool(const TopWindow&)>& match, int timeoutMs);
DWORD ProcessOf(HWND window);

// One request to the agent of process `pid`; false when there is no agent or the request was
// not carried out. `reply` gets the agent's answer text.
bool Request(DWORD pid, const std::string& request, std::string* reply = nullptr);
// Until the process has nothing waiting twice in a row, at most `timeoutMs`.
bool WaitIdle(DWORD pid, int timeoutMs);

bool Click(HWND top, int id);
bool SetText(HWND top, int id, const std::string& text);
std::string GetText(HWND top, int id);
bool Select(HWND top, int id, int index);
// The rows of a list box, combo box or list view, a list view's columns joined by tabs; empty when
// the control has none or is not a list.
std::vector<std::string> Rows(HWND top, int id);
// WM_COMMAND with the id, as a menu item or accelerator sends it.
bool Command(HWND top, int id);
// Ends the modal dialog with the answer (as the button of that id would).
bool Answer(HWND dialog, int id);
// Prepares the answer for the next modal dialog of template `templateId` that process `pid`
// shows: it ends at once as the button of that id would end it. Used once.
bool PrepareAnswer(DWORD pid, int templateId, int id);
// The path the process's next file dialog is answered with ("": Cancel). Without one a file
// dialog takes its default answer (Cancel).
bool ChooseFile(DWORD pid, const std::string& path);
// What each file dialog of the process described so far (title, filter, folder, name offered).
std::vector<std::string> FileDialogsShown(DWORD pid);
// The innermost modal dialog the process runs (null: none).
HWND ModalDialog(DWORD pid);
// The C++ class of the window's object ("Sheet/ActivePage" for a property sheet); "" when it has
// none.
std::string RuntimeClass(HWND top);
// The window's place on the screen (empty when the process cannot say).
RECT WindowRect(HWND top);
// The X window showing a top-level window of the program (0: none, or no X display).
unsigned long XWindowOf(HWND top);
// The screen rectangle of the window's shown control with the id (empty when none), or of its item
// `item`: a tab control's tab, a drop-down list's row where the list shows when dropped.
RECT ControlRect(HWND top, int id, int item = -1);
// A PNG of the window: its surface as the process paints it, or with `fromX` the X window as the
// X server shows it (DISPLAY must name that server).
bool SavePng(HWND top, const std::string& path, bool fromX = false);

std::string HandleText(HWND hwnd);
HWND ParseHandle(const std::string& text);

}  // namespace vx::uidrive
