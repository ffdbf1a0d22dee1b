// Help requests. A program's help pages are HTML files of the installation: the desktop's opener
// shows the topic's page; where no page is installed the user is told so, rather than nothing
// happening at all.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/kernel/install_layout.h"
#include "platform/shell/shellapi.h"
#include "platform/user/dialogs.h"

namespace vx::shell {
namespace {

std::mutex g_lock;
std::vector<HelpRequest> g_requests;

// "C:\\Program\\Faxdesk.HLP" -> "faxdesk".
std::string HelpName(const std::string& help_file) {
  std::string name = help_file.substr(help_file.find_last_of("/\\") + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string HelpFolder() {
  const char* own = std::getenv("VX_HELP_DIR");
  if (own && *own) return own;
  const std::string data = kernel::InstalledDataFolder();
  return data.empty() ? std::string() : data + "/help";
}

bool IsPage(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string HelpPage(const std::string& help_file, UINT command, ULONG_PTR data) {
  const std::string folder = HelpFolder(), name = HelpName(help_file);
  if (folder.empty() || name.empty()) return std::string();
  const std::string pages = folder + "/" + name + "/";
  if (command == HELP_CONTEXT && IsPage(pages + std::to_string(data) + ".html")) return pages + std::to_string(data) + ".html";
  return IsPage(pages + "index.html") ? pages + "index.html" : std::string();
}

std::vector<HelpRequest> HelpRequests() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_requests;
}

}  // namespace vx::shell

BOOL WinHelpA(HWND owner, LPCSTR help_file, UINT command, ULONG_PTR data) {
  const std::string file = help_file ? help_file : "";
  {
    std::lock_guard<std::mutex> hold(vx::shell::g_lock);
    vx::shell::g_requests.push_back({file, command, data});
  }
  if (command == HELP_QUIT) return TRUE;  // the opener's window is the desktop's own to close
  const std::string page = vx::shell::HelpPage(file, command, data);
  if (!page.empty()) return reinterpret_cast<uintptr_t>(ShellExecuteA(owner, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  const std::string name = vx::shell::HelpName(file);
  MessageBoxA(owner, ("No help is installed for " + (name.empty() ? std::string("this program") : name) + ".").c_str(), "Help",
              MB_OK | MB_ICONINFORMATION);
  return FALSE;
}
