// Window sizes that cannot be had: sides outside 0 to 32767 and windows
// whose pages need more memory than the process can get are refused before
// anything is allocated, and memory that runs out while the window thread
// makes the window gives -1 and a message, never an abort.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// Pages are mapped memory (committed only when drawn on): mapping writable
// memory counts as an allocation too, except under the sanitizers, which keep
// mmap for themselves; there only the window's screen can be made to fail.

namespace {
constexpr std::size_t kBig = 1 << 20;
std::atomic<int> g_failBigAllocation{0};  // 0: none fails; n: the n-th from now fails
std::atomic<int> g_bigAllocations{0};

bool FailsNow(std::size_t size) {
    return size >= kBig && g_failBigAllocation.load() > 0 &&
           g_bigAllocations.fetch_add(1) + 1 == g_failBigAllocation.load();
}

void* Allocate(std::size_t size) {
    if (FailsNow(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kFailingAllocations = 1;  // the screen
#else
constexpr int kFailingAllocations = 5;  // the screen and the four pages
#endif

void FailBigAllocation(int n) {
    g_bigAllocations = 0;
    g_failBigAllocation = n;
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && (protection & PROT_WRITE) != 0 && FailsNow(length)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}
#endif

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
    for (int n = 1; n <= kFailingAllocations; ++n) {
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
                "Cannot open a window of 8000 x 8000 pixels: its pages would take 1221 MiB, more than");
#endif
}

// Resident memory of this process, in bytes.
std::uint64_t Resident() {
    unsigned long long size = 0, resident = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    if (std::fscanf(file, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(file);
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(WindowTest, PagesTakeMemoryOnlyOnceDrawnOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory grows the resident size along with the pages";
#endif
    constexpr int kSide = 4096;
    constexpr std::uint64_t kPage = std::uint64_t{4} * kSide * kSide;  // 64 MiB
    plat::MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    plat::GlobalMemoryStatusEx(&status);
    if (status.ullAvailPhys / 2 < 5 * kPage) GTEST_SKIP() << "too little memory available here";
    const std::uint64_t before = Resident();
    const int id = initwindow(kSide, kSide, "big", 0, 0, false, false);
    ASSERT_GE(id, 0);
    Shown(id);
    // Page 0, drawn black at the start, and the screen; not pages 1 to 3.
    const std::uint64_t opened = Resident() - before;
    EXPECT_LT(opened, 3 * kPage) << opened / (1 << 20) << " MiB for a window with pages of 64 MiB";
    setactivepage(2);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, kSide, kSide);
    EXPECT_GT(Resident() - before, opened + kPage * 9 / 10) << "the page drawn on now takes its memory";
    EXPECT_EQ(getpixel(kSide - 2, kSide - 2), RED);
    setactivepage(3);
    EXPECT_EQ(getpixel(kSide - 2, kSide - 2), BLACK) << "a page never drawn on is black";
}

TEST(WindowMemory, PagesOverHalfOfTheAvailableMemoryAreRefused) {
    plat::MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(plat::GlobalMemoryStatusEx(&status));
    // The four pages and the screen take 20 bytes a pixel: a full-width window
    // just tall enough to need more than half of what is available.
    const std::uint64_t rows = status.ullAvailPhys / 2 / (20 * std::uint64_t{32767}) + 1;
    if (rows > 32767) GTEST_SKIP() << "more memory available than the largest window needs";
    const int height = static_cast<int>(rows);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(initwindow(32767, height, "huge", 0, 0, false, false), -1);
    const std::string box = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("Cannot open a window of 32767 x " + std::to_string(height) + " pixels: its pages would take"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("more than half of the"), std::string::npos) << box;
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
}

}  // namespace
