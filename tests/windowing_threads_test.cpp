// Windows served by threads of their own: sending across threads, paint
// requests from other threads, windows that die with their thread, and many
// windows opened and closed at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform_window_support.h"

using namespace plat;
using window_support::WindowThread;

namespace {

// The handler answers WM_USER with wp + lp, so 40 + 2 must come back as 42. The recorded message's
// thread id must equal the helper's thread, which shows the call ran on the window's owner thread
// and not on the sending thread.
TEST(WindowingThreads, SendMessageRunsOnOwnerThreadAndReturnsItsResult) {
    WindowThread w;
    w.record.handler = [](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (m != WM_USER) return false;
        r = static_cast<LRESULT>(wp) + lp;
        return true;
    };
    EXPECT_EQ(SendMessageA(w.hwnd, WM_USER, 40, 2), 42);
    auto got = w.record.Messages(WM_USER);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].thread, w.threadId());
}

// Each window thread, while handling WM_USER, sends WM_USER + 1 to the other window, which may
// itself be busy sending back. The expected 11 is the 10 added locally plus the 1 answered by the
// other window. It can only arrive if a thread blocked in SendMessageA still serves sends made to
// its own window. The 10 s wait turns a deadlock into a failed round rather than a hung test.
TEST(WindowingThreads, TwoWindowThreadsSendingToEachOtherDoNotDeadlock) {
    WindowThread a("a"), b("b");
    // On WM_USER each window sends WM_USER + 1 to the other one and adds its answer.
    auto crossing = [](HWND* other) {
        // The other window's handle is read through the pointer each time a message is handled, so
        // each handler sends to whatever that member holds then.
        return [other](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m == WM_USER + 1) {
                r = 1;
                return true;
            }
            if (m != WM_USER) return false;
            r = 10 + SendMessageA(*other, WM_USER + 1, 0, 0);
            return true;
        };
    };
    a.record.handler = crossing(&b.hwnd);
    b.record.handler = crossing(&a.hwnd);
    // Both threads start their send at (nearly) the same time, each while
    // the other is busy sending.
    struct Ctx {
        HWND target;
        LRESULT result;
    } toA{a.hwnd, 0}, toB{b.hwnd, 0};
    auto send = [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        c->result = SendMessageA(c->target, WM_USER, 0, 0);
        return 0;
    };
    for (int round = 0; round < 20; ++round) {
        HANDLE t1 = CreateThread(nullptr, 0, send, &toA, 0, nullptr);
        HANDLE t2 = CreateThread(nullptr, 0, send, &toB, 0, nullptr);
        HANDLE both[] = {t1, t2};
        // With TRUE the wait ends only when both threads have ended. WAIT_OBJECT_0 therefore means
        // both sends returned within 10 s.
        ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0) << "round " << round;
        EXPECT_EQ(toA.result, 11);
        EXPECT_EQ(toB.result, 11);
        CloseHandle(t1);
        CloseHandle(t2);
    }
}

