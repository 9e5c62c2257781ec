// WriteFileSafely: the one way TULO writes a file (pictures, PDFs, snapshots),
// so that what the user had is never lost to a failed or partial write and a
// device or pipe is never replaced by a regular file.
//
// A regular file (or a name that does not exist yet) is written under a new
// name in the same directory, flushed to the disk, and renamed over the target
// only when everything succeeded; the rename is atomic, so a reader sees the
// old file or the new one, never half of one. A symbolic link is followed to
// the file it names, so the link stays and the user's file is replaced. A
// target that is not a regular file is written into (a device, a FIFO with a
// reader) or refused (a directory, a socket, a FIFO nobody reads).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/kernel_internal.h"

#ifdef __EMSCRIPTEN__
// In the browser a written file lives in the page's memory: the page offers it
// as a download (display/web/downloads.cpp).
extern "C" void tulo_web_offer_file(const char* path);
#endif

namespace plat {
namespace {

constexpr int kMaxLinks = 40;  // as many as the system follows in one name

std::atomic<unsigned> g_counter{0};

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a link that names no file yet leads to: `path` with symbolic links
// at its end followed. False for a loop of links.
bool FollowLinks(std::string& path) {
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return true;  // gone meanwhile: write the name as it is
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : DirectoryOf(path) + target;
    }
    errno = ELOOP;
    return false;
}

// A new file beside `target`, with a name no one else uses. Tries a name that
// tells which file it belongs to, then a short one for a long target name.
int CreateBeside(const std::string& target, std::string& temporary) {
    const std::string dir = DirectoryOf(target);
    const std::string base = target.substr(dir.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
        temporary = dir + "." + base + "." + tag + ".part";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == ENAMETOOLONG) {
            temporary = dir + ".tulo-" + tag + ".part";
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Runs `write` on `file` and flushes it; the error code of the first failure,
// or NO_ERROR. The file stays open.
DWORD RunWriter(std::FILE* file, const std::function<bool(std::FILE*)>& write, kernel::QuietPipe& quiet) {
    SetLastError(NO_ERROR);
    errno = 0;
    bool ok = write(file);
    int error = errno;
    const DWORD reported = GetLastError();
    if (std::fflush(file) != 0) {
        ok = false;
        error = errno;
    }
    if (std::ferror(file)) ok = false;
    if (ok) return NO_ERROR;
    if (error == EPIPE) quiet.NoteBroken();
    if (error != 0) return kernel::ErrorFromErrno(error);
    return reported != NO_ERROR ? reported : ERROR_WRITE_FAULT;
}

// Writes into a target that exists and is not a regular file.
bool WriteInto(const char* path, const struct stat& st, const std::function<bool(std::FILE*)>& write) {
    if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) return kernel::Fail(ERROR_ACCESS_DENIED, false);
    // Without O_NONBLOCK opening a FIFO waits for a reader, perhaps for ever;
    // with it the open fails at once (ENXIO) when there is none.
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kernel::Fail(errno == ENXIO ? ERROR_WRITE_FAULT : kernel::ErrorFromErrno(errno), false);
    // From here on a reader is there: writes wait for it as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return kernel::Fail(kernel::ErrorFromErrno(error), false);
    }
    DWORD error;
    {
        kernel::QuietPipe quiet;
        error = RunWriter(file, write, quiet);
        if (std::fclose(file) != 0 && error == NO_ERROR) error = kernel::ErrorFromErrno(errno);
    }
    if (error != NO_ERROR) return kernel::Fail(error, false);
    SetLastError(NO_ERROR);
    return true;
}

}  // namespace

bool WriteFileSafely(const char* path, const std::function<bool(std::FILE*)>& write) {
    if (path == nullptr || !write) return kernel::Fail(ERROR_INVALID_PARAMETER, false);
    if (*path == '\0') return kernel::Fail(ERROR_PATH_NOT_FOUND, false);
    // What the name stands for, links followed by the system (which also
    // knows the links of /proc that name no path, such as an open pipe).
    struct stat st;
    const bool exists = ::stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return WriteInto(path, st, write);
    std::string target = path;
    if (exists) {
        char real[PATH_MAX];
        if (::realpath(path, real) != nullptr) target = real;
    } else if (!FollowLinks(target)) {
        return kernel::Fail(ERROR_BAD_PATHNAME, false);
    }

    std::string temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) {
        DWORD error = kernel::ErrorFromErrno(errno);
        if (errno == ENOENT) error = ERROR_PATH_NOT_FOUND;  // the directory is missing
        return kernel::Fail(error, false);
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return kernel::Fail(kernel::ErrorFromErrno(error), false);
    }
    DWORD error;
    {
        kernel::QuietPipe quiet;
        error = RunWriter(file, write, quiet);
    }
    if (error == NO_ERROR && ::fsync(fd) != 0 && errno != EINVAL) error = kernel::ErrorFromErrno(errno);
    if (std::fclose(file) != 0 && error == NO_ERROR) error = kernel::ErrorFromErrno(errno);
    if (error == NO_ERROR && ::rename(temporary.c_str(), target.c_str()) != 0) error = kernel::ErrorFromErrno(errno);
    if (error != NO_ERROR) {
        ::unlink(temporary.c_str());
        return kernel::Fail(error, false);
    }
#ifdef __EMSCRIPTEN__
    tulo_web_offer_file(target.c_str());
#endif
    SetLastError(NO_ERROR);
    return true;
}

}  // namespace plat
