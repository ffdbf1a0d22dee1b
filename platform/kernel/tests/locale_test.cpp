/*
 * Checks the date, time and locale texts for English, German and Japanese, then the code page with
 * its lead bytes and the name of the keyboard layout. Small helpers turn each call into a string,
 * with a failure written as "<error N>", so that one comparison covers both texts and errors.
 * Tables of cases feed these helpers. Some tests change state that the whole process shares,
 * namely environment variables and the overrides for language and code page; the overrides are set
 * back to 0 at the end of their checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr LCID kEnglish = 0x0409, kGerman = 0x0407, kJapanese = 0x0411;

// The values are not checked, so impossible dates can be built on purpose. The weekday field stays
// 0, which means Sunday; the formatter has to work out from the date that 12 July 2005 is a
// Tuesday.
SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME t{};
  t.wYear = WORD(y), t.wMonth = WORD(mo), t.wDay = WORD(d);
  t.wHour = WORD(h), t.wMinute = WORD(mi), t.wSecond = WORD(s);
  return t;
}

std::string Date(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture = nullptr) {
  char buf[128];
  int n = GetDateFormatA(lcid, flags, &t, picture, buf, sizeof buf);
  // The returned count includes the NUL, so "7/12/2005" gives 10 and a string of 9 characters. A
  // count of 0 is a failure, and its error code becomes the text.
  return n > 0 ? std::string(buf, size_t(n - 1)) : "<error " + std::to_string(GetLastError()) + ">";
}

std::string Time(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture = nullptr) {
  char buf[128];
  int n = GetTimeFormatA(lcid, flags, &t, picture, buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n - 1)) : "<error " + std::to_string(GetLastError()) + ">";
}

std::string Info(LCID lcid, LCTYPE type) {
  char buf[80];
  int n = GetLocaleInfoA(lcid, type, buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n - 1)) : "<error " + std::to_string(GetLastError()) + ">";
}

// A language, a moment, the flags and picture asked for, and the text expected.
struct PictureCase {
  LCID lcid;
  // Points at a local variable of the test, which must live as long as the table does.
  const SYSTEMTIME* t;
  DWORD flags;
  const char* picture;
  const char* expected;
};

// 12 July 2005 was a Tuesday; 3 March 2024 a Sunday.
TEST(Locale, LanguageAndPictureGiveTheText) {
  const SYSTEMTIME tue = At(2005, 7, 12, 14, 5, 9), sun = At(2024, 3, 3, 9, 7, 0);
  // In a picture, quotes enclose literal text and a doubled quote stands for one quote, so ''x''
  // prints 'x'. Some Japanese literals are split after a hex escape because a digit follows:
  // "\xB4" and "7" written together would be read as one longer escape.
  const PictureCase cases[] = {
      {kEnglish, &tue, DATE_SHORTDATE, nullptr, "7/12/2005"},
      {kEnglish, &tue, DATE_LONGDATE, nullptr, "Tuesday, July 12, 2005"},
      {kEnglish, &tue, 0, "ddd dd MMM yy 'at' ''x''", "Tue 12 Jul 05 at 'x'"},
      {kGerman, &tue, DATE_SHORTDATE, nullptr, "12.07.2005"},
      {kGerman, &sun, DATE_LONGDATE, nullptr, "Sonntag, 3. M\xC3\xA4rz 2024"},
      {kGerman, &sun, 0, "ddd, d. MMM yyyy", "So, 3. M\xC3\xA4r 2024"},
      {kJapanese, &tue, DATE_SHORTDATE, nullptr, "2005/07/12"},
      {kJapanese, &tue, DATE_LONGDATE, nullptr, "2005\xE5\xB9\xB4" "7\xE6\x9C\x88" "12\xE6\x97\xA5"},
      {kJapanese, &sun, 0, "dddd", "\xE6\x97\xA5\xE6\x9B\x9C\xE6\x97\xA5"},
      {kJapanese, &tue, 0, "ddd MMMM", "\xE7\x81\xAB 7\xE6\x9C\x88"},
      {0x0C07, &tue, DATE_SHORTDATE, nullptr, "12.07.2005"},  // Austrian: the German table
      {0x040C, &tue, DATE_SHORTDATE, nullptr, "7/12/2005"},   // no French table: US English
      {0x0809, &tue, DATE_SHORTDATE, nullptr, "12/07/2005"},
  };
  for (const PictureCase& c : cases)
    EXPECT_EQ(Date(c.lcid, c.flags, *c.t, c.picture), c.expected) << std::hex << c.lcid << " " << c.expected;
}

TEST(Locale, TimePicturesAndFlags) {
  // These two times cover both turns of the 12-hour clock: 14 becomes 2 PM, and hour 0 becomes 12
  // AM and not 0.
  const SYSTEMTIME pm = At(2005, 7, 12, 14, 5, 9), am = At(2005, 7, 12, 0, 30, 0);
  const PictureCase cases[] = {
      {kEnglish, &pm, 0, nullptr, "2:05:09 PM"},
      {kEnglish, &am, 0, nullptr, "12:30:00 AM"},
      {kEnglish, &pm, TIME_NOSECONDS, nullptr, "2:05 PM"},
      {kEnglish, &pm, TIME_NOMINUTESORSECONDS, nullptr, "2 PM"},
      {kEnglish, &pm, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, nullptr, "14:05:09"},
      {kEnglish, &pm, 0, "hh:mm t", "02:05 P"},
      {kGerman, &pm, 0, nullptr, "14:05:09"},
      {kGerman, &pm, TIME_NOSECONDS, nullptr, "14:05"},
      {kJapanese, &pm, TIME_NOSECONDS, nullptr, "14:05"},
      {kJapanese, &am, 0, "tt h:mm", "\xE5\x8D\x88\xE5\x89\x8D 12:30"},
      {kJapanese, &am, 0, "t", "\xE5\x8D\x88"},  // one whole character, not a cut byte
  };
  for (const PictureCase& c : cases)
    EXPECT_EQ(Time(c.lcid, c.flags, *c.t, c.picture), c.expected) << std::hex << c.lcid << " " << c.expected;
}

TEST(Locale, InfoValuesTheClientReads) {
  EXPECT_EQ(Info(kEnglish, LOCALE_SSHORTDATE), "M/d/yyyy");
  EXPECT_EQ(Info(kEnglish, LOCALE_STIMEFORMAT), "h:mm:ss tt");
  EXPECT_EQ(Info(kEnglish, LOCALE_STIME), ":");
  EXPECT_EQ(Info(kGerman, LOCALE_SDATE), ".");
  EXPECT_EQ(Info(kJapanese, LOCALE_SSHORTDATE), "yyyy/MM/dd");
  // Numbers are returned as text too, here the decimal code page and below it the language id as
  // four hex digits.
  EXPECT_EQ(Info(kJapanese, LOCALE_IDEFAULTANSICODEPAGE), "932");
  EXPECT_EQ(Info(kGerman, LOCALE_ILANGUAGE), "0407");
  // Day names run Monday first in the LCTYPEs.
  EXPECT_EQ(Info(kEnglish, LOCALE_SABBREVDAYNAME1), "Mon");
  EXPECT_EQ(Info(kEnglish, LOCALE_SABBREVDAYNAME7), "Sun");
  EXPECT_EQ(Info(kGerman, LOCALE_SDAYNAME7), "Sonntag");
  // The third name counted from Monday is Wednesday, "Mi". SYSTEMTIME counts differently, with
  // Sunday as 0, so Sunday is number 7 here.
  EXPECT_EQ(Info(kGerman, LOCALE_SABBREVDAYNAME3), "Mi");
  EXPECT_EQ(Info(kJapanese, LOCALE_SDAYNAME1), "\xE6\x9C\x88\xE6\x9B\x9C\xE6\x97\xA5");
  EXPECT_EQ(Info(kGerman, LOCALE_SMONTHNAME12), "Dezember");
  // The flag shares one value with the type, so it has to be set aside before the type is looked
  // up.
  EXPECT_EQ(Info(kEnglish, LOCALE_SABBREVMONTHNAME1 | LOCALE_NOUSEROVERRIDE), "Jan");
}

TEST(Locale, SizesAndErrors) {
  SYSTEMTIME t = At(2005, 7, 12, 14, 5, 9);
  EXPECT_EQ(GetDateFormatA(kEnglish, DATE_SHORTDATE, &t, nullptr, nullptr, 0), 10);  // with the NUL
  char small[4] = "xyz";
  // The text needs 10 bytes and only 4 are offered, so the call fails and does not return a
  // shortened date.
  EXPECT_EQ(GetDateFormatA(kEnglish, DATE_SHORTDATE, &t, nullptr, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfoA(kEnglish, LOCALE_STIME, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoA(kEnglish, 0x7777, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  EXPECT_EQ(Date(kEnglish, DATE_SHORTDATE, t, "d"), "<error 1004>");  // picture and flag at once
  // 87 is ERROR_INVALID_PARAMETER. 2005 is no leap year and has no 29 February, while 2004 has
  // one; month 13 and hour 24 are out of range as well.
  EXPECT_EQ(Date(kEnglish, DATE_SHORTDATE, At(2005, 2, 29, 0, 0, 0)), "<error 87>");
  EXPECT_EQ(Date(kEnglish, DATE_SHORTDATE, At(2004, 2, 29, 0, 0, 0)), "2/29/2004");
  EXPECT_EQ(Date(kEnglish, DATE_SHORTDATE, At(2005, 13, 1, 0, 0, 0)), "<error 87>");
  EXPECT_EQ(Time(kEnglish, 0, At(2005, 1, 1, 24, 0, 0)), "<error 87>");
}

// The user default comes from LC_ALL, LC_TIME, then LANG ("C" names no language), else our
// VX_LANGUAGE setting, else US English; the test hook wins over all of them.
TEST(Locale, TheUserDefaultFollowsTheEnvironment) {
  SYSTEMTIME t = At(2005, 7, 12, 14, 5, 9);
  struct Case {
    // A null pointer in the table means that the variable is unset, which is not the same as an
    // empty value.
    const char* lc_all;
    const char* lc_time;
    const char* lang;
    const char* setting;
    const char* expected;
  } cases[] = {
      {"C.UTF-8", nullptr, "C.UTF-8", nullptr, "7/12/2005"},
      {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", nullptr, "12.07.2005"},
      {"ja_JP.UTF-8", "de_DE.UTF-8", nullptr, nullptr, "2005/07/12"},
      {"C", "POSIX", "de_AT.UTF-8", nullptr, "12.07.2005"},
      {nullptr, nullptr, "C.UTF-8", "ja", "2005/07/12"},
      {nullptr, nullptr, "en_GB.UTF-8", "ja", "12/07/2005"},
  };
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  // Each row sets or unsets all four variables, so nothing is left over from the row before.
  for (const Case& c : cases) {
    set("LC_ALL", c.lc_all);
    set("LC_TIME", c.lc_time);
    set("LANG", c.lang);
    set("VX_LANGUAGE", c.setting);
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, t), c.expected) << c.expected;
    // The neutral language must lead to the same user default.
    EXPECT_EQ(Date(LOCALE_NEUTRAL, DATE_SHORTDATE, t), c.expected) << c.expected;
  }
  // The last row has left British English in LANG and Japanese in VX_LANGUAGE, so a German date
  // can only come from the hook.
  vx::kernel::SetLanguageForTesting(0x0407);
  EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, t), "12.07.2005");
  vx::kernel::SetLanguageForTesting(0);
}

}  // namespace

namespace {

TEST(CodePage, ATestSettingChoosesTheCodePageAndItsLeadBytes) {
  // With no setting the code page is UTF-8, where 0x82 is not a lead byte although it is one in
  // 932.
  EXPECT_EQ(GetACP(), UINT(CP_UTF8));
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  struct Case {
    // In code page 932 the lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC, so the rows test both
    // sides of those limits, such as 0x9F against 0xA0 and 0xFC against 0xFD. 1250 and 1253 use
    // single bytes and have none.
    UINT code_page;
    BYTE byte;
    BOOL lead;
  } cases[] = {
      {932, 0x82, TRUE},  {932, 0x9F, TRUE},  {932, 0xE0, TRUE}, {932, 0xFC, TRUE},
      {932, 0x80, FALSE}, {932, 0xA0, FALSE}, {932, 0xFD, FALSE}, {932, 'A', FALSE},
      {1250, 0x82, FALSE}, {1253, 0xE0, FALSE},
  };
  for (const Case& c : cases) {
    vx::kernel::SetCodePageForTesting(c.code_page);
    EXPECT_EQ(GetACP(), c.code_page);
    EXPECT_EQ(IsDBCSLeadByte(c.byte), c.lead) << c.code_page << " " << int(c.byte);
  }
  // The override has to go first, so that the environment variable set next can take effect.
  vx::kernel::SetCodePageForTesting(0);
  setenv("VX_CODE_PAGE", "1251", 1);
  EXPECT_EQ(GetACP(), 1251u);
  unsetenv("VX_CODE_PAGE");
  // The change shows at once, so the variable is not remembered from an earlier call.
  EXPECT_EQ(GetACP(), UINT(CP_UTF8));
}

TEST(KeyboardLayout, TheUsLayoutIsReportedAndLoadedLayoutsReplaceIt) {
  // Room for eight hex digits and the NUL.
  char name[KL_NAMELENGTH];
  ASSERT_TRUE(GetKeyboardLayoutNameA(name));
  EXPECT_STREQ(name, "00000409");
  EXPECT_NE(LoadKeyboardLayoutA("00000411", 0), nullptr);
  GetKeyboardLayoutNameA(name);
  EXPECT_STREQ(name, "00000409");  // loaded, not activated
  EXPECT_NE(LoadKeyboardLayoutA("00000411", KLF_ACTIVATE | KLF_REPLACELANG), nullptr);
  GetKeyboardLayoutNameA(name);
  EXPECT_STREQ(name, "00000411");
  // Goes back to the US layout, which also shows that an activated layout can itself be replaced.
  EXPECT_NE(LoadKeyboardLayoutA("00000409", KLF_ACTIVATE | KLF_REPLACELANG), nullptr);
  GetKeyboardLayoutNameA(name);
  EXPECT_STREQ(name, "00000409");
  // A layout name must be eight hex digits: "409" is too short, and "G" is no hex digit.
  EXPECT_EQ(LoadKeyboardLayoutA("409", KLF_ACTIVATE), nullptr);
  EXPECT_EQ(LoadKeyboardLayoutA("0000040G", KLF_ACTIVATE), nullptr);
  // An id of -1 stands for all threads of the process and not for a single one.
  EXPECT_TRUE(ImmDisableIME(DWORD(-1)));
  EXPECT_TRUE(vx::kernel::ImeDisabled());
}

}  // namespace
