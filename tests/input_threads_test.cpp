// The input queues between threads: a producer typing while the program's
// thread reads with getch, what kbhit and getch do while another thread keeps
// the window's mutex past their 5000 ms limit, and clicks arriving while the
// program polls for them without any delay.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "window_helpers.h"

using namespace plat;
namespace pt = plat::testing;

namespace {

class KeyQueueThreads : public window_test::WindowTest {
  protected:
    void SetUp() override {
        const int id = initwindow(80, 60, "threads", 0, 0, false, false);
        ASSERT_GE(id, 0);
        hwnd_ = window_test::Handle(id);
    }
    HWND hwnd_ = nullptr;
};

TEST_F(KeyQueueThreads, ProducerAndGetchLoseNoKeyAndKeepTheOrder) {
    constexpr int kKeys = 4000;
    // Letters, with a special key every 97th: what getch must return, in order.
    std::vector<int> expected;
    for (int i = 0; i < kKeys; ++i) {
        if (i % 97 == 0) {
            expected.push_back(0);
            expected.push_back(KEY_F1 + i % 9);
        } else {
            expected.push_back('a' + i % 26);
        }
    }
    std::thread producer([this] {
        for (int i = 0; i < kKeys; ++i) {
            if (i % 97 == 0) {
                pt::FeedKeyPress(hwnd_, VK_F1 + static_cast<UINT>(i % 9));
            } else {
                const char text[2] = {static_cast<char>('a' + i % 26), 0};
                pt::FeedKeyPress(hwnd_, 'A' + static_cast<UINT>(i % 26), text);
            }
        }
    });
    // getch runs on a thread of its own, so that a key that never comes (a
    // code that is not queued) fails the test at once instead of hanging it.
    std::vector<int> got;
    got.reserve(expected.size());
    std::atomic<std::size_t> count{0};
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([&] {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            got.push_back(getch());
            count = i + 1;
        }
        SetEvent(done);
    });
    producer.join();
    ASSERT_TRUE(pt::Sync(hwnd_));
    // Every key is queued by now: getch takes the rest without waiting.
    const bool finished = WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(finished) << "getch returned " << count << " of the " << expected.size()
                          << " characters typed, then waited for more";
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
        pt::FeedKeyPress(hwnd_, 'Z', "z");  // lets the reader finish
        Sleep(1);
    }
    reader.join();
    CloseHandle(done);
    if (finished) {
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(KeyQueueThreads, PollingForClicksWithoutDelayLosesNoneAndStarvesNothing) {
    constexpr int kClicks = 2000;
    setmousequeuestatus(::WM_LBUTTONDOWN, true);
    std::atomic<int> handled{0};
    static std::atomic<int>* counter;
    counter = &handled;
    registermousehandler(::WM_LBUTTONDOWN, [](int, int) { counter->fetch_add(1); });
    std::thread producer([this] {
        // Far apart in time, so that no press becomes a double click.
        for (int i = 0; i < kClicks; ++i) {
            pt::FeedMouse(hwnd_, plat::WM_LBUTTONDOWN, i % 80, i / 80, 0, 1000000 + 1000 * i);
            if (i % 64 == 0) pt::Sync(hwnd_);  // stay below the 4096 points the queue keeps
        }
    });
    std::vector<int> got;
    while (static_cast<int>(got.size()) < kClicks) {
        if (!ismouseclick(::WM_LBUTTONDOWN)) continue;
        int x, y;
        getmouseclick(::WM_LBUTTONDOWN, x, y);
        got.push_back(y * 80 + x);
    }
    producer.join();
    std::vector<int> expected(kClicks);
    for (int i = 0; i < kClicks; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(handled.load(), kClicks);
    // The window thread still paints while the program polls.
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 10, 10);
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(pt::ScreenPixel(hwnd_, 5, 5), window_test::kWhite);
}

// Holds a window's mutex on a thread of its own until told to let go.
struct MutexHolder {
    explicit MutexHolder(HANDLE mutex) : mutex(mutex) {
        taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(taken, INFINITE);
    }
    ~MutexHolder() {
        Release();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(taken);
        CloseHandle(release);
    }
    void Release() { SetEvent(release); }
    static DWORD Run(LPVOID p) {
        auto* self = static_cast<MutexHolder*>(p);
        WaitForSingleObject(self->mutex, INFINITE);
        SetEvent(self->taken);
        WaitForSingleObject(self->release, INFINITE);
        ReleaseMutex(self->mutex);
        return 0;
    }
    HANDLE mutex;
    HANDLE taken;
    HANDLE release;
    HANDLE thread;
};

TEST_F(KeyQueueThreads, WithoutTheMutexKbhitSaysNoKeyAndGetchKeepsTrying) {
    pt::FeedKeyPress(hwnd_, 'Q', "q");
    ASSERT_TRUE(pt::Sync(hwnd_));
    WindowData* wd = TULO__GetWindowDataPtr(hwnd_);
    MutexHolder holder(wd->mutex);
    // kbhit gives up after 5000 ms without looking at the queue.
    EXPECT_EQ(kbhit(), 0);
    // getch gives up its first wait too, then tries again and gets the key
    // once the holder lets go (about a second into its second wait).
    std::thread releaser([&holder] {
        Sleep(6000);
        holder.Release();
    });
    EXPECT_EQ(getch(), 'q');
    releaser.join();
    EXPECT_EQ(kbhit(), 0);
}

}  // namespace
