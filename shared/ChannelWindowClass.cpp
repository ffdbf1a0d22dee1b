/*
 * Counts the users of each window class by instance and name under one mutex, and also handles
 * window identifiers and connect targets. Each successful acquire needs one release.
 */
#include "shared/ChannelWindowClass.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/user/user.h"

namespace vx::shared {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::pair<HINSTANCE, std::string>, int>& Registrations() {
  static std::map<std::pair<HINSTANCE, std::string>, int> registrations;
  return registrations;
}

}  // namespace

bool AcquireChannelWindowClass(HINSTANCE instance, const std::string& name, WNDPROC proc) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto key = std::make_pair(instance, name);
  auto it = Registrations().find(key);
  if (it != Registrations().end()) {
    ++it->second;
    return true;
  }
  WNDCLASSA wc = {};
  wc.style = 0;
  wc.lpfnWndProc = proc;
  // Room for the 32-bit identifier at offset 0, which ChannelWindowId and SetChannelWindowId use.
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Win32 takes a system colour as a class brush when it is given as the colour index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = name.c_str();
  // A failed registration leaves no entry, so there is nothing for the caller to release.
  if (!RegisterClassA(&wc)) return false;
  Registrations()[key] = 1;
  return true;
}

void ReleaseChannelWindowClass(HINSTANCE instance, const std::string& name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registrations().find(std::make_pair(instance, name));
  if (it == Registrations().end()) return;
  if (--it->second == 0) {
    // Windows of the class must be destroyed by now, or this call fails.
    UnregisterClassA(name.c_str(), instance);
    Registrations().erase(it);
  }
}

uint32_t ChannelWindowId(HWND window) { return uint32_t(GetWindowLongA(window, 0)); }
void SetChannelWindowId(HWND window, uint32_t id) { SetWindowLongA(window, 0, LONG(id)); }

// "A,B,C" gives class "A" and title "B,C"; "A" alone is a title with has_class false; ",A" sets
// has_class with an empty class name.
ChannelTarget ParseChannelTarget(const std::string& target) {
  ChannelTarget t;
  size_t comma = target.find(',');
  if (comma == std::string::npos) {
    t.title = target;
  } else {
    t.has_class = true;
    t.class_name = target.substr(0, comma);
    t.title = target.substr(comma + 1);
  }
  return t;
}

}  // namespace vx::shared
