// Code-page conversions, lstr* functions, times and system facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/text.h"

namespace {

// Runs the Win32-style text, clock, version, environment and message calls against fixed tables
// and checks their results. Sizing calls come first, and their answers give the buffer lengths for
// the real conversions. Failures are checked in two steps, first the return value and then
// GetLastError, which must be read before another call can change it. Several tests alter
// process-wide state (environment variables, the clock, the reported version and language) and put
// it back at the end, since later tests run in the same process.
TEST(Conversions, Utf8AndUtf16BothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""}, {"fax", u"fax"}, {"Grüße", u"Grüße"}, {"日本語", u"日本語"}, {"☎ \xF0\x9F\x93\xA0", u"☎ \U0001F4E0"},
  };
  for (const Case& c : cases) {
    // A length of -1 means the text ends at its terminator, and the terminator is counted. "Grüße"
    // has 5 units, so n is 6; on the way back its 7 bytes give m as 8.
    int n = MultiByteToWideChar(CP_ACP, 0, c.utf8.c_str(), -1, nullptr, 0);
    EXPECT_EQ(n, static_cast<int>(c.utf16.size() + 1)) << c.utf8;
    // Filled with '?' so that a unit the conversion leaves unwritten shows up in the comparison,
    // which also covers the terminator.
    std::u16string wide(n, u'?');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.utf8.c_str(), -1, wide.data(), n), n);
    EXPECT_EQ(wide, c.utf16 + u'\0');
    int m = WideCharToMultiByte(CP_ACP, 0, c.utf16.c_str(), -1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(m, static_cast<int>(c.utf8.size() + 1));
    std::string narrow(m, '?');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.utf16.c_str(), -1, narrow.data(), m, nullptr, nullptr), m);
    EXPECT_EQ(narrow, c.utf8 + '\0');
  }
}

TEST(Conversions, BadInputAndSmallBuffers) {
  char16_t out[8];
  // A broken sequence becomes U+FFFD, or fails when the caller asks for strictness.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xC3", 2, out, 8), 2);
  // The cut-off lead byte C3 counts as one bad sequence, so two bytes give two units: 'a' and
  // U+FFFD. With an explicit length no terminator is added.
  EXPECT_EQ(out[1], 0xFFFD);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xC3", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  // Neither byte can begin or complete a character, so each becomes its own U+FFFD and the result
  // is 2, not 1.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC0\xAF", 2, out, 8), 2);  // overlong '/'
  EXPECT_EQ(out[0], 0xFFFD);
  // Six letters and the terminator need 7 units, and only 3 are offered.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, out, 3), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  char16_t lone[] = {u'a', 0xD800, u'b', 0};
  char narrow[16];
  BOOL used = FALSE;
  // The lone surrogate becomes U+FFFD, which takes three bytes: 1 + 3 + 1 and the terminator make
  // 6.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, narrow, 16, nullptr, &used), 6);
  // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
  // one.
  EXPECT_STREQ(narrow, "a\xEF\xBF\xBD" "b");
  EXPECT_TRUE(used);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, out, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Lstr, CopiesCompareAndCutAtCharacters) {
  char buf[8];
  // The limit includes the terminator, so 5 leaves room for four characters.
  EXPECT_STREQ(lstrcpynA(buf, "abcdefghij", 5), "abcd");
  EXPECT_STREQ(lstrcpynA(buf, "aé", 3), "a");  // 'é' needs two bytes and would not fit
  char16_t wbuf[4];
  // A limit of 3 leaves two units beside the terminator. 'a' and the surrogate pair need three, so
  // the whole pair is dropped rather than cut in half.
  lstrcpynW(wbuf, u"a\U0001F4E0", 3);
  EXPECT_EQ(std::u16string(wbuf), u"a");
  EXPECT_EQ(lstrlenA("four"), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"日本"), 2);
  EXPECT_EQ(lstrcmpiA("FaxGeneral", "faxgeneral"), 0);
  EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
  EXPECT_GT(lstrcmpA("b", "a"), 0);
  EXPECT_EQ(lstrcmpiW(u"PORT1", u"port1"), 0);
  char cat[16] = "fax";
  EXPECT_STREQ(lstrcatA(cat, "desk"), "faxdesk");
}

