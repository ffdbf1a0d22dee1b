// The frames tests' resource bundle (texts, bitmaps, menus of the test commands), found on the
// module path and loaded as a resource library.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace vx::frames::test {

// The loaded bundle (null when it cannot be loaded); the common controls are made ready too.
inline HINSTANCE LoadFramesTestBundle() {
  std::string path = vx::test::BuildPath("classlib/frames/test-bundles");
  if (const char* now = getenv("VX_MODULE_PATH")) path += std::string(":") + now;
  setenv("VX_MODULE_PATH", path.c_str(), 1);
  InitCommonControls();
  return LoadLibraryA("vxframestest");
}

}  // namespace vx::frames::test
