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

// The resource bundle of a module (nullptr when it has none or the handle is unknown).
const ResourceBundle* ModuleBundle(HMODULE module);

// The file a module name resolves to ("" when none), without loading it.
std::string FindModuleFile(const std::string& name);

}  // namespace vx::kernel
