// Named sections of values under a base key of HKEY_LOCAL_MACHINE, with an optional per-user
// branch. Reads with a default write the default back when the value is absent. Every operation
// answers false on failure and leaves the failure's code as the thread's last error.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

class SettingsStore {
 public:
  SettingsStore(const std::string& basePath, const std::string& userName);
  virtual ~SettingsStore() = default;

  virtual bool getBinaryWithDefault(const std::string& section, const std::string& name,
                                    std::vector<BYTE>& value, const std::vector<BYTE>& defaultValue,
                                    int scope);
  virtual bool getBinary(const std::string& section, const std::string& name,
                         std::vector<BYTE>& value, int scope);
  virtual bool getDwordWithDefault(const std::string& section, const std::string& name,
                                   DWORD& value, DWORD defaultValue, int scope);
  virtual bool getDword(const std::string& section, const std::string& name, DWORD& value,
                        int scope);
  virtual bool getStringWithDefault(const std::string& section, const std::string& name,
                                    std::string& value, const std::string& defaultValue, int scope);
  virtual bool getString(const std::string& section, const std::string& name, std::string& value,
                         int scope);
  virtual bool setString(const std::string& section, const std::string& name,
                         const std::string& value, int scope);
  virtual bool setDword(const std::string& section, const std::string& name, DWORD value,
                        int scope);
  virtual bool listValueNames(const std::string& section, std::vector<std::string>& names,
                              int scope);
  virtual bool deleteSection(const std::string& section, int scope);
  virtual bool deleteValue(const std::string& section, const std::string& name, int scope);
  // Refuses a base path of fewer than two levels: it would empty a whole branch of the machine.
  virtual bool deleteAll();
  // The key of a scope: <base><section> without a user; Local\<user> for scope 0, else Shared\.
  virtual std::string pathFor(int scope) const;

  const std::string& basePath() const { return basePath_; }

 private:
  template <typename T>
  bool readWithDefault(const std::string& section, const std::string& name, T& value,
                       const T& defaultValue, int scope);
  template <typename T>
  bool read(const std::string& section, const std::string& name, T& value, int scope);
  template <typename T>
  bool write(const std::string& section, const std::string& name, const T& value, int scope);

  std::string basePath_;
  std::string userName_;
};
