// Threads, events, mutexes and waits of the kernel services, including the
// cases where a thread ends while holding a mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "plat/kernel.h"

using namespace plat;

namespace {

// Thread body that gives back its parameter as the exit code, so the pointer value 42 becomes exit
// code 42; with a null parameter it ends at once with code 0.
DWORD ReturnParam(LPVOID p) {
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

// Runs `body` on a new kernel thread and waits for it to end.
template <class F>
void OnOtherThread(F body) {
    // A lambda without captures converts to the plain thread function pointer; it reaches `body`
    // through the parameter, which points at this call's own copy, kept alive while the wait below
    // runs.
    auto run = [](LPVOID p) -> DWORD {
        (*static_cast<F*>(p))();
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, run, &body, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // ASSERT in this void helper only returns from the helper, so a wait failure is reported but
    // the calling test goes on.
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
}

TEST(KernelThreads, ThreadHandleSignalsAtEndWithExitCodeAndId) {
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    // A thread handle stays signalled after the thread ends, so a second wait with zero timeout
    // succeeds as well.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(t));
}

TEST(KernelThreads, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    auto run = [](LPVOID p) -> DWORD {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, run, &ran, CREATE_SUSPENDED, nullptr);
    // The 50 ms wait must time out, because a thread created with CREATE_SUSPENDED has not run its
    // body yet.
    EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, which lets it run.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    CloseHandle(t);
}

// An auto-reset event does not count sets: two SetEvent calls leave one signal, which the first
// wait takes, so the second wait times out.
TEST(KernelThreads, AutoResetEventSetTwiceReleasesOneWait) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(KernelThreads, AutoResetEventWakesExactlyOneOfTwoWaiters) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    struct Ctx {
        HANDLE e;
        std::atomic<int>* woken;
    } ctx{e, &woken};
    auto waiter = [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        if (WaitForSingleObject(c->e, 10000) == WAIT_OBJECT_0) c->woken->fetch_add(1);
        return 0;
    };
    HANDLE a = CreateThread(nullptr, 0, waiter, &ctx, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, waiter, &ctx, 0, nullptr);
    // One set of the auto-reset event must wake exactly one of the two waiters, which then adds 1
    // and ends.
    SetEvent(e);
    HANDLE both[] = {a, b};
    // Waiting for any of the two threads returns WAIT_OBJECT_0 plus the index of an ended thread,
    // so the result is below WAIT_OBJECT_0 + 2.
    EXPECT_LT(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 2);  // one waiter ended
    // The pause gives a wrongly woken second waiter time to add its 1 before the count is checked.
    Sleep(50);
    EXPECT_EQ(woken.load(), 1);
    SetEvent(e);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(e);
}

TEST(KernelThreads, ManualResetEventReleasesEveryWaitUntilReset) {
    // Created manual-reset and already signalled, so waits keep succeeding without clearing it
    // until ResetEvent.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(KernelThreads, MutexIsReentrantAndFreedAfterMatchingReleases) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // Taken twice and released once, so the owner still holds the mutex with a count of 1.
    EXPECT_TRUE(ReleaseMutex(m));
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);  // still held once
        SetLastError(0);
        // A thread that does not own the mutex cannot release it: the call fails and sets
        // ERROR_NOT_OWNER.
        EXPECT_FALSE(ReleaseMutex(m));  // not the owner
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    EXPECT_TRUE(ReleaseMutex(m));
    // After two takes and two releases the count is 0, so a third release fails.
    EXPECT_FALSE(ReleaseMutex(m));  // one release too many
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
    });
    CloseHandle(m);
}

