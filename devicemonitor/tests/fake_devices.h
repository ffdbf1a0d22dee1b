// The fake device transport for tests: a device list in the test's system root, named to the
// communication library through VX_NQS_FAKE.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/fake_control.h"
#include "platform/kernel/system_root.h"

namespace devmon_test {

struct FakeDevice {
  std::string port, printer, transport;
  bool failOpen = false;
};

class FakeDevices {
 public:
  FakeDevices() : list_(vx::kernel::RootPath(vx::kernel::RootArea::Machine, "devices.list")) {
    setenv("VX_NQS_FAKE", list_.c_str(), 1);
    write({});
  }
  void write(const std::vector<FakeDevice>& devices, bool failInitialize = false) const {
    std::string text;
    if (failInitialize) text += "fail-initialize\n";
    for (const auto& d : devices)
      text += d.port + "\t" + d.printer + "\t" + d.transport + (d.failOpen ? "\tfailopen" : "") + "\n";
    // Written aside and renamed, as the device watch sees a whole list at once.
    std::ofstream(list_ + ".new") << text;
    std::rename((list_ + ".new").c_str(), list_.c_str());
  }
  std::vector<std::string> journal() const { return vx::hid::ReadFakeJournal(list_); }
  bool journalHas(const std::string& line) const {
    for (const auto& l : journal())
      if (l == line) return true;
    return false;
  }
  int journalCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : journal()) n += l == line;
    return n;
  }
  const std::string& list() const { return list_; }

 private:
  std::string list_;
};

// Waits up to `seconds` for `done`.
inline bool waitFor(const std::function<bool()>& done, double seconds = 5) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace devmon_test
