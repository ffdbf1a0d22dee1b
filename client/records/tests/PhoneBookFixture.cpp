/*
 * Sets up an address book for the phone book tests and looks at the results from outside the
 * client. InstallAddressBook comes first, because it sets folder_, from which the card writers and
 * both folder readers build their paths. Cards are written there as plain vCard text and read back
 * through a Python script or as raw bytes with their times. The free functions need no fixture:
 * they drive and read windows by messages, count painted pixels on a window's surface, and turn
 * records and folders into short strings that compare in one line.
 */
#include "client/records/tests/PhoneBookFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/comctl/comctl.h"
#include "platform/gdi/gdi.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/gdi/window_surface.h"
#include "platform/wab/address_book.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

namespace fs = std::filesystem;

// A failed assertion leaves just this function, with folder_ still unset, so a caller that must
// stop there checks HasFatalFailure() afterwards. With makeFolder false, folder_ may name a folder
// that does not exist yet, as the first-start case needs.
void PhoneBookFixture::InstallAddressBook(bool makeFolder) {
  std::string error;
  ASSERT_TRUE(vx::wab::ProvisionAddressBook(vx::test::BuildPath("modules/libvx_wab.so"),
                                            vx::test::ProgramPath("wab_browse_view"), &error))
      << error;
  folder_ = vx::wab::DefaultBookFolder();
  if (makeFolder) fs::create_directories(folder_);
}

// Values go in unescaped, so they must not contain line breaks. A file of the same name is
// replaced, and it is complete on return because the stream closes at the end of the function.
void PhoneBookFixture::WriteCard(const std::string& file, const std::string& uid, const std::string& name,
                                 const std::string& fax, const std::string& company) {
  std::ofstream out(folder_ + "/" + file, std::ios::binary);
  out << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" << uid << "\r\nFN:" << name << "\r\n";
  // An empty company or fax leaves its property out altogether instead of writing it without a
  // value.
  if (!company.empty()) out << "ORG:" << company << "\r\n";
  if (!fax.empty()) out << "TEL;TYPE=home,fax:" << fax << "\r\n";
  out << "END:VCARD\r\n";
}

void PhoneBookFixture::WriteGroup(const std::string& file, const std::string& uid, const std::string& name,
                                  const std::vector<std::string>& memberUids) {
  std::ofstream out(folder_ + "/" + file, std::ios::binary);
  out << "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:" << uid << "\r\nFN:" << name << "\r\n";
  // Members are named by UID, the same string that WriteCard put in the member's card. Nothing
  // checks that such a card exists, so a test can name one that does not.
  for (const std::string& member : memberUids) out << "MEMBER:" << member << "\r\n";
  out << "END:VCARD\r\n";
}

std::vector<std::string> PhoneBookFixture::Oracle() {
  int status = 0;
  std::string out = vx::test::RunCommand(
      "/usr/bin/python3 " + vx::test::SourcePath("client/records/tests/card_oracle.py") + " '" + folder_ + "'", status);
  // A failing script fails the test but does not end it; whatever it printed is shown and still
  // returned as lines.
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> lines;
  std::stringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Two snapshots are equal when no file was added, removed or rewritten: even a rewrite with the
// same bytes shows through the new time. The nanoseconds are not padded (5 ns after second 12
// gives "@12.5"), so the text serves for comparing, not for reading as a decimal.
std::map<std::string, std::string> PhoneBookFixture::Snapshot() {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // With the error code overload, a folder that cannot be opened gives an empty map instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    struct stat st {};
    stat(entry.path().c_str(), &st);
    files[entry.path().filename().string()] =
        bytes.str() + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

void SaveWindowArtefact(HWND window, const std::string& name) {
  const char* build = getenv("VX_BUILD_DIR");
  const std::string dir = std::string(build ? build : ".") + "/test-artefacts";
  fs::create_directories(dir);
  // Paints still waiting in the queue must reach the surface before it is saved.
  vx::user::PumpPendingMessages();
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), (dir + "/" + name).c_str()));
}

void StartEditingSmith(CContactDialog& dialog) {
  dialog.SetTitle("Edit Contact");
  dialog.SetName("Smith");
  dialog.SetCompany("ACME");
  dialog.SetFaxNumber("123");
}

namespace {

// The pixels of `control` as `window`'s surface holds them, row by row.
std::vector<COLORREF> PixelsOver(HWND window, HWND control, int* width) {
  vx::user::PumpPendingMessages();
  RECT outer, inner;
  // Both rectangles are in screen coordinates, so subtracting the window's corner gives places on
  // its surface: a control at x 130 in a window at x 100 starts at column 30.
  GetWindowRect(window, &outer);
  GetWindowRect(control, &inner);
  *width = inner.right - inner.left;
  std::vector<COLORREF> pixels;
  HBITMAP surface = vx::gdi::GetWindowSurfaceBitmap(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
  // Without a surface the result is empty although the width is already set, so callers test the
  // vector.
  if (!surface) return pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, surface);
  for (int y = inner.top - outer.top; y < inner.bottom - outer.top; ++y)
    for (int x = inner.left - outer.left; x < inner.right - outer.left; ++x) pixels.push_back(GetPixel(dc, x, y));
  // The surface has to be out of the context before the context is deleted, hence the old bitmap
  // goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixels;
}

}  // namespace

