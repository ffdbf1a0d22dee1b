/*
 * Maps a section, a name and a scope to a registry path and runs each operation on a RegistryKey
 * opened just for that call. The public typed methods forward to three templates, where the
 * value's type selects the matching getValue or setValue overload. Guarded wraps the registry work
 * and turns exceptions into false plus a last error, so callers need no try block.
 */
#include "devicemonitor/Common/SettingsStore.h"

#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/RegistryKey.h"

namespace {

// An empty text stays empty, because an empty userName_ is how the store recognises that it has no
// user branch.
std::string WithBackslash(std::string text) {
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

// Runs a store operation: a thrown Win32Exception becomes false and the thread's last error.
template <typename Body>
bool Guarded(Body body) {
  try {
    return body();
  } catch (const Exception& e) {
    // Some exceptions carry code 0, such as a value of the wrong type, so false can come with a
    // last error of 0.
    SetLastError(static_cast<DWORD>(e.getCode()));
    return false;
  }
}

// Counts names, not separators, so leading, doubled and trailing backslashes do not matter:
// "\SOFTWARE\\App\" has 2 levels.
size_t Levels(const std::string& path) {
  size_t levels = 0;
  bool inName = false;
  for (char c : path) {
    if (c == '\\') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++levels;
    }
  }
  return levels;
}

}  // namespace

SettingsStore::SettingsStore(const std::string& basePath, const std::string& userName)
    : basePath_(WithBackslash(basePath)), userName_(WithBackslash(userName)) {}

std::string SettingsStore::pathFor(int scope) const {
  if (userName_.empty()) return basePath_;
  return scope == 0 ? basePath_ + "Local\\" + userName_ : basePath_ + "Shared\\";
}

template <typename T>
bool SettingsStore::readWithDefault(const std::string& section, const std::string& name, T& value,
                                    const T& defaultValue, int scope) {
  // Whatever fails, the caller is left with the default, never with an unset value.
  value = defaultValue;
  return Guarded([&] {
    // Opened only as a check: a missing base key fails here, before the next line could create it
    // along with the section.
    RegistryKey base(basePath_, false);
    RegistryKey key(pathFor(scope) + section, true);
    T stored{};
    if (key.getValue(name, stored)) {
      value = stored;
    } else {
      // The caller already has the default; if storing it fails, the result is false but `value`
      // remains usable.
      key.setValue(name, defaultValue);
    }
    return true;
  });
}

template <typename T>
bool SettingsStore::read(const std::string& section, const std::string& name, T& value,
                         int scope) {
  return Guarded([&] {
    // Reading never creates the section; a missing one is a failure.
    RegistryKey key(pathFor(scope) + section, false);
    return key.getValue(name, value);
  });
}

template <typename T>
bool SettingsStore::write(const std::string& section, const std::string& name, const T& value,
                          int scope) {
  return Guarded([&] {
    // Writing creates the section when it cannot be opened.
    RegistryKey key(pathFor(scope) + section, true);
    key.setValue(name, value);
    return true;
  });
}

bool SettingsStore::getBinaryWithDefault(const std::string& section, const std::string& name,
                                         std::vector<BYTE>& value,
                                         const std::vector<BYTE>& defaultValue, int scope) {
  return readWithDefault(section, name, value, defaultValue, scope);
}
bool SettingsStore::getBinary(const std::string& section, const std::string& name,
                              std::vector<BYTE>& value, int scope) {
  return read(section, name, value, scope);
}
bool SettingsStore::getDwordWithDefault(const std::string& section, const std::string& name,
                                        DWORD& value, DWORD defaultValue, int scope) {
  return readWithDefault(section, name, value, defaultValue, scope);
}
bool SettingsStore::getDword(const std::string& section, const std::string& name, DWORD& value,
                             int scope) {
  return read(section, name, value, scope);
}
bool SettingsStore::getStringWithDefault(const std::string& section, const std::string& name,
                                         std::string& value, const std::string& defaultValue,
                                         int scope) {
  return readWithDefault(section, name, value, defaultValue, scope);
}
bool SettingsStore::getString(const std::string& section, const std::string& name,
                              std::string& value, int scope) {
  return read(section, name, value, scope);
}
bool SettingsStore::setString(const std::string& section, const std::string& name,
                              const std::string& value, int scope) {
  return write(section, name, value, scope);
}
bool SettingsStore::setDword(const std::string& section, const std::string& name, DWORD value,
                             int scope) {
  return write(section, name, value, scope);
}

bool SettingsStore::listValueNames(const std::string& section, std::vector<std::string>& names,
                                   int scope) {
  // Without a section the path would name the scope's own key, which is not listed.
  if (section.empty()) return false;
  return Guarded([&] {
    RegistryKey key(pathFor(scope) + section, false);
    // Names are added to what the vector already holds.
    key.getValueNames(names);
    return true;
  });
}

bool SettingsStore::deleteSection(const std::string& section, int scope) {
  return Guarded([&] {
    RegistryKey::recurseDeleteKey(pathFor(scope) + section, HKEY_LOCAL_MACHINE);
    return true;
  });
}

bool SettingsStore::deleteValue(const std::string& section, const std::string& name, int scope) {
  return Guarded([&] {
    RegistryKey key(pathFor(scope) + section, false);
    // A missing value still gives true, but a missing section gives false because the key cannot
    // be opened.
    key.deleteValue(name);
    return true;
  });
}

bool SettingsStore::deleteAll() {
  // "SOFTWARE\" has one level and is refused; "SOFTWARE\App\" has two and passes.
  if (Levels(basePath_) < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Guarded([&] {
    // The key paths end in a backslash; the registry takes them without it.
    auto trimmed = [](std::string path) {
      while (!path.empty() && path.back() == '\\') path.pop_back();
      return path;
    };
    if (userName_.empty()) {
      RegistryKey::recurseDeleteKey(trimmed(basePath_), HKEY_LOCAL_MACHINE);
      return true;
    }
    RegistryKey::recurseDeleteKey(trimmed(basePath_ + "Local\\" + userName_), HKEY_LOCAL_MACHINE);
    // Only whether this list is empty matters, so the limit of 100 is ample. When the Local key is
    // gone, the open throws and the list stays empty.
    std::vector<std::string> others;
    try {
      RegistryKey local(basePath_ + "Local\\", false);
      local.getChildrenNames(others, 100);
    } catch (const Win32Exception&) {
    }
    // With no other user left, the whole base key goes, including Shared\.
    if (others.empty()) RegistryKey::recurseDeleteKey(trimmed(basePath_), HKEY_LOCAL_MACHINE);
    return true;
  });
}
