// The clipboard of the process: text in CF_TEXT (UTF-8, this system's 8-bit code page) and
// CF_UNICODETEXT (UTF-16). Either format put on it can be read as the other; the clipboard keeps
// the memory handed to it and frees it when it is emptied.
#include <cstring>
#include <map>
#include <string>

#include "platform/kernel/text.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

struct Clipboard {
  DWORD opened_by_thread = 0;  // 0: closed
  HWND open_window = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;  // owned by the clipboard
};
Clipboard& C() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool OpenedHere() { return C().opened_by_thread != 0 && C().opened_by_thread == GetCurrentThreadId(); }

HGLOBAL CopyToGlobal(const void* bytes, size_t n) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!mem) return nullptr;
  std::memcpy(GlobalLock(mem), bytes, n);
  GlobalUnlock(mem);
  return mem;
}

// The text of a clipboard handle up to its terminator (or its end, when a caller left none).
template <typename Char>
std::basic_string<Char> TextOf(HGLOBAL mem) {
  const Char* p = static_cast<const Char*>(GlobalLock(mem));
  if (!p) return {};
  size_t max = GlobalSize(mem) / sizeof(Char), n = 0;
  while (n < max && p[n]) ++n;
  std::basic_string<Char> text(p, n);
  GlobalUnlock(mem);
  return text;
}

// The other text format made from the one that is there.
HGLOBAL Converted(UINT format) {
  auto& data = C().data;
  if (format == CF_UNICODETEXT && data.count(CF_TEXT)) {
    std::u16string w = vx::kernel::Utf8ToUtf16(TextOf<char>(data[CF_TEXT]));
    return data[CF_UNICODETEXT] = CopyToGlobal(w.c_str(), (w.size() + 1) * sizeof(char16_t));
  }
  if (format == CF_TEXT && data.count(CF_UNICODETEXT)) {
    std::string a = vx::kernel::Utf16ToUtf8(TextOf<char16_t>(data[CF_UNICODETEXT]));
    return data[CF_TEXT] = CopyToGlobal(a.c_str(), a.size() + 1);
  }
  return nullptr;
}

}  // namespace
}  // namespace vx::user

using namespace vx::user;

BOOL OpenClipboard(HWND window) {
  Guard g(Lock());
  if (C().opened_by_thread && !OpenedHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  C().opened_by_thread = GetCurrentThreadId();
  C().open_window = window;
  return TRUE;
}

BOOL CloseClipboard() {
  Guard g(Lock());
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  C().opened_by_thread = 0;
  C().open_window = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Guard g(Lock());
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  for (auto& [format, mem] : C().data) GlobalFree(mem);
  C().data.clear();
  C().owner = C().open_window;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  Guard g(Lock());
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_TEXT && format != CF_UNICODETEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only text travels on this clipboard
    return nullptr;
  }
  auto& data = C().data;
  // Whatever was there in either text format is stale now.
  for (UINT f : {(UINT)CF_TEXT, (UINT)CF_UNICODETEXT})
    if (data.count(f) && data[f] != mem) GlobalFree(data[f]), data.erase(f);
  if (mem) data[format] = mem;
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  Guard g(Lock());
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = C().data.find(format);
  return it != C().data.end() ? it->second : Converted(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Guard g(Lock());
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  return !C().data.empty();
}

HWND GetClipboardOwner() {
  Guard g(Lock());
  return C().owner;
}
