/*
 * Checks small client helpers: which keys and characters a number field takes, a flag, in-place
 * bitmap mirroring, the minimum length of a dialog text and the default printer. The key and
 * bitmap tests run once for each value of their tables. The length test goes through
 * ClientFixture, whose hook records the dialogs the check raises and answers them with IDCANCEL,
 * so nothing waits for a user. The printer test sets up its own print queues. The code page
 * override and the flag outlive a single test, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/cups_queues.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/exceptions.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// --- number keys ----------------------------------------------------------------------------------

struct KeyCase {
  const char* what;
  // Filled by position. A few rows give a ninth value after the language; the others leave that
  // member to its default.
  PhoneKeyState key;
  bool accepted;
};

// The language does not decide alone: shift 1 with kFrench is refused under code page 437 but
// accepted under 1252, where the same key with kEnglish is refused.
constexpr LANGID kEnglish = 0x0409, kFrench = 0x040C, kPolish = 0x0415, kJapanese = 0x0411;

class NumberKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NumberKeys, AcceptOnlyWhatANumberFieldTakes) {
  const KeyCase& c = GetParam();
  // Only the 932 rows also change the process's code page; for the others the code page in the key
  // state is all that differs.
  if (c.key.codePage == 932) vx::kernel::SetCodePageForTesting(932);
  // The cast turns any nonzero answer into true, so the comparison does not depend on which
  // nonzero value comes back.
  EXPECT_EQ(bool(IsPhoneNumberKey(c.key)), c.accepted) << c.what;
  // Runs after every row, even one whose expectation failed, so that 932 does not leak into the
  // next test of the process.
  vx::kernel::SetCodePageForTesting(0);
}

// scan, vk, ctrl, shift, numLock, kana, code page, language
INSTANTIATE_TEST_SUITE_P(
    Table, NumberKeys,
    ::testing::Values(
        KeyCase{"1", {2, '1', false, false, false, false, 437, kEnglish}, true},
        KeyCase{"0", {11, '0', false, false, false, false, 437, kEnglish}, true},
        KeyCase{"shift 1 (!)", {2, '1', false, true, false, false, 437, kEnglish}, false},
        KeyCase{"shift 3 (#)", {4, '3', false, true, false, false, 437, kEnglish}, true},
        KeyCase{"shift 8 (*)", {9, '8', false, true, false, false, 437, kEnglish}, true},
        KeyCase{"shift 9 (()", {10, '9', false, true, false, false, 437, kEnglish}, true},
        KeyCase{"minus", {12, 189, false, false, false, false, 437, kEnglish}, true},
        KeyCase{"shift minus (_)", {12, 189, false, true, false, false, 437, kEnglish}, false},
        KeyCase{"shift equals (+)", {13, 187, false, true, false, false, 65001, kEnglish, true}, true},
        KeyCase{"equals (=)", {13, 187, false, false, false, false, 65001, kEnglish, false}, false},
        KeyCase{"keypad plus", {78, 107, false, false, false, false, 65001, kEnglish, true}, true},
        KeyCase{"shift comma (<)", {51, 188, false, true, false, false, 437, kEnglish}, false},
        KeyCase{"space", {57, 32, false, false, false, false, 437, kEnglish}, true},
        KeyCase{"keypad 5", {76, 101, false, false, false, false, 437, kEnglish}, true},
        KeyCase{"backspace", {14, 8, false, false, false, false, 437, kEnglish}, true},
        KeyCase{"letter a", {30, 'A', false, false, false, false, 437, kEnglish}, false},
        KeyCase{"ctrl v", {47, 'V', true, false, false, false, 437, kEnglish}, true},
        KeyCase{"ctrl b", {48, 'B', true, false, false, false, 437, kEnglish}, false},
        KeyCase{"cp1250 ctrl b", {48, 'B', true, false, false, false, 1250, kPolish}, true},
        KeyCase{"cp1250 shift plus", {13, 187, false, true, false, false, 1250, kPolish}, true},
        KeyCase{"cp1250 shift 1", {2, '1', false, true, false, false, 1250, kPolish}, false},
        KeyCase{"cp1250 shift 3", {4, '3', false, true, false, false, 1250, kPolish}, true},
        KeyCase{"cp1250 shift 9", {10, '9', false, true, false, false, 1250, kPolish}, true},
        KeyCase{"cp1250 shift minus", {12, 189, false, true, false, false, 1250, kPolish}, false},
        KeyCase{"cp1250 letter", {30, 'A', false, false, false, false, 1250, kPolish}, false},
        KeyCase{"cp437 french shift 1", {2, '1', false, true, false, false, 437, kFrench}, false},
        KeyCase{"cp1252 french shift 1", {2, '1', false, true, false, false, 1252, kFrench}, true},
        KeyCase{"cp1252 shift 1", {2, '1', false, true, false, false, 1252, kEnglish}, false},
        KeyCase{"cp1252 ctrl b", {48, 'B', true, false, false, false, 1252, kEnglish}, true},
        KeyCase{"cp932 keypad 5, NumLock on", {76, 101, false, false, true, false, 932, kJapanese}, true},
        KeyCase{"cp932 keypad 5, NumLock off", {76, 12, false, false, false, false, 932, kJapanese}, false},
        KeyCase{"cp932 keypad plus, NumLock off", {78, 107, false, false, false, false, 932, kJapanese}, true},
        KeyCase{"cp932 digit, Kana on", {3, '2', false, false, false, true, 932, kJapanese}, false},
        KeyCase{"cp932 digit, Kana off", {3, '2', false, false, false, false, 932, kJapanese}, true},
        KeyCase{"cp932 lead byte", {0, 0x82, false, false, false, false, 932, kJapanese}, false}));

TEST(NumberChars, NumbersWithBlanksBracketsDashesAndDots) {
  // Going through std::string leaves out the literal's terminating zero, which a loop over the
  // bare array would test as a character too.
  for (char ch : std::string("+49 (0) 30-123.45,#*")) EXPECT_TRUE(IsPhoneNumberChar(ch)) << ch;
  for (char ch : std::string("aA/_x")) EXPECT_FALSE(IsPhoneNumberChar(ch)) << ch;
  // Edited in place: the two spaces and the dot go and the plus stays, so 13 characters become 10.
  CString number = "+49 30.123 45";
  StripDotsAndSpaces(number);
  EXPECT_STREQ(number.GetString(), "+493012345");
}

// The flag belongs to the process, not to an object. The first check therefore needs every earlier
// user to have cleared it, and the last step leaves it cleared for the next.
TEST(RecipientsNext, SetAndCleared) {
  EXPECT_FALSE(IsRecipientsNextFlag());
  SetRecipientsNextFlag();
  EXPECT_TRUE(IsRecipientsNextFlag());
  ClearRecipientsNextFlag();
  EXPECT_FALSE(IsRecipientsNextFlag());
}

// --- bitmaps --------------------------------------------------------------------------------------

COLORREF PatternAt(int x) { return RGB(x * 30 % 256, (x * 77 + 5) % 256, x * 11 % 256); }

class Mirror : public ::testing::TestWithParam<int> {};

TEST_P(Mirror, FlipsAnAsymmetricPatternInPlace) {
  const int width = GetParam(), height = 3;
  HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The colour depends on x + y, so each row is the one above shifted by a pixel, and swapped rows
  // would show as well as unswapped columns. The sums run from 0 to 8 at most, and PatternAt gives
  // each of them a different colour.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(dc, x, y, PatternAt(x + y));
  // GDI lets a bitmap be selected into only one device context at a time, so it is released here
  // before MirrorBitmap gets it.
  SelectObject(dc, old);

  MirrorBitmap(bitmap);

  // The same handle is read again, since the flip must change the bitmap itself. At width 7 the
  // pixel at 0, 0 must now hold PatternAt(6), which was drawn at the row's right end.
  old = SelectObject(dc, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(GetPixel(dc, x, y), PatternAt(width - 1 - x + y)) << "x " << x << " y " << y;
  // The bitmap has to leave the context before it can be deleted below.
  SelectObject(dc, old);
  DeleteDC(dc);
  // Neither value is a possible size, so a call that wrote nothing would be noticed.
  int w = -1, h = -1;
  GetBitmapSize(bitmap, &w, &h);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  DeleteObject(bitmap);
  // Both variables still hold the real size here, so the zeros must come from this call: a null
  // bitmap has its outputs set, not left alone.
  GetBitmapSize(nullptr, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// Width 1 must stay as it is, 2 swaps its only pair, and 7 has a middle column, x = 3, that maps
// to itself.
INSTANTIATE_TEST_SUITE_P(Widths, Mirror, ::testing::Values(1, 2, 7));

// --- dialog data ----------------------------------------------------------------------------------

class MinLength : public ClientFixture {
 protected:
  // Tells whether the check rejected the text, by turning the exception that a failed exchange
  // throws into a return value.
  static bool Fails(CDataExchange& dx, const char* text) {
    try {
      DDV_MinTextLength(&dx, text, 3);
    } catch (CException* e) {
      // MFC exceptions are caught by pointer and have to be released with Delete.
      e->Delete();
      return true;
    }
    return false;
  }
};

TEST_F(MinLength, ShortTextsFailTheExchangeWithTheirCaption) {
  // TRUE is the saving direction, from the controls to the data, in which texts are validated.
  CDataExchange save(nullptr, TRUE);
  EXPECT_TRUE(Fails(save, ""));
  EXPECT_TRUE(Fails(save, "ab"));
  EXPECT_FALSE(Fails(save, "abc"));
  // When the data is loaded into the dialog, the same short text must pass without a message.
  CDataExchange load(nullptr, FALSE);
  EXPECT_FALSE(Fails(load, ""));
  // One message for each of the two rejected texts, and none for "abc", which has exactly the
  // minimum length, or for the load. This stops the test on failure because the lines below index
  // the list.
  ASSERT_EQ(shown_.size(), 2u);
  // The two rejected texts come with different captions, 57429 for the first and 57388 for the
  // second.
  EXPECT_EQ(shown_[0].caption, std::string(LoadResourceString(57429).GetString()));
  EXPECT_EQ(shown_[1].caption, std::string(LoadResourceString(57388).GetString()));
  // The message is a format string that takes the minimum length, so the expected text is built
  // with the same 3 that Fails passes.
  CString expected;
  expected.Format(LoadResourceString(32805), 3);
  EXPECT_EQ(shown_[0].text, std::string(expected.GetString()));
}

// --- default printer ------------------------------------------------------------------------------

TEST(DefaultPrinter, SetThenGetOnTheTestsOwnServer) {
  // The flag marks the default queue: alpha has it, and is the name the first successful read
  // returns.
  vx::gdi::testing::CupsQueues cups({{"alpha", "Alpha desk", true}, {"beta", "Beta room", false}});
  ASSERT_EQ(cups.error(), "");
  char one[1];
  // The size goes in as the room in the buffer and, when that is too small, comes back as the room
  // needed.
  DWORD size = sizeof one;
  EXPECT_FALSE(GetDefaultPrinterName(one, &size));
  EXPECT_EQ(size, 6u);  // "alpha" and its zero
  char name[64];
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterName(name, &size));
  EXPECT_STREQ(name, "alpha");
  EXPECT_TRUE(SetDefaultPrinterName("beta"));
  // Set again before each call, because the previous one may have changed it.
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterName(name, &size));
  EXPECT_STREQ(name, "beta");
  // A name without a queue on this server is refused.
  EXPECT_FALSE(SetDefaultPrinterName("nowhere"));
  EXPECT_FALSE(SetDefaultPrinterName(""));
}

}  // namespace
}  // namespace vx::client::testing