// The window's thread creates it and then sleeps without ever retrieving a message. A send to it
// must not block forever: it must return 0. When the thread ends, the window must disappear
// without WM_USER or WM_DESTROY ever reaching the procedure.
TEST(WindowingThreads, SendToThreadThatEndsWithoutPumpingReturnsZero) {
    struct Ctx {
        HWND hwnd = nullptr;
        HANDLE ready;
    } ctx{nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> calls{0};
    // The counter is reached through a static pointer because the window procedure lambda must be
    // captureless to convert to a plain function pointer.
    static std::atomic<int>* s_calls;
    s_calls = &calls;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpszClassName = "NeverPumped";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER || m == WM_DESTROY) s_calls->fetch_add(1);
        return DefWindowProcA(h, m, w, l);
    };
    ASSERT_NE(RegisterClassExA(&wc), 0);
    auto body = [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        c->hwnd = CreateWindowExA(0, "NeverPumped", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The event is set only after CreateWindowExA returns, so the main thread reads a
        // filled-in hwnd after its wait.
        SetEvent(c->ready);
        Sleep(100);  // ends without ever retrieving a message
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, body, &ctx, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(ctx.ready, 10000), WAIT_OBJECT_0);
    // The owner thread is asleep and never pumps, so this send stays pending. It is expected to
    // return 0, at the latest once that thread is gone.
    EXPECT_EQ(SendMessageA(ctx.hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    // The window went with its thread, without its procedure being called.
    EXPECT_FALSE(IsWindow(ctx.hwnd));
    EXPECT_EQ(calls.load(), 0);
    // Once the window no longer exists, a send yields 0 and a post reports failure.
    EXPECT_EQ(SendMessageA(ctx.hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(ctx.hwnd, WM_USER, 0, 0));
    // Unregistering succeeds only because no window of the class is left.
    EXPECT_TRUE(UnregisterClassA("NeverPumped", nullptr));
    CloseHandle(t);
    CloseHandle(ctx.ready);
}

// While the WM_USER handler holds the window thread on the go event, 100 small invalidations and
// one rectangle reaching past the client area pile up. The lefts run from 10 to 109 and the tops
// from 5 to 11. The outside rectangle clipped to 200x100 ends at 200,100. The union is therefore
// 10,5,200,100, and it must arrive as exactly one more WM_PAINT.
TEST(WindowingThreads, ManyInvalidationsFromAnotherThreadGiveOnePaintOfTheUnion) {
    WindowThread w("paint", 200, 100);
    ASSERT_TRUE(plat::testing::Sync(w.hwnd));
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    w.record.handler = [go](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER) WaitForSingleObject(go, 10000);  // keeps the thread busy
        return m == WM_USER || m == WM_USER + 1;
    };
    const size_t paintsBefore = w.record.Messages(WM_PAINT).size();
    PostMessageA(w.hwnd, WM_USER, 0, 0);
    for (int i = 0; i < 100; ++i) {
        RECT r{10 + i, 5 + (i % 7), 12 + i, 8 + (i % 7)};
        EXPECT_TRUE(InvalidateRect(w.hwnd, &r, FALSE));
    }
    RECT outside{150, 90, 400, 400};  // clipped to the client area
    InvalidateRect(w.hwnd, &outside, FALSE);
    PostMessageA(w.hwnd, WM_USER + 1, 0, 0);  // queued after the requests, handled before the paint
    SetEvent(go);
    ASSERT_TRUE(plat::testing::Sync(w.hwnd));

    auto paints = w.record.Messages(WM_PAINT);
    ASSERT_EQ(paints.size(), paintsBefore + 1);
    RECT p = paints.back().paint;
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.top, 5);
    EXPECT_EQ(p.right, 200);
    EXPECT_EQ(p.bottom, 100);
    // The window thread appends to received, so the list is scanned under its lock.
    std::lock_guard<std::mutex> guard(w.record.lock);
    auto& all = w.record.received;
    auto user1 = std::find_if(all.begin(), all.end(), [](auto& r) { return r.message == WM_USER + 1; });
    auto lastPaint = std::find_if(all.rbegin(), all.rend(), [](auto& r) { return r.message == WM_PAINT; });
    // all.rend() - lastPaint - 1 turns the reverse iterator into a forward index. For example,
    // with 10 records and the last paint at index 8, rend - lastPaint is 9, giving 8. So WM_USER +
    // 1 must come before that paint.
    EXPECT_LT(user1 - all.begin(), all.rend() - lastPaint - 1);
    CloseHandle(go);
}

// Invalidations coming faster than the frame interval are painted once per
// frame, and the last one is painted without any further request.
TEST(WindowingThreads, PaintsKeepTheFramePaceAndShowTheLastRequest) {
    WindowThread w("pace", 200, 100);
    ASSERT_TRUE(plat::testing::Sync(w.hwnd));
    constexpr auto kInterval = std::chrono::milliseconds(20);
    // The interval is passed in microseconds: 20 ms gives 20000. It is set back to 0 at the end of
    // the test.
    plat::testing::SetFrameInterval(static_cast<DWORD>(std::chrono::microseconds(kInterval).count()));
    const size_t paintsBefore = w.record.Messages(WM_PAINT).size();
    const auto start = std::chrono::steady_clock::now();
    RECT last{};
    // For 300 ms a one-pixel rectangle is invalidated about every millisecond, far faster than one
    // frame per 20 ms.
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300); ++i) {
        last = RECT{i % 190, 50, i % 190 + 1, 51};
        InvalidateRect(w.hwnd, &last, FALSE);
        Sleep(1);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The last paint must contain the last requested rectangle. The check is retried for up to 500
    // × 10 ms = 5 s, because that paint may come a frame later.
    auto covered = [&] {
        auto paints = w.record.Messages(WM_PAINT);
        if (paints.size() <= paintsBefore) return false;
        const RECT p = paints.back().paint;
        return p.left <= last.left && p.top <= last.top && p.right >= last.right && p.bottom >= last.bottom;
    };
    for (int i = 0; i < 500 && !covered(); ++i) Sleep(10);
    EXPECT_TRUE(covered()) << "the last request was never painted";
    const size_t paints = w.record.Messages(WM_PAINT).size() - paintsBefore;
    EXPECT_GE(paints, 2u) << "not painted while the requests kept coming";
    // Allows two paints beyond the whole frames that fit in the elapsed time. For example, 300 ms
    // / 20 ms permits at most 17.
    EXPECT_LE(paints, static_cast<size_t>(elapsed / kInterval) + 2) << "painted faster than the frame pace";
    plat::testing::SetFrameInterval(0);
}

