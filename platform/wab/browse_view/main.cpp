// The address-book program: opening it makes the user's default contacts folder when it is
// missing, shows the book's window ("WABBrowseView") and ends when the window is closed.
#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "platform/wab/address_book.h"

namespace {

LRESULT CALLBACK BrowseViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  std::error_code ec;
  std::filesystem::create_directories(vx::wab::DefaultBookFolder(), ec);
  if (ec) return 1;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BrowseViewProc;
  wc.lpszClassName = "WABBrowseView";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!RegisterClassA(&wc)) return 1;
  HWND hwnd = CreateWindowExA(0, "WABBrowseView", "Address Book", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              480, 320, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
