// The in-place editor: which descriptions it refuses, how each way of ending reports the text,
// that a click outside still reaches the window under it, and growing with its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/frames/shortcutbar/WKSHBEdit.h"
#include "classlib/frames/tests/SurfacePixels.h"

namespace {

// Records the editor's end notifications and the mouse messages that reach it.
class CRecorder : public CWnd {
 public:
  std::vector<std::string> heard;
  std::vector<int> ends;  // the keep flag of each end notification
  // Read while the end notification is being handled, so it is the text the owner could take at
  // that moment.
  CString text_at_end;
  CWKSHBEdit* editor = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == SHBN_ENDEDIT) {
      ends.push_back(reinterpret_cast<SHBEditEndNotify*>(lParam)->bKeep);
      if (editor) editor->GetWindowText(text_at_end);
      return 0;
    }
    // Swallowed rather than passed on: the default handling of a caption press would start moving
    // the window.
    if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN || message == WM_RBUTTONDOWN) {
      const char* name = message == WM_LBUTTONDOWN ? "down" : message == WM_RBUTTONDOWN ? "rdown" : "ncdown";
      heard.push_back(std::string(name) + " " + std::to_string(wParam) + " " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                      std::to_string(GET_Y_LPARAM(lParam)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The host's client area starts at screen (100, 100), so other covers screen (110, 250) to (210,
// 280); far_window is a separate top-level window with a caption.
struct EditDesk : ::testing::Test {
  CRecorder host, other, far_window;
  CWKSHBEdit editor;

  void SetUp() override {
    vx::user::SetScreenSizeForTesting(800, 600);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_CHILD | WS_VISIBLE, 10, 150, 100, 30, host.m_hWnd, nullptr));
    ASSERT_TRUE(far_window.CreateEx(0, nullptr, "far", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 500, 100, 200, 150,
                                    nullptr, nullptr));
    // Made as its owners make it: an empty bordered box, replaced on every start.
    ASSERT_TRUE(editor.CreateEx(0, "Edit", "", WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), &host, 65535));
    host.editor = &editor;
    Pump();
  }
  void TearDown() override {
    far_window.DestroyWindow();
    // Takes the child windows, other and editor, down with it.
    host.DestroyWindow();
  }
  static void Pump() { vx::user::PumpPendingMessages(); }

  // A description that StartEdit accepts; each test changes what it needs. The selection 0 to -1
  // covers the whole text, so typing replaces it.
  InPlaceEditInfo Info(const char* text = "Inbox") {
    InPlaceEditInfo info;
    info.mask = IPE_TEXT | IPE_DISPLAYRECT | IPE_BOUNDRECT | IPE_STYLE | IPE_SELECTION;
    info.pszText = text;
    info.rcDisplay = CRect(20, 20, 120, 40);
    info.rcBound = CRect(10, 10, 290, 60);
    info.dwStyle = WS_BORDER | ES_AUTOHSCROLL;
    info.nSelStart = 0;
    info.nSelEnd = -1;
    return info;
  }
};

TEST_F(EditDesk, RefusedDescriptionsStartNoEdit) {
  struct Case {
    const char* what;
    void (*change)(InPlaceEditInfo&);
  };
  // Each case breaks one thing in an otherwise good description.
  const Case cases[] = {
      {"display outside its bounds", [](InPlaceEditInfo& i) { i.rcDisplay = CRect(5, 20, 120, 40); }},
      {"mask of 1024", [](InPlaceEditInfo& i) { i.mask |= 1024; }},
      {"auto-size without bounds", [](InPlaceEditInfo& i) { i.mask = (i.mask & ~IPE_BOUNDRECT) | IPE_AUTOSIZE; }},
      {"selection past the text", [](InPlaceEditInfo& i) { i.nSelStart = 1, i.nSelEnd = 5; }},
      {"empty display", [](InPlaceEditInfo& i) { i.rcDisplay = CRect(20, 20, 20, 40); }},
      {"empty minimum", [](InPlaceEditInfo& i) { i.mask |= IPE_MINRECT, i.rcMinimum = CRect(30, 30, 30, 30); }},
      {"minimum outside bounds", [](InPlaceEditInfo& i) { i.mask |= IPE_MINRECT, i.rcMinimum = CRect(0, 20, 50, 40); }},
  };
  for (const Case& c : cases) {
    InPlaceEditInfo info = Info();
    c.change(info);
    EXPECT_FALSE(editor.StartEdit(&info)) << c.what;
    EXPECT_FALSE(editor.IsEditing()) << c.what;
    EXPECT_FALSE(editor.IsWindowVisible()) << c.what;
  }
  InPlaceEditInfo good = Info();
  // Positions 1 to 4 of "Inbox" pass, while the case above with an end of 5, the text's full
  // length, is refused.
  good.nSelStart = 1, good.nSelEnd = 4;
  EXPECT_TRUE(editor.StartEdit(&good));
  EXPECT_TRUE(editor.IsEditing());
  int start = 0, end = 0;
  editor.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);

  CWKSHBEdit windowless;
  InPlaceEditInfo info = Info();
  EXPECT_FALSE(windowless.StartEdit(&info)) << "there is no window to replace";
}