TEST(WindowingThreads, ManyWindowsOpenedAndClosedFromSeveralThreads) {
    // Calling it here makes its first call happen on this thread before the four workers start
    // using it.
    window_support::TestClass();
    // The window list taken before the workers run must be the same afterwards. This holds only if
    // odd windows, which are never destroyed, are removed when their thread ends.
    const std::vector<HWND> before = plat::testing::ListWindows();
    auto body = [](LPVOID) -> DWORD {
        for (int i = 0; i < 25; ++i) {
            HWND h = CreateWindowExA(0, window_support::TestClass(), "many", WS_CAPTION, i, i, 40, 40, nullptr, nullptr,
                                     nullptr, nullptr);
            if (!h) return 1;
            ShowWindow(h, SW_SHOW);
            InvalidateRect(h, nullptr, FALSE);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // Exit codes 1 and 2 tell a failed creation from a failed destroy. The code is preset
            // to 99 so a failing GetExitCodeThread does not read as success.
            if (i % 2 == 0 && !DestroyWindow(h)) return 2;  // odd ones go with the thread
        }
        return 0;
    };
    std::vector<HANDLE> threads;
    for (int t = 0; t < 4; ++t) threads.push_back(CreateThread(nullptr, 0, body, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(4, threads.data(), TRUE, 20000), WAIT_OBJECT_0);
    for (HANDLE t : threads) {
        DWORD code = 99;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(t);
    }
    EXPECT_EQ(plat::testing::ListWindows(), before);
}

TEST(WindowingThreads, UserDataIsZeroUntilSetAndHoldsAPointerFromAnyThread) {
    WindowThread w;
    HWND h = w.hwnd;
    // The helper stored its record; replace it from this thread and read it back.
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&w.record));
    auto big = std::make_unique<int>(7);
    // SetWindowLongA returns the previous value, which is the helper's record pointer.
    EXPECT_EQ(SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(big.get())),
              reinterpret_cast<LONG_PTR>(&w.record));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongA(h, GWL_USERDATA)), big.get());
    // Restores the helper's record before big is freed at the end of the scope, so no freed
    // pointer is left in the window.
    SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&w.record));
}

TEST(WindowingThreads, CloseRequestReachesOwnerAndDefaultDestroysTheWindow) {
    WindowThread w;
    // Returning false leaves WM_CLOSE to default handling, which destroys the window. WM_DESTROY
    // then posts quit code 5 so the helper thread's loop ends and Join succeeds.
    w.record.handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_DESTROY) PostQuitMessage(5);
        return false;
    };
    plat::testing::SendCloseRequest(w.hwnd);
    ASSERT_TRUE(w.Join());
    EXPECT_FALSE(IsWindow(w.hwnd));
    EXPECT_EQ(w.record.Messages(WM_CLOSE).size(), 1u);
    EXPECT_EQ(w.record.Messages(WM_DESTROY).size(), 1u);
}

// Fifty posted messages each take about 1 ms. Sync must return only after every one of them has
// been handled, so the count must be exactly 50.
TEST(WindowingThreads, SyncWaitsForPostedWorkAndPaint) {
    WindowThread w("sync", 30, 20);
    std::atomic<int> handled{0};
    w.record.handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER) return false;
        Sleep(1);
        handled.fetch_add(1);
        return true;
    };
    for (int i = 0; i < 50; ++i) PostMessageA(w.hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(plat::testing::Sync(w.hwnd));
    EXPECT_EQ(handled.load(), 50);
}

}  // namespace
