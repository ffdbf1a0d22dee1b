// What the server's session factory gives each session: the received-files folder, the data path
// by class, the banner rows from the record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "engine/ModemDataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "platform/kernel/kernel.h"
#include "server/BannerLine.h"
#include "server/EngineFaxSession.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;

// A path that doesn't exist and a path to a plain file both give false.
bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct ReceiveFolderCase {
  const char* name;
  const char* setting;   // nullptr: not in the profile; "@" stands for the test's root
  const char* expected;  // relative to the root
  bool logs_fallback;
};

// Makes a failing case show its name where GoogleTest would otherwise print the raw bytes of the
// struct.
void PrintTo(const ReceiveFolderCase& c, std::ostream* os) { *os << c.name; }

class ReceiveFolderTest : public ::testing::TestWithParam<ReceiveFolderCase> {};

TEST_P(ReceiveFolderTest, ChoosesAndMakesTheFolder) {
  const auto& c = GetParam();
  const std::string root = vx::test::Root();
  EngineSessionSettings settings;
  settings.data_folder = root + "/data";
  settings.profile_path = root + "/profile.ini";
  // Only the data folder is made here. "Received" below it is left for ReceiveFolder to create,
  // which the IsDir check proves.
  ASSERT_EQ(mkdir(settings.data_folder.c_str(), 0755), 0);
  // The temporary stream closes at the end of the statement, so the file is on disk before
  // ReceiveFolder looks at it.
  std::ofstream(root + "/a-file") << "not a folder";
  if (c.setting) {
    std::string value = c.setting;
    // rfind with position 0 matches only at the start. The root is known only at run time, so the
    // case table can't spell it out.
    if (value.rfind("@", 0) == 0) value = root + value.substr(1);
    ASSERT_TRUE(WritePrivateProfileStringA("FaxGeneral", "ReceivePath", value.c_str(), settings.profile_path.c_str()));
  }
  engine::testing::CollectingLog log;
  std::string folder = ReceiveFolder(settings, &log);
  // The result always ends in a single slash and uses forward slashes: "@\inbox\" becomes the root
  // followed by "/inbox/".
  EXPECT_EQ(folder, root + c.expected);
  EXPECT_TRUE(IsDir(folder));
  // A missing setting and "0" lead to the default folder silently. The log line is expected only
  // when a file stands where the folder should be.
  EXPECT_EQ(log.Contains("is not a folder"), c.logs_fallback);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReceiveFolderTest,
    ::testing::Values(ReceiveFolderCase{"unset", nullptr, "/data/Received/", false},
                      ReceiveFolderCase{"default_zero", "0", "/data/Received/", false},
                      ReceiveFolderCase{"missing_nested_folder_is_made", "@/in/box", "/in/box/", false},
                      ReceiveFolderCase{"backslashes_and_trailing_separator", "@\\inbox\\", "/inbox/", false},
                      ReceiveFolderCase{"a_file_falls_back", "@/a-file", "/data/Received/", true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(EngineSessionFactory, DataPathByClassAndBannerOnlyWithText) {
  EngineSessionSettings settings;
  settings.data_folder = vx::test::Root();
  settings.profile_path = vx::test::Root() + "/profile.ini";
  EngineFaxSessionFactory factory(settings);
  engine::FaxModemSeams seams = factory.Seams(nullptr);
  ASSERT_TRUE(seams.pages && seams.events && seams.data_path && seams.banner && seams.export_filter_available);
  EXPECT_EQ(seams.receive_path, vx::test::Root() + "/Received/");

  // Class 1 and 1.0 get the host's T.30 steps; the others leave the choice to the engine.
  for (int fax_class : {1, 2, 3, 4}) {
    // The data path is chosen from the modem's class, so the class must be set before the seam is
    // called.
    engine::FaxModem modem(seams);
    modem.SetFaxClass(fax_class);
    auto path = seams.data_path(modem);
    EXPECT_EQ(dynamic_cast<engine::ModemDataPath*>(path.get()) != nullptr, fax_class == 1 || fax_class == 4)
        << "class " << fax_class;
  }

  shared::FaxSendRecord record;
  // Without banner text there are no rows at all, not a blank strip.
  EXPECT_TRUE(seams.banner(record).empty());
  record.SetText(shared::FaxText::kBannerText, "LEFT|CENTRE|RIGHT");
  for (int fine : {0, 1}) {
    record.Set(fsr::kFaxRes, int16_t(fine));
    std::vector<uint8_t> rows = seams.banner(record);
    ASSERT_EQ(rows.size(), size_t(BannerStripHeight(ReadBannerSettings(settings.profile_path.c_str()), fine)) *
                               kBannerStride);
    // Fails if every byte is 0, so at least one pixel must be set. The cast matches the signed
    // type that std::count returns.
    EXPECT_NE(std::count(rows.begin(), rows.end(), 0), long(rows.size())) << "no ink at fine " << fine;
  }
}

TEST(EngineSessionFactory, EachCallDialsThroughTheLocationMadeForIt) {
  EngineSessionSettings settings;
  settings.data_folder = vx::test::Root();
  settings.profile_path = vx::test::Root() + "/profile.ini";
  int made = 0;
  bool in_manchester = false;  // New York first
  // Captures the two locals by reference, so they are declared before the factory and outlive it.
  // The arguments are the country, the area, the long-distance prefix and the international
  // prefix.
  settings.location = [&]() -> std::unique_ptr<engine::DialingLocation> {
    ++made;
    if (in_manchester) return std::make_unique<engine::SimpleDialingLocation>("44", "161", "0", "00");
    return std::make_unique<engine::SimpleDialingLocation>("1", "212", "1", "011");
  };
  EngineFaxSessionFactory factory(settings);
  engine::SessionSetup setup;
  setup.record.SetText(shared::FaxText::kDestFax, "+44 (20) 7946 0000");
  setup.record.Set(fsr::kPort, int16_t(5));

  // The number is translated before the page files are looked at (there are none: 19).
  auto first = factory.Create(5, nullptr);
  // InitSend fails with 19, yet the dial string is already set by then, and that is what this test
  // reads.
  EXPECT_EQ(first->InitSend(setup), 19);
  auto* session = dynamic_cast<EngineFaxSession*>(first.get());
  ASSERT_NE(session, nullptr);
  // From New York the number goes abroad: 011, 44, 20 and 79460000 behind the T.
  EXPECT_EQ(session->Modem().GetDialString(), "T011442079460000");

  // A location changed between calls reaches the next call.
  in_manchester = true;
  auto second = factory.Create(5, nullptr);
  EXPECT_EQ(second->InitSend(setup), 19);
  // From Manchester the same number stays in the country: 0, 20 and 79460000.
  EXPECT_EQ(dynamic_cast<EngineFaxSession*>(second.get())->Modem().GetDialString(), "T02079460000");
  // One location for each of the two calls. A location kept by the factory would leave this at 1
  // and the second number wrong.
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace vx::server
