// Sibling components are found by the program's prefix: the first four characters of its own
// module file name.
#pragma once

#include <string>

#include "platform/kernel/types.h"

// The first four characters after the last folder separator of `moduleFileName`.
std::string prefixOfModuleName(const std::string& moduleFileName);
// The prefix of `module`'s file name; "" when the name cannot be read.
std::string getModulePrefix(HMODULE module = nullptr);
// The folder of `module`'s file, without the trailing separator; "" when unknown.
std::string getModuleFolder(HMODULE module = nullptr);
