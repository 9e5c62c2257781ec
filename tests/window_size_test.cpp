// Window sizes that cannot be had: sides outside 0 to 32767 and windows
// whose pages need more memory than the process can get are refused before
// anything is allocated, and memory that runs out while the window thread
// makes the window gives -1 and a message, never an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "plat/kernel.h"
#include "window_helpers.h"

// ---- memory that runs out on request ---------------------------------------------------
//
// This test program's allocations go through the functions below: once armed,
// the n-th allocation of at least kBig bytes fails as if memory ran short.

namespace {
constexpr std::size_t kBig = 1 << 20;
std::atomic<int> g_failBigAllocation{0};  // 0: none fails; n: the n-th from now fails
std::atomic<int> g_bigAllocations{0};

void* Allocate(std::size_t size) {
    if (size >= kBig && g_failBigAllocation.load() > 0 &&
        g_bigAllocations.fetch_add(1) + 1 == g_failBigAllocation.load()) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void FailBigAllocation(int n) {
    g_bigAllocations = 0;
    g_failBigAllocation = n;
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace window_test;

// Calls initwindow and returns its answer with what went to the error box.
std::pair<int, std::string> Open(int width, int height) {
    ::testing::internal::CaptureStderr();
    const int id = initwindow(width, height, "size", 0, 0, false, false);
    return {id, ::testing::internal::GetCapturedStderr()};
}

TEST_F(WindowTest, SidesOutsideTheRangeAreRefusedWithTheReason) {
    const int before = static_cast<int>(TULO__WindowTable.size());
    const int sizes[][2] = {{-5, -5}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {32768, 32768}, {100000, 100000},
                            {0, -1},  {40000, 10},        {10, 32768}};
    for (const auto& size : sizes) {
        const auto [id, box] = Open(size[0], size[1]);
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "Error: Cannot open a window of %d x %d pixels: each side must be 0 to 32767 pixels.", size[0],
                      size[1]);
        EXPECT_EQ(id, -1) << expected;
        EXPECT_NE(box.find(expected), std::string::npos) << box;
    }
    EXPECT_EQ(static_cast<int>(TULO__WindowTable.size()), before) << "no id was given out";
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
    // The edges of the range open.
    EXPECT_GE(initwindow(0, 0, "none", 0, 0, false, false), 0);
    EXPECT_GE(initwindow(32767, 1, "wide", 0, 0, false, false), 0);
    EXPECT_GE(initwindow(1, 32767, "tall", 0, 0, false, false), 0);
}

TEST_F(WindowTest, PositionsAnywhereOpenTheWindow) {
    const int positions[][2] = {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-100, 50}};
    for (const auto& p : positions) {
        const int id = initwindow(30, 20, "far", p[0], p[1], false, false);
        ASSERT_GE(id, 0);
        setfillstyle(SOLID_FILL, RED);
        bar(0, 0, 30, 20);
        EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 30, 20, kRed));
        closegraph(id);
    }
}

// Each of the window's big allocations (its screen and its four pages) may be
// the one that fails: every time initwindow answers -1 and names the cause,
// and the next window opens as usual.
TEST_F(WindowTest, MemoryRunningOutWhileTheWindowIsMadeGivesMinusOne) {
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("big allocation " + std::to_string(n) + " fails");
        FailBigAllocation(n);
        const auto [id, box] = Open(600, 500);
        FailBigAllocation(0);
        EXPECT_EQ(id, -1);
        EXPECT_NE(box.find("Error: Cannot open a window of 600 x 500 pixels: not enough memory"), std::string::npos)
            << box;
        EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
    }
    const int id = initwindow(600, 500, "fine", 0, 0, false, false);
    ASSERT_GE(id, 0);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 600, 500);
    EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 600, 500, kRed));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// With room for 256 MiB more address space, the pages of 8000 x 8000 pixels
// (1.2 GiB) are refused, a small window still opens.
void OpenUnderAnAddressSpaceLimit() {
    // A first window makes what the library reserves once.
    closegraph(initwindow(10, 10, "first", 0, 0, false, false));
    plat::MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    plat::GlobalMemoryStatusEx(&status);
    const auto limit = static_cast<rlim_t>(status.ullTotalVirtual - status.ullAvailVirtual) + (rlim_t{256} << 20);
    rlimit space{};
    space.rlim_cur = space.rlim_max = limit;
    if (setrlimit(RLIMIT_AS, &space) != 0) std::exit(2);
    if (initwindow(8000, 8000, "big", 0, 0, false, false) != -1) std::exit(3);
    if (initwindow(100, 100, "small", 0, 0, false, false) != 1) std::exit(4);
    std::exit(0);
}
#endif

TEST(WindowMemory, PagesBeyondWhatTheProcessCanGetAreRefusedBeforeAllocating) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve the address space that this test limits";
#else
    EXPECT_EXIT(OpenUnderAnAddressSpaceLimit(), ::testing::ExitedWithCode(0),
                "Cannot open a window of 8000 x 8000 pixels: not enough memory for its pages");
#endif
}

}  // namespace
