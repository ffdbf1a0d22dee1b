// A spooler's view of the monitor for the tests: the entry table in this process, Xcv calls with
// wide texts, and the port keys in the registry.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "portmonitor/MonitorEntries.h"

namespace peltrane::testing {

// Drives the monitor through its entry table as a spooler would. Init fills the table and the
// monitor handle that the instance helpers call through, so a derived fixture overriding SetUp
// must run this one first. An Xcv command needs an open handle, the call and a close; Admin does
// all three. The static registry readers bypass the table, so a test can compare what a command
// stored with what it reported.
struct XcvResult {
  DWORD code = 0;
  DWORD needed = 0;
  std::vector<BYTE> output;
};

// The + 1 takes in the terminating NUL, so u"FAX1" becomes 10 bytes.
inline std::vector<BYTE> WideBytes(const std::u16string& text) {
  const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(p, p + (text.size() + 1) * 2);
}

// Cuts at the first NUL, which drops any filler left after the text; an odd last byte is ignored.
inline std::u16string WideFrom(const std::vector<BYTE>& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return std::u16string(s.c_str());
}

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(); }

  void Init() {
    MONITORINIT init{};
    init.cbSize = sizeof(init);
    init.bLocal = TRUE;
    table = InitializeMonitor2(&init, &monitor);
    ASSERT_NE(table, nullptr);
  }

  HANDLE OpenXcv(const char16_t* object, ACCESS_MASK access) {
    HANDLE xcv = nullptr;
    EXPECT_TRUE(table->pfnXcvOpenPort(monitor, object, access, &xcv));
    return xcv;
  }

  XcvResult Xcv(HANDLE xcv, const char16_t* command, std::vector<BYTE> input, DWORD output_size) {
    XcvResult r;
    // The 0xEE filler makes bytes the monitor left unwritten stand out from real zeros.
    r.output.assign(output_size, 0xEE);
    r.code = table->pfnXcvDataPort(xcv, command, input.empty() ? nullptr : input.data(),
                                   static_cast<DWORD>(input.size()),
                                   output_size ? r.output.data() : nullptr, output_size, &r.needed);
    return r;
  }

  // Runs one command on a fresh administering handle.
  XcvResult Admin(const char16_t* object, const char16_t* command, std::vector<BYTE> input,
                  DWORD output_size = 0) {
    HANDLE xcv = OpenXcv(object, SERVER_ALL_ACCESS);
    XcvResult r = Xcv(xcv, command, std::move(input), output_size);
    table->pfnXcvClosePort(xcv);
    return r;
  }

  // A failed ASSERT here returns from this helper only; the calling test runs on.
  void AddPort(const std::u16string& name) {
    ASSERT_EQ(Admin(nullptr, u"AddPort", WideBytes(name)).code, 0u);
  }

  static bool PortKeyExists(const std::u16string& name) {
    HKEY key = nullptr;
    std::u16string path = u"SOFTWARE\\TolvexPorts\\" + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  static std::u16string StoredApplication(const std::u16string& name) {
    HKEY key = nullptr;
    std::u16string path = u"SOFTWARE\\TolvexPorts\\" + name + u"\\Application";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return u"<no key>";
    char16_t buffer[600] = {};
    // Two of the 1200 zeroed bytes are held back, so text stored without a NUL still ends.
    DWORD size = sizeof(buffer) - 2;
    DWORD type = 0;
    // The null value name reads the key's default value; one over 1198 bytes fails and gives "<no
    // value>".
    LONG r = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : u"<no value>";
  }

  std::vector<std::u16string> PortNames() {
    DWORD needed = 0, returned = 0;
    // Sizing call with no buffer: its result is ignored, only needed matters.
    table->pfnEnumPorts(monitor, nullptr, 1, nullptr, 0, &needed, &returned);
    // The 8 spare bytes keep the buffer non-empty when needed is 0.
    std::vector<BYTE> buffer(needed + 8);
    EXPECT_TRUE(table->pfnEnumPorts(monitor, nullptr, 1, buffer.data(), needed, &needed, &returned));
    std::vector<std::u16string> names;
    auto* info = reinterpret_cast<PORT_INFO_1W*>(buffer.data());
    // Names are copied out while the buffer they point into is still alive.
    for (DWORD i = 0; i < returned; ++i) names.push_back(info[i].pName);
    return names;
  }

  MONITOR2* table = nullptr;
  HANDLE monitor = nullptr;
};

}  // namespace peltrane::testing
