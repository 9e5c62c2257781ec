// Kernel services without threads: error texts, global memory, files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "plat/kernel.h"
#include "temp_dir.h"

using namespace plat;

namespace {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, the address of the text pointer is passed in place of a
// buffer. The count returned excludes the NUL, and LocalFree returns null when it frees the text.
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
    // A code with no message text gives 0 and ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // A known message that does not fit in 4 bytes gives 0 and ERROR_INSUFFICIENT_BUFFER.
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
    // With FORMAT_MESSAGE_ARGUMENT_ARRAY, the argument pointer is an array of string pointers,
    // where %1 is "one" and %2 is "two".
    const char* args[] = {"one", "two"};
    // The cases cover these rules: %% gives a percent sign, %. gives a dot, %n gives CRLF,
    // FORMAT_MESSAGE_IGNORE_INSERTS keeps %1 as written, and %0 ends the output there.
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
        // Only the returned count of characters is compared, not the whole buffer.
        EXPECT_EQ(std::string(out, n), c.expected) << c.pattern;
    }
}

TEST(KernelMemory, MovableBlockLocksCountsAndUnlockReports) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(GlobalSize(h), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // The locked pointer is aligned to 8 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0) << i;  // GHND zeroes
    // Locking again gives the same pointer and raises the lock count to two.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // The unlock that brings the count to zero returns FALSE with NO_ERROR; an unlock past zero
    // returns FALSE with ERROR_NOT_LOCKED.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    // GlobalFree returns null on success and returns the handle itself when it fails, as it does
    // for a handle already freed.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // already freed
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(KernelMemory, ReAllocKeepsContentAndZeroesGrowth) {
    // Both movable and fixed blocks can grow once GMEM_MOVEABLE allows the block to move.
    for (UINT kind : {GMEM_MOVEABLE, GMEM_FIXED}) {
        HGLOBAL h = GlobalAlloc(kind, 100);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i + 1);
        GlobalUnlock(h);
        // Growing from 100 to 100000 bytes keeps bytes 0 to 99 as 1 to 100 and zeroes the other
        // 99900 bytes.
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
    // With flags 0 the locked block may not move, so growing it to 1 MiB fails.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);  // would have to move
    EXPECT_EQ(GlobalLock(h), p);                       // untouched and still valid
    // Two unlocks balance the two locks taken above.
    GlobalUnlock(h);
    GlobalUnlock(h);
    // Shrinking to 8 bytes keeps the same handle.
    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 8u);
    GlobalFree(h);
}

TEST(KernelMemory, ZeroSizedMovableBlockHasNoMemoryAndWrongHandlesFail) {
    // A movable block of size 0 still gets a handle, but it has no memory to lock.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    GlobalFree(h);
    int local = 0;
    // A pointer to a stack variable is not a handle: its size is 0, and freeing it returns the
    // pointer with ERROR_INVALID_HANDLE.
    EXPECT_EQ(GlobalSize(&local), 0u);
    EXPECT_EQ(GlobalFree(&local), &local);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    void* fromLocal = LocalAlloc(LPTR, 4);
    // A LocalAlloc block is refused by GlobalFree and needs LocalFree.
    EXPECT_EQ(GlobalFree(fromLocal), fromLocal);  // kinds do not mix
    EXPECT_EQ(LocalFree(fromLocal), nullptr);
}

class KernelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps the path apart from other test processes, and the file is deleted
        // before and after each test.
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
    // high starts at 7 so the test can show that GetFileSize overwrites it with 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(f, &high), 5u);
    EXPECT_EQ(high, 0u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "hello");
    // Reading at the end of file succeeds with zero bytes read.
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &done, nullptr));  // end of file
    EXPECT_EQ(done, 0u);
    // A handle opened for reading only refuses writes.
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
    // A directory opened as a file gives ERROR_ACCESS_DENIED; an empty name gives
    // ERROR_PATH_NOT_FOUND.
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
    // An invalid handle fails for reading, and a null handle makes GetFileSize return
    // INVALID_FILE_SIZE with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &b, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// ---- WriteFileSafely -----------------------------------------------------------------

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Every name in `dir`, hidden ones included.
std::vector<std::string> AllNames(const std::string& dir) {
    // The . and .. entries are skipped; a directory that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

// The writer reports success only if fwrite wrote every byte of the text.
bool WriteText(const std::string& path, const std::string& text) {
    return WriteFileSafely(path.c_str(),
                           [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
}

TEST(KernelSafeWrite, RegularFilesAreReplacedOnlyByACompleteWrite) {
    test_support::TempDir dir;
    const std::string file = dir / "picture.bmp";
    EXPECT_TRUE(WriteText(file, "first"));  // a new file
    EXPECT_EQ(Contents(file), "first");
    ::chmod(file.c_str(), 0600);
    // Replacing a file whose mode is 0600 keeps that mode.
    EXPECT_TRUE(WriteText(file, "second"));
    EXPECT_EQ(Contents(file), "second");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file's permissions are kept";

    // A writer that fails after writing half leaves the old file whole.
    EXPECT_FALSE(WriteFileSafely(file.c_str(), [](std::FILE* f) {
        std::fputs("half", f);
        return false;
    }));
    // A writer that returns false makes the call fail with ERROR_WRITE_FAULT.
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_EQ(Contents(file), "second");
    EXPECT_EQ(AllNames(dir.path()), std::vector<std::string>{"picture.bmp"}) << "no temporary file stays";
}

// Writing through a symbolic link changes its target and leaves the link in place; a link whose
// target is missing creates that target.
TEST(KernelSafeWrite, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    test_support::TempDir dir;
    const std::string real = dir / "real.bmp", link = dir / "link.bmp", dangling = dir / "new-link.bmp";
    ASSERT_TRUE(WriteText(real, "old"));
    ASSERT_EQ(::symlink("real.bmp", link.c_str()), 0);  // relative, as users make them
    ASSERT_EQ(::symlink("made.bmp", dangling.c_str()), 0);
    EXPECT_TRUE(WriteText(link, "new"));
    EXPECT_TRUE(WriteText(dangling, "made"));
    struct stat st;
    // lstat checks the link itself, not what it points to.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Contents(real), "new");
    EXPECT_EQ(Contents(dir / "made.bmp"), "made");
    for (const std::string& name : {link, dangling}) ::unlink(name.c_str());
}

TEST(KernelSafeWrite, TargetsThatAreNotRegularFilesAreWrittenIntoOrRefused) {
    test_support::TempDir dir;
    // A device is written into and stays a device; a device that fails the
    // write reports it.
    EXPECT_TRUE(WriteText("/dev/null", "bytes"));
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // /dev/full is tested only where it can be written; the large write there fails with
    // ERROR_DISK_FULL.
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(WriteText("/dev/full", std::string(100000, 'x')));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }

    // A directory and a missing directory are refused.
    EXPECT_FALSE(WriteText(dir.path(), "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteText(dir / "missing/x.bmp", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // A FIFO nobody reads is refused at once instead of waiting for ever; one
    // with a reader gets the bytes. It stays a FIFO either way.
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO has no reader, so the write fails at once with ERROR_WRITE_FAULT.
    EXPECT_FALSE(WriteText(fifo, "nobody"));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    // O_NONBLOCK lets the read end open at once, without waiting for a writer, so the next write
    // finds a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WriteText(fifo, "through"));
    char got[16] = {};
    // All 7 bytes of "through" arrive at the reader.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
