// The bundle file: written and read back, looked up by id, name and language, and refused
// cleanly when damaged.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/resource_bundle.h"
#include "tools/testmain/vx_test.h"

namespace vx::kernel {
namespace {

std::vector<uint8_t> SampleBundle() {
  ResourceBundleWriter w;
  w.Add(ResourceId(6), ResourceId(1), 0x409, {1, 2, 3});
  w.Add(ResourceId("FAX_SCRIPT"), ResourceId(10), 0, {9, 9, 9, 9, 9});
  w.Add(ResourceId("WAVE"), ResourceId("Ring"), 0x409, {});
  w.Add(ResourceId(6), ResourceId(1), 0x409, {4, 5});  // replaces the first
  return w.Bytes();
}

TEST(ResourceBundle, WrittenBundleReadsBackWithNamesWithoutCase) {
  std::string error;
  auto b = ResourceBundle::FromBytes(SampleBundle(), &error);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(b->Entries().size(), 3u);
  const auto* e = b->Find(ResourceId(6), ResourceId(1));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(b->Data(*e).begin(), b->Data(*e).end()), (std::vector<uint8_t>{4, 5}));
  e = b->Find(ResourceId("fax_script"), ResourceId(10));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(b->Data(*e).size(), 5u);
  e = b->Find(ResourceId("wave"), ResourceId("RING"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(b->Data(*e).empty());
  EXPECT_EQ(b->Find(ResourceId("FAX_SCRIPT"), ResourceId(11)), nullptr);
  // An id and a name that looks like it are different resources.
  EXPECT_EQ(b->Find(ResourceId("6"), ResourceId(1)), nullptr);

  const std::string path = vx::test::Root() + "/tmp/sample.vxres";
  ResourceBundleWriter w;
  w.Add(ResourceId(2), ResourceId(7), 0, {1});
  ASSERT_TRUE(w.WriteFile(path, &error)) << error;
  auto loaded = ResourceBundle::Load(path, &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->Path(), path);
  EXPECT_EQ(ResourceBundle::Load(path + ".missing", &error), nullptr);
  EXPECT_NE(error.find("sample.vxres.missing"), std::string::npos) << error;
  // A folder or an empty file where the bundle should be is refused with a reason.
  for (const std::string& bad : {vx::test::Root() + "/tmp", vx::test::Root() + "/tmp/empty.vxres"}) {
    std::ofstream(vx::test::Root() + "/tmp/empty.vxres").close();
    error.clear();
    EXPECT_EQ(ResourceBundle::Load(bad, &error), nullptr) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(ResourceBundle, LanguageFallbackOrder) {
  ResourceBundleWriter w;
  for (uint16_t lang : {0x0407, 0x0000, 0x0409, 0x0807}) w.Add(ResourceId(5), ResourceId(1), lang, {uint8_t(lang >> 8)});
  ResourceBundleWriter no_neutral;
  for (uint16_t lang : {0x0407, 0x0409}) no_neutral.Add(ResourceId(5), ResourceId(1), lang, {uint8_t(lang >> 8)});
  std::string error;
  auto all = ResourceBundle::FromBytes(w.Bytes(), &error);
  auto some = ResourceBundle::FromBytes(no_neutral.Bytes(), &error);
  ASSERT_TRUE(all && some);
  struct Case {
    const ResourceBundle* bundle;
    uint16_t asked, found;
  };
  const Case cases[] = {
      {all.get(), 0x0807, 0x0807},  // exact
      {all.get(), 0x0C07, 0x0407},  // same primary language, first listed
      {all.get(), 0x040C, 0x0000},  // neutral before US English
      {all.get(), 0x0000, 0x0000},
      {some.get(), 0x040C, 0x0409},  // US English when there is no neutral
      {some.get(), 0x0000, 0x0409},
      {some.get(), 0x0807, 0x0407},
  };
  for (const Case& c : cases) {
    const auto* e = c.bundle->Find(ResourceId(5), ResourceId(1), c.asked);
    ASSERT_NE(e, nullptr) << std::hex << c.asked;
    EXPECT_EQ(e->language, c.found) << std::hex << c.asked;
  }
}

TEST(ResourceBundle, IdsFromCallersPointerForms) {
  EXPECT_EQ(*ResourceId::FromA(reinterpret_cast<const char*>(uintptr_t(14))), ResourceId(14));
  EXPECT_EQ(*ResourceId::FromA("#123"), ResourceId(123));
  EXPECT_EQ(*ResourceId::FromA("#70000"), ResourceId(std::string("#70000")));  // too large for an id
  EXPECT_EQ(*ResourceId::FromA("Fax_Script"), ResourceId(std::string("FAX_SCRIPT")));
  EXPECT_EQ(*ResourceId::FromW(u"#7"), ResourceId(7));
  EXPECT_EQ(*ResourceId::FromW(u"Wave"), ResourceId(std::string("WAVE")));
  EXPECT_FALSE(ResourceId::FromA(nullptr).has_value());
}

// Reads every entry's bytes so that an offset the reader failed to check shows under the
// address sanitizer.
void TouchAll(const ResourceBundle& b) {
  unsigned sum = 0;
  for (const auto& e : b.Entries()) {
    for (uint8_t x : b.Data(e)) sum += x;
  }
  (void)sum;
}

TEST(ResourceBundle, DamagedBundlesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = SampleBundle();
  std::string error;
  // Every cut short of the whole file is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    auto b = ResourceBundle::FromBytes(std::vector<uint8_t>(good.begin(), good.begin() + n), &error);
    if (b) {
      // Only padding at the very end may go without harm.
      EXPECT_GE(n, good.size() - 3) << n;
      TouchAll(*b);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  // Targeted damage to header and directory fields.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
    return b;
  };
  struct Case {
    size_t at;
    uint32_t value;
    const char* reason;
  };
  const Case cases[] = {
      {0, 0x00000000, "magic"},
      {8, 2, "version"},
      {12, 0xFFFFFFFF, "directory"},
      {16, 0xFFFFFFF0, "names"},
      {24, 0x7FFFFFFC, "data"},
      {32, 0x80001000, "key"},           // first entry's type names a text past the names area
      {32, 0x00012345, "key"},           // an id above 16 bits
      {32 + 12, 0x10000000, "outside"},  // first entry's data offset
      {32 + 12, 1, "outside"},           // misaligned
      {32 + 16, 0xFFFFFFFF, "outside"},  // first entry's size
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_EQ(ResourceBundle::FromBytes(patched(c.at, c.value), &error), nullptr) << c.at;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.at << ": " << error;
  }
  // Any single damaged byte is either refused or read within bounds.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> b = good;
    b[i] ^= 0xA5;
    if (auto r = ResourceBundle::FromBytes(b, &error)) TouchAll(*r);
  }
}

}  // namespace
}  // namespace vx::kernel
