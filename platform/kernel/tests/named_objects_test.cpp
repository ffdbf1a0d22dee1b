// Named events, mutexes, semaphores and file mappings shared between two processes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down. The steady clock keeps a change of the system time from
// upsetting the limits the tests compare with.
int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Child: says it is waiting, then waits for the parent's event.
VX_CHILD(wait_for_go) {
  // The event is opened, not created, so the parent must have made it before it starts this child.
  // The exit code names the step that failed: 2 for a missing handle, 1 for a wait that ran out.
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "vx test go");
  HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, "vx test waiting");
  if (!go || !waiting) return 2;
  // Set after both handles are held, so the parent cannot fire the event before the child has it
  // open.
  SetEvent(waiting);
  return WaitForSingleObject(go, 20000) == WAIT_OBJECT_0 ? 0 : 1;
}

TEST(NamedEvents, SetInOneProcessReleasesAWaiterInAnother) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "vx test go");
  ASSERT_NE(go, nullptr);
  // A new object has to clear the last error, because a caller tells new from existing by this
  // value alone: the handle is valid in both cases.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, "vx test waiting");
  pid_t child = vx::test::SpawnChild("wait_for_go");
  ASSERT_EQ(WaitForSingleObject(waiting, 20000), WAIT_OBJECT_0);
  // The handshake proves that the child is about to wait, not that it waits already. Should it be
  // late even so, the manual-reset event stays set and still lets it through.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the child block
  auto start = Clock::now();
  SetEvent(go);
  EXPECT_EQ(vx::test::WaitChild(child), 0);
  // Far below the child's own limit of 20000 ms, so a wake-up that came late would show here.
  EXPECT_LT(ElapsedMs(start), 5000);
  CloseHandle(go);
  CloseHandle(waiting);
}

TEST(NamedObjects, CreatingAnExistingNameOpensItAndKindsDoNotMix) {
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, "vx test shared");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, "vx test shared");  // parameters ignored
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The second create asked for a set event. A timeout shows that it did not change the state of
  // the first.
  EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), (DWORD)WAIT_TIMEOUT);  // auto-reset, as first created

  // Events and mutexes share one set of names, so a name in use by another kind is refused and not
  // opened.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "vx test shared"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "vx test missing"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A long name works and stays distinct from another long name with the same start.
  std::string long_a(250, 'x'), long_b = long_a;
  // The names share their first 249 characters and differ in the last. Were they cut short to the
  // same key, the second create would report an existing object and the wait on it would succeed,
  // since the first event starts set.
  long_b.back() = 'y';
  HANDLE la = CreateEventA(nullptr, TRUE, TRUE, long_a.c_str());
  HANDLE lb = CreateEventA(nullptr, TRUE, FALSE, long_b.c_str());
  ASSERT_NE(la, nullptr);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(lb, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(la);
  CloseHandle(lb);
  // Names with path characters are names, not paths.
  HANDLE odd = CreateEventA(nullptr, TRUE, FALSE, "Global\\vx/../odd name");
  EXPECT_NE(odd, nullptr);
  // Opened without the Global prefix and through the wide call: both forms have to lead to the
  // same event.
  HANDLE wide = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"vx/../odd name");
  EXPECT_NE(wide, nullptr);
  CloseHandle(odd);
  CloseHandle(wide);
  CloseHandle(a);
  CloseHandle(b);
}

// Child: takes the mutex, says so, and hangs until killed.
VX_CHILD(hold_mutex) {
  // Created without first ownership, so the wait below is what takes the mutex, whichever process
  // made it.
  HANDLE m = CreateMutexA(nullptr, FALSE, "vx test mutex");
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, "vx test held");
  if (!m || !held) return 2;
  if (WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) return 3;
  SetEvent(held);
  // The mutex is deliberately not released. Should the parent's kill not come, the child ends with
  // 0 and the parent's check of the exit code fails.
  Sleep(60000);
  return 0;
}

TEST(NamedMutexes, HolderKilledIsReportedAbandonedToTheNextWaiter) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "vx test mutex");
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, "vx test held");
  ASSERT_NE(m, nullptr);
  pid_t child = vx::test::SpawnChild("hold_mutex");
  ASSERT_EQ(WaitForSingleObject(held, 20000), WAIT_OBJECT_0);
  // A look without waiting: the mutex must be seen as held by the other process, and the parent
  // must not come to own it here.
  EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_TIMEOUT);

  // The thread writes both values and the test reads them after join, so they need no lock.
  DWORD result = 0;
  int64_t waited = 0;
  std::thread waiter([&] {
    auto start = Clock::now();
    result = WaitForSingleObject(m, 20000);  // blocked when the holder dies
    waited = ElapsedMs(start);
    // Ownership belongs to the thread whose wait returned, also when the result is abandoned. The
    // release must therefore happen in this thread, or the main thread's wait further down would
    // find the mutex held.
    if (result == WAIT_ABANDONED_0) ReleaseMutex(m);
  });
  // Time for the thread to block, so that the holder dies during the wait and not before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGKILL);
  // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(vx::test::WaitChild(child), 128 + SIGKILL);
  waiter.join();
  EXPECT_EQ(result, WAIT_ABANDONED_0);
  EXPECT_LT(waited, 10000);
  // Released by the waiter: free and no longer abandoned.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
  CloseHandle(held);
}

