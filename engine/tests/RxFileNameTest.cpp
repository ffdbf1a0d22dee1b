// Names of received files: unique across ports working at once and past files already there.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/ModemDataPath.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

TEST(RxFileNameTest, PortsAtOnceNeverShareANameAndExistingFilesAreSkipped) {
  const std::string folder = vx::test::Root() + "/";
  // Occupy the next few names the way earlier calls would have.
  std::string probe = ModemDataPath::MakeRxFileName(folder, "tif");
  ASSERT_FALSE(probe.empty());
  std::string stem = probe.substr(folder.size() + 2);
  unsigned next = unsigned(std::stoul(stem)) + 1;
  for (unsigned i = 0; i < 5; ++i) std::ofstream(folder + "tx" + std::to_string((next + i) & 0xFFFF) + ".tif") << "x";

  std::vector<std::vector<std::string>> per_port(4);
  std::vector<std::thread> ports;
  for (auto& names : per_port)
    ports.emplace_back([&names, &folder] {
      for (int i = 0; i < 50; ++i) names.push_back(ModemDataPath::MakeRxFileName(folder, "tif"));
    });
  for (auto& t : ports) t.join();
  std::set<std::string> all = {probe};
  for (auto& names : per_port)
    for (auto& n : names) {
      ASSERT_FALSE(n.empty());
      EXPECT_EQ(n.rfind(folder + "tx", 0), 0u) << n;
      EXPECT_TRUE(all.insert(n).second) << "handed out twice: " << n;
      std::ifstream existing(n);
      EXPECT_FALSE(existing.good()) << "an existing file was handed out: " << n;
    }
}

}  // namespace
}  // namespace vx::engine
