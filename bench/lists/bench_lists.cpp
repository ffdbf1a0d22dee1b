// The fax lists over a large log: the history's switch to "Received faxes" and the main window's
// refill of both lists (as after the history closes), each sorted by date as the windows sort
// them, over 2,000 sent and 2,000 received faxes against 20,000 of each. The cost must grow
// linearly, so the larger log may cost at most 12 times as much. Each measurement runs in a
// process of its own over a log built once, the two sizes interleaved; median of the rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/FaxLogJobs.h"
#include "client/core/ServerLink.h"
#include "client/records/FaxHistoryDialog.h"
#include "client/records/FaxListFillers.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/winapp.h"
#include "platform/sarvlib/tests/InProcessServer.h"
#include "platform/user/user.h"
#include "server/FaxDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmall = 2000, kLarge = 20000;
constexpr UINT kDateCaption = 32821;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool BuildLog(const std::string& dir, int each) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  vx::server::FaxDatabase db;
  if (db.Open(dir + "/faxlog32.dbf") != 0) return false;
  for (int id = 1; id <= 2 * each; ++id)
    if (db.Store(vx::bench::MakeLogJob(id, (id * 7919) % 365, id % 2 ? uint16_t(4) : uint16_t(16))) != 0) return false;
  return true;
}

// In a process of its own: opens the log in `dir`, measures `what` once and prints the seconds.
int Measure(const std::string& dir, const std::string& what, int each) {
  vx::server::FaxDatabase db;
  if (db.Open(dir + "/faxlog32.dbf") != 0) return 1;
  CWinApp app("Brindle");
  app.SetRegistryKey("VendrixFax");
  app.WriteProfileInt("Preference", "RecentTime", 5);  // every record
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  InitCommonControls();
  vx::sarvlib::testing::RecordingFaxList list;
  vx::server::FaxDatabaseServices log(&db);
  vx::sarvlib::testing::InProcessServer server(&list, &log);
  if (!LoadFaxServerLibrary("Corvane", nullptr)) return 1;
  double seconds = -1;
  int rows = -1;
  if (what == "history") {
    FaxHistoryDialog dialog;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return 0;
      const auto t0 = Clock::now();
      dialog.SideChanged(1);
      seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      rows = dialog.List().GetItemCount();
      return IDOK;
    });
    dialog.DoModal();
    vx::user::SetModalTestHook(nullptr);
  } else {
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "Lists", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
    CFaxListCtrl sent, received;
    ListControlEventSent sentFiller;
    ListControlEventReceive receivedFiller;
    int id = 1001;
    for (CFaxListCtrl* control : {&sent, &received}) {
      control->Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 780, 580), &parent, id++);
      control->SetSentList(control == &sent);
      control->SetSortable(TRUE);
      control->SetVisibleColumns(control == &sent ? 127 : 31);
      control->InitGrid();
      control->SortByColumnCaption(kDateCaption);
    }
    sentFiller.SetListControl(&sent);
    receivedFiller.SetListControl(&received);
    receivedFiller.SetPrintReceived(false);
    const auto t0 = Clock::now();
    sentFiller.Fill(true);
    receivedFiller.Fill(true);
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Both lists whole, and sorted as the windows sort them.
    const bool whole = sent.GetItemCount() == each && received.GetItemCount() == each;
    rows = whole && sent.GetSortColumn() >= 0 && received.GetSortColumn() >= 0 ? each : -1;
    parent.DestroyWindow();
  }
  UnloadFaxServerLibrary();
  server.Stop();
  if (rows != each) {
    std::printf("rows %d, %d expected\n", rows, each);
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}

// Runs this program on one log; the seconds it printed, or a negative figure.
double Run(const char* self, const std::string& dir, const char* what, int each) {
  const std::string command =
      std::string("'") + self + "' measure '" + dir + "' " + what + " " + std::to_string(each);
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  char line[128] = {};
  double seconds = -1;
  while (std::fgets(line, sizeof line, out)) seconds = std::atof(line);
  return pclose(out) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "measure") return Measure(argv[2], argv[3], std::atoi(argv[4]));
  const char* root = std::getenv("VENDRIX_ROOT");
  const std::string base = std::string(root ? root : "/tmp") + "/tmp/lists";
  const std::string small = base + "/small", large = base + "/large";
  if (!BuildLog(small, kSmall) || !BuildLog(large, kLarge)) {
    std::printf("FAIL lists: the logs could not be built\n");
    return 1;
  }
  bool pass = true;
  for (const char* what : {"history", "refill"}) {
    std::vector<double> ratio;
    for (int round = 0; round < 5; ++round) {
      double a = 0, b = 0;
      if (round % 2 == 0) {
        a = Run(argv[0], small, what, kSmall);
        b = Run(argv[0], large, what, kLarge);
      } else {
        b = Run(argv[0], large, what, kLarge);
        a = Run(argv[0], small, what, kSmall);
      }
      if (a <= 0 || b <= 0) {
        std::printf("FAIL lists: the %s measurement failed\n", what);
        return 1;
      }
      ratio.push_back(b / a);
      std::printf("%s round %d: 2k each %8.1f ms, 20k each %9.1f ms\n", what, round, a * 1e3, b * 1e3);
    }
    const double r = Median(ratio);
    const bool ok = r <= 12.0;
    pass = pass && ok;
    std::printf("%s lists %s: 20k takes %.2fx the 2k (<= 12x)\n", ok ? "PASS" : "FAIL", what, r);
  }
  std::filesystem::remove_all(base);
  return pass ? 0 : 1;
}
