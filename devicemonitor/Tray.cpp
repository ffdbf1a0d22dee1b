// The main window's procedure and the tray menu: the monitor's only user interface.
#include "devicemonitor/Monitor.h"

namespace {

// Both menus stay alive after the call that built them; the next showTrayMenu destroys them before
// building new ones.
HMENU g_menuBar = nullptr;
HMENU g_popup = nullptr;

// The zeroed buffer makes a missing string come out as empty text.
std::string menuText(HINSTANCE instance, UINT id) {
  char text[260] = {};
  LoadStringA(instance, id, text, sizeof text);
  return text;
}

}  // namespace

int showTrayMenu(HWND window) {
  if (g_popup) DestroyMenu(g_popup);
  if (g_menuBar) DestroyMenu(g_menuBar);
  g_menuBar = CreateMenu();
  SetMenu(window, g_menuBar);
  g_popup = CreatePopupMenu();
  HINSTANCE resources = CMonitor::global().resources();
  // A text id of 0 marks a separator; the other ids are string resources.
  struct Item {
    UINT text;
    UINT command;
  } items[] = {{116, kCommandImaging}, {117, kCommandSupport}, {118, kCommandAdvisor},       {0, 0},
               {119, kCommandButtonSettings}, {0, 0},          {120, kCommandExit}};
  for (const auto& item : items) {
    if (item.text == 0)
      AppendMenuA(g_popup, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(g_popup, MF_STRING, item.command, menuText(resources, item.text).c_str());
  }
  // TRUE selects by position, so the first item, imaging, is the default; a double-click on the
  // icon launches the same program.
  SetMenuDefaultItem(g_popup, 0, TRUE);
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground window, the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  // TPM_RETURNCMD makes the chosen command the return value, or 0 when the menu is dismissed.
  return static_cast<int>(
      TrackPopupMenu(g_popup, TPM_RETURNCMD | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, window, nullptr));
}

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMonitor& monitor = CMonitor::global();
  // For the tray icon's message, lParam carries the mouse event.
  if (message == kTrayCallback) {
    Launcher& launcher = monitor.launcher();
    if (lParam == WM_LBUTTONDBLCLK) {
      launcher.launch("wqn");
    } else if (lParam == WM_RBUTTONDOWN) {
      switch (showTrayMenu(window)) {
        case kCommandExit:
          SendMessageA(window, WM_CLOSE, 0, 0);
          if (g_popup) DestroyMenu(g_popup);
          // Cleared so that a later showTrayMenu does not destroy the same menu twice.
          g_popup = nullptr;
          return 0;
        case kCommandSupport:
          launcher.launch("brox");
          break;
        case kCommandButtonSettings:
          launcher.launch("brox", {"/m=2"});
          break;
        case kCommandAdvisor:
          launcher.runScanUtility("/T=100");
          break;
        case kCommandImaging:
          launcher.launch("wqn");
          break;
        default:
          break;
      }
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // A result of 0 from the monitor ends processing here; other results go on to the default
  // procedure.
  if (monitor.WindowProc(window, message, wParam, lParam) == 0) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}
