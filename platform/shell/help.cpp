// Help requests: no help texts ship, so a request is recorded (tests read it) and answered.
#include <mutex>

#include "platform/shell/shellapi.h"

namespace vx::shell {
namespace {

std::mutex g_lock;
std::vector<HelpRequest> g_requests;

}  // namespace

std::vector<HelpRequest> HelpRequests() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_requests;
}

}  // namespace vx::shell

BOOL WinHelpA(HWND, LPCSTR help_file, UINT command, ULONG_PTR data) {
  std::lock_guard<std::mutex> hold(vx::shell::g_lock);
  vx::shell::g_requests.push_back({help_file ? help_file : "", command, data});
  return TRUE;
}
