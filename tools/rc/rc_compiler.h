// Compiles a resource script into a resource bundle.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/resource_bundle.h"

namespace vx::rc {

struct CompileOptions {
  // Folders searched for #include files and for the files resources name (after the folder of
  // the script that names them).
  std::vector<std::string> search_dirs;
  std::map<std::string, std::string> defines;
  // Language of resources before any LANGUAGE statement.
  uint16_t default_language = 0x0409;
};

struct CompileResult {
  vx::kernel::ResourceBundleWriter bundle;
  std::set<std::string> files_read;  // the script, its includes and the files it names
};

// Throws vx::rc::Error ("file:line: message") on the first fault.
CompileResult CompileScript(const std::string& path, const CompileOptions& options);

}  // namespace vx::rc
