// Help in the class framework: the framework's Help command and the application's WinHelp.
#pragma once

class CWnd;

// The framework's command id of Help (its Help buttons carry it).
#define ID_HELP 0xE146
// Help topics of windows are numbered from here by their resource id.
#define HID_BASE_RESOURCE 0x20000

namespace vx::mfc {

// Help for a window whose Help command nobody handled: the topic of the innermost window (or
// parent) that has a resource id (a frame's, a property sheet's current page's, a dialog's
// template), else the help's contents; through the application's WinHelp.
void ShowHelpFor(CWnd* window);

}  // namespace vx::mfc
