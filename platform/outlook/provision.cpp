/*
 * Finds the installed address-book service in the D-Bus service folders and writes or removes the
 * registry keys to match. ProvisionContacts asks ContactsServiceProgram for a path first: an empty
 * answer leads to deletion, any other becomes the server path under the class key. It can run
 * again after an install or uninstall, since each run starts from a fresh search.
 */
#include "platform/outlook/provision.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/outlook/outlook.h"
#include "platform/registry/registry.h"

namespace vx::outlook {
namespace {

bool SetDefault(HKEY root, const std::string& path, const std::string& value, std::string* error) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  // An empty value only creates the key, which is enough for the client entry, where the key's
  // presence is the registration. The size passed includes the terminating zero.
  if (rc == ERROR_SUCCESS && !value.empty())
    rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
  if (key) RegCloseKey(key);
  if (rc != ERROR_SUCCESS) *error = "cannot write " + path;
  return rc == ERROR_SUCCESS;
}

std::string ClassKey() {
  OLECHAR braced[39];
  StringFromGUID2(CLSID_OutlookApplication, braced, 39);
  return "CLSID\\" + vx::com::Narrow(braced);
}

}  // namespace

std::string ContactsServiceProgram() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  std::string dir;
  std::error_code ec;
  while (std::getline(list, dir, ':')) {
    // With an error code passed, a folder that does not exist yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/dbus-1/services", ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("org.gnome.evolution.dataserver.AddressBook", 0) != 0) continue;
      std::ifstream in(entry.path());
      std::string line;
      // Arguments after the program are cut off: for "Exec=/opt/x -v" the space is at 11, so 6
      // characters from position 5 give "/opt/x".
      while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) return line.substr(5, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 5);
    }
  }
  return std::string();
}

bool ProvisionContacts(const std::string& client_name, std::string* error) {
  std::string server = ContactsServiceProgram();
  OLECHAR braced[39];
  StringFromGUID2(CLSID_OutlookApplication, braced, 39);
  if (server.empty()) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (ClassKey() + "\\LocalServer32").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Outlook.Application\\CLSID");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kContactsClientsKey) + "\\" + client_name).c_str());
    return true;
  }
  return SetDefault(HKEY_CLASSES_ROOT, "Outlook.Application\\CLSID", vx::com::Narrow(braced), error) &&
         SetDefault(HKEY_CLASSES_ROOT, ClassKey() + "\\LocalServer32", server, error) &&
         SetDefault(HKEY_LOCAL_MACHINE, std::string(kContactsClientsKey) + "\\" + client_name, "", error);
}

}  // namespace vx::outlook
