// LoadLibrary and friends over our own shared libraries and resource bundles.
#include "platform/kernel/modules.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "platform/kernel/install_layout.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/resource_bundle.h"
#include "platform/kernel/text.h"
#include "platform/kernel/this_program.h"

namespace vx::kernel {
namespace {

// The program's module handle, and where the handles of loaded modules start (all fit 32 bits).
constexpr uintptr_t kProgramModule = 0x00400000;
constexpr uintptr_t kFirstModule = 0x10000000;
constexpr uintptr_t kModuleStep = 0x10000;

struct Module {
  std::string path;
  std::string stem;  // lower-case file name without folder, extension and a "lib" prefix
  int references = 0;
  void* library = nullptr;                 // a shared library
  DllEntryPointProc entry = nullptr;       // its DllEntryPoint, when it has one
  std::unique_ptr<ResourceBundle> bundle;  // a resource bundle
};

struct ModuleTable {
  std::mutex mutex;
  std::map<uintptr_t, std::unique_ptr<Module>> modules;
  uintptr_t next = kFirstModule;
  bool program_bundle_searched = false;
  std::unique_ptr<ResourceBundle> program_bundle;
};

ModuleTable& Table() {
  static auto* table = new ModuleTable;
  return *table;
}

// "dir/PX32FAX.DIL" -> "px32fax"
std::string StemOf(const std::string& name) {
  std::string base = NormalizePath(name);
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  return AsciiLower(base);
}

std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  if (std::string program_folder = ThisProgramFolder(); !program_folder.empty()) folders.push_back(program_folder);
  if (const char* path = std::getenv("VX_MODULE_PATH")) {
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      if (end > start) folders.push_back(p.substr(start, end - start));
      start = end + 1;
    }
  } else if (std::string own = DefaultModuleFolder(); !own.empty()) {
    folders.push_back(own);
  }
  return folders;
}

bool IsBundleFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  char magic[8] = {};
  size_t n = std::fread(magic, 1, sizeof magic, f);
  std::fclose(f);
  return n == sizeof magic && std::memcmp(magic, "VXRESBND", 8) == 0;
}

std::string FindInFolder(const std::string& folder, const std::string& stem) {
  DIR* d = opendir(folder.c_str());
  if (!d) return std::string();
  // Preference within one folder: the bundle, then "<name>.so", then "lib<name>.so".
  std::string found[3];
  while (dirent* ent = readdir(d)) {
    std::string lower = AsciiLower(ent->d_name);
    if (lower == stem + ".vxres") found[0] = ent->d_name;
    else if (lower == stem + ".so") found[1] = ent->d_name;
    else if (lower == "lib" + stem + ".so") found[2] = ent->d_name;
  }
  closedir(d);
  for (const std::string& f : found) {
    if (f.empty()) continue;
    std::string path = folder + "/" + f;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return std::string();
}

Module* FindLoaded(ModuleTable& t, HMODULE module) {
  auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
  return it == t.modules.end() ? nullptr : it->second.get();
}

// A symbol the library itself defines; dlsym on the library handle also searches what it links.
void* OwnSymbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) return nullptr;
  Dl_info info;
  link_map* defined_in = nullptr;
  link_map* own = nullptr;
  if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&defined_in), RTLD_DL_LINKMAP) ||
      dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || defined_in != own)
    return nullptr;
  return symbol;
}

// Loads or references a module; `attach` is set to the entry point a new library wants called.
HMODULE LoadLocked(const std::string& name, DllEntryPointProc* attach) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = FindModuleFile(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::error_code ec;
  std::string canonical = std::filesystem::canonical(path, ec).string();
  if (ec) canonical = path;
  ModuleTable& t = Table();
  for (auto& [handle, module] : t.modules) {
    if (module->path == canonical) {
      ++module->references;
      return reinterpret_cast<HMODULE>(handle);
    }
  }
  auto module = std::make_unique<Module>();
  module->path = canonical;
  module->stem = StemOf(canonical);
  if (module->stem == "lib" + StemOf(name)) module->stem = StemOf(name);  // found as lib<name>.so
  module->references = 1;
  if (IsBundleFile(canonical)) {
    std::string error;
    module->bundle = ResourceBundle::Load(canonical, &error);
    if (!module->bundle) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
  } else {
    // A module stays mapped after its last FreeLibrary (RTLD_NODELETE): a thread it started or a
    // handler it registered may still run then, and its tables that live for the whole process
    // stay valid. (GCC's unique symbols, which nearly every C++ module has, kept them mapped anyway.)
    module->library = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module->library) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    module->entry = reinterpret_cast<DllEntryPointProc>(OwnSymbol(module->library, "DllEntryPoint"));
    *attach = module->entry;
  }
  uintptr_t handle = t.next;
  t.next += kModuleStep;
  t.modules[handle] = std::move(module);
  return reinterpret_cast<HMODULE>(handle);
}

