// bench_listview: a report list view filled with 10 000 rows (three columns), sorted by a callback
// and painted, against the same with 1 000 rows in the same run. The work should grow in step
// with the rows: the median ratio of interleaved runs passes at 12x or less.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/comctl/comctl.h"

namespace {

using Clock = std::chrono::steady_clock;

int CALLBACK Descending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

// Seconds to insert `rows` rows with their sub-items, sort them and paint the list once.
double FillSortPaint(HWND parent, int rows) {
  auto t0 = Clock::now();
  HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 600, 400,
                            parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  const char* kTitles[] = {"Recipient", "Pages", "Sent"};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNA col = {LVCF_TEXT | LVCF_WIDTH};
    col.cx = 180;
    col.pszText = const_cast<char*>(kTitles[c]);
    SendMessageA(lv, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
  }
  SendMessageA(lv, LVM_SETITEMCOUNT, rows, 0);
  char text[64];
  for (int i = 0; i < rows; ++i) {
    snprintf(text, sizeof text, "Recipient number %d", i);
    LVITEMA it = {LVIF_TEXT | LVIF_PARAM};
    it.iItem = i;
    it.pszText = text;
    it.lParam = (i * 7919) % rows;
    SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    for (int c = 1; c < 3; ++c) {
      snprintf(text, sizeof text, "%d", i * c);
      LVITEMA sub = {};
      sub.iSubItem = c;
      sub.pszText = text;
      SendMessageA(lv, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    }
  }
  SendMessageA(lv, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Descending));
  RedrawWindow(lv, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  DestroyWindow(lv);
  vx::user::PumpPendingMessages();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  InitCommonControls();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ListViewBench";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "ListViewBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
  FillSortPaint(parent, 1000);  // warm-up
  std::vector<double> small, large, ratios;
  for (int round = 0; round < 7; ++round) {
    double a = FillSortPaint(parent, 1000);
    double b = FillSortPaint(parent, 10000);
    small.push_back(a);
    large.push_back(b);
    ratios.push_back(b / a);
  }
  double ratio = Median(ratios);
  std::printf("insert, sort and paint  1 000 rows: %8.1f ms (median of %zu)\n", Median(small) * 1e3, small.size());
  std::printf("insert, sort and paint 10 000 rows: %8.1f ms (median of %zu)\n", Median(large) * 1e3, large.size());
  std::printf("%s listview: 10 000 rows cost %.2fx 1 000 rows (target 12x or less)\n", ratio <= 12.0 ? "PASS" : "FAIL",
              ratio);
  DestroyWindow(parent);
  return ratio <= 12.0 ? 0 : 1;
}
