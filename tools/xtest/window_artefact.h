// A window's picture kept among the build's test artefacts, for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gdi/window_surface.h"
#include "platform/user/user.h"
#include "tools/xtest/artefact_dir.h"

namespace vx::xtest {

// Saves the picture of `window`'s top-level window (the window itself when it is one) as
// test-artefacts/<name> under the build folder. `name` may hold a subfolder ("dialog-test/box");
// ".png" is added when it ends otherwise. The messages waiting are handled and the window's
// invalid parts painted first, so the picture is what a person would see now. A window with no
// picture fails the test: an artefact silently missing would go unnoticed.
inline void SaveArtefact(HWND window, const std::string& name) {
  vx::user::PumpPendingMessages();
  HWND top = GetAncestor(window, GA_ROOT);
  UpdateWindow(top);
  std::filesystem::path path = std::filesystem::path(ArtefactDir()) / name;
  if (path.extension() != ".png") path += ".png";
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top), path.c_str())) << "no picture for " << name;
}

}  // namespace vx::xtest
