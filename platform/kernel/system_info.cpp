// Environment variables, machine and user names, the reported system version, debug output and
// system error texts.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/priority.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// Answers Win32 queries about environment, machine, user, language and Windows version, using
// POSIX calls and fixed tables. The version is a stored value, not the host's, and the language
// comes from environment variables. Tests can override both, so readers go through CurrentVersion,
// which copies under a mutex, and CurrentLanguage, which prefers the override. Text results are
// built in full first and copied only when the caller's buffer also has room for the terminator.
// Whether a returned length counts that terminator differs between functions and outcomes, so it
// must be preserved for each.
struct Version {
  DWORD major = 5, minor = 1, build = 2600, platform = VER_PLATFORM_WIN32_NT;
};
std::mutex g_version_mutex;
Version g_version;

// Returns a copy, so a caller sees four fields that belong together even if a test changes the
// version meanwhile.
Version CurrentVersion() {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  return g_version;
}

// Asks the user database first, then USER, and ends with a fixed word, so the result does not
// depend on either source being present.
std::string UserName() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  // A return of zero alone is not enough: getpwuid_r also returns zero when there is no entry,
  // leaving result null. The name points into buf, and is copied into the returned string before
  // buf goes away.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result) return result->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "user";
}

// %NAME% references from the environment; unknown ones stay as written.
std::string Expand(const std::string& source) {
  std::string out;
  size_t i = 0;
  while (i < source.size()) {
    size_t start = source.find('%', i);
    if (start == std::string::npos) {
      out += source.substr(i);
      break;
    }
    out += source.substr(i, start - i);
    size_t end = source.find('%', start + 1);
    // A lone '%' with no partner is ordinary text, so the rest is copied unchanged.
    if (end == std::string::npos) {
      out += source.substr(start);
      break;
    }
    std::string name = source.substr(start + 1, end - start - 1);
    // An empty name, as in "%%", is never looked up, so both signs come out as written.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += value;
      i = end + 1;
    } else {
      // Copies the unknown reference without its closing sign. In "%NOPE%HOME%" this emits
      // "%NOPE", and the next round starts at the second '%' and expands "%HOME%".
      out += source.substr(start, end - start);
      i = end;  // the closing '%' may open the next reference
    }
  }
  return out;
}

// Returns null for a code outside the table, which FormatMessageA turns into its own error. The
// texts have no line ending; FormatMessageA adds it.
const char* ErrorText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed.";
    case ERROR_INVALID_FUNCTION: return "The function is not valid here.";
    case ERROR_FILE_NOT_FOUND: return "The file was not found.";
    case ERROR_PATH_NOT_FOUND: return "The path was not found.";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many files are open.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is not valid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "There is not enough memory.";
    case ERROR_INVALID_DATA: return "The data is not valid.";
    case ERROR_OUTOFMEMORY: return "There is not enough memory for this operation.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not working.";
    case ERROR_SHARING_VIOLATION: return "The file is in use by another process.";
    case ERROR_HANDLE_EOF: return "The end of the file was reached.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "A parameter is not valid.";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended.";
    case ERROR_DISK_FULL: return "The disk is full.";
    case ERROR_CALL_NOT_IMPLEMENTED: return "This function is not available here.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed is too small.";
    case ERROR_INVALID_NAME: return "The name is not valid.";
    case ERROR_MOD_NOT_FOUND: return "The module was not found.";
    case ERROR_PROC_NOT_FOUND: return "The procedure was not found.";
    case ERROR_DIR_NOT_EMPTY: return "The folder is not empty.";
    case ERROR_ALREADY_EXISTS: return "The file or object already exists.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "There are no more items.";
    case ERROR_NOT_OWNER: return "The caller does not own the mutex.";
    case ERROR_OPERATION_ABORTED: return "The operation was aborted.";
    case ERROR_IO_INCOMPLETE: return "The I/O operation is not complete.";
    case ERROR_IO_PENDING: return "The I/O operation is in progress.";
    case ERROR_CANCELLED: return "The operation was cancelled.";
    case ERROR_TIMEOUT: return "The operation timed out.";
    case WAIT_TIMEOUT: return "The wait timed out.";
    default: return nullptr;
  }
}

// Zero means that no language is fixed and the environment decides.
std::atomic<LANGID> g_test_language{0};

LANGID LanguageFromEnvironment() {
  // The first variable that is set and not empty decides, even if its value names no listed
  // language. With LC_ALL=C and LANG=de_DE the answer is the default, not German.
  for (const char* name : {"VX_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return LanguageOfLocaleName(v);
  }
  return 0x0409;
}

LANGID CurrentLanguage() {
  // Loaded once, so the value tested is the value returned even if another thread changes it in
  // between.
  LANGID fixed = g_test_language.load();
  return fixed ? fixed : LanguageFromEnvironment();
}

}  // namespace

