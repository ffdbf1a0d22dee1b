// Window classes and registered window messages.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/system_root.h"
#include "platform/user/classes.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

// Keeps the process's window classes in one table under Lock() and hands out numbers for
// registered messages. The public registration calls check their structure, bring its names to
// std::string (the wide forms through UTF-8) and share one Register template; class info and
// unregistering start from FindClassA or FindClassW, which see to it that the system classes exist
// before searching. Classes are shared_ptr objects, so one that is still held outlives its removal
// from the table. Registered messages do not use the table: they have a file shared between
// processes and a cache in front of it.
struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
};
ClassTable& C() {
  static ClassTable* t = new ClassTable;
  return *t;
}

// Tells an atom or integer id passed in a pointer argument from a real string: 0xC001 has nothing
// above its low 16 bits and counts as a number. Null is neither, so callers test for it
// themselves.
bool IsAtomName(const void* name) { return name && (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// Returns the new atom, or 0 with the last error set. Each extra-byte count may be at most 40 *
// 1024 = 40960; 40961 is refused. The duplicate check and the insertion happen under one lock, so
// two threads cannot both register the same name.
template <class WC>
ATOM Register(const WC& wc, const std::string& name, const std::string& menu_name, bool unicode,
              HICON small_icon, bool system = false) {
  if (name.empty() || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
      wc.cbClsExtra > 40 * 1024 || wc.cbWndExtra > 40 * 1024) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  // An application class may take the name of a system class (a superclass that replaces it).
  for (auto& c : C().classes)
    if (EqualNoCase(c->name, name) && c->system == system) {
      SetError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = C().next_atom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->unicode = unicode;
  c->cls_extra = wc.cbClsExtra;
  c->wnd_extra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->icon_small = small_icon;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->menu_name = menu_name;
  // Zeroed, and sized once here; ClassLong checks its offsets against cls_extra, so the two must
  // stay equal.
  c->extra.assign(wc.cbClsExtra, 0);
  c->system = system;
  C().classes.push_back(c);
  return c->atom;
}

// A menu given by number must become text before anything reads it as a string, because the value
// is not a valid address.
std::string MenuNameA(LPCSTR m) {
  if (!m) return {};
  if (IsAtomName(m)) return IntegerName(m);
  return m;
}
std::string MenuNameW(LPCWSTR m) {
  if (!m) return {};
  if (IsAtomName(m)) return IntegerName(m);
  return ToUtf8(m);
}

// Copies the fields the plain and Ex structures share. The Ex callers add the small icon, and
// every caller replaces the null class name with the pointer it was asked with.
template <class WC>
void Fill(const WindowClass& c, WC* wc) {
  wc->style = c.style;
  wc->lpfnWndProc = c.proc;
  wc->cbClsExtra = c.cls_extra;
  wc->cbWndExtra = c.wnd_extra;
  wc->hInstance = c.instance;
  wc->hIcon = c.icon;
  wc->hCursor = c.cursor;
  wc->hbrBackground = c.background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = nullptr;
}

// Accepts the null of a failed lookup and turns it into the error, so callers can pass a lookup's
// result straight in.
bool Unregister(const std::shared_ptr<WindowClass>& c) {
  if (!c) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
  }
  Guard g(Lock());
  if (c->windows > 0) {
    SetError(ERROR_CLASS_HAS_WINDOWS);
    return false;
  }
  // Compares pointers, not names, so a system class with the same name stays.
  std::erase(C().classes, c);
  return true;
}

}  // namespace

// The classes every process has before it registers any.
void EnsureSystemClasses() {
  // The static's initializer runs once even when several threads arrive together; the others wait
  // for it.
  static const bool done = [] {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = PopupMenuWindowProc;
    // A class background may be a system colour number plus one, which keeps colour 0 apart from a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_MENU + 1));
    Register(wc, kPopupMenuClass, "", false, nullptr, true);
    return true;
  }();
  (void)done;
}

std::shared_ptr<WindowClass> FindClassA(LPCSTR name) {
  // Comes before the guard because the first call registers a class, and Register takes the lock
  // itself.
  EnsureSystemClasses();
  Guard g(Lock());
  if (IsAtomName(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& c : C().classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  if (!name) return nullptr;
  std::string n(name);
  std::shared_ptr<WindowClass> system;
  for (auto& c : C().classes)
    if (EqualNoCase(c->name, n)) {
      if (!c->system) return c;
      // Only remembered: the search goes on, since an application class of the same name further
      // down the table wins.
      system = c;
    }
  return system;
}
std::shared_ptr<WindowClass> FindClassW(LPCWSTR name) {
  // An atom has no character width, so it can be passed on unconverted.
  if (IsAtomName(name)) return FindClassA(reinterpret_cast<LPCSTR>(name));
  if (!name) return nullptr;
  std::string n = ToUtf8(name);
  return FindClassA(n.c_str());
}

}  // namespace vx::user

using namespace vx::user;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || IsAtomName(wc->lpszClassName)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wc, wc->lpszClassName, MenuNameA(wc->lpszMenuName), false, nullptr);
}
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || IsAtomName(wc->lpszClassName)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wc, ToUtf8(wc->lpszClassName), MenuNameW(wc->lpszMenuName), true, nullptr);
}
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // The exact size is required, so a structure of another layout is refused before its other
  // fields are read.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName ||
      IsAtomName(wc->lpszClassName)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wc, wc->lpszClassName, MenuNameA(wc->lpszMenuName), false, wc->hIconSm);
}
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName ||
      IsAtomName(wc->lpszClassName)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wc, ToUtf8(wc->lpszClassName), MenuNameW(wc->lpszMenuName), true, wc->hIconSm);
}
// The instance is ignored: a class is found by its name or atom alone.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE) { return Unregister(FindClassA(name)); }
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) { return Unregister(FindClassW(name)); }

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* wc) {
  auto c = FindClassA(name);
  if (!c || !wc) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, wc);
  // This is the caller's own pointer or atom, not a copy, so it lives only as long as what was
  // passed in.
  wc->lpszClassName = name;
  return TRUE;
}
BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* wc) {
  auto c = FindClassW(name);
  if (!c || !wc) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, wc);
  wc->lpszClassName = name;
  return TRUE;
}
BOOL GetClassInfoExA(HINSTANCE, LPCSTR name, WNDCLASSEXA* wc) {
  auto c = FindClassA(name);
  if (!c || !wc) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, wc);
  wc->hIconSm = c->icon_small;
  wc->lpszClassName = name;
  return c->atom;
}
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* wc) {
  auto c = FindClassW(name);
  if (!c || !wc) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, wc);
  wc->hIconSm = c->icon_small;
  wc->lpszClassName = name;
  return c->atom;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int max_count) {
  std::string name;
  if (auto w = FindWindowObject(hwnd)) {
    name = w->cls->name;
  } else {
    DirectoryEntry e;
    if (!IsForeignWindow(VxHandleToUlong(hwnd), &e)) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    name = e.class_name;
  }
  if (!buffer || max_count <= 0) return 0;
  // One place is kept for the terminator: "Button" with max_count 4 gives "But" and returns 3.
  size_t n = std::min(name.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
int GetClassNameW(HWND hwnd, LPWSTR buffer, int max_count) {
  std::string name(1024, '\0');
  int n = GetClassNameA(hwnd, name.data(), static_cast<int>(name.size()));
  if (n <= 0 || !buffer || max_count <= 0) return 0;
  // Cut to n first, or the zero padding of the 1024-byte buffer would be converted too.
  std::u16string w = ToUtf16(name.substr(0, n));
  size_t m = std::min(w.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, w.data(), m * sizeof(WCHAR));
  buffer[m] = 0;
  return static_cast<int>(m);
}

namespace {
// Serves all the Get and Set forms and returns the value from before any change. An index of 0 or
// more is a byte offset into the class's extra bytes; a negative one names a field. With 8 extra
// bytes and width 4, offset 4 is accepted (4 + 4 = 8) and offset 5 fails.
ULONG_PTR ClassLong(HWND hwnd, int index, bool set, LONG_PTR value, int width) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Guard g(Lock());
  WindowClass& c = *w->cls;
  if (index >= 0) {
    if (index + width > c.cls_extra) {
      SetError(ERROR_INVALID_INDEX);
      return 0;
    }
    // Starts at zero because a 4-byte read fills only part of it.
    ULONG_PTR old = 0;
    memcpy(&old, c.extra.data() + index, width);
    if (set) memcpy(c.extra.data() + index, &value, width);
    return old;
  }
  // Exchanges the whole field whatever the width. The DWORD forms cut the returned value to 32
  // bits, so 64-bit handles and pointers need the Ptr forms.
  auto field = [&](auto& slot) -> ULONG_PTR {
    ULONG_PTR old = (ULONG_PTR)slot;
    if (set) slot = (std::remove_reference_t<decltype(slot)>)value;
    return old;
  };
  switch (index) {
    case GCL_HBRBACKGROUND: return field(c.background);
    case GCL_HCURSOR: return field(c.cursor);
    case GCL_HICON: return field(c.icon);
    case GCL_HICONSM: return field(c.icon_small);
    case GCL_HMODULE: return field(c.instance);
    case GCL_WNDPROC: return field(c.proc);
    case GCL_STYLE: return field(c.style);
    // The sizes and the atom are only reported; a Set call leaves them unchanged.
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wnd_extra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.cls_extra);
    case GCW_ATOM: return c.atom;
    default: SetError(ERROR_INVALID_INDEX); return 0;
  }
}
}  // namespace

