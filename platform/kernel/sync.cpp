// Handles, threads, events, mutexes and waits.
//
// All waitable state (event flags, mutex owners, thread ends) is guarded by one
// lock, so a wait for several objects sees them at one instant. A waiting
// thread parks on its own condition variable, entered in the waiter list of
// every object it waits for; changing an object's state wakes its waiters,
// which re-check. Nothing polls: an idle thread sleeps in the kernel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kernel/kernel_internal.h"

namespace plat::kernel {
namespace {

using Clock = std::chrono::steady_clock;

// ---- handle table ----------------------------------------------------------------

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
    static HandleTable* table = new HandleTable;  // never destroyed: threads may outlive exit()
    return *table;
}

// ---- per-thread identity -----------------------------------------------------------

std::atomic<DWORD> g_nextThreadId{1};

struct Waiter {
    std::condition_variable cv;
};

class MutexObject;

struct ThreadState {
    DWORD id = 0;
    DWORD lastError = 0;
    bool ended = false;
    Waiter waiter;
    std::vector<std::weak_ptr<MutexObject>> owned;  // mutexes this thread took; touched only by this thread
    ~ThreadState();
};

thread_local ThreadState tl_thread;

DWORD CurrentId() {
    if (tl_thread.id == 0) tl_thread.id = g_nextThreadId.fetch_add(1);
    return tl_thread.id;
}

struct HookList {
    std::mutex lock;
    std::vector<ThreadEndHook> hooks;
};

HookList& Hooks() {
    static HookList* hooks = new HookList;
    return *hooks;
}

// ---- waitable objects ------------------------------------------------------------------

std::mutex& SyncLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

class Waitable : public Object {
  public:
    // All members below are used with SyncLock() held.
    virtual bool Ready(DWORD thread) const = 0;
    // Takes the object for `thread` (which must be the calling thread); returns
    // true when this took an abandoned mutex.
    virtual bool Take(DWORD thread) = 0;
    void WakeWaiters() {
        for (Waiter* w : waiters_) w->cv.notify_one();
    }
    void AddWaiter(Waiter* w) { waiters_.push_back(w); }
    void RemoveWaiter(Waiter* w) { waiters_.erase(std::find(waiters_.begin(), waiters_.end(), w)); }

  private:
    std::vector<Waiter*> waiters_;
};

class EventObject final : public Waitable {
  public:
    EventObject(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
    bool Ready(DWORD) const override { return signalled_; }
    bool Take(DWORD) override {
        if (!manual_) signalled_ = false;
        return false;
    }
    void Set() {
        signalled_ = true;
        WakeWaiters();
    }
    void Reset() { signalled_ = false; }

  private:
    const bool manual_;
    bool signalled_;
};

class MutexObject final : public Waitable {
  public:
    bool Ready(DWORD thread) const override { return owner_ == 0 || owner_ == thread; }
    bool Take(DWORD thread) override {
        if (owner_ == thread) {
            ++count_;
            return false;
        }
        owner_ = thread;
        count_ = 1;
        tl_thread.owned.push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
        bool abandoned = abandoned_;
        abandoned_ = false;
        return abandoned;
    }
    bool Release(DWORD thread) {
        if (owner_ != thread || count_ == 0) return false;
        if (--count_ == 0) {
            owner_ = 0;
            WakeWaiters();
        }
        return true;
    }
    // The owner ended without releasing: the next taker is told.
    void Abandon(DWORD thread) {
        if (owner_ != thread) return;
        owner_ = 0;
        count_ = 0;
        abandoned_ = true;
        WakeWaiters();
    }

  private:
    DWORD owner_ = 0;
    unsigned count_ = 0;
    bool abandoned_ = false;
};

class ThreadObject final : public Waitable {
  public:
    bool Ready(DWORD) const override { return ended_; }
    bool Take(DWORD) override { return false; }

