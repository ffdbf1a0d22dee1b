/*
 * Makes the link first and the registry values after it, so the keys are written only once the
 * link exists. The first step that fails ends the run with false, and what was done before it
 * stays.
 */
#include "platform/wab/provision.h"

#include <filesystem>

#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace vx::wab {
namespace {

bool SetDefault(const char* key_path, const std::string& value, std::string* error) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    // The null value name means the key's default value; the size counts the ending zero, as
    // REG_SZ data does.
    rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS && error) *error = std::string("cannot write ") + key_path;
  return rc == ERROR_SUCCESS;
}

}  // namespace

bool ProvisionAddressBook(const std::string& library_path, const std::string& program_path, std::string* error) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  std::filesystem::path link = std::filesystem::path(system) / "wab32.dll";
  std::error_code ec;
  // An old link has to go first, because create_symlink fails on an existing name. That call then
  // sets ec anew.
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(std::filesystem::absolute(library_path), link, ec);
  if (ec) {
    if (error) *error = "cannot link " + link.string() + ": " + ec.message();
    return false;
  }
  if (!SetDefault(kDllPathKey, link.string(), error)) return false;
  return program_path.empty() || SetDefault(kProgramIconKey, program_path + ",0", error);
}

}  // namespace vx::wab
