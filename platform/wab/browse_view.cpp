/*
 * Shows a card folder as sorted text lines in a window and runs the message loop behind it.
 * RunBrowseView settles the folder and calls CreateBrowseView, which reads the cards once through
 * EntryLines and puts the lines into a child list box. The window keeps no link to the folder, so
 * later changes to the cards do not appear in it.
 */
#include "platform/wab/browse_view.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/wab/address_book.h"
#include "platform/wab/card_folder.h"

namespace vx::wab {
namespace {

constexpr int kListId = 100;

std::string Lower(std::string text) {
  // std::tolower needs a value in unsigned char range, and bytes of non-ASCII text can be negative
  // as char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One line an entry, sorted by name as a person looks for it.
std::vector<std::string> EntryLines(const std::string& folder) {
  std::vector<std::string> lines;
  for (const StoredCard& card : CardFolder(folder).Load()) {
    std::string name = GetField(card.card, CardField::DisplayName);
    if (name.empty()) name = "(no name)";
    if (card.IsList()) {
      // Counts the MEMBER lines of the card itself, so a member with no card in the folder still
      // counts.
      size_t members = Members(card.card).size();
      lines.push_back(name + "  (list, " + std::to_string(members) + (members == 1 ? " member)" : " members)"));
      continue;
    }
    std::string company = GetField(card.card, CardField::Company), fax = GetField(card.card, CardField::HomeFax);
    if (!company.empty()) name += "  -  " + company;
    if (!fax.empty()) name += "  -  fax " + fax;
    lines.push_back(name);
  }
  // The whole line is compared, so entries with the same name are ordered by what follows it, such
  // as the company.
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return lines;
}

LRESULT CALLBACK BrowseViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kListId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND CreateBrowseView(const std::string& folder) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BrowseViewProc;
  wc.lpszClassName = kBrowseViewClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassA(&wc);  // already registered on a second window
  vx::user::RegisterStandardControls();
  HWND hwnd = CreateWindowExA(0, kBrowseViewClass, "Address Book", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              480, 320, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                              client.right, client.bottom, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                              nullptr, nullptr);
  if (!list) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // The list box has no LBS_SORT style, so LB_ADDSTRING appends and the order from EntryLines
  // stays.
  for (const std::string& line : EntryLines(folder)) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}

int RunBrowseView() {
  std::string folder = DefaultBookFolder();
  std::error_code ec;
  // A folder that already exists is no error; ec is set when it cannot be made.
  std::filesystem::create_directories(folder, ec);
  if (ec) return 1;
  if (!CreateBrowseView(folder)) return 1;
  MSG msg;
  // WM_QUIT makes GetMessageA return 0 and a failure gives -1, so the test for more than 0 ends
  // the loop on both.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace vx::wab