// Names sort as their language sorts them, whatever the code points say: in code point order
// "Emil" comes before "Dörte" and "Zoe" before "Ōta".
TEST(Lstr, CompareStringSortsAsTheLanguageDoes) {
  // Each row is checked three times: as given, with the texts swapped, and through the wide
  // function.
  struct Case {
    const char* lang;  // LC_ALL
    LCID locale;
    DWORD flags;
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"C.UTF-8", LOCALE_USER_DEFAULT, 0, "Dörte", "Emil", CSTR_LESS_THAN},
      {"C.UTF-8", LOCALE_USER_DEFAULT, 0, "Oskar", "Ōta", CSTR_LESS_THAN},
      {"C.UTF-8", LOCALE_USER_DEFAULT, 0, "Ōta", "Otto", CSTR_LESS_THAN},
      {"C.UTF-8", LOCALE_USER_DEFAULT, 0, "Ōta", "Zoe", CSTR_LESS_THAN},
      {"de_DE.UTF-8", LOCALE_USER_DEFAULT, 0, "Ofen", "Öl", CSTR_LESS_THAN},
      {"de_DE.UTF-8", LOCALE_USER_DEFAULT, 0, "Öl", "Zebra", CSTR_LESS_THAN},
      // Swedish sorts Ö after Z, from the environment or from the locale id.
      {"sv_SE.UTF-8", LOCALE_USER_DEFAULT, 0, "Zebra", "Öl", CSTR_LESS_THAN},
      {"C.UTF-8", 0x041D, 0, "Zebra", "Öl", CSTR_LESS_THAN},
      {"sv_SE.UTF-8", LOCALE_INVARIANT, 0, "Öl", "Zebra", CSTR_LESS_THAN},
      // Case counts only when it is asked to; accents count before case.
      {"C.UTF-8", LOCALE_USER_DEFAULT, NORM_IGNORECASE, "emil", "EMIL", CSTR_EQUAL},
      {"C.UTF-8", LOCALE_USER_DEFAULT, 0, "emil", "Emil", CSTR_LESS_THAN},
      {"C.UTF-8", LOCALE_USER_DEFAULT, NORM_IGNORECASE, "Emil", "émil", CSTR_LESS_THAN},
      {"C.UTF-8", LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNORENONSPACE, "Emil", "émil", CSTR_EQUAL},
  };
  for (const Case& c : cases) {
    // The language changes from row to row within one process, so the comparison has to follow the
    // environment as it is at the call.
    setenv("LC_ALL", c.lang, 1);
    EXPECT_EQ(CompareStringA(c.locale, c.flags, c.a, -1, c.b, -1), c.expected) << c.lang << " " << c.a << " " << c.b;
    // The results are 1 for less, 2 for equal and 3 for greater, so 4 - 1 = 3 turns less into
    // greater.
    const int reversed = c.expected == CSTR_EQUAL ? CSTR_EQUAL : 4 - c.expected;
    EXPECT_EQ(CompareStringA(c.locale, c.flags, c.b, -1, c.a, -1), reversed) << c.lang << " " << c.b << " " << c.a;
    const std::u16string a = vx::kernel::Utf8ToUtf16(c.a), b = vx::kernel::Utf8ToUtf16(c.b);
    EXPECT_EQ(CompareStringW(c.locale, c.flags, a.c_str(), -1, b.c_str(), -1), c.expected) << c.lang << " " << c.a;
  }
  unsetenv("LC_ALL");
  // Lengths count bytes (units); a text cut there compares as the shorter text.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "Emilia", 4, "Emil", -1), CSTR_EQUAL);
  // 0 is the failure result. It lies outside the three comparison results, so it can't be mistaken
  // for an order.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x40000, "a", -1, "b", -1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "b", -1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Time, TicksAndTimesFollowTheDrivableClock) {
  // The second argument starts the tick count 0x100 short of the 32-bit limit, so the advance
  // below crosses it.
  vx::kernel::ManualClock clock(1'700'000'000'000 /* 2023-11-14 22:13:20 UTC */, 0xFFFFFF00ull);
  vx::kernel::SetClockForTesting(&clock);
  DWORD before = GetTickCount();
  clock.Advance(0x200);
  // The ticks go from 0xFFFFFF00 to 0x100. Unsigned subtraction still gives 0x200, which is why
  // callers should compare differences and not the values themselves.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 0x200u);  // across the 32-bit wrap
  EXPECT_LT(GetTickCount(), before);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2023);
  EXPECT_EQ(st.wMonth, 11);
  EXPECT_EQ(st.wDay, 14);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(st.wHour, 22);
  EXPECT_EQ(st.wMinute, 13);
  EXPECT_EQ(st.wSecond, 20);
  // The start time falls on a whole second, so the 512 ms of the advance are all that shows here.
  EXPECT_EQ(st.wMilliseconds, 0x200 % 1000);
  SYSTEMTIME local;
  GetLocalTime(&local);  // TZ=UTC in tests
  EXPECT_EQ(local.wHour, 22);
  FILETIME ft, now;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // The clock moves only when advanced, so the two times can be compared for exact equality.
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(CompareFileTime(&ft, &now), 0);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  // SYSTEMTIME is eight 16-bit fields without padding, so memcmp compares every field, the day of
  // the week included.
  EXPECT_EQ(std::memcmp(&back, &st, sizeof st), 0);
  SYSTEMTIME bad = st;
  bad.wMonth = 2;
  bad.wDay = 29;  // 2023 is no leap year
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  // The clock is a local object, so the kernel must let go of its address before the test returns.
  vx::kernel::SetClockForTesting(nullptr);
}

