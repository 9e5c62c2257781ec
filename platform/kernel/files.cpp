// Files on POSIX descriptors: CreateFileA, ReadFile, WriteFile, GetFileSize,
// SetFilePointer and DeleteFileA. Names are handed to the system as they are,
// never through a shell.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel/kernel_internal.h"

namespace plat {
namespace kernel {

// Several refusals (EACCES, EPERM, EISDIR, EROFS, EBADF) all become ERROR_ACCESS_DENIED; an errno
// not listed becomes ERROR_GEN_FAILURE, so callers cannot tell such causes apart by code.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case EBADF:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EPIPE:
            return ERROR_WRITE_FAULT;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Notes whether SIGPIPE was already pending before blocking it, so the destructor never takes away
// a signal that was raised before this object existed; old_ keeps the mask to restore.
QuietPipe::QuietPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

// The pending SIGPIPE is taken off with a zero timeout before the old mask comes back, because
// unblocking first would deliver it and its default action ends the process; EINTR only retries.
QuietPipe::~QuietPipe() {
    if (broke_ && !wasPending_) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace kernel

namespace {

// The descriptor lives as long as the last shared_ptr, so a call still holding the object from
// FindFile keeps it open even if the handle is removed meanwhile.
class FileObject final : public kernel::Object {
  public:
    explicit FileObject(int fd) : fd(fd) {}
    ~FileObject() override { ::close(fd); }
    const int fd;
};

// Whether the directory that would hold `name` exists.
bool ParentExists(const char* name) {
    // For "/tmp/x/y" the checked directory is "/tmp/x"; for "/y" it is "/"; a name without a slash
    // counts as present because it sits in the current directory.
    std::string path = name;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    path.resize(slash == 0 ? 1 : slash);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Null both for unknown handles and for handles of another object type, since the cast fails for
// non-files.
std::shared_ptr<FileObject> FindFile(HANDLE handle) {
    return kernel::Lookup<FileObject>(handle);
}

}  // namespace

// Share mode, security attributes, flags and template are ignored; only access and disposition
// shape the open.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
    if (!name) return kernel::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (!*name) return kernel::Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC;
    // Access without either bit opens read-only.
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    bool reportExisting = false;
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            reportExisting = true;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            reportExisting = true;
            break;
        case TRUNCATE_EXISTING:
            if (!write) return kernel::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
            flags |= O_TRUNC;
            break;
        default:
            return kernel::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    bool existed = false;
    // Looked at before open, so `existed` reflects the file as it was before O_CREAT could make
    // it.
    if (reportExisting) {
        struct stat st;
        existed = ::stat(name, &st) == 0;
    }
    // A directory is not a file: refuse it before truncating or reading.
    struct stat before;
    if (::stat(name, &before) == 0 && S_ISDIR(before.st_mode)) {
        return kernel::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    // Opened without waiting: a FIFO would otherwise hold the open until the
    // other end appears, perhaps for ever. Reads and writes wait as usual.
    int fd;
    do {
        fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        DWORD error = kernel::ErrorFromErrno(errno);
        // Only ENOENT is split by where the name breaks off: for "/no/dir/f" with /no/dir missing
        // the error becomes ERROR_PATH_NOT_FOUND, while "/tmp/f" missing under OPEN_EXISTING stays
        // ERROR_FILE_NOT_FOUND.
        if (errno == ENOENT && !ParentExists(name)) error = ERROR_PATH_NOT_FOUND;
        return kernel::Fail(error, INVALID_HANDLE_VALUE);
    }
    struct stat st;
    // Checked again on the open descriptor, since the name may have become a directory after the
    // earlier stat.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kernel::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    HANDLE handle = kernel::AddHandle(std::make_shared<FileObject>(fd));
    // Set on success too, so callers of CREATE_ALWAYS and OPEN_ALWAYS can tell an existing file
    // from a new one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return handle;
}

// Loops until `bytes` are read or end of file, so TRUE with a short count means end of file; on
// error *done still reports what arrived before it.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* done, OVERLAPPED* overlapped) {
    if (done) *done = 0;
    auto object = FindFile(file);
    if (!object) return kernel::Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped || (!buffer && bytes > 0)) return kernel::Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD total = 0;
    while (total < bytes) {
        ssize_t n = ::read(object->fd, static_cast<char*>(buffer) + total, bytes - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (done) *done = total;
            return kernel::Fail(kernel::ErrorFromErrno(errno), FALSE);
        }
        if (n == 0) break;  // end of file
        total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    return TRUE;
}

// A zero-byte result from write is treated as failure so the loop cannot spin; EPIPE is noted so
// QuietPipe takes off the signal it raised.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* done, OVERLAPPED* overlapped) {
    if (done) *done = 0;
    auto object = FindFile(file);
    if (!object) return kernel::Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped || (!buffer && bytes > 0)) return kernel::Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD total = 0;
    kernel::QuietPipe quiet;
    while (total < bytes) {
        ssize_t n = ::write(object->fd, static_cast<const char*>(buffer) + total, bytes - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : 0;
            if (error == EPIPE) quiet.NoteBroken();
            if (done) *done = total;
            return kernel::Fail(n < 0 ? kernel::ErrorFromErrno(error) : ERROR_WRITE_FAULT, FALSE);
        }
        total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    return TRUE;
}

// Last error is cleared so a size whose low part equals INVALID_FILE_SIZE can be told from
// failure; 5 GiB (0x140000000) gives high 1 and returns 0x40000000.
DWORD GetFileSize(HANDLE file, DWORD* high) {
    auto object = FindFile(file);
    if (!object) return kernel::Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    struct stat st;
    if (::fstat(object->fd, &st) != 0) return kernel::Fail(kernel::ErrorFromErrno(errno), INVALID_FILE_SIZE);
    auto size = static_cast<std::uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    auto object = FindFile(file);
    if (!object) return kernel::Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    // With distanceHigh, the two halves form one 64-bit offset (high -1, low 0xFFFFFF00 gives
    // -256); without it, distance alone is sign-extended.
    std::int64_t offset = distanceHigh
                              ? (static_cast<std::int64_t>(*distanceHigh) << 32) | static_cast<std::uint32_t>(distance)
                              : static_cast<std::int64_t>(distance);
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) return kernel::Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    // The end is found by seeking and the position restored, so a target before the start is
    // refused without moving: at 100 with FILE_CURRENT and -200, the sum -100 fails with
    // ERROR_NEGATIVE_SEEK.
    off_t current = ::lseek(object->fd, 0, SEEK_CUR);
    off_t end = ::lseek(object->fd, 0, SEEK_END);
    ::lseek(object->fd, current, SEEK_SET);
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : end;
    if (base + offset < 0) return kernel::Fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    off_t result = ::lseek(object->fd, static_cast<off_t>(base + offset), SEEK_SET);
    if (result < 0) return kernel::Fail(kernel::ErrorFromErrno(errno), INVALID_SET_FILE_POINTER);
    // The new position is returned split the same way, low part as the result and high part
    // through distanceHigh.
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(result) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(result);
}

BOOL DeleteFileA(LPCSTR name) {
    if (!name) return kernel::Fail(ERROR_INVALID_PARAMETER, FALSE);
    // A directory name fails here through the errno mapping, typically as ERROR_ACCESS_DENIED.
    if (::unlink(name) != 0) return kernel::Fail(kernel::ErrorFromErrno(errno), FALSE);
    return TRUE;
}

}  // namespace plat
