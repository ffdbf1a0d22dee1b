#include "classlib/controls/ClassLibResources.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"

namespace vx::classlib {

HINSTANCE ResourceLibrary() {
  if (HINSTANCE set = vx::mfc::ResourceModule()) return set;
  // Loaded once and kept for the program's life, as the client keeps its resource library.
  static HINSTANCE halvyn = LoadLibraryA("Halvyn");
  return halvyn;
}

CString LoadLibraryText(UINT id) {
  HINSTANCE module = ResourceLibrary();
  if (!module) return CString();
  char16_t* text = nullptr;
  int n = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return CString();
  return CString(vx::kernel::Utf16ToUtf8(std::u16string_view(text, size_t(n))));
}

}  // namespace vx::classlib
