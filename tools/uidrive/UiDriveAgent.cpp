#include "tools/uidrive/UiDriveAgent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>
#include <algorithm>

#include "platform/comctl/comctl.h"
#include "platform/comctl/header.h"
#include "platform/comctl/listview.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/wnd.h"
#include "platform/user/dialogs.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/uidrive/UiDriveProtocol.h"

namespace vx::uidrive {
namespace {

HWND g_agent = nullptr;

// Answers uidrive gave to modal dialogs still open, by dialog.
std::map<HWND, int>& Answers() {
  static std::map<HWND, int> answers;
  return answers;
}

// Answers prepared for the next modal dialog of a template, by template id: a dialog that has
// no window of its own (the print dialog) can only be answered this way.
std::map<int, int>& Prepared() {
  static std::map<int, int> prepared;
  return prepared;
}

// The path uidrive chose for the next file dialog ("" answers it with Cancel), and what each file
// dialog answered so far showed.
struct FileChoice {
  bool given = false;
  std::string path;
};
FileChoice& NextFile() {
  static FileChoice choice;
  return choice;
}
std::vector<std::string>& FileDialogsShown() {
  static std::vector<std::string> shown;
  return shown;
}

HWND ParseHandle(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 0)));
}

std::string ClassOf(HWND hwnd) {
  char name[128] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// The first window below `top` (breadth first) with the control id, among the shown ones only
// when asked: a sheet's controls live in its pages, and pages made earlier keep theirs.
HWND FindControl(HWND top, int id, bool shown_only = false) {
  std::deque<HWND> queue{top};
  while (!queue.empty()) {
    HWND w = queue.front();
    queue.pop_front();
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (shown_only && !IsWindowVisible(c)) continue;
      if (GetDlgCtrlID(c) == id) return c;
      queue.push_back(c);
    }
  }
  return nullptr;
}

std::string Demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && name ? name.get() : type.name();
}

// The C++ class of the object behind a window; a sheet adds its active page's ("Sheet/Page").
std::string RuntimeName(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return "";
  std::string name = Demangled(typeid(*wnd));
  if (auto* sheet = dynamic_cast<CPropertySheet*>(wnd))
    if (CPropertyPage* page = sheet->GetActivePage()) name += "/" + Demangled(typeid(*page));
  return name;
}

// Posted, not sent: a click that opens a modal window would otherwise hold uidrive's request
// until that window closes.
bool Click(HWND control) {
  if (ClassOf(control) == "Button") return PostMessageA(control, BM_CLICK, 0, 0) != FALSE;
  return PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                      reinterpret_cast<LPARAM>(control)) != FALSE;
}

// Selects the row as a user's click would, with the notification the owner listens for (posted,
// as a click is).
bool Select(HWND control, int index) {
  const std::string cls = ClassOf(control);
  const int id = GetDlgCtrlID(control);
  if (cls == "ListBox") {
    if (SendMessageA(control, LB_SETCURSEL, WPARAM(index), 0) == LB_ERR) return false;
    return PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
  }
  if (cls == "ComboBox") {
    if (SendMessageA(control, CB_SETCURSEL, WPARAM(index), 0) == CB_ERR) return false;
    return PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
  }
  if (cls == "SysListView32") {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    SendMessageA(control, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    return SendMessageA(control, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item)) != 0;
  }
  return false;
}