// Both keys run the same steps and differ only in the bKeep value reported. The typed text is
// still in the editor either way, so dropping it is left to the receiver of the notification.
TEST_F(EditDesk, EnterKeepsEscapeDrops) {
  for (UINT key : {UINT(VK_RETURN), UINT(VK_ESCAPE)}) {
    InPlaceEditInfo info = Info();
    ASSERT_TRUE(editor.StartEdit(&info));
    Pump();
    EXPECT_EQ(::GetFocus(), editor.m_hWnd);
    EXPECT_EQ(::GetCapture(), editor.m_hWnd);
    vx::user::InjectText("Out");
    vx::user::InjectKeyPress(key);
    Pump();
    // Closing also takes the focus away, which ends an edit by itself, so a count of one shows
    // that no second end is reported.
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0], key == VK_RETURN ? TRUE : FALSE);
    EXPECT_EQ(std::string(host.text_at_end), "Out") << "the selected text was replaced by typing";
    EXPECT_FALSE(editor.IsWindowVisible());
    EXPECT_EQ(::GetCapture(), nullptr);
    host.ends.clear();
  }
}

TEST_F(EditDesk, OutsideClickEndsTheEditAndStillReachesTheWindowUnderIt) {
  InPlaceEditInfo info = Info();
  ASSERT_TRUE(editor.StartEdit(&info));
  Pump();
  // Screen (130, 260) is client (20, 10) of other, whose corner lies at (110, 250).
  vx::user::InjectMouseMove(100 + 30, 100 + 160);
  Pump();
  EXPECT_TRUE(host.ends.empty()) << "a move outside ends nothing";
  vx::user::InjectMouseButton(0, true);
  Pump();
  EXPECT_EQ(host.ends, std::vector<int>{TRUE});
  // The index below needs at least one entry; the 1 in the expected text is MK_LBUTTON.
  ASSERT_FALSE(other.heard.empty());
  EXPECT_EQ(other.heard[0], "down 1 20,10") << "in the control's client coordinates";
  // The button is let go before the next edit starts, so that the second click is a fresh press.
  vx::user::InjectMouseButton(0, false);
  Pump();

  // Another window's caption gets the non-client form with the hit code and screen point.
  ASSERT_TRUE(editor.StartEdit(&info));
  Pump();
  host.ends.clear();
  CRect frame;
  far_window.GetWindowRect(&frame);
  CPoint caption(frame.left + 60, frame.top + 8);
  // Checks first that the point hits the caption, as the expected message depends on it.
  ASSERT_EQ(::SendMessageA(far_window.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
  vx::user::InjectMouseClick(caption.x, caption.y);
  Pump();
  EXPECT_EQ(host.ends, std::vector<int>{TRUE});
  ASSERT_FALSE(far_window.heard.empty());
  EXPECT_EQ(far_window.heard[0], "ncdown " + std::to_string(HTCAPTION) + " " + std::to_string(caption.x) + "," +
                                     std::to_string(caption.y));
}

TEST_F(EditDesk, FocusLostWhileEditingKeepsTheText) {
  InPlaceEditInfo info = Info();
  ASSERT_TRUE(editor.StartEdit(&info));
  Pump();
  // No click or key is involved here, so the loss of focus alone ends the edit.
  other.SetFocus();
  Pump();
  EXPECT_EQ(host.ends, std::vector<int>{TRUE});
}

// Starts empty in a display rectangle of 20 to 120 with bounds of 10 to 290, whose middle is 150.
// With ES_CENTER the box keeps its width of 100 around that middle, 100 to 200, until the text
// needs more, then grows until both edges meet the bounds.
TEST_F(EditDesk, GrowsWithItsTextInsideTheBoundsAndPaintsItsColours) {
  InPlaceEditInfo info = Info("");
  info.mask |= IPE_AUTOSIZE | IPE_BKCOLOR | IPE_TEXTCOLOR;
  info.dwStyle = WS_BORDER | ES_AUTOHSCROLL | ES_CENTER;
  info.clrBk = RGB(255, 255, 200);
  info.clrText = RGB(0, 0, 160);
  ASSERT_TRUE(editor.StartEdit(&info));
  Pump();
  vx::user::InjectText("Fax");
  Pump();
  // Maps both corners from screen to host client coordinates, those in which rcBound is given.
  auto in_host = [&] {
    CRect r;
    editor.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const CRect small = in_host();
  EXPECT_EQ(small.Width(), 100) << "never narrower than where it started";
  EXPECT_EQ(small.CenterPoint().x, 150) << "centred in the bounds";
  // The top is that of the bounds, 10, and not the 20 of the display rectangle.
  EXPECT_EQ(small.top, 10);

  vx::user::InjectText(" numbers of every branch office and every agent in the whole region");
  Pump();
  const CRect wide = in_host();
  EXPECT_EQ(wide.left, 10);
  EXPECT_EQ(wide.right, 290) << "clipped to the bounds";

  ::RedrawWindow(editor.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // Three pixels in from the lower left corner lies inside the border, where the background colour
  // is expected.
  EXPECT_EQ(vx::frames::test::SurfacePixel(host.m_hWnd, wide.left + 3, wide.bottom - 3), RGB(255, 255, 200));
  vx::frames::test::SaveArtefact(host.m_hWnd, "shortcutbar-edit-autosize.png");
}

}  // namespace
