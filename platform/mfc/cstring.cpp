/*
 * Implements the conversions, printf-style formatting and resource loading of the UTF-8 and UTF-16
 * strings. Both loaders look first in the module set through SetResourceModule, then in the
 * framework's own strings. AppendFormat and Format share FormatV.
 */
#include "platform/mfc/cstring.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/kernel/text.h"
#include "platform/mfc/framework_strings.h"

namespace {
std::atomic<HINSTANCE> g_resource_module{nullptr};
}

HINSTANCE vx::mfc::ResourceModule() { return g_resource_module.load(); }
void vx::mfc::SetResourceModule(HINSTANCE module) { g_resource_module.store(module); }

template <>
template <>
std::string CStringT<char>::Convert<char16_t>(const char16_t* text) {
  return text ? vx::kernel::Utf16ToUtf8(text) : std::string();
}
template <>
template <>
std::u16string CStringT<char16_t>::Convert<char>(const char* text) {
  return text ? vx::kernel::Utf8ToUtf16(text) : std::u16string();
}

template <>
void CStringT<char>::FormatV(const char* format, va_list args) {
  if (!format) { s_.clear(); return; }
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) { s_.clear(); return; }
  // The extra character holds the terminating null: 42 with "%d" gives n = 2, a buffer of 3 and a
  // final length of 2.
  std::string out(size_t(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(n);
  // Replaced last, so an argument may point into this string's old text.
  s_ = std::move(out);
}

template <>
void CStringT<char>::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

template <>
void CStringT<char>::AppendFormat(const char* format, ...) {
  CStringT<char> more;
  va_list args;
  va_start(args, format);
  more.FormatV(format, args);
  va_end(args);
  *this += more;
}

template <>
BOOL CStringT<char>::LoadFromResources(UINT id) {
  char16_t* text = nullptr;
  // With a size of 0, LoadStringW returns a pointer to the resource itself, which need not end in
  // a null; hence the use of n.
  int n = ::LoadStringW(vx::mfc::ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) {
    const char* own = vx::mfc::FrameworkString(id);
    s_ = own ? own : "";
    return own != nullptr;
  }
  s_ = vx::kernel::Utf16ToUtf8(std::u16string_view(text, n));
  return TRUE;
}

template <>
BOOL CStringT<char16_t>::LoadFromResources(UINT id) {
  char16_t* text = nullptr;
  int n = ::LoadStringW(vx::mfc::ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) {
    // If neither source has the id, the string ends up empty and the result is FALSE.
    const char* own = vx::mfc::FrameworkString(id);
    s_ = own ? vx::kernel::Utf8ToUtf16(own) : std::u16string();
    return own != nullptr;
  }
  s_.assign(text, n);
  return TRUE;
}