// Each row of a list box, combo box or list view, one a line; a list view's columns are separated
// by tabs. False for any other control.
bool Rows(HWND control, std::string* reply) {
  const std::string cls = ClassOf(control);
  std::string text;
  if (cls == "ListBox" || cls == "ComboBox") {
    const bool list = cls == "ListBox";
    const int count = int(SendMessageA(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      const LRESULT length = SendMessageA(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, WPARAM(row), 0);
      std::string line(size_t(length > 0 ? length : 0) + 1, '\0');
      SendMessageA(control, list ? LB_GETTEXT : CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(line.data()));
      text += line.c_str();
      text += "\n";
    }
  } else if (cls == "SysListView32") {
    const int count = int(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
    HWND header = reinterpret_cast<HWND>(SendMessageA(control, LVM_GETHEADER, 0, 0));
    const int columns = header ? std::max(1, int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0))) : 1;
    for (int row = 0; row < count; ++row) {
      for (int column = 0; column < columns; ++column) {
        char cell[512] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = cell;
        item.cchTextMax = sizeof cell;
        SendMessageA(control, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        if (column) text += "\t";
        text += cell;
      }
      text += "\n";
    }
  } else {
    return false;
  }
  *reply = text;
  return true;
}

// Nothing posted is waiting for this thread (paints and due timers count as waiting).
bool Idle() {
  MSG msg;
  return !PeekMessageA(&msg, nullptr, WM_NULL + 1, 0xFFFFFFFF, PM_NOREMOVE);
}

// Carries out one request; `changed` tells whether a modal loop should look again.
bool Carry(const std::string& line, std::string* reply, bool* changed) {
  std::istringstream in(line);
  std::string verb, handle;
  in >> verb;
  if (verb == "idle") return Idle();
  if (verb == "modal") {
    *reply = std::to_string(reinterpret_cast<uintptr_t>(vx::user::CurrentModalDialog()));
    return true;
  }
  if (verb == "prepare") {
    int templateId = 0, id = 0;
    if (!(in >> templateId >> id) || templateId <= 0) return false;
    Prepared()[templateId] = id;
    *changed = true;
    return true;
  }
  if (verb == "choosefile") {
    std::string path;
    std::getline(in >> std::ws, path);
    NextFile() = {true, path};
    return true;
  }
  if (verb == "filedialogs") {
    for (const std::string& shown : FileDialogsShown()) *reply += shown + "\n";
    return true;
  }
  in >> handle;
  HWND top = ParseHandle(handle);
  if (!IsWindow(top)) return false;
  if (verb == "class") {
    *reply = RuntimeName(top);
    return !reply->empty();
  }
  if (verb == "png") {
    std::string path;
    std::getline(in >> std::ws, path);
    vx::user::PumpPendingMessages();
    return vx::gdi::SaveWindowSurfacePng(uint32_t(reinterpret_cast<uintptr_t>(top)), path.c_str());
  }
  if (verb == "rect") {
    // The window's rectangle on the screen, or that of its shown control with the id: where a
    // test that works the mouse through the X server aims.
    RECT r{};
    int id = 0;
    HWND of = top;
    if (in >> id) {
      of = FindControl(top, id, true);
      if (!of) return false;
    }
    GetWindowRect(of, &r);
    // An item of it: a tab of a tab control, or a row of a drop-down list as it shows below the
    // combo box's field once dropped.
    int item = -1;
    if (in >> item && item >= 0) {
      const std::string cls = ClassOf(of);
      if (cls == WC_TABCONTROLA) {
        if (!SendMessageA(of, TCM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r))) return false;
        MapWindowPoints(of, nullptr, reinterpret_cast<POINT*>(&r), 2);
      } else if (cls == "ComboBox") {
        const int height = int(SendMessageA(of, CB_GETITEMHEIGHT, 0, 0));
        r.top = r.bottom + 1 + item * height;  // under the list's border
        r.bottom = r.top + height;
      } else {
        return false;
      }
    }
    *reply = std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
             std::to_string(r.bottom);
    return true;
  }
  if (verb == "xid") {
    *reply = std::to_string(vx::user::X11WindowOf(uint32_t(reinterpret_cast<uintptr_t>(top))));
    return *reply != "0";
  }
  int id = 0;
  in >> id;
  *changed = true;
  if (verb == "answer") {
    Answers()[top] = id;
    return true;
  }
  HWND control = FindControl(top, id);
  if (!control) return false;
  if (verb == "click") return Click(control);
  if (verb == "select") {
    int index = -1;
    in >> index;
    return Select(control, index);
  }
  if (verb == "text") {
    std::string text;
    std::getline(in >> std::ws, text);
    return SetWindowTextA(control, text.c_str()) != FALSE;
  }
  if (verb == "rows") {
    *changed = false;
    return Rows(control, reply);
  }
  if (verb == "gettext") {
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    *reply = text;
    *changed = false;
    return true;
  }
  return false;
}

