// The tab view container and the tab skins: margins and a too small container, the page shown
// by its tab, the destroy order, the Classic look's own painting and the flat look's tabs
// (selected tab last, the strip's arrows, the edge band only with one row), in both looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/frames/menus/WK3DTabViewContainer.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/tests/SurfacePixels.h"

namespace {

using vx::frames::test::SaveArtefact;
using vx::frames::test::SurfacePixel;

constexpr COLORREF kFace = RGB(200, 200, 200), kGreen = RGB(0, 150, 0);

std::vector<std::string>* g_log = nullptr;

// A page that paints itself green and notes its destruction.
class CPage : public CWnd {
 public:
  std::string name;
  BOOL Make(CWnd* parent, const char* n) {
    name = n;
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(kGreen)), n, WS_CHILD,
                    CRect(0, 0, 10, 10), parent, 0);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_DESTROY && g_log) g_log->push_back("destroyed " + name);
    return CWnd::WindowProc(message, w, l);
  }
};

// Notes the container's own operations and, on request, how many rows of tabs it claims and in
// which order the skin asks for the tabs' rectangles.
class CNotingContainer : public CWK3DTabViewContainer {
 public:
  int rows = 0;  // 0: the control's own answer
  std::vector<int> asked_rects;

  BOOL DeletePage(int nIndex, BOOL bDestroy) override {
    if (g_log) g_log->push_back("delete " + std::to_string(nIndex));
    return CWK3DTabViewContainer::DeletePage(nIndex, bDestroy);
  }
  void SetActivePageIndex(int nIndex) override {
    if (g_log) g_log->push_back("activate " + std::to_string(nIndex));
    CWK3DTabViewContainer::SetActivePageIndex(nIndex);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == TCM_GETROWCOUNT && rows) return rows;
    if (message == TCM_GETITEMRECT) asked_rects.push_back(int(w));
    return CWK3DTabViewContainer::WindowProc(message, w, l);
  }
};

struct TabDesk : ::testing::Test {
  CWnd host;
  CNotingContainer tabs;
  CPage pages[3];
  std::unique_ptr<CWinApp> app;

  void SetUp() override {
    const INT idx[] = {COLOR_3DFACE, COLOR_BTNSHADOW, COLOR_WINDOW, COLOR_GRAYTEXT};
    const COLORREF col[] = {kFace, RGB(120, 120, 120), RGB(255, 255, 255), RGB(128, 128, 128)};
    ASSERT_TRUE(SetSysColors(4, idx, col));
    InitCommonControls();
    vx::user::SetScreenSizeForTesting(800, 600);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 340, 200, nullptr, nullptr));
  }
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
    g_log = nullptr;
  }
  void UseLook(bool xp) {
    if (xp) {
      auto* skinned = new CWKSkinnedApp;
      app.reset(skinned);
      ASSERT_TRUE(skinned->SetCurrentSkin("Office XP"));
    } else {
      app.reset(new CWinApp("Looks"));
    }
  }
  void Make(const CRect& r, int count = 3) {
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, &host, 1));
    const char* names[] = {"Fax", "Cover page", "Recipients"};
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(pages[i].Make(&host, names[i]));
      ASSERT_EQ(tabs.AddPage(&pages[i], names[i]), i);
    }
  }
  void Paint() {
    ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    vx::user::PumpPendingMessages();
  }
  COLORREF At(int x, int y) { return SurfacePixel(host.m_hWnd, x, y); }
};

TEST_F(TabDesk, MarginsSurroundTheClientAreaAndATooSmallContainerHasNone) {
  UseLook(false);
  Make(CRect(10, 10, 310, 160), 0);
  CRect client;
  tabs.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 300 - 2 * 4);
  EXPECT_EQ(client.Height(), 150 - 2 * 4);
  EXPECT_TRUE(tabs.GetExStyle() & WS_EX_CONTROLPARENT);

  CWK3DTabViewContainer small;
  ASSERT_TRUE(small.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 8, 40), &host, 2));
  small.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 0) << "not more than twice the margin wide";
  EXPECT_EQ(client.Height(), 40 - 8);

  // No tabs: the whole container, margins included, is button face.
  Paint();
  for (CPoint p : {CPoint(11, 11), CPoint(160, 85), CPoint(308, 158)}) EXPECT_EQ(At(p.x, p.y), kFace) << p.x;
}

TEST_F(TabDesk, SelectingATabShowsItsPageAndDestroyingRemovesPagesLastToFirst) {
  UseLook(false);
  Make(CRect(10, 10, 310, 160));
  EXPECT_EQ(tabs.GetActivePageIndex(), 0);
  EXPECT_TRUE(pages[0].GetStyle() & WS_VISIBLE);
  EXPECT_EQ(std::string(pages[0].GetParent() == &tabs ? "in" : "out"), "in");
  tabs.SendMessage(TCM_SETCURSEL, 2);
  NMHDR change{tabs.m_hWnd, 1, UINT(TCN_SELCHANGE)};
  host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(tabs.GetActivePageIndex(), 2);
  EXPECT_FALSE(pages[0].GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(pages[2].GetStyle() & WS_VISIBLE);
  CRect page;
  pages[2].GetWindowRect(&page);
  tabs.ScreenToClient(reinterpret_cast<LPPOINT>(&page.left));
  EXPECT_EQ(page.TopLeft(), tabs.GetPageRect().TopLeft()) << "the page fills the page rectangle";

  tabs.SetFocus();
  EXPECT_EQ(::GetFocus(), pages[2].m_hWnd) << "the focus goes on to the active page";

  std::vector<std::string> log;
  g_log = &log;
  tabs.DestroyWindow();
  EXPECT_EQ(log, (std::vector<std::string>{"activate -1", "delete 2", "destroyed Recipients", "delete 1",
                                           "destroyed Cover page", "delete 0", "destroyed Fax"}));
}

TEST_F(TabDesk, TheClassicLookLeavesTheTabsToTheControlAndTheContainerFillsItsMargin) {
  UseLook(false);
  Make(CRect(10, 10, 310, 160));
  Paint();
  const CRect page = tabs.GetPageRect();
  EXPECT_EQ(At(10 + 4 + page.CenterPoint().x, 10 + 4 + page.CenterPoint().y), kGreen) << "the page shows";
  EXPECT_EQ(At(11, 80), kFace) << "the margin";
  SaveArtefact(host.m_hWnd, "tab-container-classic.png");
}

TEST_F(TabDesk, TheFlatLookPaintsTheSelectedTabLastInTheFaceColour) {
  UseLook(true);
  Make(CRect(10, 10, 310, 160));
  tabs.SendMessage(TCM_SETCURSEL, 1);
  tabs.asked_rects.clear();
  Paint();
  ASSERT_FALSE(tabs.asked_rects.empty());
  EXPECT_EQ(tabs.asked_rects.back(), 1) << "the selected tab comes last";
  auto* skin = dynamic_cast<CWKSkinXP*>(static_cast<CWKSkinnedApp*>(app.get())->GetCurrentSkin());
  CRect first, selected;
  tabs.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  tabs.SendMessage(TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&selected));
  // Just inside the edges, left of the focus rectangle and the text.
  EXPECT_EQ(At(14 + selected.left + 1, 14 + selected.CenterPoint().y), kFace);
  EXPECT_EQ(At(14 + first.left + 1, 14 + first.CenterPoint().y), skin->GetLightFaceColor());
  // One row: the band above the tabs is light face with a white line at its bottom.
  CRect display;
  tabs.GetClientRect(&display);
  tabs.SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  if (display.top - 3 > 0) EXPECT_EQ(At(14 + 250, 14 + 0), skin->GetLightFaceColor());
  EXPECT_EQ(At(14 + 250, 14 + display.top - 3), RGB(255, 255, 255));
  SaveArtefact(host.m_hWnd, "tab-container-xp.png");

  // Two rows of tabs leave that band alone.
  tabs.rows = 2;
  Paint();
  EXPECT_EQ(At(14 + 250, 14 + display.top - 3), kFace);
}

TEST_F(TabDesk, AStripScrolledToItsFirstTabShowsTheLeftArrowUnfilled) {
  UseLook(true);
  Make(CRect(10, 10, 130, 160));  // too narrow for three tabs: the strip scrolls
  Paint();
  Paint();  // the first painting takes the strip's arrows over
  CWKSkinnedSpinCtrl* spin = tabs.GetSkinnedSpin();
  ASSERT_NE(spin->m_hWnd, nullptr) << "the flat look took the strip's up-down over";
  auto* skin = dynamic_cast<CWKSkinXP*>(static_cast<CWKSkinnedApp*>(app.get())->GetCurrentSkin());
  CRect r, host_rect;
  spin->GetWindowRect(&r);
  host.GetWindowRect(&host_rect);
  r.OffsetRect(-host_rect.left, -host_rect.top);
  const int cy = r.top + (2 + r.Height()) / 2;
  const int half = (r.Width() - 2) / 2;
  const int left_cx = r.left + half / 2, right_cx = r.left + half + half / 2;
  EXPECT_EQ(At(left_cx + 1, cy), skin->GetLightFaceColor()) << "left arrow: outline only";
  EXPECT_EQ(At(left_cx - 2, cy), skin->GetDimTextColor()) << "its point";
  EXPECT_EQ(At(right_cx - 1, cy), skin->GetDimTextColor()) << "right arrow: filled";
  SaveArtefact(host.m_hWnd, "tab-container-xp-scrolled.png");
}

}  // namespace

namespace {

// The page border in both looks and the flat look's widening over thin borders.
TEST(TabSkins, PageBorderAndPageRectangle) {
  const INT idx[] = {COLOR_BTNSHADOW, COLOR_3DHILIGHT};
  const COLORREF col[] = {RGB(120, 120, 120), RGB(250, 250, 250)};
  ASSERT_TRUE(SetSysColors(2, idx, col));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.Attach(::CreateBitmap(20, 20, 1, 32, nullptr));
  HGDIOBJ old = dc.SelectObject(bitmap.m_hObject);
  CWKTabSkinClassic classic;
  CWKSkinXP skin;
  CWKTabSkinXP flat(&skin);
  const CRect r(2, 2, 18, 18);
  classic.DrawBorder(&dc, r, nullptr);
  EXPECT_EQ(dc.GetPixel(2, 10), RGB(120, 120, 120)) << "sunken: shadow top-left";
  EXPECT_EQ(dc.GetPixel(17, 10), RGB(250, 250, 250)) << "highlight bottom-right";
  flat.DrawBorder(&dc, r, nullptr);
  EXPECT_EQ(dc.GetPixel(17, 10), RGB(120, 120, 120)) << "flat: shadow all round";
  dc.SelectObject(old);

  // A container whose display area sits 2 pixels in from the sides and bottom: those sides of the
  // page rectangle move out; the tab row's side (far more than 8 pixels) stays.
  InitCommonControls();
  vx::user::SetScreenSizeForTesting(800, 600);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  CTabCtrl tab;
  ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
  tab.InsertItem(0, "Fax");
  CRect client, display;
  tab.GetClientRect(&client);
  display = client;
  tab.SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  ASSERT_LT(display.left - client.left, 8);
  ASSERT_GE(display.top - client.top, 8);
  CRect page = display;
  flat.AdjustPageRect(page, 2, &tab);
  EXPECT_EQ(page, CRect(display.left - 2, display.top, display.right + 2, display.bottom + 2));
  CRect same = display;
  classic.AdjustPageRect(same, 2, &tab);
  EXPECT_EQ(same, display);
  host.DestroyWindow();
}

}  // namespace