TEST(System, VersionEnvironmentAndErrorTexts) {
  OSVERSIONINFOEXA ex{};
  // The caller states which record it passes by its size. The extended record begins with the same
  // fields as the plain one, which makes the cast work.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOW w{};
  w.dwOSVersionInfoSize = 12;  // a size no record has
  EXPECT_FALSE(GetVersionExW(&w));
  vx::kernel::SetVersionForTesting(4, 90, VER_PLATFORM_WIN32_WINDOWS);
  // The top bit marks a platform that is not NT.
  EXPECT_TRUE(GetVersion() & 0x80000000u);
  vx::kernel::SetVersionForTesting(5, 1, VER_PLATFORM_WIN32_NT);

  setenv("VX_TEST_VAR", "value", 1);
  char buf[64];
  // An unknown name and a single percent sign stay as they are. The result has 22 characters, and
  // the count of 23 includes the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsA("a%VX_TEST_VAR%b %NOPE_VX% 100%", buf, sizeof buf), 23u);
  EXPECT_STREQ(buf, "avalueb %NOPE_VX% 100%");
  EXPECT_EQ(ExpandEnvironmentStringsA("%VX_TEST_VAR%", buf, 3), 6u);  // too small: size needed
  EXPECT_EQ(GetEnvironmentVariableA("VX_TEST_VAR", buf, 3), 6u);
  // On success the length leaves out the terminator (5), while the too-small call above returns
  // the size needed with it (6).
  EXPECT_EQ(GetEnvironmentVariableA("VX_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_EQ(GetEnvironmentVariableA("NOPE_VX", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);

  DWORD size = sizeof buf;
  EXPECT_TRUE(GetUserNameA(buf, &size));
  EXPECT_EQ(size, std::strlen(buf) + 1);
  // The call above overwrote size with the length it used, so it is set again. One byte has room
  // for a terminator but for no name.
  size = 1;
  EXPECT_FALSE(GetUserNameA(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  // Language from the environment, or fixed by a test.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);  // LANG=C.UTF-8
  setenv("VX_LANGUAGE", "ja_JP.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
  vx::kernel::SetLanguageForTesting(0x040C);
  // The language fixed by the test wins although VX_LANGUAGE is still set. The mask keeps the low
  // ten bits, the primary language: 0x040C gives 0x0C.
  EXPECT_EQ(GetSystemDefaultLangID() & 0x3FF, 0x0C);
  vx::kernel::SetLanguageForTesting(0);
  unsetenv("VX_LANGUAGE");

  // Halves round away from zero: 10*3/4 is 7.5 and gives 8, and -7.5 gives -8. A zero divisor or a
  // result too large for an int gives -1. 0x40000000*4 doesn't fit in 32 bits although the
  // quotient does, so the product must be formed in a wider type.
  struct MulDivCase {
    int a, b, c, want;
  } muldiv[] = {{10, 3, 4, 8}, {-10, 3, 4, -8}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {1, 1, 0, -1},
                {0x7FFFFFFF, 2, 1, -1}, {0x40000000, 4, 8, 0x20000000}, {-12, 96, 72, -16}};
  for (const auto& m : muldiv) EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.want) << m.a << "*" << m.b << "/" << m.c;

  char* text = nullptr;
  // With the allocate flag the function stores a pointer to its own buffer, so the address of text
  // is passed in place of a buffer. The caller then owns that buffer and frees it with LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  // Must stop the test on failure, because the next line steps back two characters from the end of
  // the text.
  ASSERT_GT(n, 2u);
  EXPECT_EQ(std::string(text + n - 2), "\r\n");
  LocalFree(text);
}

}  // namespace
