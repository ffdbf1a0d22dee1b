// Events, mutexes, semaphores, threads and the waits on them, within one process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Exercises the Win32-style waitable objects (events, mutexes, semaphores and threads) and
// critical sections with real threads in one process. A wait with a time-out of 0 serves as a
// poll: it shows whether an object is signalled, but also takes an auto-reset event, a semaphore
// count or a mutex when it succeeds, so the order of the checks matters. Timed checks use a steady
// clock with generous upper limits, so that a busy machine does not fail them. Helper threads are
// joined before the locals and handles they use go away.
int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Owns the handles of one test and closes them when the test ends, also when an ASSERT returns
// early. A handle that the test closes itself, or that closes by itself, must not be added, or it
// would be closed twice.
struct Handles {
  std::vector<HANDLE> h;
  ~Handles() {
    for (HANDLE x : h) CloseHandle(x);
  }
  HANDLE Add(HANDLE x) {
    h.push_back(x);
    return x;
  }
};

TEST(Events, ManualResetStaysSetAutoResetReleasesOneWaiter) {
  Handles hs;
  HANDLE manual = hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE automatic = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(manual);
  // Two polls in a row succeed because a manual-reset event stays set until ResetEvent; the
  // auto-reset event below is cleared by the first successful wait.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

  SetEvent(automatic);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);

  // One set of an auto-reset event releases exactly one of several blocked threads.
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      if (WaitForSingleObject(automatic, 3000) == WAIT_OBJECT_0) ++released;
    });
  // Gives the three threads time to block, so that the set meets waiters and not just an idle
  // event.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SetEvent(automatic);
  // Time for a second thread to get through if the event wrongly released more than one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(released.load(), 1);
  SetEvent(automatic);
  SetEvent(automatic);  // the second set may land before a waiter takes the first
  // An event holds a state, not a count, so two quick sets can merge into one and free a single
  // thread. Up to three more sets, 100 ms apart, free whoever is left.
  for (int i = 0; i < 3 && released.load() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(automatic);
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(released.load(), 3);
}

TEST(Waits, SetFromAnotherThreadWakesAWaiterPromptly) {
  Handles hs;
  HANDLE event = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(event);
  });
  auto start = Clock::now();
  // If the set came before this wait, the event would stay signalled until taken, so the wait
  // can't miss it and hang.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_LT(ElapsedMs(start), 1000);
  setter.join();
}

TEST(Waits, AnyReturnsLowestSignalledIndexAndConsumesOnlyThatObject) {
  Handles hs;
  HANDLE e[4];
  for (auto& x : e) x = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // Set in the order 3, 1, 2 but expected back as 1, 2, 3: the position in the array decides, not
  // the time of the set. Each success clears just the event it reports, so the others remain for
  // the next calls.
  SetEvent(e[3]);
  SetEvent(e[1]);
  SetEvent(e[2]);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 3);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), (DWORD)WAIT_TIMEOUT);
}

TEST(Waits, TimeOutsAreHonoured) {
  Handles hs;
  // Neither event is ever set, so a time-out is the only right result.
  HANDLE e[2] = {hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
                 hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr))};
  struct Case {
    BOOL all;
    DWORD ms;
  } cases[] = {{FALSE, 0}, {FALSE, 150}, {TRUE, 150}};
  for (const Case& c : cases) {
    auto start = Clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, e, c.all, c.ms), (DWORD)WAIT_TIMEOUT);
    int64_t took = ElapsedMs(start);
    // Allows for a wait that ends up to 5 ms early, so 150 must last at least 145. Zero is handled
    // apart because 0 - 5 would wrap round in the unsigned DWORD.
    EXPECT_GE(took, c.ms ? c.ms - 5 : 0) << c.ms;
    EXPECT_LT(took, c.ms + 1000) << c.ms;
  }
}

TEST(Waits, AllWaitsUntilEveryObjectAndTakesThemTogether) {
  Handles hs;
  HANDLE e[2] = {hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
                 hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr))};
  SetEvent(e[0]);
  // One signalled is not enough, and the wait must not consume it.
  EXPECT_EQ(WaitForMultipleObjects(2, e, TRUE, 50), (DWORD)WAIT_TIMEOUT);
  // Proves that the failed wait left e[0] set. This poll takes the event, so it has to be set
  // again below.
  EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0);
  SetEvent(e[0]);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(e[1]);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, e, TRUE, 3000), WAIT_OBJECT_0);
  setter.join();
  // Both events must have been cleared by the successful wait; one left set would be reported
  // here.
  EXPECT_EQ(WaitForMultipleObjects(2, e, FALSE, 0), (DWORD)WAIT_TIMEOUT);
}