// Child: releases the semaphore the parent waits on together with a local event.
VX_CHILD(release_semaphore) {
  // The right to change the state is enough for a release. The semaphore must exist already, as
  // the parent creates it before the start.
  HANDLE s = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, "vx test semaphore");
  if (!s) return 2;
  // Gives the parent time to be inside its wait, so the release has to wake it.
  Sleep(100);
  return ReleaseSemaphore(s, 1, nullptr) ? 0 : 1;
}

TEST(NamedSemaphores, AWaitMixesLocalAndNamedObjects) {
  HANDLE s = CreateSemaphoreA(nullptr, 0, 5, "vx test semaphore");
  HANDLE local = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(s, nullptr);
  HANDLE both[2] = {local, s};
  pid_t child = vx::test::SpawnChild("release_semaphore");
  // The result is WAIT_OBJECT_0 plus the index of the object that ended the wait. The semaphore
  // stands at index 1, and the local event is still unset.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(vx::test::WaitChild(child), 0);
  EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);  // the one count was taken

  // A local set wakes the same mixed wait, and a wait for all needs both.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(local);
  });
  // The semaphore is back at zero, so just the event at index 0 can end this wait. It is a
  // manual-reset event and stays set for the two waits for all that follow.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0);
  setter.join();
  // One of the two objects is ready, which must not be enough when all are asked for.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), (DWORD)WAIT_TIMEOUT);
  // Two counts are added: the wait for all takes one, the single wait after it takes the other.
  ReleaseSemaphore(s, 2, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);  // one of two counts left
  CloseHandle(s);
  CloseHandle(local);
}

// The exit code tells the parent which step failed: 2 for a mapping that was not there already, 3
// for no view, 4 for the wrong text.
VX_CHILD(read_and_answer_mapping) {
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, "vx test map");
  if (!m || GetLastError() != ERROR_ALREADY_EXISTS) return 2;
  // A length of 0 maps the whole 8192 bytes, so the answer at offset 4096 lies inside the view.
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!p) return 3;
  if (std::strcmp(p, "from parent") != 0) return 4;
  std::strcpy(p + 4096, "from child");
  UnmapViewOfFile(p);
  CloseHandle(m);
  return 0;
}

TEST(FileMappings, NamedMappingIsSharedZeroFilledAndReportsExisting) {
  // Here the commit flag is given and in the child it is not, yet both must get the same mapping.
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 8192,
                                "vx test map");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(p[i], 0) << i;
  std::strcpy(p, "from parent");
  pid_t child = vx::test::SpawnChild("read_and_answer_mapping");
  // The child has ended before its answer is read, so no other signal between the two is needed.
  EXPECT_EQ(vx::test::WaitChild(child), 0);
  EXPECT_STREQ(p + 4096, "from child");
  // The view keeps the mapping alive after its handle is closed.
  CloseHandle(m);
  // Opening succeeds just while something holds the name, and by now that is the view alone.
  HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "vx test map");
  EXPECT_NE(again, nullptr);
  EXPECT_STREQ(p, "from parent");
  EXPECT_TRUE(UnmapViewOfFile(p));
  // The address is no longer a view, so a second unmap has to fail.
  EXPECT_FALSE(UnmapViewOfFile(p));
  CloseHandle(again);

  SYSTEM_INFO info;
  GetSystemInfo(&info);
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(small, nullptr);
  // A view must start at a multiple of the allocation granularity, and half of it is none.
  EXPECT_EQ(MapViewOfFile(small, FILE_MAP_READ, 0, info.dwAllocationGranularity / 2, 10), nullptr);
  // 200 bytes are more than the 100 the mapping was made with, so the view is refused and not
  // shortened.
  EXPECT_EQ(MapViewOfFile(small, FILE_MAP_READ, 0, 0, 200), nullptr);
  CloseHandle(small);
}

// Child: leaves a set event and a written mapping behind when it ends.
VX_CHILD(leave_objects_behind) {
  // The event is created set and the mapping gets text, so that either would be noticed if it
  // passed on to the next holder.
  HANDLE e = CreateEventA(nullptr, TRUE, TRUE, "vx test stale event");
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                "vx test stale map");
  if (!e || !m) return 2;
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  if (!p) return 3;
  std::strcpy(p, "old");
  _exit(0);  // no clean-up, as a crash would leave it
}

TEST(NamedObjects, ANameWhoseHoldersHaveEndedStartsAfresh) {
  pid_t child = vx::test::SpawnChild("leave_objects_behind");
  // The child must be gone before the checks, since a living holder would keep both names in use.
  ASSERT_EQ(vx::test::WaitChild(child), 0);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "vx test stale event"), nullptr);
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "vx test stale event");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  // The child's event was set and this one is created unset: a timeout shows that the old state is
  // gone.
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                "vx test stale map");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  // The first byte would be the 'o' of "old" if the child's memory had been taken over.
  EXPECT_EQ(p[0], 0);
  UnmapViewOfFile(p);
  CloseHandle(m);
  CloseHandle(e);
}

}  // namespace
