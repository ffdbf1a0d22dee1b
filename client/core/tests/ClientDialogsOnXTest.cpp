// The about box, the display warning and the sender information dialog on an X server of the
// test's own: the X window shows exactly what the headless surface holds. Both pictures are kept
// under the dialog's number.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "client/core/AboutDialog.h"
#include "client/core/DisplaySettingsWarning.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

struct DialogCase {
  int number;
  std::function<std::unique_ptr<CDialog>()> make;
};

std::unique_ptr<CDialog> ModemLook(int testCase) {
  auto dialog = std::make_unique<SelectModemDialog>();
  dialog->SetTestMode(true);
  dialog->SetTestCase(testCase);
  return dialog;
}

void PrintTo(const DialogCase& c, std::ostream* os) { *os << "dialog " << c.number; }

using DialogsOnX = ClientOnX<DialogCase>;

TEST_P(DialogsOnX, ShowsAsItRendersHeadless) {
  const DialogCase& c = GetParam();
  const std::string name = "dlg" + std::to_string(c.number);
  onModal = [&](HWND dlg) {
    vx::xtest::WindowPictures pictures;
    const bool shown = vx::xtest::XShowsSurface(dpy_, dlg, &pictures);
    vx::xtest::SavePixelsPng(pictures.surface, pictures.width, pictures.height, name + "_headless.png");
    if (!pictures.x.empty()) vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, name + "_x11.png");
    EXPECT_TRUE(shown) << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
    return IDCANCEL;
  };
  c.make()->DoModal();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogsOnX,
    ::testing::Values(DialogCase{100, [] { return std::unique_ptr<CDialog>(new CAboutDlg); }},
                      DialogCase{129, [] { return std::unique_ptr<CDialog>(new DisplaySettingsWarning); }},
                      DialogCase{131, [] { return std::unique_ptr<CDialog>(new UserInformationDialog); }},
                      // The modem choice in its three looks: detecting, the list, an empty list.
                      DialogCase{130, [] { return ModemLook(kModemTestDetecting); }},
                      DialogCase{1130, [] { return ModemLook(kModemTestList); }},
                      DialogCase{2130, [] { return ModemLook(kModemTestEmpty); }}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return "dlg" + std::to_string(info.param.number); });

}  // namespace
}  // namespace vx::client::testing
