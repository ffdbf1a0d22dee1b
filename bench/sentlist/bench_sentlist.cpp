// Filling the sent list from the fax log: 10,000 records against 1,000, each read through the
// client library's log walk into the list (a row with its cells per record). The two fills run
// interleaved over the same log, the 1,000 being the last seven days' part of it; the cost must
// grow linearly, so the larger fill may take at most 12 times as long. Median of the rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/FaxLogJobs.h"
#include "client/core/ServerLink.h"
#include "client/records/FaxListFillers.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/winapp.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "server/FaxDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const char* root = std::getenv("VENDRIX_ROOT");
  const std::string dir = std::string(root ? root : "/tmp") + "/tmp/sentlist";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  vx::server::FaxDatabase db;
  if (db.Open(dir + "/faxlog32.dbf") != 0) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  const int kRecent = 1000, kAll = 10000;
  for (int id = 1; id <= kAll; ++id) {
    if (db.Store(vx::bench::MakeLogJob(id, id <= kRecent ? id % 5 : 10 + id % 300)) != 0) {
      std::fprintf(stderr, "store failed\n");
      return 1;
    }
  }

  CWinApp app("Brindle");
  app.SetRegistryKey("VendrixFax");
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  InitCommonControls();
  vx::sarvlib::testing::RecordingFaxList list;
  vx::server::FaxDatabaseServices log(&db);
  vx::sarvlib::testing::InProcessServer server(&list, &log);
  if (!LoadFaxServerLibrary("Corvane", nullptr)) {
    std::fprintf(stderr, "the client library did not load\n");
    return 1;
  }
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), "Sent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
  CFaxListCtrl control;
  control.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 780, 580), &parent, 1001);
  control.SetVisibleColumns(127);
  control.InitGrid();
  ListControlEventSent filler;
  filler.SetListControl(&control);

  auto fill = [&](int recentTime, int expected) {
    app.WriteProfileInt("Preference", "RecentTime", recentTime);
    const auto t0 = Clock::now();
    filler.Fill(false);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (control.GetItemCount() != expected) {
      std::printf("FAIL sentlist: %d rows listed, %d expected\n", control.GetItemCount(), expected);
      std::exit(1);
    }
    return seconds;
  };
  std::vector<double> ratio;
  for (int round = 0; round < 5; ++round) {
    double small = 0, large = 0;
    if (round % 2 == 0) {
      small = fill(0, kRecent);
      large = fill(5, kAll);
    } else {
      large = fill(5, kAll);
      small = fill(0, kRecent);
    }
    ratio.push_back(large / small);
    std::printf("round %d: 1k records %7.1f ms (%6.1f us/record), 10k records %8.1f ms (%6.1f us/record)\n", round,
                small * 1e3, small * 1e6 / kRecent, large * 1e3, large * 1e6 / kAll);
  }
  control.DestroyWindow();
  parent.DestroyWindow();
  UnloadFaxServerLibrary();
  server.Stop();
  const double r = Median(ratio);
  const bool pass = r <= 12.0;
  std::printf("%s sentlist: 10k fill takes %.2fx the 1k fill (<= 12x)\n", pass ? "PASS" : "FAIL", r);
  return pass ? 0 : 1;
}
