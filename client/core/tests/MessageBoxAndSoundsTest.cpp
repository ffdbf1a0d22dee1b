/*
 * Puts up the client's message boxes and inspects them while they are open, then plays event
 * sounds and looks at what reached the audio device. The show call is modal, so a box test first
 * stores its checks in onModal; they run while the box waits, and the call's result is compared
 * afterwards. The sound tests write a scheme value to the registry, play the event and watch a WAV
 * file that stands in for the default ALSA device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/EventSounds.h"
#include "client/core/SettingsFileCheck.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/FrameSurface.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/registry/registry.h"
#include "platform/sound/tests/alsa_to_file.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// A hidden control reads as "-", whatever caption it still holds, so one string comparison covers
// both label and visibility.
std::string Text(HWND dlg, int id) {
  char text[128] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return IsWindowVisible(GetDlgItem(dlg, id)) ? text : "-";
}

using vx::xtest::SaveArtefact;

struct BoxCase {
  const char* name;
  UINT style;
  // In these cases a nonzero value adds the Help button, which takes 1002 and moves the other
  // buttons one id up.
  UINT helpId;
  // Labels of 1002, 1003, 1048, 1108 ("-" hidden), the default button, Enter's and Escape's result
  // (0: Escape leaves the box open).
  std::vector<std::string> labels;
  // This is a control id, whereas enter and escape below are the IDOK-style results that the call
  // returns.
  int defaultId;
  int enter;
  int escape;
};

class MessageBoxCase : public ClientFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxCase, LabelsDefaultAndKeys) {
  const BoxCase& c = GetParam();
  // Each key closes the box it is sent to, so every key needs a box of its own.
  for (UINT key : {UINT(VK_RETURN), UINT(VK_ESCAPE)}) {
    if (key == VK_ESCAPE && !c.escape) continue;  // Escape does nothing on that box
    onModal = [&](HWND dlg) {
      std::vector<std::string> labels;
      for (int id : kMessageBoxButtons) labels.push_back(Text(dlg, id));
      EXPECT_EQ(labels, c.labels);
      // DM_GETDEFID puts a flag in the high word, so only the low word is compared. Focus is
      // checked as well, because Enter presses a focused push button in preference to the default
      // one.
      EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), c.defaultId);
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.defaultId));
      EXPECT_NE(SendDlgItemMessageA(dlg, kMessageBoxIcon, STM_GETICON, 0, 0), 0) << "each case has an icon";
      // The Enter round runs for every case, so taking the picture here gives one per case.
      // Pumping first lets pending paint messages finish.
      if (key == VK_RETURN) {
        vx::user::PumpPendingMessages();
        SaveArtefact(dlg, std::string("message_box_") + c.name + ".png");
      }
      // The key only takes effect once the box handles its input again, so the hook returns 0 to
      // leave the box open for it.
      vx::user::InjectKeyPress(key);
      return 0;
    };
    const int result = ShowMessageBox(57355, 57416, c.style, c.helpId);
    EXPECT_EQ(result, key == VK_RETURN ? c.enter : c.escape) << (key == VK_RETURN ? "Enter" : "Escape");
  }
}

// The buttons fill the ids in reverse, so the first choice has the highest visible id. In
// yesno_help, 1002 is Help, 1003 No and 1048 Yes; MB_DEFBUTTON2 picks the second choice, No, so
// the default is 1003 and Enter gives IDNO.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxCase,
    ::testing::Values(
        BoxCase{"ok", MB_OK | MB_ICONEXCLAMATION, 0, {"OK", "-", "-", "-"}, 1002, IDOK, IDOK},
        BoxCase{"ok_help", MB_OK | MB_ICONINFORMATION, 0x1234, {"&Help", "OK", "-", "-"}, 1003, IDOK, IDOK},
        BoxCase{"okcancel", MB_OKCANCEL | MB_ICONQUESTION, 0, {"Cancel", "OK", "-", "-"}, 1003, IDOK, IDCANCEL},
        BoxCase{"okcancel_help", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONSTOP, 7,
                {"&Help", "Cancel", "OK", "-"}, 1003, IDCANCEL, IDCANCEL},
        BoxCase{"yesno", MB_YESNO | MB_ICONQUESTION, 0, {"&No", "&Yes", "-", "-"}, 1003, IDYES, IDNO},
        BoxCase{"yesno_help", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, 9, {"&Help", "&No", "&Yes", "-"}, 1003, IDNO,
                IDNO},
        BoxCase{"abortretryignore", MB_ABORTRETRYIGNORE | MB_ICONSTOP, 0, {"&Ignore", "&Retry", "&Abort", "-"}, 1048, IDABORT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientFixture, HelpButtonOpensTheTextsTopicAndStaysOpen) {
  int rounds = 0;
  onModal = [&](HWND dlg) {
    // The first call clicks Help and returns 0, which keeps the box up and brings a second call;
    // that one returns a button's id to end the box.
    if (++rounds == 1) {
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), LPARAM(GetDlgItem(dlg, 1002)));
      EXPECT_TRUE(IsWindow(dlg));
      return 0;
    }
    return 1003;  // OK
  };
  EXPECT_EQ(ShowMessageBox(57355, 32878, MB_OK, UINT(-1)), IDOK);
  // A help id of -1 takes the topic from the text's id: 32878 is 0x806E, and adding 0x30000 gives
  // 0x3806E.
  EXPECT_EQ(app_.m_dwLastHelpData, 0x3806Eu);
  EXPECT_EQ(app_.m_nLastHelpCommand, UINT(HELP_CONTEXT));
  EXPECT_EQ(helpBoxes_, 1) << "no help pages are installed, and the user is told";
}

TEST_F(ClientFixture, WithoutAnIconTheTextTakesItsPlace) {
  onModal = [&](HWND dlg) {
    RECT text, icon;
    GetWindowRect(GetDlgItem(dlg, kMessageBoxText), &text);
    GetWindowRect(GetDlgItem(dlg, kMessageBoxIcon), &icon);
    EXPECT_EQ(text.left, icon.left);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, kMessageBoxIcon)));
    SaveArtefact(dlg, "message_box_no_icon.png");
    // Without a Help button, OK sits at 1002 rather than 1003.
    return 1002;
  };
  EXPECT_EQ(ShowMessageBoxText(57355, "Plain text", MB_OK, 0), IDOK);
  EXPECT_EQ(shown_.back().text, "Plain text");
}

// A box with more to say than its template's place: the settings file's notice, naming the file
// and its kept copy by long paths without a blank. The box grows until every line shows, on the
// screen, with its button below the text; a short text keeps the template's size.
TEST_F(ClientFixture, ALongTextGrowsTheBoxUntilItAllShows) {
  // Fixes the screen size that the bounds check further down relies on.
  vx::user::SetScreenSizeForTesting(1024, 768);
  // Filled in by the first box and kept as the baseline for both long texts.
  SIZE plain = {};
  onModal = [&](HWND dlg) {
    RECT r;
    GetWindowRect(dlg, &r);
    plain = {r.right - r.left, r.bottom - r.top};
    return 1002;
  };
  ShowMessageBoxText(57355, "Plain text", MB_OK | MB_ICONEXCLAMATION, 0);

  // The temporary stream closes at the end of this statement, so the file is already empty on disk
  // when the check runs.
  std::ofstream(vx::test::Root() + "/user/registry.txt", std::ios::trunc);  // no settings file at all
  const CString notice = CheckSettingsFile();
  ASSERT_NE(notice.Find("registry.damaged.txt"), -1) << notice.GetString();
  // The same kept under a folder whose path is wider than the template's whole text.
  const std::string deep = "/home/a.person.with.a.long.name/.config/vendrix/user/registry.damaged-12.txt";
  // The path has no blank, so word wrapping cannot split it and the box has to widen.
  const CString wide = notice + " " + deep.c_str();
  for (const CString& said : {notice, wide}) {
    const bool widened = said == wide;
    SCOPED_TRACE(widened ? "a path wider than the text" : "the notice");
    onModal = [&](HWND dlg) {
      vx::user::PumpPendingMessages();
      HWND text = GetDlgItem(dlg, kMessageBoxText);
      RECT place, box, ok;
      GetWindowRect(text, &place);
      GetWindowRect(dlg, &box);
      GetWindowRect(GetDlgItem(dlg, kMessageBoxButtons[0]), &ok);
      EXPECT_EQ(box.right - box.left > plain.cx, widened) << "wider only for a word that does not fit";
      EXPECT_GT(box.bottom - box.top, plain.cy) << "the notice has more lines than the template's text";
      // What the text needs in the control's font and width, measured as the control draws it.
      HDC dc = GetDC(text);
      // A fresh DC holds a default font, so without the control's own font the measured size would
      // be wrong.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
      // The width goes in and DT_CALCRECT sets the height. It also pushes the right edge out when
      // a single word is wider than the rectangle, which is how an overlong path shows up below.
      RECT need = {0, 0, place.right - place.left, 0};
      DrawTextA(dc, said.GetString(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
      TEXTMETRICA metrics = {};
      GetTextMetricsA(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(text, dc);
      EXPECT_LE(need.right, place.right - place.left) << "a line runs past the text's place";
      EXPECT_LE(need.bottom, place.bottom - place.top) << "lines are cut off below";
      EXPECT_GE(ok.top, place.bottom) << "the button covers the text";
      EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= 1024 && box.bottom <= 768) << "off the screen";
      // The text's last line is drawn: ink in its lowest line.
      const RECT last = {0, need.bottom - metrics.tmHeight, place.right - place.left, need.bottom};
      // A pixel counts as ink when red, green and blue are all below 96: 0x505050 (80 each)
      // counts, 0xC0C0C0 (192 each) does not.
      int ink = 0;
      for (uint32_t px : ChildPixels(dlg, text, last))
        ink += ((px >> 16) & 0xFF) < 96 && ((px >> 8) & 0xFF) < 96 && (px & 0xFF) < 96;
      EXPECT_GT(ink, 20) << "nothing drawn in the text's last line";
      SaveArtefact(dlg, widened ? "message_box_long_path.png" : "message_box_settings_notice.png");
      return 1002;
    };
    EXPECT_EQ(ShowMessageBoxText(57355, said, MB_OK | MB_ICONEXCLAMATION, 0), IDOK);
  }
}

// --- event sounds ---------------------------------------------------------------------------------

class EventSoundTest : public ClientFixture {
 protected:
  void SetUp() override {
    out_ = vx::test::Root() + "/tmp/played.wav";
    vx::sound::testing::RouteAlsaDefaultToFile(vx::test::Root() + "/tmp/home", out_);
  }
  void TearDown() override { ReleaseEventSound(); }
  // Writes the key's unnamed default value, creating the key if needed. The event is appended to
  // the scheme key as it stands.
  void Scheme(const std::string& event, const std::string& value) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kSoundSchemeKey) + event).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    // The size of a REG_SZ value includes the terminating null, hence the + 1.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
  }
  // The bytes the device wrote, once it wrote at least `bytes` of samples.
  bool Played(uintmax_t bytes) {
    // Playback runs on after the play call returns, so the file is polled for up to five seconds.
    // The 44 allows for the WAV header: Played(2400) waits for 2444 bytes.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;) {
      vx::user::PumpPendingMessages();
      std::error_code ec;
      if (fs::exists(out_, ec) && fs::file_size(out_, ec) >= 44 + bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string out_;
};

TEST_F(EventSoundTest, BareNameIsPlayedFromTheMediaFolder) {
  Scheme("Ring\\.Current\\", "Ring.wav");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  EXPECT_EQ(GetEventSoundFile("Ring\\.Current\\"), CString(windows) + "\\media\\Ring.wav");
  ASSERT_TRUE(PlayEventSound("Ring\\.Current\\", nullptr));
  // 0.3 s at 8000 samples a second is 2400 samples, or 2400 bytes at one byte each.
  EXPECT_TRUE(Played(2400)) << "300 ms of 8 kHz samples reach the device";
}

TEST_F(EventSoundTest, FullPathIsPlayedAsItStands) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string own = vx::test::Root() + "/tmp/own.wav";
  // The copy lies outside the media folder, so it is only found if the stored path is used
  // unchanged.
  fs::copy_file(std::string(windows) + "/media/Busy.wav", own);
  Scheme("Busy\\.Current\\", own);
  EXPECT_STREQ(GetEventSoundFile("Busy\\.Current\\"), own.c_str());
  ASSERT_TRUE(PlayEventSound("Busy\\.Current\\", nullptr));
  EXPECT_TRUE(Played(1000));
}

TEST_F(EventSoundTest, NothingPlaysWhenNotificationIsOffOrTheSchemeIsEmpty) {
  Scheme("Ring\\.Current\\", "Ring.wav");
  app_.WriteProfileInt("Receiving", "Notification", 1);
  EXPECT_FALSE(PlayEventSound("Ring\\.Current\\", nullptr));
  // Notification is on again from here, so the two refusals below come from the scheme and not
  // from this setting.
  app_.WriteProfileInt("Receiving", "Notification", 0);
  Scheme("Send\\.Current\\", "");
  EXPECT_FALSE(PlayEventSound("Send\\.Current\\", nullptr));
  EXPECT_FALSE(PlayEventSound("Answer\\.Current\\", nullptr));
  // Gives a sound started by mistake time to create the file; checking at once could pass too
  // early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out_));
}

}  // namespace
}  // namespace vx::client::testing