// The entry point runs outside the table's lock, so that it may load libraries itself.
HMODULE Load(const std::string& name) {
  DllEntryPointProc attach = nullptr;
  HMODULE module;
  {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    module = LoadLocked(name, &attach);
  }
  if (module && attach && !attach(module, DLL_PROCESS_ATTACH, nullptr)) {
    {
      ModuleTable& t = Table();
      std::lock_guard<std::mutex> lock(t.mutex);
      auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
      if (it != t.modules.end()) {
        dlclose(it->second->library);
        t.modules.erase(it);
      }
    }
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return module;
}

}  // namespace

std::string FindModuleFile(const std::string& name) {
  std::string path = NormalizePath(name);
  if (path.find('/') != std::string::npos) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  std::string stem = StemOf(path);
  if (stem.empty()) return std::string();
  for (const std::string& folder : SearchFolders()) {
    std::string found = FindInFolder(folder, stem);
    if (!found.empty()) return found;
  }
  return std::string();
}

const ResourceBundle* ModuleBundle(HMODULE module) {
  ModuleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!module || reinterpret_cast<uintptr_t>(module) == kProgramModule) {
    if (!t.program_bundle_searched) {
      t.program_bundle_searched = true;
      std::string stem = StemOf(ThisProgramPath());
      for (const std::string& folder : SearchFolders()) {
        std::string found = FindInFolder(folder, stem);
        if (!found.empty() && IsBundleFile(found)) {
          std::string error;
          t.program_bundle = ResourceBundle::Load(found, &error);
          break;
        }
      }
    }
    return t.program_bundle.get();
  }
  Module* m = FindLoaded(t, module);
  return m ? m->bundle.get() : nullptr;
}

}  // namespace vx::kernel

using namespace vx::kernel;

HMODULE LoadLibraryA(LPCSTR name) { return vx::kernel::Load(name ? name : ""); }
HMODULE LoadLibraryW(LPCWSTR name) { return vx::kernel::Load(Narrow(name)); }
HMODULE LoadLibraryExA(LPCSTR name, HANDLE, DWORD) { return LoadLibraryA(name); }
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) { return LoadLibraryW(name); }

BOOL FreeLibrary(HMODULE module) {
  if (reinterpret_cast<uintptr_t>(module) == kProgramModule) return TRUE;
  std::unique_ptr<Module> doomed;
  {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
    if (it == t.modules.end()) return Fail(ERROR_INVALID_HANDLE);
    if (--it->second->references > 0) return TRUE;
    doomed = std::move(it->second);
    t.modules.erase(it);
  }
  if (doomed->entry) doomed->entry(module, DLL_PROCESS_DETACH, nullptr);
  if (doomed->library) dlclose(doomed->library);
  return TRUE;
}

namespace {

// The library's own table of exports (see ExportEntry); null when it has none or lacks the name.
void* FindInExportTable(void* library, const std::string& name) {
  // dlsym on the library handle searches the library and what it depends on: only a table the
  // library itself defines counts, not one of a library it links.
  const auto* table = static_cast<const vx::kernel::ExportEntry*>(OwnSymbol(library, vx::kernel::kExportTableSymbol));
  if (!table) return nullptr;
  for (; table->name; ++table)
    if (name == table->name) return table->address;
  return nullptr;
}

}  // namespace

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A value below 0x10000 is an ordinal: our libraries export ordinal n as vx_ordinal_<n>.
  std::string symbol = reinterpret_cast<uintptr_t>(name) < 0x10000
                           ? "vx_ordinal_" + std::to_string(reinterpret_cast<uintptr_t>(name))
                           : std::string(name);
  void* library = nullptr;
  if (!module || reinterpret_cast<uintptr_t>(module) == kProgramModule) {
    library = RTLD_DEFAULT;
  } else {
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Module* m = FindLoaded(t, module);
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    library = m->library;
  }
  void* address = library ? dlsym(library, symbol.c_str()) : nullptr;
  if (!address && library && library != RTLD_DEFAULT) address = FindInExportTable(library, symbol);
  if (!address) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return reinterpret_cast<HMODULE>(kProgramModule);
  std::string stem = StemOf(name);
  if (stem == StemOf(ThisProgramPath())) return reinterpret_cast<HMODULE>(kProgramModule);
  ModuleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto& [handle, module] : t.modules)
    if (module->stem == stem) return reinterpret_cast<HMODULE>(handle);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return GetModuleHandleA(nullptr);
  return GetModuleHandleA(Narrow(name).c_str());
}

static bool ModulePath(HMODULE module, std::string* path) {
  if (!module || reinterpret_cast<uintptr_t>(module) == kProgramModule) {
    *path = ThisProgramPath();
    return true;
  }
  ModuleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Module* m = FindLoaded(t, module);
  if (!m) return false;
  *path = m->path;
  return true;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  if (!ModulePath(module, &path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = CopyOutA(path, buffer, size);
  // A cut path reports the buffer size and the error, so callers can retry larger.
  if (n < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  if (!ModulePath(module, &path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string wide = Widen(path);
  DWORD n = CopyOutW(wide, buffer, size);
  if (n < wide.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }
