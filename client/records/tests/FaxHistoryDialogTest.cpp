// The fax history's sample contents (the developer dialog's cases), headless and on an X server,
// and the stored column values that the history and the main window read back.
#include <gtest/gtest.h>

#include <string>

#include "client/records/FaxHistoryDialog.h"
#include "client/records/FaxListColumnState.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/header.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

bool Visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }

struct SampleCase {
  int number;
  const char* caption;  // the status caption (1214), shown on the sent side only
  const char* status;   // the status value (1134)
  bool received;
  bool detailsHidden;
};
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.number; }

const SampleCase kSampleCases[] = {
    {148, "Sent:", "Sent", false, false},           {1148, "Scheduled:", "Failed", false, false},
    {2148, "Last attempt:", "Sending", false, false}, {6148, "Scheduled:", "Scheduled", false, false},
    {7148, "Last attempt:", "Cancelled", false, false}, {8148, "Sent:", "Deleted", false, false},
    {9148, "Last attempt:", "Dialing", false, false}, {3148, "", "Received", true, false},
    {4148, "", "Received", true, true},
};

// Opens the dialog as the developer dialog does for a case; `look` runs while it is shown.
INT_PTR RunSample(const SampleCase& c, const std::function<void(HWND)>& look, std::function<int(HWND)>& onModal) {
  FaxHistoryDialog dialog;
  dialog.SetReceivedView(c.received);
  dialog.SetTestMode(true);
  dialog.SetTestCase(c.number);
  onModal = [&](HWND dlg) -> int {
    PumpMessages();
    look(dlg);
    return IDOK;
  };
  return dialog.DoModal();
}

// Case 148 opens its list's menu two seconds after it opens; a slow run may still be looking.
void DismissMenus(std::function<int(HWND)>& onModal) {
  vx::user::SetModalTestHook([&onModal](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind == vx::user::ModalRequest::Kind::Menu) return 0;
    if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    return onModal ? onModal(vx::user::CurrentModalDialog()) : IDCANCEL;
  });
}

class HistorySamples : public ClientFixture, public ::testing::WithParamInterface<SampleCase> {
 protected:
  void SetUp() override {
    InitCommonControls();
    DismissMenus(onModal);
  }
};

TEST_P(HistorySamples, ShowTheCasesStatusAndTheSampleRows) {
  const SampleCase& c = GetParam();
  bool looked = false;
  RunSample(
      c,
      [&](HWND dlg) {
        looked = true;
        SaveWindowArtefact(dlg, "dialog_" + std::to_string(c.number) + ".png");
        // Ten synthetic records, of which two repeat a job: nine rows, drawn.
        EXPECT_EQ(int(SendMessageA(GetDlgItem(dlg, kHistoryList), LVM_GETITEMCOUNT, 0, 0)), 9);
        EXPECT_GT(DarkPixelsIn(dlg, kHistoryList), 300);
        // Each cell shows whole: its column holds the text and the cell's margins (bold status
        // texts are a little wider).
        HWND list = GetDlgItem(dlg, kHistoryList);
        HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
        const int columns = int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < 9; ++row)
          for (int column = 0; column < columns; ++column) {
            char text[256] = {};
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
            const int needed = int(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text))) * 11 / 10 + 12;
            EXPECT_LE(needed, int(SendMessageA(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)))
                << "row " << row << " column " << column << ": \"" << text << "\"";
          }
        // The details toggle holds its arrow and its whole text ("Hide Details" or "Show Details").
        auto* toggle = dynamic_cast<CWKBitmapButton*>(CWnd::FromHandlePermanent(GetDlgItem(dlg, kHistoryDetails)));
        ASSERT_NE(toggle, nullptr);
        CRect toggleRect;
        toggle->GetClientRect(&toggleRect);
        EXPECT_LE(toggle->GetButtonSize().cx, toggleRect.Width()) << WindowText(toggle->m_hWnd);
        EXPECT_EQ(Visible(dlg, 1121), !c.detailsHidden);
        EXPECT_EQ(Visible(dlg, 1214), !c.detailsHidden && !c.received) << "a sent-side caption";
        if (c.detailsHidden) {
          RECT list{}, ok{};
          GetWindowRect(GetDlgItem(dlg, kHistoryList), &list);
          GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
          EXPECT_GT(list.bottom, ok.top - 60) << "the list takes the room of the details";
          return;
        }
        EXPECT_EQ(ItemText(dlg, 1121), "(sample entry)");
        EXPECT_EQ(ItemText(dlg, 1134), c.status);
        if (!c.received) EXPECT_EQ(ItemText(dlg, 1214), c.caption);
        EXPECT_GT(DarkPixelsIn(dlg, 1121), 20) << "the sample value is drawn";
        EXPECT_GT(DarkPixelsIn(dlg, 1211), 20) << "the label is drawn";
      },
      onModal);
  EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistorySamples, ::testing::ValuesIn(kSampleCases));

// Case 148 hands its case to the list two seconds after opening, and the list opens the history's
// menu at its centre; in test mode no item is greyed.
class HistoryTestMode : public ClientFixture {
 protected:
  void SetUp() override {
    InitCommonControls();
    DismissMenus(onModal);
  }
};

TEST_F(HistoryTestMode, Case148OpensTheListsMenuAfterTwoSeconds) {
  OpenedMenu menu;
  // Timed from before the dialog opens, since its timer starts as it opens.
  const DWORD opening = GetTickCount();
  RunSample(kSampleCases[0], [&](HWND) { menu = WaitForMenu(10000, opening); }, onModal);
  EXPECT_GE(menu.after, 1000u) << "not at once: about two seconds after the dialog opened";
  EXPECT_EQ(menu.items,
            "&View = 45191\n&Print... = 45192\n&Resend = 45190\n&Edit... = 45193\n&Forward... = 45218\n"
            "-\n&Delete = 45194\n");
}

// The dialog grows and shrinks down to its start size; the actions keep to the right edge, Close
// and Help to the bottom, the list takes the rest, and hiding the details gives the list their room.
TEST_F(HistoryTestMode, LayoutFollowsTheSizeAndTheDetailsToggle) {
  auto rect = [](HWND dlg, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RunSample(
      kSampleCases[1],
      [&](HWND dlg) {
        RECT start{}, client{};
        GetWindowRect(dlg, &start);
        GetClientRect(dlg, &client);
        const RECT view = rect(dlg, kHistoryView), ok = rect(dlg, IDOK), list = rect(dlg, kHistoryList);
        const RECT value = rect(dlg, 1121), preview = rect(dlg, kHistoryPreview);
        MoveWindow(dlg, start.left, start.top, start.right - start.left + 120, start.bottom - start.top + 90, TRUE);
        PumpMessages();
        RECT grown{};
        GetClientRect(dlg, &grown);
        EXPECT_EQ(grown.right - rect(dlg, kHistoryView).right, client.right - view.right);
        EXPECT_EQ(grown.bottom - rect(dlg, IDOK).bottom, client.bottom - ok.bottom);
        EXPECT_EQ(rect(dlg, kHistoryList).right - list.right, 120) << "the list takes the new width";
        EXPECT_EQ(rect(dlg, kHistoryList).bottom - list.bottom, 90) << "and the new height";
        EXPECT_EQ(rect(dlg, 1121).top - value.top, 90) << "the details keep to the bottom";
        EXPECT_EQ(rect(dlg, kHistoryPreview).bottom - preview.bottom, 90);
        SaveWindowArtefact(dlg, "dialog_1148_grown.png");
        // Every child is drawn again on its new place.
        for (int id : {kHistoryView, kHistoryDetails, kHistoryHelp, IDOK, kHistorySide})
          EXPECT_GT(DarkPixelsIn(dlg, id), 20) << id;

        MINMAXINFO limits{};
        SendMessageA(dlg, WM_GETMINMAXINFO, 0, LPARAM(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, start.right - start.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, start.bottom - start.top);

        const RECT withDetails = rect(dlg, kHistoryList);
        Press(dlg, kHistoryDetails);
        PumpMessages();
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1121)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1214)));
        EXPECT_GT(rect(dlg, kHistoryList).bottom, withDetails.bottom + 100) << "the list takes the details' room";
        EXPECT_EQ(WindowText(GetDlgItem(dlg, kHistoryDetails)), "Show &Details");
        Press(dlg, kHistoryDetails);
        PumpMessages();
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, 1121)));
        EXPECT_EQ(rect(dlg, kHistoryList).bottom, withDetails.bottom);
        EXPECT_EQ(WindowText(GetDlgItem(dlg, kHistoryDetails)), "Hide &Details");
      },
      onModal);
}

// The same cases on one X server: X shows what the headless surface holds.
class HistorySamplesOnX : public ClientOnX<int> {
 protected:
  void SetUp() override {
    ClientOnX<int>::SetUp();
    InitCommonControls();
    DismissMenus(onModal);
  }
};

TEST_P(HistorySamplesOnX, ShowAsTheyRenderHeadless) {
  for (const SampleCase& c : kSampleCases) {
    bool looked = false;
    RunSample(
        c,
        [&](HWND dlg) {
          looked = true;
          vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_" + std::to_string(c.number) + "_x11.png");
        },
        onModal);
    EXPECT_TRUE(looked) << c.number;
  }
}

INSTANTIATE_TEST_SUITE_P(Once, HistorySamplesOnX, ::testing::Values(0));

// ---- the stored column values ------------------------------------------------------------------

struct BlobCase {
  const char* name;
  std::vector<BYTE> bytes;
  int count;
  std::vector<int> entries;  // what is read
  bool isOrder;              // whether it is taken as an order of `count` columns
};
void PrintTo(const BlobCase& c, std::ostream* os) { *os << c.name; }

class ColumnBlobs : public ::testing::TestWithParam<BlobCase> {};

TEST_P(ColumnBlobs, AreReadOnlyWhenTheyFitTheHeader) {
  const BlobCase& c = GetParam();
  const std::vector<int> read = DecodeColumnEntries(c.bytes.data(), UINT(c.bytes.size()), c.count);
  EXPECT_EQ(read, c.entries);
  EXPECT_EQ(IsColumnOrder(read, c.count), c.isOrder);
  if (!read.empty()) EXPECT_EQ(EncodeColumnEntries(read), c.bytes) << "written back as read";
}

INSTANTIATE_TEST_SUITE_P(
    Values, ColumnBlobs,
    ::testing::Values(BlobCase{"order", {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 3, {2, 0, 1}, true},
                      BlobCase{"widths with high bits", {75, 0, 1, 0, 200, 0, 0, 0}, 2, {65611, 200}, false},
                      BlobCase{"repeated column", {1, 0, 0, 0, 1, 0, 0, 0}, 2, {1, 1}, false},
                      BlobCase{"column out of range", {0, 0, 0, 0, 5, 0, 0, 0}, 2, {0, 5}, false},
                      BlobCase{"negative column", {0, 0, 0, 0, 255, 255, 255, 255}, 2, {0, -1}, false},
                      BlobCase{"fewer entries than columns", {0, 0, 0, 0}, 2, {}, false},
                      BlobCase{"a torn entry", {0, 0, 0, 0, 1, 0, 0}, 2, {}, false},
                      BlobCase{"empty", {}, 3, {}, false}));

}  // namespace
}  // namespace vx::client::testing
