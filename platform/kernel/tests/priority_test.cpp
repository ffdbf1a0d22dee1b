// The process's priority class and a thread's priority are set and read back apart from each
// other, also in a program started under `nice`, where the normal class keeps the nice it was
// started with.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/kernel/kernel.h"
#include "platform/kernel/priority.h"

namespace {

// On Linux the nice value belongs to a thread, and 0 stands for the calling one, so this reads the
// value of the test's main thread.
int OwnNice() { return getpriority(PRIO_PROCESS, 0); }

// The normal class starts from the base and the high class 10 below it, while the idle class
// starts from 19 whatever the base is. The thread's priority then shifts that: base 5 gives 5 + 5
// = 10 for below normal and 5 - 10 = -5 for highest, and the idle class with above normal gives 19
// - 5 = 14. Results are held within -20 and 19.
TEST(Priorities, NiceValuesWithinTheClassFromTheStartingNice) {
  struct Case {
    int base;
    DWORD priority_class;
    int priority;
    int nice;
  } cases[] = {
      {0, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, 0},
      {5, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, 5},  // started under nice
      {5, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL, 10},
      {5, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST, -5},
      {5, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_IDLE, 19},
      {5, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, 19},
      {5, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_ABOVE_NORMAL, 14},
      {5, HIGH_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, -5},
      {0, REALTIME_PRIORITY_CLASS, THREAD_PRIORITY_TIME_CRITICAL, -20},  // no lower than Linux allows
      {15, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST, 19},            // no higher either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.priority_class << " " << c.priority);
    EXPECT_EQ(vx::kernel::NiceFor(c.base, c.priority_class, c.priority), c.nice);
  }
}

// The idle printing of the send sheet: class and thread go idle, then come back in turn.
TEST(Priorities, RestoringTheThreadLeavesTheClassOfAProgramStartedUnderNice) {
  // Any process may raise its nice value, but going back from 19 to 5 takes privileges.
  if (geteuid() != 0) GTEST_SKIP() << "lowering the nice value again needs privileges";
  ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);  // as `nice -n 5` would start us
  HANDLE process = GetCurrentProcess(), thread = GetCurrentThread();
  // A nice of 5 must still read as the normal class, since it is where the program began and not
  // something the class caused.
  ASSERT_EQ(GetPriorityClass(process), DWORD(NORMAL_PRIORITY_CLASS));

  ASSERT_TRUE(SetPriorityClass(process, IDLE_PRIORITY_CLASS));
  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
  EXPECT_EQ(GetPriorityClass(process), DWORD(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  EXPECT_EQ(OwnNice(), 19);

  ASSERT_TRUE(SetPriorityClass(process, NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE) << "the class leaves the thread's priority";
  // The class is normal again, but an idle thread sits at 19 in that class too, so the nice value
  // does not move yet.
  EXPECT_EQ(OwnNice(), 19);
  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetPriorityClass(process), DWORD(NORMAL_PRIORITY_CLASS)) << "the thread leaves the class";
  EXPECT_EQ(OwnNice(), 5) << "back at the nice the program was started with";
}

TEST(Priorities, AClassChangeMovesEveryThreadWithItsOwnPriority) {
  if (geteuid() != 0) GTEST_SKIP() << "lowering the nice value again needs privileges";
  // Keeps the worker alive and blocked while its nice value is read from outside.
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD tid = 0;
  HANDLE worker = CreateThread(nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(e, 10000); }, go, 0, &tid);
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(SetThreadPriority(worker, THREAD_PRIORITY_BELOW_NORMAL));
  // Read here and not taken as 0, because the test run may itself be under nice or an earlier test
  // may have changed it.
  const int base = OwnNice();
  // The id from CreateThread is used as the Linux thread id, which makes the worker's own nice
  // value readable.
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), std::min(base + 5, 19));

  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
  // The class moves the base by -10 and the worker keeps its own +5. From base 0 the worker goes
  // to -5 and the main thread to -10.
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), std::max(base - 5, -20));
  EXPECT_EQ(OwnNice(), std::max(base - 10, -20));
  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), std::min(base + 5, 19));
  EXPECT_EQ(OwnNice(), base);
  EXPECT_EQ(GetThreadPriority(worker), THREAD_PRIORITY_BELOW_NORMAL);

  // An unknown value must be refused without touching the class in force, as the next line checks.
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234)) << "not a class";
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  CloseHandle(go);
}

}  // namespace
