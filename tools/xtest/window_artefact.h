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
// test-artefacts/<name> under the build folder, as its surface holds it now. `name` may hold a
// subfolder ("dialog-test/box"); ".png" is added when it ends otherwise. A window with no picture
// fails the test: an artefact silently missing would go unnoticed.
inline void SaveSurfaceArtefact(HWND window, const std::string& name) {
  HWND top = GetAncestor(window, GA_ROOT);
  std::filesystem::path path = std::filesystem::path(ArtefactDir()) / name;
  if (path.extension() != ".png") path += ".png";
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top), path.c_str())) << "no picture for " << name;
}

// The same after the messages waiting are handled and the window's invalid parts painted, so the
// picture is what a person would see now. A test that compares the surface with a kept picture
// afterwards saves with SaveSurfaceArtefact, which leaves the windows as they were.
inline void SaveArtefact(HWND window, const std::string& name) {
  vx::user::PumpPendingMessages();
  UpdateWindow(GetAncestor(window, GA_ROOT));
  SaveSurfaceArtefact(window, name);
}

}  // namespace vx::xtest
