// Kernel internals shared by the kernel's modules and the windowing service:
// the handle table, the objects behind handles, per-thread identity and the
// hooks that run when a thread ends.
//
// Invariants: a handle value is never reused within a process, so a closed or
// stale handle never reaches another object; handle values are multiples of 4
// and never 0 or INVALID_HANDLE_VALUE.
#pragma once

#include <signal.h>

#include <memory>

#include "plat/kernel.h"

namespace plat::kernel {

class Object : public std::enable_shared_from_this<Object> {
  public:
    virtual ~Object() = default;
};

// Enters `object` into the handle table; NULL (ERROR_NOT_ENOUGH_MEMORY) if the
// table cannot grow.
HANDLE AddHandle(std::shared_ptr<Object> object);
// The object behind `handle`, or null.
std::shared_ptr<Object> LookupHandle(HANDLE handle);
// Removes `handle`; the object behind it, or null when there was none.
std::shared_ptr<Object> RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Stores `error` as the calling thread's last error and returns `failure`.
template <class T>
T Fail(DWORD error, T failure) {
    SetLastError(error);
    return failure;
}

// Runs for every thread that used these services when it ends (after its
// procedure returned, before its handle is signalled), on that thread, with
// its id. Hooks run in the order they were added.
using ThreadEndHook = void (*)(DWORD threadId);
void AddThreadEndHook(ThreadEndHook hook);

// The error code that stands for the system's `error` (an errno value).
DWORD ErrorFromErrno(int error);

// Keeps a write to a pipe or socket whose reader is gone from ending the
// process: SIGPIPE is held back on this thread while the object lives, and the
// one a write raised (NoteBroken) is taken off again, so the write just fails
// with EPIPE.
class QuietPipe {
  public:
    QuietPipe();
    ~QuietPipe();
    QuietPipe(const QuietPipe&) = delete;
    QuietPipe& operator=(const QuietPipe&) = delete;
    void NoteBroken() { broke_ = true; }

  private:
    sigset_t old_;
    bool wasPending_ = false;
    bool broke_ = false;
};

}  // namespace plat::kernel
