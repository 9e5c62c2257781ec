// Load: eight windows drawn from eight threads with page flips, keys and mouse
// events fed at full speed, windows closed and opened again, for a bounded
// time (STRESS_SECONDS, 10 by default; CI runs it for a minute under
// ThreadSanitizer). Afterwards no key is lost, no thread is stuck and the
// records of closed windows are freed.
//
// The current window is one for the whole program, and a call without one
// ends the program; so a window is closed only while no drawing thread is
// between choosing its window and its last call on it (the gate below).
// Calls that race with a close are covered by the lifetime tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;
namespace pt = plat::testing;

constexpr int kWindows = 8;
constexpr int kDrawers = 8;

int StressSeconds() {
    const char* text = std::getenv("STRESS_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 10;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Windows may be closed only while no worker is inside its critical part;
// a closer that waits keeps new workers out, so it is never starved.
class Gate {
  public:
    void Enter() {
        while (closing_.load()) std::this_thread::yield();
        lock_.lock_shared();
    }
    void Leave() { lock_.unlock_shared(); }
    template <class F>
    void Exclusive(F f) {
        closing_ = true;
        {
            std::unique_lock<std::shared_mutex> hold(lock_);
            f();
        }
        closing_ = false;
    }

  private:
    std::shared_mutex lock_;
    std::atomic<bool> closing_{false};
};

class Stress : public WindowTest {
  protected:
    int Open(int slot) {
        const int id = initwindow(120 + slot * 4, 90, slot % 2 ? "stress" : "", slot * 10, 0, slot % 3 == 0, false);
        EXPECT_GE(id, 0);
        return id;
    }

    Gate gate_;
    std::atomic<int> ids_[kWindows];
    std::atomic<bool> stop_{false};
    std::atomic<long> progress_[kDrawers + 3] = {};
    std::mutex fedLock_;
    std::map<int, long> fed_;  // window id -> characters queued for it
};

TEST_F(Stress, ManyThreadsManyWindowsLoseNothingAndStayFlat) {
    for (int k = 0; k < kWindows; ++k) ids_[k] = Open(k);
    const int seconds = StressSeconds();

    std::vector<std::thread> threads;
    for (int t = 0; t < kDrawers; ++t) {
        threads.emplace_back([this, t] {
            std::mt19937 rng(static_cast<unsigned>(t) + 1);
            for (long i = 0; !stop_; ++i) {
                gate_.Enter();
                setcurrentwindow(ids_[rng() % kWindows]);
                const int c = static_cast<int>(rng() % 16);
                setcolor(c);
                setfillstyle(static_cast<int>(rng() % 12), c);
                bar(static_cast<int>(rng() % 100), static_cast<int>(rng() % 80), 110, 85);
                circle(60, 45, static_cast<int>(rng() % 40));
                line(0, 0, static_cast<int>(rng() % 120), 89);
                outtextxy(5, 5, "stress");
                floodfill(1, 1, WHITE);
                getpixel(3, 3);
                kbhit();
                switch (i % 4) {
                    case 0:
                        swapbuffers();
                        break;
                    case 1:
                        setactivepage(static_cast<int>(rng() % 4));
                        break;
                    case 2:
                        setvisualpage(static_cast<int>(rng() % 4));
                        break;
                    default:
                        cleardevice();
                        break;
                }
                gate_.Leave();
                ++progress_[t];
            }
        });
    }
    // Keys at full speed, each counted for the window it was queued for.
    threads.emplace_back([this] {
        std::mt19937 rng(100);
        while (!stop_) {
            gate_.Enter();
            const int id = ids_[rng() % kWindows];
            const plat::HWND hwnd = Handle(id);
            int chars = 0;
            for (int n = 0; n < 20; ++n) {
                if (n % 7 == 0) {
                    pt::FeedKeyPress(hwnd, plat::VK_F1 + static_cast<plat::UINT>(n % 9));
                    chars += 2;
                } else {
                    const char text[2] = {static_cast<char>('a' + n), 0};
                    pt::FeedKeyPress(hwnd, 'A' + static_cast<plat::UINT>(n), text);
                    chars += 1;
                }
            }
            {
                std::lock_guard<std::mutex> hold(fedLock_);
                fed_[id] += chars;
            }
            gate_.Leave();
            ++progress_[kDrawers];
        }
    });
    // Mouse events at full speed.
    threads.emplace_back([this] {
        std::mt19937 rng(200);
        const plat::UINT kinds[] = {plat::WM_MOUSEMOVE, plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP, plat::WM_RBUTTONDOWN,
                                    plat::WM_RBUTTONUP};
        while (!stop_) {
            gate_.Enter();
            const plat::HWND hwnd = Handle(ids_[rng() % kWindows]);
            for (int n = 0; n < 20; ++n)
                pt::FeedMouse(hwnd, kinds[rng() % 5], static_cast<int>(rng() % 120), static_cast<int>(rng() % 90));
            gate_.Leave();
            ++progress_[kDrawers + 1];
        }
    });
    // Windows closed and opened again.
    threads.emplace_back([this] {
        std::mt19937 rng(300);
        while (!stop_) {
            plat::Sleep(20);
            gate_.Exclusive([&] {
                const int slot = static_cast<int>(rng() % kWindows);
                closegraph(ids_[slot]);
                ids_[slot] = Open(slot);
            });
            ++progress_[kDrawers + 2];
        }
    });

    // Watch: every thread must keep moving; a stuck one fails the test at once
    // (joining it would hang).
    long residentAtThird = 0;
    std::vector<long> last(kDrawers + 3, -1);
    const plat::DWORD start = plat::GetTickCount();
    for (int second = 1; second <= seconds; ++second) {
        plat::Sleep(1000);
        if (second == (seconds + 2) / 3) residentAtThird = ResidentKiB();
        if (second % 10 != 0 && second != seconds) continue;
        for (int t = 0; t < kDrawers + 3; ++t) {
            if (progress_[t] == last[t]) {
                std::fprintf(stderr, "thread %d made no progress for ten seconds: deadlock\n", t);
                std::abort();
            }
            last[t] = progress_[t];
        }
    }
    stop_ = true;
    for (std::thread& t : threads) t.join();
    const long residentAtEnd = ResidentKiB();
    std::printf(
        "%ld rounds of drawing, %ld of keys, %ld of mouse events, %ld windows reopened in %u ms\n",
        [&] {
            long sum = 0;
            for (int t = 0; t < kDrawers; ++t) sum += progress_[t];
            return sum;
        }(),
        progress_[kDrawers].load(), progress_[kDrawers + 1].load(), progress_[kDrawers + 2].load(),
        plat::GetTickCount() - start);

    // No lost key: each open window holds every character queued for it.
    for (int k = 0; k < kWindows; ++k) {
        const int id = ids_[k];
        ASSERT_TRUE(pt::Sync(Handle(id)));
        setcurrentwindow(id);
        long got = 0;
        while (kbhit()) {
            getch();
            ++got;
        }
        EXPECT_EQ(got, fed_[id]) << "window " << id;
    }
    // Memory flat: the records of closed windows are freed, and what the
    // process holds does not grow with the windows opened since the first third.
    const plat::DWORD until = plat::GetTickCount() + 5000;
    while (TULO__LiveRecords() > kWindows + 2 && plat::GetTickCount() < until) plat::Sleep(5);
    EXPECT_LE(TULO__LiveRecords(), kWindows + 2);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in a quarantine of 256 MB before it
    // reuses it, so the pages of the windows closed meanwhile count as growth
    // until it is full, sooner or later by the machine's speed. Its leak
    // check at exit stands in; the other builds check the resident memory.
    (void)residentAtThird;
    (void)residentAtEnd;
#else
    EXPECT_LT(residentAtEnd - residentAtThird, 64 * 1024)
        << "resident memory grew from " << residentAtThird << " KiB to " << residentAtEnd << " KiB";
#endif
}

}  // namespace
