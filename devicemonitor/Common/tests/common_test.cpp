// Errors, locks, version and security attributes of the device monitor's helper library.
#include <gtest/gtest.h>

#include <thread>

#include "devicemonitor/Common/CriticalSection.h"
#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/Mutex.h"
#include "devicemonitor/Common/OsVersion.h"
#include "devicemonitor/Common/Security.h"

// The system's text follows the code without a separator, and its line break is removed. Code 0
// gives an empty text in both classes.
TEST(Win32Exception, DescribesTheCodeWithTheSystemTextOnOneLine) {
  EXPECT_EQ(Win32Exception("x", 5, "Common/Mutex", 1).describe(), "Win32(5Access is denied.");
  EXPECT_EQ(Win32Exception("x", 0, "", 0).describe(), "");
  EXPECT_EQ(Exception("x", 42, "", 0).describe(), "42");
  EXPECT_EQ(Exception("x", 0, "", 0).describe(), "");
  // A code without a system text says how the lookup failed.
  EXPECT_EQ(Win32Exception("x", 99999, "", 0).describe().rfind("Win32(99999Error getting message:", 0),
            0u);
}

TEST(Mutex, NestedAcquisitionsAreGivenUpByOneReleaseOfTheOwner) {
  Mutex mutex(false, "devmon-test-mutex", true);
  ASSERT_TRUE(mutex.acquire(1000));
  ASSERT_TRUE(mutex.acquire(1000));
  EXPECT_EQ(mutex.count(), 2);
  EXPECT_FALSE(mutex.acquire(0));  // 0 ms answers at once

  // Another thread neither releases it nor gets it while it is held.
  bool gotIt = true;
  // A second thread is needed because the owning thread could acquire the mutex again. Its release
  // returns without effect, and `other` reaches the same system mutex by name, so the wait runs
  // out after 100 ms.
  std::thread([&] {
    mutex.release();
    Mutex other(false, "devmon-test-mutex", true);
    gotIt = other.acquire(100);
  }).join();
  EXPECT_FALSE(gotIt);
  EXPECT_EQ(mutex.count(), 2);

  // One call gives back both acquisitions; if one were left, the next thread's wait would time
  // out.
  mutex.release();
  EXPECT_EQ(mutex.count(), 0);
  std::thread([&] {
    Mutex other(false, "devmon-test-mutex", true);
    gotIt = other.acquire(1000);
    other.release();
  }).join();
  EXPECT_TRUE(gotIt);
}

// Eight threads take the lock 300 times each, so 2400 handovers exercise the order in which
// release clears the owner and the next thread records itself.
TEST(Mutex, ManyThreadsSharingOneObjectKeepOwnerAndCountStraight) {
  Mutex mutex(false, "devmon-shared", true);
  int inside = 0, overlaps = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        InterProcessLock hold(mutex);
        // The counters are plain integers, protected only by the lock under test; a second thread
        // inside would make the count differ from 1.
        if (++inside != 1) ++overlaps;
        --inside;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(mutex.count(), 0);
  EXPECT_EQ(mutex.owner(), 0u);
}

// The name is checked before any wait, so the refusal comes at once despite the unlimited default
// time.
TEST(InterProcessLock, AMutexWithoutANameIsRefused) {
  Mutex unnamed(false, "", false);
  try {
    InterProcessLock hold(unnamed);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.getMessage(), "InterProcessLock has no name");
    EXPECT_EQ(e.getCode(), 0);
  }
}

// The same thread enters twice, which works because the underlying mutex is recursive.
TEST(CriticalSection, CountsEntries) {
  CriticalSection section;
  {
    ScopedCriticalSection outer(section);
    ScopedCriticalSection inner(section);
    EXPECT_EQ(section.entries(), 2);
  }
  EXPECT_EQ(section.entries(), 0);
}

TEST(SecurityEveryone, OnAnNtSystemCarriesADescriptorWithOneWorldAce) {
  ASSERT_TRUE(OsVersion::instance().isNT5OrLater());
  SecurityEveryone security(true);
  SECURITY_ATTRIBUTES* attributes = security.attributes();
  EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_TRUE(attributes->bInheritHandle);
  ASSERT_NE(attributes->lpSecurityDescriptor, nullptr);
  // Both flags start with the opposite of the expected value, so the checks show that the call
  // filled them in.
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl,
                                        &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  EXPECT_EQ(dacl->AclSize, 8 + 12 + 8);  // header, the world SID, the ACE's own fields
}

TEST(SecurityEveryone, OnASystemThatIsNotNtCarriesNothingAndAppliesNothing) {
  // The version must be set before anything in the process calls OsVersion::instance(), which
  // keeps its first reading.
  vx::kernel::SetVersionForTesting(4, 10, VER_PLATFORM_WIN32_WINDOWS);
  SecurityEveryone security(false);
  EXPECT_EQ(security.attributes()->lpSecurityDescriptor, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\DevmonTest", &key), ERROR_SUCCESS);
  // False means that no DACL was applied, although the key itself is open and valid.
  EXPECT_FALSE(security.doApply(key));
  RegCloseKey(key);
}
