// The dialing location picked on the modem page is the one the real server dials with: the page
// makes it current in the telephony store, and sarvane's next job translates its canonical number
// there, as its transcript of the characters sent to modemsim's modem shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/core/settings/tests/SettingsFixture.h"
#include "client/core/tests/ClientBesideServer.h"

namespace vx::client::testing {
namespace {

constexpr int kPort = 1;
// A London number; dialled from London without the area, from elsewhere in the country with the
// long-distance prefix "0" and the area.
constexpr char kCanonical[] = "+44 (20) 7946 0000";

class LocationOnServer : public ClientBesideServer {
 protected:
  // Picks `location` on the modem page of a sheet and closes the sheet with OK.
  INT_PTR PickOnTheModemPage(const std::string& location) {
    ModemDialingPropPage page;
    SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption));
    sheet.AddPage(&page);
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      HWND window = ShowPage(dlg, 0);
      PickEntry(window, kModemLocationCombo, location);
      Press(dlg, IDOK);
      return IsWindow(dlg) ? IDCANCEL : IDOK;
    });
    const INT_PTR result = sheet.DoModal();
    vx::user::SetModalTestHook(nullptr);
    return result;
  }
  // Sends a one-page fax to the canonical number; what the server's modem was told to dial.
  std::string DialledForNextJob() {
    ++jobs_;
    const std::string page = PageFile("page" + std::to_string(jobs_) + ".tif", 60, jobs_);
    const long id =
        server::testing::JsonNumber(server::testing::Tolvexctl({"schedule", kCanonical, page, "London Office"}), "length");
    EXPECT_GT(id, 0);
    WaitJobEnds(id, 120);
    // The last dial command in the transcript.
    const std::string transcript = Transcript();
    const size_t at = transcript.rfind("-->> ATD");
    if (at == std::string::npos) return "";
    return transcript.substr(at + 5, transcript.find_first_of("\r\n", at) - at - 5);
  }

  int jobs_ = 0;
};

TEST_F(LocationOnServer, TheServerDialsFromTheLocationPickedOnThePage) {
  AddLocation(1, 11, "London", "20");
  AddLocation(2, 12, "Leeds", "113");
  MakeCurrent(11);
  SendPort(kPort);
  Modem(kPort, {"--calls", "2"});
  ASSERT_TRUE(StartServer()) << Transcript();

  ASSERT_EQ(PickOnTheModemPage("Leeds"), IDOK);
  EXPECT_EQ(DialledForNextJob(), "ATDT02079460000") << Transcript();
  ASSERT_EQ(PickOnTheModemPage("London"), IDOK);
  EXPECT_EQ(DialledForNextJob(), "ATDT79460000") << Transcript();
}

}  // namespace
}  // namespace vx::client::testing
