// The settings sheet's pages, the developer dialog's one-page sheets with their lists open, the
// scanner choice and the dialing properties on an X server of the test's own: the X window shows
// exactly what the headless surface holds. Both pictures are kept under the window's number.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/PreferencePropPage.h"
#include "client/core/settings/ReceivePropPage.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/core/settings/TwainSourceSelection.h"
#include "client/core/tests/ClientOnX.h"
#include "platform/comctl/propsheet.h"
#include "platform/registry/registry.h"
#include "platform/tapi/tapi.h"

namespace vx::client::testing {
namespace {

struct WindowCase {
  std::string name;
  std::function<void()> run;  // shows the window modally
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// The four pages in a sheet, with the page at `index` in front.
void FullSheet(int index) {
  ModemDialingPropPage modem;
  SendingFaxPropPage sending;
  ReceivePropPage receiving;
  PreferencePropPage preferences;
  SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&modem, &sending, &receiving, &preferences})
    sheet.AddPage(page);
  sheet.SetActivePage(index);
  sheet.DoModal();
}

// One page in test mode, as the developer dialog shows it.
template <class Page>
void TestSheet(int number) {
  Page page;
  page.SetTestMode(true);
  page.SetTestCase(number);
  SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
  sheet.AddPage(&page);
  sheet.DoModal();
}

using SettingsOnX = ClientOnX<WindowCase>;

// Two dialing locations in the telephony store, the first current.
void StoreSampleLocations() {
  const char* names[] = {"Home", "Office"};
  for (DWORD k = 0; k < 2; ++k) {
    const std::string key = std::string(vx::tapi::kLocationsKey) + "\\" + std::to_string(k + 1);
    HKEY h = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    RegSetValueExA(h, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(names[k]), DWORD(strlen(names[k]) + 1));
    RegCloseKey(h);
  }
}

TEST_P(SettingsOnX, ShowsAsItRendersHeadless) {
  const WindowCase& c = GetParam();
  StoreSampleLocations();
  onModal = [&](HWND dlg) {
    vx::user::PumpPendingMessages();
    vx::xtest::WindowPictures pictures;
    const bool shown = vx::xtest::XShowsSurface(dpy_, dlg, &pictures);
    vx::xtest::SavePixelsPng(pictures.surface, pictures.width, pictures.height, c.name + "_headless.png");
    if (!pictures.x.empty()) vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, c.name + "_x11.png");
    EXPECT_TRUE(shown) << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
    return IDCANCEL;
  };
  c.run();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SettingsOnX,
    ::testing::Values(WindowCase{"dlg150", [] { FullSheet(0); }}, WindowCase{"dlg151", [] { FullSheet(1); }},
                      WindowCase{"dlg152", [] { FullSheet(2); }}, WindowCase{"dlg153", [] { FullSheet(3); }},
                      WindowCase{"dlg250", [] { TestSheet<ModemDialingPropPage>(250); }},
                      WindowCase{"dlg350", [] { TestSheet<ModemDialingPropPage>(350); }},
                      WindowCase{"dlg251", [] { TestSheet<SendingFaxPropPage>(251); }},
                      WindowCase{"dlg351", [] { TestSheet<SendingFaxPropPage>(351); }},
                      WindowCase{"dlg253", [] { TestSheet<PreferencePropPage>(253); }},
                      WindowCase{"dlg353", [] { TestSheet<PreferencePropPage>(353); }},
                      WindowCase{"dlg227",
                                 [] {
                                   SelectTwainSource dialog;
                                   dialog.SetTestMode(true);
                                   dialog.DoModal();
                                 }},
                      WindowCase{"dialing_properties",
                                 [] { lineTranslateDialog(nullptr, 0, 0x10004, nullptr, nullptr); }}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vx::client::testing