DWORD GetClassLongA(HWND h, int i) { return static_cast<DWORD>(ClassLong(h, i, false, 0, 4)); }
DWORD GetClassLongW(HWND h, int i) { return static_cast<DWORD>(ClassLong(h, i, false, 0, 4)); }
DWORD SetClassLongA(HWND h, int i, LONG v) { return static_cast<DWORD>(ClassLong(h, i, true, v, 4)); }
DWORD SetClassLongW(HWND h, int i, LONG v) { return static_cast<DWORD>(ClassLong(h, i, true, v, 4)); }
ULONG_PTR GetClassLongPtrA(HWND h, int i) { return ClassLong(h, i, false, 0, sizeof(LONG_PTR)); }
ULONG_PTR GetClassLongPtrW(HWND h, int i) { return ClassLong(h, i, false, 0, sizeof(LONG_PTR)); }
ULONG_PTR SetClassLongPtrA(HWND h, int i, LONG_PTR v) { return ClassLong(h, i, true, v, sizeof(LONG_PTR)); }
ULONG_PTR SetClassLongPtrW(HWND h, int i, LONG_PTR v) { return ClassLong(h, i, true, v, sizeof(LONG_PTR)); }

// Registered messages are the same number in every process of the desktop: the names live in a
// locked file under run/, in order, the n-th name being 0xC000 + n.
UINT RegisterWindowMessageA(LPCSTR name) {
  // A newline is refused because it separates the names in the file.
  if (!name || !*name || strlen(name) > 255 || strchr(name, '\n')) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex mu;
  static std::map<std::string, UINT>* cache = new std::map<std::string, UINT>;
  std::string key(name);
  // Makes names match without case. Only ASCII is lowered, so multi-byte UTF-8 characters stay
  // whole.
  for (char& ch : key)
    if (static_cast<unsigned char>(ch) < 0x80) ch = static_cast<char>(std::tolower(ch));
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache->find(key); it != cache->end()) return it->second;
  std::string path = vx::kernel::RootPath(vx::kernel::RootArea::Run, "window-messages");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The mutex orders this process's threads and the file lock orders processes. Reading and
  // appending happen under both, so two callers cannot give one number to different names.
  flock(fd, LOCK_EX);
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, n);
  UINT index = 0, found = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) break;  // a torn last line is rewritten below
    // The number follows from the line's place: the third line has index 2 and gives 0xC002. Lines
    // must therefore never be removed or reordered.
    if (all.compare(pos, end - pos, key) == 0) found = 0xC000 + index;
    ++index;
    pos = end + 1;
  }
  // The last index allowed is 0x3FFE, which gives 0xFFFE. Once the file is full, new names get 0.
  if (!found && index < 0x3FFF) {
    std::string line = key + "\n";
    // Written at the end of the last complete line, not at the read position, which is already
    // past any torn text.
    if (pwrite(fd, line.data(), line.size(), static_cast<off_t>(pos)) == static_cast<ssize_t>(line.size())) {
      // Cuts off what remains of a torn line longer than the new one. The number counts only once
      // both steps succeed.
      if (ftruncate(fd, static_cast<off_t>(pos + line.size())) == 0) found = 0xC000 + index;
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  // A failure is not cached, so a later call tries again.
  if (found) (*cache)[key] = found;
  return found;
}
UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name) return RegisterWindowMessageA(nullptr);
  return RegisterWindowMessageA(ToUtf8(name).c_str());
}
