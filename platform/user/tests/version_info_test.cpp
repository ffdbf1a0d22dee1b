// Version resources read back from the test bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/version_info.h"
#include "tools/testmain/vx_test.h"

namespace {

// Takes a version resource through the fixed call order of size, fill and query, then checks its
// contents and the cases that are refused. The helper points the module search at the test bundles
// and fills a vector of exactly the reported size. A size of zero skips the fill and yields an
// empty vector, so a caller must rule that out before querying. The first test holds the block in
// a local while it reads the pointers the queries hand back.
std::vector<uint8_t> Block(const char* module) {
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
  // Starts at 1 so that the check for 0 proves the call wrote to it.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeA(module, &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<uint8_t> block(size);
  if (size) EXPECT_TRUE(GetFileVersionInfoA(module, 0, size, block.data()));
  return block;
}

TEST(VersionInfo, FixedPartLanguageAndTexts) {
  auto block = Block("vxdlgtest");
  ASSERT_FALSE(block.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word is 2 and the low word 5; with 17 in the other half the version reads 2.5.0.17.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020005u);
  EXPECT_EQ(fixed->dwFileVersionLS, 17u);
  EXPECT_EQ(fixed->dwFileType, 2u);

  // The client learns its resource library's language from the translation pair.
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &len));
  // The length is in bytes: one pair of 16-bit values. 1200 is 0x4B0, so the pair spells the
  // 040704B0 key used below.
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(translation[0], 0x407);
  EXPECT_EQ(translation[1], 1200);

  // Texts: every one keeps its own UTF-8 copy; keys match without case.
  char* product = nullptr;
  char* description = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040704b0\\ProductName", reinterpret_cast<LPVOID*>(&product), &len));
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040704B0\\FileDescription",
                             reinterpret_cast<LPVOID*>(&description), nullptr));
  EXPECT_STREQ(product, "Faxdienst Prüfung");
  // Counts bytes with the terminator: 17 characters, one of them two bytes long, give 19. The wide
  // query below counts UTF-16 units instead, 17 plus the terminator.
  EXPECT_EQ(len, sizeof("Faxdienst Prüfung"));
  EXPECT_STREQ(description, "Dialog test bundle");
  WCHAR* wide = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704B0\\ProductName", reinterpret_cast<LPVOID*>(&wide), &len));
  EXPECT_EQ(std::u16string(wide), u"Faxdienst Prüfung");
  EXPECT_EQ(len, 18u);

  void* none = nullptr;
  // The text exists under language 0407 only, and a query for 0409 does not fall back to it.
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductName", &none, &len));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\Nothing", &none, &len));
}

TEST(VersionInfo, MissingModuleOrShortBufferIsRefused) {
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
  EXPECT_EQ(GetFileVersionInfoSizeA("no-such-bundle", nullptr), 0u);
  std::vector<uint8_t> tiny(16);
  EXPECT_FALSE(GetFileVersionInfoA("vxdlgtest", 0, DWORD(tiny.size()), tiny.data()));
  void* v = nullptr;
  EXPECT_FALSE(VerQueryValueA(tiny.data(), "\\", &v, nullptr));  // not a block we filled
}

}  // namespace
