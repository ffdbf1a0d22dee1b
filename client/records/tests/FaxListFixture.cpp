/*
 * Builds fax log records from plain values, shows them in a report list on a bare popup window,
 * and reads the list back as text, job order or pixels for tests to compare. SetUp makes the
 * parent window, and MakeList then creates the list inside it, before rows are inserted or read.
 * Pixel checks call for Paint first; Cell gives a rectangle that CountPixels can scan.
 */
#include "client/records/tests/FaxListFixture.h"

#include <filesystem>

#include "client/core/tests/RecordFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"

namespace vx::client::testing {

shared::FaxSendRecord MakeFaxJob(const FaxJob& job) {
  namespace fsr = shared::fsr;
  shared::FaxSendRecord r;
  r.Set(fsr::kID, job.id);
  r.Set(fsr::kLog, uint16_t(job.log));
  r.Set(fsr::kFe, int16_t(job.fe));
  r.Set(fsr::kTotalPages, int16_t(job.pages));
  r.SetTime(fsr::kSentTime, job.date);
  r.SetTime(fsr::kSendTime, job.date);
  r.SetChars(fsr::kRemoteID, job.station);
  r.SetText(shared::FaxText::kDestName, job.name);
  r.SetText(shared::FaxText::kDestFax, job.number);
  r.SetText(shared::FaxText::kCoverFile, job.coverFile);
  // The fields are found by position, counted from 0: documents is field 7, kinds 19 and cover 21.
  // The default job gives "1,0,1,2048,,0,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,". A comma inside
  // documents or kinds would shift every field after it.
  std::string data = "1," + std::string(job.deleted ? "1" : "0") + "," + (job.viewed ? "1" : "0") + ",2048,,0,0," +
                     job.documents + ",,1,1,0,,1899,12,30,0,0,0," + job.kinds + ",," + std::to_string(job.cover) + ",";
  r.SetText(shared::FaxText::kOptionText, data);
  return r;
}

void FaxListFixture::SetUp() {
  InitCommonControls();
  ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Faxes",
                               WS_POPUP | WS_VISIBLE, 0, 0, 620, 260, nullptr, nullptr));
}

void FaxListFixture::TearDown() {
  list_.DestroyWindow();
  parent_.DestroyWindow();
}

void FaxListFixture::MakeList(bool sent, DWORD columns) {
  ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                           CRect(5, 5, 605, 245), &parent_, 1001));
  list_.SetSentList(sent);
  list_.SetVisibleColumns(columns);
  list_.InitGrid();
  PumpMessages();
}

void FaxListFixture::Insert(const FaxJob& job) {
  HeldRecord held(MakeFaxJob(job));
  list_.InsertRecord(held.get());
}

std::string FaxListFixture::Captions() {
  std::string all;
  CWnd* header = list_.GetHeaderCtrl();
  const int n = int(header->SendMessage(HDM_GETITEMCOUNT));
  for (int c = 0; c < n; ++c) {
    char text[256] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = text;
    // One less than the buffer, so the zeroed last byte still ends a caption that fills it.
    item.cchTextMax = 255;
    header->SendMessage(HDM_GETITEMA, WPARAM(c), LPARAM(&item));
    all += std::string(text) + "@" + std::to_string(item.cxy) + "|";
  }
  return all;
}

std::string FaxListFixture::RowTexts(int row) {
  std::string all;
  const int n = int(list_.GetHeaderCtrl()->SendMessage(HDM_GETITEMCOUNT));
  for (int c = 0; c < n; ++c) all += std::string(list_.GetItemText(row, c).GetString()) + "|";
  return all;
}

std::string FaxListFixture::JobOrder() {
  std::string all;
  for (int i = 0; i < list_.GetItemCount(); ++i) all += std::to_string(list_.GetItemData(i)) + " ";
  return all;
}

void FaxListFixture::Paint() {
  list_.Invalidate();
  list_.UpdateWindow();
  PumpMessages();
}

RECT FaxListFixture::Cell(int row, int column) {
  RECT rect{}, head{};
  list_.GetItemRect(row, &rect, LVIR_BOUNDS);
  CWnd* header = list_.GetHeaderCtrl();
  // The row gives top and bottom, the header item left and right. The header's rectangle is in its
  // own client coordinates, so it is mapped to the list's before the two are combined.
  header->SendMessage(HDM_GETITEMRECT, WPARAM(column), LPARAM(&head));
  ::MapWindowPoints(header->m_hWnd, list_.m_hWnd, reinterpret_cast<POINT*>(&head), 2);
  rect.left = head.left;
  rect.right = head.right;
  return rect;
}

// Right and bottom edges are excluded, so a 10 by 5 area tests 50 pixels. Only exact matches
// count; a blended shade does not.
int CountPixels(CWnd& window, const RECT& area, COLORREF colour) {
  CClientDC dc(&window);
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (dc.GetPixel(x, y) == colour) ++n;
  return n;
}

}  // namespace vx::client::testing