// Two threads hand one mutex back and forth many times. A release that
// missed a waiter would leave it asleep until its wait timed out; a take
// that was not exclusive would lose increments of the plain counter.
TEST(KernelThreads, ContendedMutexWakesEveryWaiterAndExcludes) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    constexpr int kRounds = 10000;
    long counter = 0;
    std::atomic<int> timeouts{0}, ready{0};
    auto work = [&] {
        ++ready;
        // Spin until both threads have arrived, so that their rounds overlap and they compete for
        // the mutex.
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForSingleObject(m, 5000) != WAIT_OBJECT_0) {
                ++timeouts;
                continue;
            }
            // Reading the counter and writing it back in two steps loses increments if the other
            // thread gets in between, which only the mutex prevents.
            const long seen = counter;
            if (i % 8 == 0) Sleep(0);  // hold it a while: the other thread comes to wait
            counter = seen + 1;
            ReleaseMutex(m);
        }
    };
    auto run = [](LPVOID p) -> DWORD {
        (*static_cast<decltype(work)*>(p))();
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, run, &work, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The test's own thread is the second worker.
    work();
    ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_EQ(timeouts.load(), 0);
    // Each of the two threads adds kRounds, 2 × 10000 = 20000.
    EXPECT_EQ(counter, 2L * kRounds);
    CloseHandle(m);
}

TEST(KernelThreads, MutexOfEndedOwnerIsAbandonedOnce) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    // The other thread ends while it still holds the mutex.
    OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    // The first wait after the owner ended returns WAIT_ABANDONED and gives ownership to this
    // thread, so the release below succeeds.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    // In a list the abandoned mutex reports its index.
    OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE list[] = {e, m};
    // The event stays unsignalled, so only the mutex at index 1 is ready: WAIT_ABANDONED_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, 1000), WAIT_ABANDONED_0 + 1);
    // Gives back the ownership that the abandoned wait handed to this thread.
    ReleaseMutex(m);
    CloseHandle(e);
    CloseHandle(m);
}

TEST(KernelThreads, WaitForAnyReportsLowestSignalledIndexAndTakesOnlyIt) {
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE c = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE list[] = {a, b, c};
    // `a` is unsignalled and `b` and `c` start signalled; wait-for-any takes the lowest ready
    // index, 1, and resets only `b`.
    EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 20), WAIT_TIMEOUT);
    // A thread that ends wakes a wait on it.
    HANDLE t = CreateThread(nullptr, 0, ReturnParam, nullptr, 0, nullptr);
    HANDLE withThread[] = {a, t};
    // `a` stays unsignalled, so only the ending thread at index 1 can end the wait.
    EXPECT_EQ(WaitForMultipleObjects(2, withThread, FALSE, 10000), WAIT_OBJECT_0 + 1);
    for (HANDLE h : {a, b, c, t}) CloseHandle(h);
}

TEST(KernelThreads, WaitForAllTakesNothingUntilAllAreSignalled) {
    HANDLE a = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE list[] = {a, b};
    // `b` is not signalled, so waiting for all times out and leaves `a` signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // a was left signalled
    SetEvent(a);
    SetEvent(b);
    // Both are set now; waiting for all takes both auto-reset events at once, which leaves each
    // one unsignalled.
    EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(KernelThreads, BadHandlesFailWithoutCrashing) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    struct Case {
        const char* what;
        bool failed;
    };
    SetLastError(0);
    HANDLE dup[] = {m, m};
    // The array's braced initializers run in order, so every case sees the state left by the cases
    // before it, such as `e` already being closed.
    Case cases[] = {
        {"wait on closed", WaitForSingleObject(e, 0) == WAIT_FAILED},
        {"set closed", !SetEvent(e)},
        {"close twice", !CloseHandle(e)},
        {"null handle", WaitForSingleObject(nullptr, 0) == WAIT_FAILED},
        {"invalid value", WaitForSingleObject(INVALID_HANDLE_VALUE, 0) == WAIT_FAILED},
        {"event as mutex", !SetEvent(m)},
        {"mutex release via event call", !ResetEvent(m)},
        {"same handle twice", WaitForMultipleObjects(2, dup, FALSE, 0) == WAIT_FAILED},
        {"no handles", WaitForMultipleObjects(0, dup, FALSE, 0) == WAIT_FAILED},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.what;
    // Last error was cleared before the cases, so a nonzero value shows that the failing calls set
    // it.
    EXPECT_NE(GetLastError(), 0u);
    CloseHandle(m);
}

TEST(KernelThreads, LastErrorIsPerThread) {
    SetLastError(1234);
    // A new thread starts with last error 0, and its SetLastError(99) leaves the 1234 set on this
    // thread unchanged.
    OnOtherThread([] {
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(99);
    });
    EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
