// The clipboard: text in either format read back in both, one opener at a time, and data that
// lives until the clipboard is emptied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

HGLOBAL Global(const void* bytes, size_t n) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(mem), bytes, n);
  GlobalUnlock(mem);
  return mem;
}

std::string ReadText() {
  HANDLE mem = GetClipboardData(CF_TEXT);
  if (!mem) return "<none>";
  std::string text(static_cast<const char*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  return text;
}

std::u16string ReadUnicode() {
  HANDLE mem = GetClipboardData(CF_UNICODETEXT);
  if (!mem) return u"<none>";
  std::u16string text(static_cast<const char16_t*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  return text;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
  }
  void TearDown() override { CloseClipboard(); }
};

TEST_F(ClipboardTest, TextPutInEitherFormatReadsInBoth) {
  const char utf8[] = "Fax to +49 30 \xE2\x98\x8E \xC3\xA9";  // a telephone sign and an e acute
  const std::u16string utf16 = u"Fax to +49 30 \u260E \u00E9";
  ASSERT_TRUE(SetClipboardData(CF_TEXT, Global(utf8, sizeof utf8)));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(ReadText(), utf8);
  EXPECT_EQ(ReadUnicode(), utf16);

  // New text in the other format replaces both; the old CF_TEXT made for it does not linger.
  const char16_t other[] = u"Nur \u00FC";
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, Global(other, sizeof other)));
  EXPECT_EQ(ReadUnicode(), u"Nur \u00FC");
  EXPECT_EQ(ReadText(), "Nur \xC3\xBC");

  // Memory without a terminator is read only up to its end.
  ASSERT_TRUE(SetClipboardData(CF_TEXT, Global("abc", 3)));
  EXPECT_EQ(ReadUnicode(), u"abc");

  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
}

TEST_F(ClipboardTest, OneOpenerAtATimeAndNothingWithoutOpening) {
  const char text[] = "kept";
  ASSERT_TRUE(SetClipboardData(CF_TEXT, Global(text, sizeof text)));
  EXPECT_EQ(SetClipboardData(2 /* a bitmap */, Global(text, sizeof text)), nullptr);
  std::thread([] {
    EXPECT_FALSE(OpenClipboard(nullptr)) << "opened while another thread has it open";
    SetLastError(0);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
  }).join();
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // asked without opening, as callers do
  // Another thread of the process reads what this one left.
  std::thread([] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ReadText(), "kept");
    CloseClipboard();
  }).join();
  ASSERT_TRUE(OpenClipboard(nullptr));
}

}  // namespace
}  // namespace vx::user::test
