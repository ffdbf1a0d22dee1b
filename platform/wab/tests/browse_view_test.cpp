// The address-book program, started when the book has no contents yet and closed again, the
// way the client's phone book does it on its first start.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/registry/registry.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/wab/browse_view.h"
#include "platform/wab/provision.h"
#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

// The registered program's path: the DefaultIcon value without its ",N" icon index.
std::string ProgramPath() {
  std::string path = MachineDefaultValue(kProgramIconKey);
  // Cuts exactly two characters, which fits an index of one digit: "/x/view,0" gives "/x/view". A
  // missing or shorter value gives an empty path.
  return path.size() >= 2 ? path.substr(0, path.size() - 2) : std::string();
}

TEST(BrowseView, StartedThroughItsRegistryPathMakesTheBookAndEndsOnClose) {
  std::string error;
  ASSERT_TRUE(ProvisionAddressBook(vx::test::BuildPath("modules/libvx_wab.so"),
                                   vx::test::ProgramPath("wab_browse_view"), &error))
      << error;
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  ASSERT_EQ(OpenLikeTheClient("", &book, &buffers), S_OK);
  OpenedBook b(book, buffers);
  IABContainer* root = b.Root(2);
  IMAPITable* table = nullptr;
  // No book folder exists yet, so there is no table. The same root is asked again after the
  // program has run, which shows that the container finds a folder made after it was opened.
  EXPECT_EQ(root->GetContentsTable(0, &table), MAPI_E_NOT_FOUND);

  std::string path = ProgramPath();
  ASSERT_EQ(path, vx::test::ProgramPath("wab_browse_view"));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The path goes in as the command line, which CreateProcessA takes as a writable buffer, hence
  // data() on a string that is not const.
  ASSERT_TRUE(CreateProcessA(nullptr, path.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  bool seen = false;
  // Up to 20 rounds of 500 ms, about 10 seconds. No window before the first sighting means the
  // program is still starting; no window after it means the program has closed, and the loop ends.
  for (int round = 0; round < 20; ++round) {
    HWND window = FindWindowA("WABBrowseView", nullptr);
    if (window) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      seen = true;
    } else if (seen) {
      break;
    }
    Sleep(500);
  }
  EXPECT_TRUE(seen);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed query cannot pass for a clean exit; the row count below starts at
  // 1 for the same reason.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(FindWindowA("WABBrowseView", nullptr), nullptr);

  // The program made the default book: it has a table now.
  ASSERT_EQ(root->GetContentsTable(0, &table), S_OK);
  ULONG count = 1;
  EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);
  table->Release();
  root->Release();
}

// The window lists the book's entries by name; the picture is kept as
// test-artefacts/address_book_window.png.
TEST(BrowseView, TheWindowListsTheBook) {
  std::string folder = vx::test::Root() + "/user/book";
  // File order, name order and letter case all differ here. Sorting by bytes would put "Grace"
  // (0x47) before "ada" (0x61), so the expected rows need an order that ignores case. The group's
  // MEMBER g is Grace's UID.
  WriteFiles(folder, {{"b.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Grace Hopper\r\nORG:Navy\r\nTEL;TYPE=home,fax:+1 555 0100\r\nUID:g\r\nEND:VCARD\r\n"},
                      {"a.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:g\r\nUID:t\r\nEND:VCARD\r\n"},
                      {"c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ada lovelace\r\nUID:a\r\nEND:VCARD\r\n"}});
  HWND window = CreateBrowseView(folder);
  ASSERT_NE(window, nullptr);
  HWND list = GetDlgItem(window, 100);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> rows;
  for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    // LB_GETTEXT is given no buffer size, so the array must hold the longest row and its ending
    // zero.
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"ada lovelace", "Grace Hopper  -  Navy  -  fax +1 555 0100",
                                            "Team  (list, 1 member)"}));
  // The list (its scroll bar included) fills the client area, and its rows carry ink.
  RECT client, inner;
  GetClientRect(window, &client);
  GetWindowRect(list, &inner);
  // The rectangle is converted as two points, from screen to client coordinates, to be comparable
  // with the client area; up to 4 pixels short is accepted.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inner), 2);
  EXPECT_GE(inner.right, client.right - 4);
  EXPECT_GE(inner.bottom, client.bottom - 4);
  std::string dir = vx::test::BuildPath("test-artefacts");
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(window), (dir + "/address_book_window.png").c_str()));
  HBITMAP surface = vx::gdi::GetWindowSurfaceBitmap(VxHandleToUlong(window));
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, surface);
  RECT item;
  // Row 1 is Grace Hopper's. The rectangle is relative to the list's client area, while the bitmap
  // is read from the corner of the whole window, so the loop adds the list's screen origin and
  // subtracts the frame's. With the list at 108,130 and the frame at 100,100, the item's point 0,0
  // is pixel 8,30.
  SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  POINT origin = {0, 0};
  MapWindowPoints(list, nullptr, &origin, 1);
  RECT frame;
  GetWindowRect(window, &frame);
  // Counts pixels in the row's first 120 columns that differ from the window background; a blank
  // row would leave it at 0.
  int ink = 0;
  for (int y = item.top; y < item.bottom; ++y)
    for (int x = item.left; x < item.left + 120; ++x)
      ink += GetPixel(mem, origin.x - frame.left + x, origin.y - frame.top + y) != GetSysColor(COLOR_WINDOW);
  // The surface bitmap is taken out of the DC before the DC is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_GT(ink, 30);
  DestroyWindow(window);
}

}  // namespace
}  // namespace vx::wab::test
