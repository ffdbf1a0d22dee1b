/*
 * Reads a module's full file name from the system and cuts it into the prefix and the folder,
 * splitting at the last slash of either kind.
 */
#include "devicemonitor/ModulePrefix.h"

#include "platform/kernel/kernel.h"

namespace {

std::string moduleFileName(HMODULE module) {
  char path[4096] = {};
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // A return equal to the buffer size means the path was cut short, so it is dropped rather than
  // used in part.
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string prefixOfModuleName(const std::string& moduleFileName) {
  size_t separator = lastSeparator(moduleFileName);
  std::string name = separator == std::string::npos ? moduleFileName : moduleFileName.substr(separator + 1);
  return name.substr(0, 4);
}

std::string getModulePrefix(HMODULE module) { return prefixOfModuleName(moduleFileName(module)); }

std::string getModuleFolder(HMODULE module) {
  std::string path = moduleFileName(module);
  size_t separator = lastSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}
