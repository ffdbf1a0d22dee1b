// The message box a person answers on a display, run on the headless desktop: it is sized to its
// text, its buttons sit centred under it, and a click, Enter or Escape gives the answer a message
// box gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/gdi/window_surface.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/message_box_window.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::user::test {
namespace {

MessageBoxLayout Box(const std::string& text, UINT type, std::vector<int> ids, std::vector<std::string> names, int def = 0) {
  MessageBoxLayout box;
  box.caption = "Help";
  box.text = text;
  box.type = type;
  box.ids = std::move(ids);
  box.names = std::move(names);
  box.default_index = def;
  return box;
}

// Runs the box; `act` does what a person does while it shows (on the box's window).
int Answer(const MessageBoxLayout& box, const std::function<void(HWND)>& act) {
  bool acted = false;
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    if (r.kind != ModalRequest::Kind::Dialog || acted) return IDCANCEL;
    acted = true;
    act(r.window);
    return 0;  // no button of its own: what `act` did is delivered by the box's loop
  });
  int answer = RunMessageBoxWindow(nullptr, box);
  SetModalTestHook(nullptr);
  return answer;
}

void ClickOn(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  InjectMouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(MessageBoxWindow, FitsItsTextAndCentresItsButtons) {
  const std::string one_line = "No help is installed for faxdesk.";
  const std::string long_text =
      "The document could not be converted for faxing because the program that prints it did not finish within the time "
      "allowed.\n\nTry again, or print the document to the fax printer from the program that made it.";
  const struct {
    std::string text;
    UINT type;
    uint32_t sign;  // the colour of the type's sign, 0x00RRGGBB
  } cases[] = {{one_line, MB_ICONINFORMATION, 0x2860C8}, {long_text, MB_ICONHAND, 0xCC2828}};
  for (const auto& [text, type, sign] : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    RECT frame = {}, text_rect = {}, yes = {}, no = {};
    int sign_pixels = 0;
    Answer(Box(text, type, {IDYES, IDNO}, {"&Yes", "&No"}), [&](HWND dlg) {
      GetWindowRect(dlg, &frame);
      GetWindowRect(GetDlgItem(dlg, 0xFFFF), &text_rect);
      GetWindowRect(GetDlgItem(dlg, IDYES), &yes);
      GetWindowRect(GetDlgItem(dlg, IDNO), &no);
      const std::string dir = vx::test::BuildPath("test-artefacts");
      std::filesystem::create_directories(dir);
      UpdateWindow(dlg);
      PumpPendingMessages();
      vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(dlg),
                                    (dir + "/message_box_" + std::to_string(text.size()) + ".png").c_str());
      // The text's ink fits its control: a line that would not fit wraps, none is cut.
      HDC dc = GetDC(dlg);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
      RECT need = {0, 0, text_rect.right - text_rect.left, 0};
      DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(dlg, dc);
      EXPECT_LE(need.bottom, text_rect.bottom - text_rect.top);
      // The sign is drawn beside the text, in its type's colour.
      RECT icon, top;
      GetWindowRect(GetDlgItem(dlg, 20), &icon);
      GetWindowRect(dlg, &top);
      OffsetRect(&icon, -top.left, -top.top);
      std::vector<uint32_t> pixels;
      ASSERT_TRUE(vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(dlg), &icon, &pixels));
      for (uint32_t p : pixels) sign_pixels += (p & 0xFFFFFF) == sign;
      ClickOn(GetDlgItem(dlg, IDNO));
    });
    EXPECT_GT(sign_pixels, 300);
    const int width = frame.right - frame.left;
    EXPECT_GE(width, 200) << "room for the caption and two buttons";
    EXPECT_LE(width, 520) << "long texts wrap rather than widen the box";
    EXPECT_LE(text_rect.right, frame.right - 8);
    EXPECT_GE(yes.top, text_rect.bottom) << "the buttons are under the text";
    const int left_gap = yes.left - frame.left, right_gap = frame.right - no.right;
    EXPECT_LE(std::abs(left_gap - right_gap), 2) << "the buttons are centred";
  }
}

TEST(MessageBoxWindow, AnswersByClickEnterAndEscape) {
  struct Case {
    const char* what;
    MessageBoxLayout box;
    std::function<void(HWND)> act;
    int answer;
  } const cases[] = {
      {"a click on No", Box("x", MB_ICONHAND, {IDYES, IDNO}, {"&Yes", "&No"}), [](HWND d) { ClickOn(GetDlgItem(d, IDNO)); }, IDNO},
      {"Enter takes the default", Box("x", 0, {IDYES, IDNO}, {"&Yes", "&No"}, 1), [](HWND) { InjectKeyPress(VK_RETURN); }, IDNO},
      {"Escape on OK alone is OK", Box("x", MB_ICONINFORMATION, {IDOK}, {"OK"}), [](HWND) { InjectKeyPress(VK_ESCAPE); }, IDOK},
      {"Escape is Cancel where there is one", Box("x", MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, {"OK", "Cancel"}),
       [](HWND) { InjectKeyPress(VK_ESCAPE); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Answer(c.box, c.act), c.answer);
  }
  // Yes/No has no way out but its buttons: Escape leaves it showing until one is pressed.
  bool still_there = false;
  int rounds = 0;
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    if (++rounds == 1) {
      InjectKeyPress(VK_ESCAPE);
      return 0;
    }
    still_there = IsWindowVisible(r.window);
    ClickOn(GetDlgItem(r.window, IDYES));
    return 0;
  });
  EXPECT_EQ(RunMessageBoxWindow(nullptr, Box("x", 0, {IDYES, IDNO}, {"&Yes", "&No"})), IDYES);
  EXPECT_TRUE(still_there);
  SetModalTestHook(nullptr);
}

}  // namespace
}  // namespace vx::user::test
