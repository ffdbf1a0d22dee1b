/*
 * Sends characters, pastes and focus changes to two kinds of edit control and checks the text they
 * keep. The numeric control filters what is typed or pasted, and both kinds trim their text when
 * the focus leaves. A fixture template creates the control under test beside a plain edit that can
 * take the focus away. The keyboard layout test builds its own windows, so that the system
 * language is set before the control exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <string>

#include "client/core/controls/VendrixEdit.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"
#include "client/core/tests/ClientFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {


void PutOnClipboard(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // CF_TEXT data ends in a null character, hence the extra byte. Once SetClipboardData succeeds
  // the memory belongs to the system, so it is not freed here.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
}

template <class Edit>
class EditFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "numbers", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                 120, nullptr, nullptr));
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{10, 10, 250, 34}, &parent_, 1001));
    ASSERT_TRUE(other_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 50, 250, 74}, &parent_, 1002));
    // The control has to hold the focus first, or moving it to other_ later would not make the
    // control lose it.
    edit_.SetFocus();
    PumpMessages();
  }
  // Destroying the parent also destroys both child windows, before the C++ objects that wrap them
  // go away.
  void TearDown() override { parent_.DestroyWindow(); }
  std::string Text() {
    CString text;
    edit_.GetWindowText(text);
    return text.GetString();
  }

  CWinApp app_{"Brindle"};
  CWnd parent_;
  Edit edit_;
  CEdit other_;
};

using NumericEdit = EditFixture<CNumericEdit>;

// The text in what labels a failure. The shift flag matters only for typed input, since the paste
// branch does not look at it.
struct EntryCase {
  const char* what;
  bool paste;
  bool shift;
  const char* input;
  const char* result;
};

class NumericEntry : public NumericEdit, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(NumericEntry, LetsOnlyNumbersIn) {
  const EntryCase& c = GetParam();
  if (c.paste) {
    PutOnClipboard(c.input);
    edit_.SendMessage(WM_PASTE);
  } else {
    // WM_CHAR carries the character but not the state of Shift, so the key is held down through
    // injected input while the characters are sent.
    if (c.shift) vx::user::InjectKey(VK_SHIFT, true);
    // The cast keeps a character above 127 from being sign-extended into a wrong code.
    for (const char* p = c.input; *p; ++p) edit_.SendMessage(WM_CHAR, static_cast<unsigned char>(*p), 1);
    if (c.shift) vx::user::InjectKey(VK_SHIFT, false);
  }
  PumpMessages();
  EXPECT_EQ(Text(), c.result) << c.what;
}

// Typed characters are accepted or refused one by one, but a paste is taken whole or not at all:
// "555-CALL" leaves nothing, not "555-".
INSTANTIATE_TEST_SUITE_P(
    Table, NumericEntry,
    ::testing::Values(EntryCase{"typed number", false, false, "+49 (0) 30-123", "+49 (0) 30-123"},
                      EntryCase{"pasted number", true, false, "+49 (0) 30-123", "+49 (0) 30-123"},
                      EntryCase{"letter", false, false, "a", ""},
                      EntryCase{"shifted letter", false, true, "A", ""},
                      EntryCase{"shifted number characters", false, true, "#*()", "#*()"},
                      EntryCase{"pasted word", true, false, "555-CALL", ""}));

TEST_F(NumericEdit, ALongPastedNumberIsCheckedAndPasted) {
  // All 300 digits must arrive, so neither the check nor the paste may cut the text at a shorter
  // length.
  const std::string digits(300, '7');
  PutOnClipboard(digits);
  edit_.SendMessage(WM_PASTE);
  EXPECT_EQ(Text(), digits);
}

TEST_F(NumericEdit, APasteThatCannotReadTheClipboardInsertsNothing) {
  PutOnClipboard("555-1234");
  // Another thread holds the clipboard open meanwhile.
  std::promise<bool> opened;
  std::promise<void> release;
  // While this thread has the clipboard open, the control cannot open it. The first promise tells
  // the test that the clipboard is held, the second tells the thread to let go.
  std::thread holder([&] {
    opened.set_value(OpenClipboard(nullptr));
    release.get_future().wait();
    CloseClipboard();
  });
  ASSERT_TRUE(opened.get_future().get());
  edit_.SendMessage(WM_PASTE);
  // Has to come before the join, because the thread waits for this signal before it closes the
  // clipboard and ends.
  release.set_value();
  holder.join();
  EXPECT_EQ(Text(), "");
  // The same paste now works, so the failed attempt harmed neither the clipboard's text nor the
  // control.
  edit_.SendMessage(WM_PASTE);
  EXPECT_EQ(Text(), "555-1234");
}

TEST_F(NumericEdit, BlanksGoWhenTheFocusLeaves) {
  edit_.SetWindowText("  030 1234  ");
  other_.SetFocus();
  PumpMessages();
  // Only the ends are trimmed; the blank between the digit groups stays.
  EXPECT_EQ(Text(), "030 1234");
}

TEST(NumericEditLayout, AJapaneseSystemTypesNumbersOnTheUsLayout) {
  vx::kernel::SetLanguageForTesting(0x0411);
  // Starts on the Japanese layout 00000411, so the switch to the US layout 00000409 on gaining the
  // focus, and the return on losing it, can both be seen.
  LoadKeyboardLayoutA("00000411", KLF_ACTIVATE);
  CWinApp app("Brindle");
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "numbers", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 120,
                              nullptr, nullptr));
  CNumericEdit edit;
  CEdit other;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 250, 34}, &parent, 1001));
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 250, 74}, &parent, 1002));
  char layout[KL_NAMELENGTH] = {};
  edit.SetFocus();
  PumpMessages();
  GetKeyboardLayoutNameA(layout);
  EXPECT_STREQ(layout, "00000409");
  other.SetFocus();
  PumpMessages();
  GetKeyboardLayoutNameA(layout);
  EXPECT_STREQ(layout, "00000411");
  parent.DestroyWindow();
  vx::kernel::SetLanguageForTesting(0);
}

using VendrixEdit = EditFixture<CVendrixEdit>;

TEST_F(VendrixEdit, TrimsWhenTheFocusLeaves) {
  // The leading tab counts as a blank too, while the space inside the name stays.
  edit_.SetWindowText("\t Jane Doe  ");
  other_.SetFocus();
  PumpMessages();
  EXPECT_EQ(Text(), "Jane Doe");
}

}  // namespace
}  // namespace vx::client::testing