LRESULT CALLBACK AgentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcA(hwnd, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (!data || data->dwData != kRequestTag) return 0;
  const std::string request(static_cast<const char*>(data->lpData), data->cbData);
  const size_t newline = request.find('\n');
  if (newline == std::string::npos) return 0;
  std::string reply;
  bool changed = false;
  const bool done = Carry(request.substr(newline + 1), &reply, &changed);
  const std::string replyPath = request.substr(0, newline);
  if (!replyPath.empty()) std::ofstream(replyPath, std::ios::binary) << reply;
  // A modal loop waits in GetMessage, which serves this request without returning: a posted
  // message makes it look at its dialog again.
  if (changed) PostMessageA(hwnd, WM_NULL, 0, 0);
  return done ? 1 : 0;
}

// A file dialog takes the path uidrive chose for it beforehand, once; without one it takes its
// default answer, as without uidrive.
std::optional<int> ChooseFile(const vx::user::ModalRequest& request) {
  FileDialogsShown().push_back(request.text.substr(0, request.text.find('\n')));
  OPENFILENAMEA* dialog = vx::user::CurrentFileDialog();
  FileChoice choice = NextFile();
  NextFile() = {};
  if (!choice.given || !dialog) return request.default_answer;
  if (choice.path.empty() || choice.path.size() + 1 > dialog->nMaxFile) return IDCANCEL;
  std::copy(choice.path.begin(), choice.path.end(), dialog->lpstrFile);
  dialog->lpstrFile[choice.path.size()] = 0;
  return IDOK;
}

// Takes the answer prepared for a dialog of this template, if there is one.
std::optional<int> TakePrepared(int templateId) {
  auto prepared = Prepared().find(templateId);
  if (!templateId || prepared == Prepared().end()) return std::nullopt;
  const int answer = prepared->second;
  Prepared().erase(prepared);
  return answer;
}

// Runs the dialog's loop until uidrive answers it (by its window, or by its template for a
// dialog already open when the answer is prepared) or it ends by itself.
std::optional<int> KeepOpen(const vx::user::ModalRequest& request) {
  if (request.kind == vx::user::ModalRequest::Kind::FileDialog) return ChooseFile(request);
  if (request.kind != vx::user::ModalRequest::Kind::Dialog) return request.default_answer;
  const int templateId = vx::user::ModalDialogTemplate(request);
  if (std::optional<int> prepared = TakePrepared(templateId)) return prepared;
  // A dialog without a window of its own (a print dialog, a mouse gesture's loop) is not the
  // modal dialog that may be running around it: waiting on that one would hold it until the
  // outer dialog ends.
  HWND dlg = request.window;
  if (!dlg) return request.default_answer;
  MSG msg;
  while (IsWindow(dlg) && !vx::user::DialogEnded(dlg) && !Answers().count(dlg) &&
         !(templateId && Prepared().count(templateId))) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (CallMsgFilterA(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageA(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (auto given = Answers().find(dlg); given != Answers().end()) {
    const int answer = given->second;
    Answers().erase(given);
    return answer;
  }
  return TakePrepared(templateId).value_or(IDCANCEL);
}

}  // namespace

void StartAgentIfAsked() {
  const char* asked = std::getenv(kAgentVariable);
  if (g_agent || !asked || std::string(asked) != "1") return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = AgentProc;
  wc.lpszClassName = kAgentClass;
  RegisterClassA(&wc);
  g_agent = CreateWindowExA(0, kAgentClass, "uidrive agent", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  vx::user::SetModalTestHook(KeepOpen);
}

}  // namespace vx::uidrive