std::vector<COLORREF> ControlPixels(HWND window, int controlId, int* width) {
  return PixelsOver(window, GetDlgItem(window, controlId), width);
}

// The channel sum is held against 384, an average of 128: pure red (255) is dark, grey 128
// (exactly 384) is not.
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; }

int DarkPixelsOver(HWND window, HWND control) {
  int width = 0;
  const std::vector<COLORREF> pixels = PixelsOver(window, control, &width);
  // -1 keeps "nothing could be read" apart from "no dark pixel", so a test expecting 0 cannot pass
  // on a missing surface.
  if (pixels.empty()) return -1;
  int dark = 0;
  for (COLORREF c : pixels) dark += IsDark(c);
  return dark;
}

int DarkPixelsIn(HWND window, int controlId) { return DarkPixelsOver(window, GetDlgItem(window, controlId)); }

// Here a missing surface counts as 0, not -1 as in DarkPixelsOver.
int DrawnPixelsIn(HWND window, int controlId) {
  int width = 0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  int drawn = 0;
  for (COLORREF c : ControlPixels(window, controlId, &width)) drawn += c != face;
  return drawn;
}

// Order is kept and empty fields keep their bars: Ann Lee without a company and with fax 1 becomes
// "Ann Lee||1".
std::vector<std::string> Describe(const std::vector<Contact>& entries) {
  std::vector<std::string> out;
  for (const Contact& c : entries)
    out.push_back(c.IsGroup() ? "group:" + c.GetName().str()
                              : c.GetName().str() + "|" + c.GetCompany().str() + "|" + c.GetFaxNumber().str());
  return out;
}

std::vector<std::string> Describe(const std::vector<PhoneBookFolder>& folders) {
  std::vector<std::string> out;
  for (const PhoneBookFolder& f : folders)
    out.push_back(std::to_string(f.GetDepth()) + ":" + f.GetName().str() + (f.GetHidden() ? " (hidden)" : ""));
  return out;
}

// The first match wins. The failure is not fatal, so the test runs on with an empty record.
Contact Named(const std::vector<Contact>& entries, const std::string& name) {
  for (const Contact& c : entries)
    if (c.GetName().str() == name) return c;
  ADD_FAILURE() << "no entry named " << name;
  return Contact();
}

PhoneBookFolder Named(const std::vector<PhoneBookFolder>& folders, const std::string& name) {
  for (const PhoneBookFolder& f : folders)
    if (f.GetName().str() == name) return f;
  ADD_FAILURE() << "no folder named " << name;
  return PhoneBookFolder();
}

OpenedMenu WaitForMenu(DWORD ms, DWORD since) {
  // Held by the hook too, which outlives this call.
  auto opened = std::make_shared<OpenedMenu>();
  // Two clocks: start bounds the wait, while since, which may lie earlier, is what the reported
  // delay counts from.
  const DWORD start = GetTickCount();
  vx::user::SetModalTestHook([opened, since](const vx::user::ModalRequest& r) -> std::optional<int> {
    // Other modal requests get no answer from this hook; a menu is answered with 0, meaning no
    // item chosen.
    if (r.kind != vx::user::ModalRequest::Kind::Menu) return std::nullopt;
    opened->items = vx::user::DescribeMenu(r.menu);
    opened->after = GetTickCount() - since;
    return 0;
  });
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while (opened->items.empty() && GetTickCount() - start < ms) {
    PumpMessages();
    Sleep(20);
  }
  return *opened;
}

std::string ItemText(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Sends the dialog the message a clicked button would, without the mouse and without asking
// whether the button is enabled. The call returns after the handler has, so a handler that runs a
// modal dialog holds it until that dialog ends.
void Press(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id))); }

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// For a selected row "Ann" with item data 7 the result is "Ann#7*|" with data and "Ann*|" without.
std::string ListRows(HWND dlg, int id, bool withData) {
  HWND list = GetDlgItem(dlg, id);
  std::string all;
  const int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = 255;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&item));
    all += text;
    if (withData) {
      LVITEMA data{};
      // The item data needs a second request, which takes the row from iItem where the text
      // request takes it from wParam.
      data.mask = LVIF_PARAM;
      data.iItem = i;
      SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&data));
      all += "#" + std::to_string(data.lParam);
    }
    if (SendMessageA(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED)) all += "*";
    all += "|";
  }
  return all;
}
void SelectRows(HWND dlg, int id, std::initializer_list<int> rows) {
  HWND list = GetDlgItem(dlg, id);
  LVITEMA clear{};
  clear.stateMask = LVIS_SELECTED;
  // Index -1 addresses every row, and a mask with an empty state clears the selection. Without
  // this, earlier selections would stay; an empty list of rows therefore leaves nothing selected.
  SendMessageA(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&clear));
  for (int r : rows) {
    LVITEMA set{};
    set.stateMask = LVIS_SELECTED;
    set.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(r), LPARAM(&set));
  }
  PumpMessages();
}
}  // namespace vx::client::testing
