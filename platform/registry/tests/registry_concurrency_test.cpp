// Writers in two processes change one key at the same time; no value may be lost.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"

namespace {

// Every write reads and rewrites the whole hive, so a write costs more the more values the key
// holds: 300 writes each keep the two writers racing for the hive all along (they start together,
// below) at a tenth of the cost of 1000.
constexpr int kWritesPerProcess = 300;

// Waits until both writers have started, so their writes overlap however slowly either starts.
bool BothStarted(const std::string& self) {
  const std::string dir = vx::test::Root() + "/tmp/";
  std::ofstream(dir + "started-" + self) << "1";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::access((dir + "started-a").c_str(), F_OK) != 0 || ::access((dir + "started-b").c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

VX_CHILD(registry_writer) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS) {
    return 2;
  }
  if (!BothStarted(args[0])) return 4;
  for (DWORD i = 0; i < kWritesPerProcess; ++i) {
    const std::string name = args[0] + std::to_string(i);
    if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i) != ERROR_SUCCESS)
      return 3;
  }
  RegCloseKey(k);
  return 0;
}

// A value count through a key opened afresh; readers take no lock.
DWORD ValuesNow(LONG* result) {
  HKEY k = nullptr;
  DWORD values = 0;
  *result = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr);
  if (*result == ERROR_SUCCESS)
    *result = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr);
  RegCloseKey(k);
  return values;
}

// While they write, this process opens and reads the key without a lock: it must always find a
// whole hive, so it never fails to read and never sees fewer values than it saw before.
TEST(RegistryConcurrency, TwoProcessesWritingOneKeyLoseNothing) {
  LONG made;
  ValuesNow(&made);  // the key is there before the writers start, so the reads below only read
  ASSERT_EQ(made, ERROR_SUCCESS);
  const pid_t a = vx::test::SpawnChild("registry_writer", {"a"});
  const pid_t b = vx::test::SpawnChild("registry_writer", {"b"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  DWORD seen = 0;
  int reads = 0, failed = 0, went_back = 0;
  while (seen < DWORD(2 * kWritesPerProcess) && std::chrono::steady_clock::now() < deadline) {
    LONG r;
    const DWORD now = ValuesNow(&r);
    ++reads;
    if (r != ERROR_SUCCESS) ++failed;
    else if (now < seen) ++went_back;
    else seen = now;
  }
  EXPECT_EQ(failed, 0) << "of " << reads << " reads";
  EXPECT_EQ(went_back, 0) << "of " << reads << " reads";
  EXPECT_EQ(vx::test::WaitChild(a, 120000), 0);
  EXPECT_EQ(vx::test::WaitChild(b, 120000), 0);

  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(values, DWORD(2 * kWritesPerProcess));
  int wrong = 0;
  for (const char* prefix : {"a", "b"}) {
    for (DWORD i = 0; i < kWritesPerProcess; ++i) {
      DWORD v = 0, size = sizeof v;
      const std::string name = prefix + std::to_string(i);
      if (RegQueryValueExA(k, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &size) != ERROR_SUCCESS ||
          v != i) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  RegCloseKey(k);
}

}  // namespace
