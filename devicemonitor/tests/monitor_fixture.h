// A monitor as the program runs it, over the fake transport: configuration values from the
// configuration library stand-in, the monitor's own resource bundle, and sibling programs that
// record how they were started, kept in a folder whose name holds blanks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devicemonitor/Logger.h"
#include "devicemonitor/Monitor.h"
#include "devicemonitor/tests/fake_devices.h"
#include "platform/kernel/system_root.h"

namespace devmon_test {

constexpr const char* kConfigPath = "SOFTWARE\\Vendrix\\Vorn";
constexpr const char* kProduct = "R88";
constexpr const char* kSettingsKey = "SOFTWARE\\Vendrix\\Vorn\\R88\\AIO";

inline void writeConfig(const std::string& configPath = kConfigPath) {
  std::ofstream(vx::kernel::RootPath(vx::kernel::RootArea::Machine, "kestzanf.ini"))
      << "[Config]\n10000=" << kProduct << "\n10001=K31\n10002=" << configPath << "\n";
}

inline std::string buildDir() {
  const char* build = std::getenv("VX_BUILD_DIR");
  return build ? build : ".";
}

// The recorder program under each name, in "<root>/user/Vendrix Programs".
inline std::string makeProgramFolder() {
  namespace fs = std::filesystem;
  std::string folder = vx::kernel::RootPath(vx::kernel::RootArea::User, "Vendrix Programs", true);
  for (const char* name : {"kestwqn", "kestbrox", "kestoqle", "tandrel"})
    fs::create_symlink(buildDir() + "/bin/kestwqn", folder + "/" + name);
  return folder;
}

// The lines of the recorder's log, fields split at tabs.
inline std::vector<std::vector<std::string>> siblingStarts() {
  std::vector<std::vector<std::string>> starts;
  std::ifstream in(vx::kernel::RootPath(vx::kernel::RootArea::Tmp, "siblings.log"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t start = 0, tab;
    while ((tab = line.find('\t', start)) != std::string::npos) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    starts.push_back(fields);
  }
  return starts;
}

inline std::string logText() {
  if (!BasicLogger::hasInstance()) return {};
  std::ifstream in(BasicLogger::getInstance().logFilePath());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Serves the calling thread's messages until `done`, for up to `seconds`.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
  return waitFor(
      [&] {
        vx::user::PumpPendingMessages();
        return done();
      },
      seconds);
}

class MonitorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    writeConfig();
    folder_ = makeProgramFolder();
    setenv("PATH", (folder_ + ":" + std::getenv("PATH")).c_str(), 1);
    bundle_ = LoadLibraryA("kestrune");
    ASSERT_NE(bundle_, nullptr);
  }
  void TearDown() override {
    if (monitor_ && monitor_->window()) DestroyWindow(monitor_->window());
    monitor_.reset();
  }

  // Starts a monitor (not its message loop); false with the exit code when it stops early.
  bool start(const char* commandLine = "", int* exitCode = nullptr) {
    monitor_ = std::make_unique<CMonitor>("kest", folder_, bundle_);
    int code = -1;
    bool running = monitor_->startUp(bundle_, commandLine, &code);
    if (exitCode) *exitCode = code;
    return running;
  }
  // Turns on every log level, as the registry options allow.
  void logEverything() {
    HKEY key = nullptr;
    std::string path = std::string(kConfigPath) + "\\" + kProduct + "\\Scan\\logger";
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD on = 1;
    RegSetValueExA(key, "startLog", 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), sizeof on);
    RegCloseKey(key);
  }
  int handleOf(const std::string& port) {
    for (int i = 0; i < monitor_->deviceCount(); ++i)
      if (monitor_->devices()[i].portName() == port) return monitor_->devices()[i].handle();
    return 0;
  }
  void send(UINT message, WPARAM wParam = 0) { SendMessageA(monitor_->window(), message, wParam, 0); }

  FakeDevices devices_;
  std::string folder_;
  HINSTANCE bundle_ = nullptr;
  std::unique_ptr<CMonitor> monitor_;
};

}  // namespace devmon_test
