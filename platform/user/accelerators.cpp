// Accelerator tables: from RT_ACCELERATOR resources (8-byte entries, the last flagged 0x80) or
// built from ACCEL arrays, and the translation of key messages into commands.
#include <map>
#include <mutex>
#include <vector>

#include "platform/user/icons.h"
#include "platform/user/resource_data.h"

namespace vx::user {
namespace {

// Turns accelerator resources and ACCEL arrays into tables kept in one process-wide map from
// handle to entries, and matches key messages against them. Loading and creating both end in
// Register, which stores the entries under a new handle; translating and copying read through
// Entries, which hands back a copy. The map and the handle counter are touched under one mutex,
// which is not held while a command is sent.
std::mutex& AccelLock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<uintptr_t, std::vector<ACCEL>>& Tables() {
  static auto* t = new std::map<uintptr_t, std::vector<ACCEL>>;
  return *t;
}
// Raised by 4 before use, so the first handle is 0x50004. Destroying a table does not give its
// number back.
uintptr_t g_next_table = 0x50000;

HACCEL Register(std::vector<ACCEL> entries) {
  std::lock_guard<std::mutex> g(AccelLock());
  uintptr_t h = g_next_table += 4;
  Tables()[h] = std::move(entries);
  return reinterpret_cast<HACCEL>(h);
}

// An unknown or destroyed handle gives an empty vector, so callers simply find no entries.
std::vector<ACCEL> Entries(HACCEL table) {
  std::lock_guard<std::mutex> g(AccelLock());
  auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
  return it == Tables().end() ? std::vector<ACCEL>() : it->second;
}

template <typename Char>
HACCEL LoadTable(HINSTANCE module, const Char* name) {
  auto bytes = ResourceData(module, name, 9);
  const uint8_t* p = bytes.data();
  size_t size = bytes.size();
  if (!p) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> out;
  // A missing end flag is tolerated: 20 bytes without one give two entries, and the 4 left over
  // are ignored.
  for (size_t at = 0; at + 8 <= size; at += 8) {
    ACCEL a = {BYTE(p[at] & 0x7F), WORD(p[at + 2] | p[at + 3] << 8), WORD(p[at + 4] | p[at + 5] << 8)};
    out.push_back(a);
    if (p[at] & 0x80) break;
  }
  return Register(std::move(out));
}

}  // namespace
}  // namespace vx::user

using namespace vx::user;

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) { return LoadTable(module, name); }
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) { return LoadTable(module, name); }

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) return nullptr;
  return Register(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard<std::mutex> g(AccelLock());
  return Tables().erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

// A null `out` asks for the entry count, so a caller can size its buffer first.
int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count) {
  auto e = Entries(table);
  if (!out) return int(e.size());
  int n = std::min<int>(count, int(e.size()));
  for (int i = 0; i < n; ++i) out[i] = e[size_t(i)];
  return n;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!hwnd || !msg) return 0;
  UINT m = msg->message;
  bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool chr = m == WM_CHAR || m == WM_SYSCHAR;
  if (!key && !chr) return 0;
  BYTE mods = BYTE((GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                   (GetKeyState(VK_MENU) < 0 ? FALT : 0));
  for (const ACCEL& a : Entries(table)) {
    bool hit;
    if (a.fVirt & FVIRTKEY) {
      // Modifiers must match exactly: a Ctrl+S entry does not fire on Ctrl+Shift+S.
      hit = key && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
    } else {
      // A character entry: the character typed; Alt only when the entry asks for it.
      hit = chr && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == ((mods & FALT) != 0);
    }
    if (hit) {
      // The 1 in the high word marks an accelerator. The handler may destroy the table, since this
      // loop walks a copy.
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
      return 1;
    }
  }
  return 0;
}