LANGID LanguageOfLocaleName(const char* text) {
  if (!text) return 0x0409;
  std::string name = AsciiLower(text);
  // Only the first two letters select the table row, so "de_AT.UTF-8" gives "de" and 0x0407. Text
  // that matches no row, such as "C", falls through to 0x0409.
  std::string code = name.substr(0, 2);
  // The one region whose dates differ from its language's first entry.
  if (name.rfind("en_gb", 0) == 0) return 0x0809;
  static const struct {
    const char* code;
    LANGID id;
  } kLanguages[] = {
      {"ar", 0x0401}, {"cs", 0x0405}, {"de", 0x0407}, {"el", 0x0408}, {"en", 0x0409}, {"es", 0x0C0A},
      {"fr", 0x040C}, {"he", 0x040D}, {"hu", 0x040E}, {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412},
      {"nl", 0x0413}, {"pl", 0x0415}, {"pt", 0x0416}, {"ru", 0x0419}, {"sv", 0x041D}, {"tr", 0x041F},
      {"zh", 0x0804},
  };
  for (const auto& l : kLanguages)
    if (code == l.code) return l.id;
  return 0x0409;
}

// False for null, empty, "C", "POSIX" and forms such as "C.UTF-8", in any letter case. This tells
// a real choice from a neutral locale, which LanguageOfLocaleName cannot do because it answers
// both with an id.
bool NamesALanguage(const char* text) {
  if (!text || !*text) return false;
  std::string name = AsciiLower(text);
  return !(name == "c" || name.rfind("c.", 0) == 0 || name == "posix");
}

LANGID LanguageFixedForTesting() { return g_test_language.load(); }

// Passing 0 removes the override and returns to the environment.
void SetLanguageForTesting(LANGID language) { g_test_language = language; }

void SetVersionForTesting(DWORD major, DWORD minor, DWORD platform_id) {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  g_version.major = major;
  g_version.minor = minor;
  g_version.platform = platform_id;
  // The build follows from the platform alone, so each NT version set here reports 2600.
  g_version.build = platform_id == VER_PLATFORM_WIN32_NT ? 2600 : 2222;
}

}  // namespace vx::kernel

using namespace vx::kernel;

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const char* value = name ? std::getenv(name) : nullptr;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  size_t n = std::strlen(value);
  // When the value does not fit, the result counts the terminator; when it is copied, it does not.
  // For "abc", a size of 3 returns 4 and copies nothing, while a size of 4 copies and returns 3.
  if (!buffer || size <= n) return static_cast<DWORD>(n + 1);
  std::memcpy(buffer, value, n + 1);
  return static_cast<DWORD>(n);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  // The name is checked first, since a '=' inside it would blur where the name ends and the value
  // begins.
  if (!name || !*name || std::strchr(name, '=')) return Fail(ERROR_INVALID_PARAMETER);
  // A null value removes the variable, while an empty string sets it to empty. The 1 makes setenv
  // replace an existing value.
  int rc = value ? setenv(name, value, 1) : unsetenv(name);
  return rc == 0 ? TRUE : FailWithErrno();
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out = Expand(source);
  // A short or null destination is left untouched and is not an error. The caller sees it by
  // comparing the result, which counts the terminator, with its size.
  if (destination && size > out.size()) std::memcpy(destination, out.c_str(), out.size() + 1);
  return static_cast<DWORD>(out.size() + 1);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Expansion works on narrow text, so the wide string is converted both ways. Sizes and the
  // result count char16_t units, whereas memcpy needs bytes.
  std::u16string out = Widen(Expand(Narrow(source)));
  if (destination && size > out.size())
    std::memcpy(destination, out.c_str(), (out.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(out.size() + 1);
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  char host[256] = {};
  // One byte is held back so that the zeroed array still ends in a terminator if the name fills
  // it.
  if (gethostname(host, sizeof host - 1) != 0) return FailWithErrno();
  std::string name = host;
  // Only the host part is reported: "pc7.lan" becomes "pc7". That needs a size of at least 4;
  // success then stores 3, and a shorter buffer stores 4 and fails.
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_BUFFER_OVERFLOW);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  std::string name = UserName();
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);  // this one counts the terminator
  return TRUE;
}