TEST(Waits, BadArgumentsFail) {
  Handles hs;
  HANDLE e = hs.Add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  // The same handle twice is refused when waiting for all, but accepted when waiting for any.
  HANDLE twice[2] = {e, e};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777770), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // A handle that is not waitable (a memory block is not even a kernel handle; a find handle is).
  WIN32_FIND_DATAA data;
  std::string root = std::getenv("VENDRIX_ROOT");
  HANDLE find = FindFirstFileA((root + "/*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(find, 0), WAIT_FAILED);
  FindClose(find);
  // FindClose has already given up the handle, so a second close must fail.
  EXPECT_FALSE(CloseHandle(find));
}

TEST(Mutexes, RecursiveOwnershipAndReleaseByOwnerOnly) {
  Handles hs;
  // Created already owned by this thread, which counts as the first of its two acquisitions.
  HANDLE m = hs.Add(CreateMutexA(nullptr, TRUE, nullptr));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: recursion 2
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_TIMEOUT);
    // A thread that does not own the mutex can't release it. The error is read inside this thread
    // because each thread has its own last error.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  // One release of two leaves the count at 1, so another thread must still be shut out.
  std::thread still_held([&] { EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_TIMEOUT); });
  still_held.join();
  EXPECT_TRUE(ReleaseMutex(m));
  // Both acquisitions have been given back, so this thread no longer owns the mutex and a third
  // release fails.
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread now_free([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  now_free.join();
}

TEST(Mutexes, OwnerThreadEndingAbandonsItToTheNextWaiter) {
  Handles hs;
  HANDLE m = hs.Add(CreateMutexA(nullptr, FALSE, nullptr));
  std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  // The owner ends without releasing. Joining first makes sure that the mutex is abandoned before
  // the wait below begins.
  owner.join();
  // The mutex sits at index 1 to show that the index is added to the abandoned result too. The
  // event at 0 is never set.
  HANDLE both[2] = {hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_ABANDONED_0 + 1);
  // Now owned normally by us.
  EXPECT_TRUE(ReleaseMutex(m));
  // Abandonment is reported once; after a proper release the mutex is acquired in the ordinary
  // way.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Semaphores, CountsAndMaximum) {
  Handles hs;
  // Starts at 2 with a maximum of 3, so two polls succeed and the third finds the count at 0.
  HANDLE s = hs.Add(CreateSemaphoreA(nullptr, 2, 3, nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  // Releasing 3 filled the count from 0 to its maximum, so even one more is refused.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  // A starting count above the maximum is refused at creation, with a null handle.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 4, 3, nullptr), nullptr);
}

// Hands the start parameter back as the exit code, so the test can see that both made the trip.
DWORD WINAPI ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }
// ExitThread does not return, so the body needs no return statement.
DWORD WINAPI CallExitThread(LPVOID) {
  ExitThread(42);
}

TEST(Threads, ExitCodesSuspendAndWaitingOnTheHandle) {
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(7), CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  // The suspended thread has not run its body, so its handle stays unsignalled and its exit code
  // reads as still active.
  EXPECT_EQ(WaitForSingleObject(t, 100), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call: 1 means that this call set the
  // thread running.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);

  t = CreateThread(nullptr, 0, CallExitThread, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // A duplicate outlives the original.
  HANDLE copy = nullptr;
  // The close-source flag gives up t as part of the copy, so closing t afterwards fails. The copy
  // still refers to the ended thread and remains signalled.
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), t, GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  EXPECT_FALSE(CloseHandle(t));
  EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
  CloseHandle(copy);
}

std::atomic<int> g_began{0};
void CDECL BeginThreadBody(void* event) {
  // Counted before the event is set, so the test reads 1 as soon as its wait returns.
  ++g_began;
  SetEvent(static_cast<HANDLE>(event));
}

TEST(Threads, BeginThreadRunsAndItsHandleClosesItself) {
  Handles hs;
  HANDLE done = hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The handle is not added to hs because it is closed when the thread ends; a failed start
  // returns -1 here, not null.
  uintptr_t h = _beginthread(BeginThreadBody, 0, done);
  ASSERT_NE(h, static_cast<uintptr_t>(-1));
  EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(g_began.load(), 1);
  // The handle goes away by itself once the thread has ended.
  DWORD result = 0;
  // The body sets the event before the thread has fully ended, so the handle may stay valid a
  // little longer. It is polled every 5 ms for about a second, until the wait reports it as
  // invalid.
  for (int i = 0; i < 200; ++i) {
    result = WaitForSingleObject(reinterpret_cast<HANDLE>(h), 0);
    if (result == WAIT_FAILED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(result, WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(CriticalSections, AreRecursiveAndExclude) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // Tried from another thread, since the owner would simply enter once more.
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
  other.join();
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // A plain long, guarded by the critical section alone. If two threads were ever inside together,
  // increments could be lost and the total would fall short of 4 * 10000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
}

TEST(Handles, PseudoHandlesAndLastErrorPerThread) {
  HANDLE self = nullptr;
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it. Duplicating it
  // gives a real handle to this thread, which has to be closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(WaitForSingleObject(self, 0), (DWORD)WAIT_TIMEOUT);  // we are running
  CloseHandle(self);
  SetLastError(1234);
  std::thread other([] {
    // A new thread starts with no error, and the 99 it sets must not replace the 1234 of the
    // thread that started it.
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(99);
  });
  other.join();
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
