// The clipboard of the process: text in CF_TEXT (UTF-8, this system's 8-bit code page) and
// CF_UNICODETEXT (UTF-16). Either format put on it can be read as the other; the clipboard keeps
// the memory handed to it and frees it when it is emptied. On the X display the text also travels
// as the CLIPBOARD selection: what is put here is offered to other clients when the clipboard is
// closed, and another client's text is taken in when the clipboard is opened.
#include <cstring>
#include <map>
#include <string>

#include "platform/kernel/text.h"
#include "platform/user/internal.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

struct Clipboard {
  DWORD opened_by_thread = 0;  // 0: closed
  HWND open_window = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;  // owned by the clipboard
  bool changed = false;          // since it was opened: to offer on the X display when closed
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

void FreeAll() {
  for (auto& [format, mem] : C().data) GlobalFree(mem);
  C().data.clear();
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
  // Asked before the lock: the answer comes from another X client in its own time.
  std::optional<std::string> foreign = X11ReadForeignClipboardText();
  Guard g(Lock());
  if (C().opened_by_thread && !OpenedHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  C().opened_by_thread = GetCurrentThreadId();
  C().open_window = window;
  C().changed = false;
  if (foreign) {
    FreeAll();
    C().data[CF_TEXT] = CopyToGlobal(foreign->c_str(), foreign->size() + 1);
    C().owner = nullptr;
  }
  return TRUE;
}

BOOL CloseClipboard() {
  std::string offer;
  {
    Guard g(Lock());
    if (!OpenedHere()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    C().opened_by_thread = 0;
    C().open_window = nullptr;
    if (!C().changed) return TRUE;
    HGLOBAL text = C().data.count(CF_TEXT) ? C().data[CF_TEXT] : Converted(CF_TEXT);
    if (text) offer = TextOf<char>(text);
  }
  X11OfferClipboardText(offer);
  return TRUE;
}

BOOL EmptyClipboard() {
  Guard g(Lock());
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeAll();
  C().owner = C().open_window;
  C().changed = true;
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
  C().changed = true;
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
