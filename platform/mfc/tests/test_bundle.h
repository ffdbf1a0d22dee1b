// Test support: the framework tests' resource bundle (tool bars, indicators, wizard pages) as
// the resource module.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/mfc/mfc.h"

namespace vx::mfc::test {

// Finds the bundle in `dir` (kept ahead of what VX_MODULE_PATH already names), loads it and makes
// it the resource module; null when it is missing.
inline HINSTANCE UseTestBundle(const std::string& dir) {
  std::string path = dir;
  if (const char* now = getenv("VX_MODULE_PATH")) path += std::string(":") + now;
  setenv("VX_MODULE_PATH", path.c_str(), 1);
  InitCommonControls();
  HINSTANCE module = LoadLibraryA("vxmfctest");
  if (module) AfxSetResourceHandle(module);
  return module;
}

}  // namespace vx::mfc::test