void OutputDebugStringA(LPCSTR text) {
  // Silent unless the variable exists, whatever its value. The text goes through "%s" so that
  // percent signs in it are not read as format directives.
  if (text && std::getenv("VX_DEBUG_OUTPUT")) std::fprintf(stderr, "%s", text);
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) OutputDebugStringA(Narrow(text).c_str());
}

// A template because the A and W structures are separate types that share these field names.
template <class Info>
static BOOL FillVersion(Info* info, size_t plain_size, size_t extended_size) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  DWORD given = info->dwOSVersionInfoSize;
  // The caller must fill in the size beforehand, as it tells which structure was passed. Any size
  // but the two known ones fails before a field is written.
  if (given != plain_size && given != extended_size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Version v = CurrentVersion();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!FillVersion(info, sizeof(OSVERSIONINFOA), sizeof(OSVERSIONINFOEXA))) return FALSE;
  const char* service_pack = info->dwPlatformId == VER_PLATFORM_WIN32_NT ? "Service Pack 3" : "";
  CopyOutA(service_pack, info->szCSDVersion, sizeof info->szCSDVersion);
  // Only this size shows that the caller's memory extends to the extra fields, so the cast must
  // stay behind the test.
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = info->dwPlatformId == VER_PLATFORM_WIN32_NT ? 3 : 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = 1;  // a workstation
    ex->wReserved = 0;
  }
  return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!FillVersion(info, sizeof(OSVERSIONINFOW), sizeof(OSVERSIONINFOEXW))) return FALSE;
  // The limit is 128 characters, not bytes as in the narrow version, where sizeof gives the same
  // count.
  CopyOutW(info->dwPlatformId == VER_PLATFORM_WIN32_NT ? u"Service Pack 3" : u"", info->szCSDVersion, 128);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = info->dwPlatformId == VER_PLATFORM_WIN32_NT ? 3 : 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = 1;
    ex->wReserved = 0;
  }
  return TRUE;
}

DWORD GetVersion() {
  Version v = CurrentVersion();
  // The low byte is the major version and the next one the minor. For 5.1 build 2600 this gives
  // 0x0105, and the build in the upper half makes it 0x0A280105. Masking the build to 15 bits
  // keeps the top bit clear for the NT family.
  DWORD value = (v.major & 0xFF) | ((v.minor & 0xFF) << 8);
  // The top bit marks the 9x family.
  if (v.platform == VER_PLATFORM_WIN32_NT)
    value |= (v.build & 0x7FFF) << 16;
  else
    value |= 0x80000000u;
  return value;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, void* arguments) {
  (void)source;
  (void)language_id;
  (void)arguments;
  // Only system messages are supported, so a call without that flag fails whatever else it asks
  // for.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* known = ErrorText(message_id);
  if (!known) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string text = std::string(known) + "\r\n";
  // In this mode buffer is really the address of a pointer, which receives a new block that the
  // caller must free with LocalFree. The size argument is not consulted.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, text.size() + 1));
    if (!block) return 0;
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // Nothing is copied in part: the text, its line ending and the terminator must all fit. The
  // returned length leaves the terminator out.
  if (size <= text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

int MulDiv(int a, int b, int c) {
  // The result -1 marks both a zero divisor and a quotient outside int, but it is also a valid
  // answer, as for -1 * 1 / 1.
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  // Adding half the divisor to the magnitude rounds halves away from zero. For 7 * 3 / 2 that is
  // (21 + 1) / 2 = 11, and for -7 * 3 / 2 it is -11. The divisor is widened before negation
  // because the lowest int has no positive counterpart.
  int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  bool negative = (product < 0) != (c < 0);
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t quotient = magnitude / (c < 0 ? -static_cast<int64_t>(c) : c);
  if (negative) quotient = -quotient;
  if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
  return static_cast<int>(quotient);
}

BOOL SetPriorityClass(HANDLE process, DWORD priority_class) {
  // Only the handle that GetCurrentProcess returns is accepted; any other is refused before the
  // class is looked at.
  if (process != GetCurrentProcess()) return Fail(ERROR_ACCESS_DENIED);
  switch (priority_class) {
    case IDLE_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS: break;
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
  vx::kernel::ApplyPriorityClass(priority_class);
  return TRUE;
}

DWORD GetPriorityClass(HANDLE process) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return vx::kernel::CurrentPriorityClass();
}

LANGID GetSystemDefaultLangID() { return CurrentLanguage(); }
LANGID GetUserDefaultLangID() { return CurrentLanguage(); }
// The locale id is the language id widened, so its upper bits are zero.
LCID GetSystemDefaultLCID() { return CurrentLanguage(); }
LCID GetUserDefaultLCID() { return CurrentLanguage(); }
