// Modules: our own shared libraries and resource bundles, found by name.
//
// LoadLibrary(name) drops the extension and compares without case against the files of the
// program's folder, then of each folder of VX_MODULE_PATH (colon-separated; set, even empty, it
// replaces the next one), else of the program's own module folder (install_layout.h): a resource
// bundle "<name>.vxres", a shared library "<name>.so" or "lib<name>.so". GetModuleHandle(NULL) is the
// program; its bundle is "<program name>.vxres" found the same way, if there is one.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

namespace vx::kernel {

class ResourceBundle;

// Export names that ELF cannot carry ("_FaxCopy@4": the linker reads "name@N" as a symbol
// version): a library lists them in a table under the symbol kExportTableSymbol, ended by an
// entry with a null name, and GetProcAddress looks there when dlsym finds nothing.
struct ExportEntry {
  const char* name;
  void* address;
};
inline constexpr char kExportTableSymbol[] = "vx_export_table";

// The resource bundle of a module (nullptr when it has none or the handle is unknown).
const ResourceBundle* ModuleBundle(HMODULE module);

// The file a module name resolves to ("" when none), without loading it.
std::string FindModuleFile(const std::string& name);

}  // namespace vx::kernel
