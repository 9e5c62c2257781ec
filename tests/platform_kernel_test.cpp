// Kernel services without threads: error texts, global memory, files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "plat/kernel.h"

using namespace plat;

namespace {

TEST(KernelMessages, SystemTextIsAllocatedAndEndsWithLineBreak) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, ERROR_FILE_NOT_FOUND, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(n, std::strlen(text));
    EXPECT_GT(n, 2u);
    EXPECT_EQ(std::string(text + n - 2), "\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(KernelMessages, UnknownCodeAndSmallBufferFail) {
    char buffer[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(KernelMessages, StringInsertsAndEscapes) {
    struct Case {
        const char* pattern;
        DWORD flags;
        const char* expected;
    };
    const char* args[] = {"one", "two"};
    const Case cases[] = {
        {"%2 and %1", FORMAT_MESSAGE_ARGUMENT_ARRAY, "two and one"},
        {"100%% sure%.", FORMAT_MESSAGE_ARGUMENT_ARRAY, "100% sure."},
        {"a%nb", FORMAT_MESSAGE_ARGUMENT_ARRAY, "a\r\nb"},
        {"kept %1 as is", FORMAT_MESSAGE_IGNORE_INSERTS, "kept %1 as is"},
        {"stop%0here", FORMAT_MESSAGE_IGNORE_INSERTS, "stop"},
    };
    for (const Case& c : cases) {
        char out[64] = {};
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | c.flags, c.pattern, 0, 0, out, sizeof out,
                                 reinterpret_cast<va_list*>(args));
        EXPECT_EQ(std::string(out, n), c.expected) << c.pattern;
    }
}

TEST(KernelMemory, MovableBlockLocksCountsAndUnlockReports) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(GlobalSize(h), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0) << i;  // GHND zeroes
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // already freed
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(KernelMemory, ReAllocKeepsContentAndZeroesGrowth) {
    for (UINT kind : {GMEM_MOVEABLE, GMEM_FIXED}) {
        HGLOBAL h = GlobalAlloc(kind, 100);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i + 1);
        GlobalUnlock(h);
        HGLOBAL grown = GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_NE(grown, nullptr) << kind;
        EXPECT_EQ(GlobalSize(grown), 100000u);
        p = static_cast<unsigned char*>(GlobalLock(grown));
        for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], i + 1) << "kind " << kind << " byte " << i;
        for (int i = 100; i < 100000; ++i) ASSERT_EQ(p[i], 0) << "kind " << kind << " byte " << i;
        GlobalUnlock(grown);
        EXPECT_EQ(GlobalFree(grown), nullptr);
    }
}

TEST(KernelMemory, LockedBlockDoesNotMoveWithoutPermission) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    void* p = GlobalLock(h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);  // would have to move
    EXPECT_EQ(GlobalLock(h), p);                       // untouched and still valid
    GlobalUnlock(h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 8u);
    GlobalFree(h);
}

TEST(KernelMemory, ZeroSizedMovableBlockHasNoMemoryAndWrongHandlesFail) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    GlobalFree(h);
    int local = 0;
    EXPECT_EQ(GlobalSize(&local), 0u);
    EXPECT_EQ(GlobalFree(&local), &local);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    void* fromLocal = LocalAlloc(LPTR, 4);
    EXPECT_EQ(GlobalFree(fromLocal), fromLocal);  // kinds do not mix
    EXPECT_EQ(LocalFree(fromLocal), nullptr);
}

class KernelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "kernel_files_" + std::to_string(::getpid()) + ".bin";
        DeleteFileA(path_.c_str());
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }
    std::string path_;
};

TEST_F(KernelFiles, WriteThenReadBackWithSizeAndEndOfFile) {
    HANDLE f = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(f, "hello", 5, &done, nullptr));
    EXPECT_EQ(done, 5u);
    EXPECT_TRUE(CloseHandle(f));

    f = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(f, &high), 5u);
    EXPECT_EQ(high, 0u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "hello");
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &done, nullptr));  // end of file
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteFile(f, "x", 1, &done, nullptr));  // opened for reading only
    CloseHandle(f);
}

TEST_F(KernelFiles, OpenFailuresGiveInvalidHandleValueAndCode) {
    struct Case {
        const char* what;
        std::string name;
        DWORD disposition;
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", path_, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"missing directory", path_ + ".d/x", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"a directory", ::testing::TempDir(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"empty name", "", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        HANDLE f = CreateFileA(c.name.c_str(), GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(f, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    DWORD done;
    char b;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &b, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
