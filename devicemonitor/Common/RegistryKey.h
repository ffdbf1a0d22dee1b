// One open registry key; every failure is thrown as a Win32Exception.
#pragma once

#include <string>
#include <vector>

#include "devicemonitor/Common/Security.h"

class RegistryKey {
 public:
  // Opens `path` under `root` with all access; when that fails and `create` is set, creates it.
  RegistryKey(const std::string& path, bool create, HKEY root = HKEY_LOCAL_MACHINE);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  void openKey(const std::string& path, HKEY root);
  void createKey(const std::string& path, HKEY root);

  // False when the value is absent (the output untouched); another failure or type throws.
  bool getValue(const std::string& name, DWORD& value);
  bool getValue(const std::string& name, std::string& value);
  bool getValue(const std::string& name, std::vector<BYTE>& value);
  void setValue(const std::string& name, DWORD value);
  void setValue(const std::string& name, const std::string& value);
  void setValue(const std::string& name, const std::vector<BYTE>& value);

  void getChildrenNames(std::vector<std::string>& names, size_t maximum);
  void getValueNames(std::vector<std::string>& names);
  void deleteValue(const std::string& name);
  // Deletes `subkey` of `root` with everything below it; a key named "SOFTWARE" keeps itself.
  static void recurseDeleteKey(const std::string& subkey, HKEY root);

  HKEY handle() const { return key_; }

 private:
  // Deletes what it can of the tree; false when a kept key remains below or at `subkey`.
  static bool deleteTree(const std::string& subkey, HKEY root);
  // Reads a value in two steps (size, then data); false when absent.
  bool query(const std::string& name, DWORD expectedType, std::vector<BYTE>& data,
             const char* what);

  HKEY key_ = nullptr;
  SecurityEveryone security_{true};
};
