#include "portmonitor/ResourceTexts.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"

namespace peltrane {

std::u16string LoadMonitorText(UINT id) {
  HMODULE library = LoadLibraryA("PELTRES.DLL");
  if (!library) return {};
  LPWSTR text = nullptr;
  // Length 0 asks for the string in place, whatever its length.
  int length = LoadStringW(library, id, reinterpret_cast<LPWSTR>(&text), 0);
  std::u16string result = length > 0 && text ? std::u16string(text, length) : std::u16string();
  FreeLibrary(library);
  return result;
}

}  // namespace peltrane
