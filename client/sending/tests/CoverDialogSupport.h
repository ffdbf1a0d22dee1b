// What the cover page step's and dialogs' tests stand on: the data folders of the test's root
// with the four stock templates in the cover-pages folder, message boxes answered and recorded,
// file bytes, images and artefacts.
#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/core/DataFolders.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/StockTemplates.h"
#include "platform/comctl/comctl.h"
#include "platform/gdi/window_surface.h"
#include "platform/imaging/lbitmap.h"
#include "tools/testmain/run_as_nobody.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string CoverArtefactDir() {
  const char* build = getenv("VX_BUILD_DIR");
  const std::string dir = std::string(build ? build : ".") + "/test-artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

inline void SaveWindowArtefact(HWND window, const std::string& name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpMessages();
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(window), (CoverArtefactDir() + "/" + name).c_str()));
}

using vx::test::RunAsNobody;

class CoverFolderFixture : public ClientFixture {
 protected:
  void SetUp() override {
    InitCommonControls();
    ASSERT_TRUE(PrepareRootDataFolders());
    folder_ = HostFilePath(GetCoverPagesFolder());
    for (int index = 0; index < kStockTemplateCount; ++index)
      std::filesystem::copy_file(vx::test::BuildPath(std::string("coverpgs/") + kStockTemplates[index].file),
                                 Stock(index), std::filesystem::copy_options::overwrite_existing);
    // The stock templates as the client's first start leaves them: adjusted for the language. The
    // shipped ones stack some labels where the adjustment moves them from, so unadjusted they draw
    // the To and From labels over each other.
    LocalizeStockTemplates();
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
        boxes_.push_back(r.text);
        return IDOK;
      }
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND window = vx::comctl::CurrentModalSheet();
      if (!window) window = vx::user::CurrentModalDialog();
      // The client's message box is a dialog of its own; its text is control 1006.
      if (HWND text = ::GetDlgItem(window, 1006)) {
        char message[512] = {};
        ::GetWindowTextA(text, message, sizeof message);
        boxes_.push_back(message);
        return IDOK;
      }
      return onModal ? onModal(window) : IDCANCEL;
    });
  }
  // Lets the child of RunAsNobody make windows and change every data folder; the caller then takes
  // back the rights it wants refused.
  void ShareWithNobody() const {
    const std::string root = vx::test::Root();
    // Links lead to the build's own modules (the provisioned libraries): never change those.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (!entry.is_symlink()) std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    std::filesystem::permissions(root, std::filesystem::perms::all);
  }
  // Others may read the folder but not add to it.
  static void KeepNewFilesOut(const std::string& folder) {
    using std::filesystem::perms;
    std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                             perms::others_exec);
  }
  std::string Stock(int index) const { return folder_ + kStockTemplates[index].file; }
  std::vector<Bytes> StockBytes() const {
    std::vector<Bytes> all;
    for (int index = 0; index < kStockTemplateCount; ++index) all.push_back(ReadFileBytes(Stock(index)));
    return all;
  }
  std::vector<std::string> FilesWithExtension(const std::string& extension) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    return names;
  }
  // A black square on white, as a user's logo image.
  std::string LogoImage(const char* name, int w = 300, int h = 200) const {
    LBitmap image;
    image.Create(w, h, 24);
    image.Fill(0xFFFFFF);
    for (int y = h / 4; y < 3 * h / 4; ++y)
      for (int x = w / 4; x < 3 * w / 4; ++x) image.PutPixelColor(y, x, 0);
    const std::string path = folder_ + name;
    EXPECT_EQ(image.Save(path.c_str(), IMG_FILE_PNG, 24, 2), IMG_SUCCESS);
    return path;
  }

  std::string folder_;
  std::vector<std::string> boxes_;
};

}  // namespace vx::client::testing
