/*
 * Checks that the version test says yes for the NT platform from major version 4 on, and no for
 * older NT, for the other platform and for a failing query.
 */
#include "classlib/frames/WindowsVersion.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
  DWORD major, minor, platform;
  BOOL expected;
};

class WindowsVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WindowsVersionTest, AnswersForTheReportedSystem) {
  const VersionCase& c = GetParam();
  vx::kernel::SetVersionForTesting(c.major, c.minor, c.platform);
  EXPECT_EQ(IsWindowsNT4OrLater(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Systems, WindowsVersionTest,
                         ::testing::Values(VersionCase{4, 0, VER_PLATFORM_WIN32_NT, TRUE},
                                           VersionCase{3, 51, VER_PLATFORM_WIN32_NT, FALSE},
                                           VersionCase{5, 1, VER_PLATFORM_WIN32_NT, TRUE},
                                           VersionCase{4, 10, VER_PLATFORM_WIN32_WINDOWS, FALSE}));

TEST(WindowsVersion, TheUntouchedSystemIsNt51) { EXPECT_TRUE(IsWindowsNT4OrLater()); }

DWORD g_size_seen = 0;

BOOL FailingQuery(OSVERSIONINFOA* info) {
  g_size_seen = info->dwOSVersionInfoSize;
  // Values that would count as NT 4 or later, so ignoring the FALSE below would show up as a wrong
  // yes.
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;  // garbage a failing call might leave behind
  info->dwMajorVersion = 5;
  return FALSE;
}

TEST(WindowsVersion, AFailingQueryAnswersFalseAndAsksWithThePlainRecord) {
  EXPECT_FALSE(vx::frames::IsWindowsNT4OrLaterBy(&FailingQuery));
  // Five DWORDs and 128 characters, 20 + 128: the size of OSVERSIONINFOA without the extended
  // fields.
  EXPECT_EQ(g_size_seen, 148u);
}

}  // namespace