    // Guarded by SyncLock().
    DWORD id = 0;
    bool ended_ = false;
    DWORD exitCode = STILL_ACTIVE;
    int suspendCount = 0;
    std::condition_variable resumed;
};

// Everything a thread leaves behind when it ends: its windows (through the
// hooks) and the mutexes it still owns.
void EndCurrentThread() {
    if (tl_thread.ended || tl_thread.id == 0) return;
    tl_thread.ended = true;
    std::vector<ThreadEndHook> hooks;
    {
        std::lock_guard<std::mutex> guard(Hooks().lock);
        hooks = Hooks().hooks;
    }
    for (ThreadEndHook hook : hooks) hook(tl_thread.id);
    std::lock_guard<std::mutex> guard(SyncLock());
    for (auto& weak : tl_thread.owned) {
        if (auto mutex = weak.lock()) mutex->Abandon(tl_thread.id);
    }
    tl_thread.owned.clear();
}

ThreadState::~ThreadState() {
    EndCurrentThread();
}

// The wait shared by WaitForSingleObject and WaitForMultipleObjects.
DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds) {
    const DWORD self = CurrentId();
    const bool forever = milliseconds == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    Waiter* waiter = &tl_thread.waiter;
    std::unique_lock<std::mutex> lock(SyncLock());
    for (;;) {
        if (waitAll) {
            bool all = std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->Ready(self); });
            if (all) {
                bool abandoned = false;
                for (auto& o : objects) abandoned |= o->Take(self);
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->Ready(self)) {
                    bool abandoned = objects[i]->Take(self);
                    return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
                }
            }
        }
        if (!forever && Clock::now() >= deadline) return WAIT_TIMEOUT;
        for (auto& o : objects) o->AddWaiter(waiter);
        if (forever) {
            waiter->cv.wait(lock);
        } else {
            waiter->cv.wait_until(lock, deadline);
        }
        for (auto& o : objects) o->RemoveWaiter(waiter);
    }
}

DWORD ThreadMain(std::shared_ptr<ThreadObject> self, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
    {
        std::unique_lock<std::mutex> lock(SyncLock());
        tl_thread.id = self->id;
        self->resumed.wait(lock, [&] { return self->suspendCount == 0; });
    }
    DWORD code = start(parameter);
    EndCurrentThread();
    std::lock_guard<std::mutex> guard(SyncLock());
    self->exitCode = code;
    self->ended_ = true;
    self->WakeWaiters();
    return code;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<Object> object) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> LookupHandle(HANDLE handle) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<Object> RemoveHandle(HANDLE handle) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    table.objects.erase(it);
    return object;
}

void AddThreadEndHook(ThreadEndHook hook) {
    std::lock_guard<std::mutex> guard(Hooks().lock);
    Hooks().hooks.push_back(hook);
}

}  // namespace plat::kernel

namespace plat {

using namespace kernel;

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<Object> object = RemoveHandle(handle);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // Objects are released outside the table lock (a file closes its descriptor).
    object.reset();
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
    if (!start) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    auto object = std::make_shared<ThreadObject>();
    object->id = g_nextThreadId.fetch_add(1);
    object->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = AddHandle(object);
    try {
        std::thread(ThreadMain, object, start, parameter).detach();
    } catch (...) {
        RemoveHandle(handle);
        return Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    if (threadId) *threadId = object->id;
    return handle;
}

DWORD ResumeThread(HANDLE thread) {
    auto object = Lookup<ThreadObject>(thread);
    if (!object) return Fail(ERROR_INVALID_HANDLE, static_cast<DWORD>(-1));
    std::lock_guard<std::mutex> guard(SyncLock());
    DWORD previous = static_cast<DWORD>(object->suspendCount);
    if (object->suspendCount > 0 && --object->suspendCount == 0) object->resumed.notify_all();
    return previous;
}

DWORD GetCurrentThreadId() {
    return CurrentId();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = Lookup<ThreadObject>(thread);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!exitCode) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard<std::mutex> guard(SyncLock());
    *exitCode = object->exitCode;
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    return AddHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    auto object = Lookup<EventObject>(event);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard<std::mutex> guard(SyncLock());
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = Lookup<EventObject>(event);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard<std::mutex> guard(SyncLock());
    object->Reset();
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR) {
    auto object = std::make_shared<MutexObject>();
    if (initialOwner) {
        std::lock_guard<std::mutex> guard(SyncLock());
        object->Take(CurrentId());
    }
    return AddHandle(object);
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = Lookup<MutexObject>(mutex);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    DWORD self = CurrentId();
    std::lock_guard<std::mutex> guard(SyncLock());
    if (!object->Release(self)) return Fail(ERROR_NOT_OWNER, FALSE);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = Lookup<Waitable>(handle);
    if (!object) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return Wait({object}, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = Lookup<Waitable>(handles[i]);
        if (!object) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
        if (std::find(objects.begin(), objects.end(), object) != objects.end()) {
            return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
        }
        objects.push_back(std::move(object));
    }
    return Wait(objects, waitAll != FALSE, milliseconds);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(ms);
}

DWORD GetLastError() {
    return tl_thread.lastError;
}

void SetLastError(DWORD errorCode) {
    tl_thread.lastError = errorCode;
}

}  // namespace plat
