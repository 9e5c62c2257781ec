// Handles, threads, events, mutexes and waits.
//
// Event flags and thread ends are guarded by one lock, so a wait for several
// objects sees them at one instant. A mutex's owner is one atomic word: a free
// mutex is taken, and an owned one released, with a single atomic operation
// and no lock; the lock is entered only to wait for an owned mutex or to wake
// threads that wait for it. A waiting thread parks on its own condition
// variable, entered in the waiter list of every object it waits for before it
// checks them; changing an object's state wakes its waiters, which re-check.
// Nothing polls: an idle thread sleeps in the kernel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kernel/barrier.h"
#include "kernel/kernel_internal.h"

namespace plat::kernel {
namespace {

using Clock = std::chrono::steady_clock;

// ---- handle table ----------------------------------------------------------------

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x1000;
    // Counts removals: a thread's cached lookups are good while it is unchanged.
    std::atomic<std::uint64_t> removals{0};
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
class Waitable;

// The last waitable objects a thread looked up, so that taking and releasing
// the same mutex again needs neither the table's lock nor a reference count.
struct CachedHandle {
    std::uintptr_t handle = 0;
    std::uint64_t removals = 0;
    std::shared_ptr<Waitable> object;
};
constexpr int kCachedHandles = 4;
// Released mutexes a thread keeps in its list before it drops them.
constexpr std::size_t kKeptMutexes = 8;

struct ThreadState {
    DWORD id = 0;
    DWORD lastError = 0;
    bool ended = false;
    Waiter waiter;
    // Every mutex this thread owns, each once, whatever its recursion count,
    // and up to kKeptMutexes it has released since: keeping them spares
    // taking the same mutex again the reference counting and the list edit.
    // Ownership is decided by the mutex's owner word, not by this list.
    // Touched only by this thread.
    std::vector<std::shared_ptr<MutexObject>> owned;
    CachedHandle cache[kCachedHandles];
    int nextCache = 0;
    // The mutex this thread took or released last (a window's lock, taken
    // around every drawing call), found without the cache scan. Good while
    // no handle has been closed since: until then the table keeps it alive.
    std::uintptr_t lastMutexHandle = 0;
    std::uint64_t lastMutexRemovals = 0;
    MutexObject* lastMutex = nullptr;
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
    // Takes the object for `thread` (which must be the calling thread) if it
    // is ready; `abandoned` tells whether this took an abandoned mutex. False
    // (nothing changed) when it was not ready, or a mutex was taken meanwhile
    // by a thread that needs no lock to take it.
    virtual bool TryTake(DWORD thread, bool& abandoned) = 0;
    // Gives back a take that a wait for several objects cannot complete.
    virtual void Untake(DWORD, bool) {}
    virtual MutexObject* AsMutex() { return nullptr; }
    void WakeWaiters() {
        for (Waiter* w : waiters_) w->cv.notify_one();
    }
    void AddWaiter(Waiter* w) {
        waiters_.push_back(w);
        waiting_.fetch_add(1, std::memory_order_seq_cst);
    }
    void RemoveWaiter(Waiter* w) {
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), w));
        waiting_.fetch_sub(1, std::memory_order_seq_cst);
    }

  protected:
    // Threads in waiters_, readable without the lock.
    std::atomic<int> waiting_{0};

  private:
    std::vector<Waiter*> waiters_;
};

class EventObject final : public Waitable {
  public:
    EventObject(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
    bool Ready(DWORD) const override { return signalled_; }
    bool TryTake(DWORD, bool& abandoned) override {
        abandoned = false;
        if (!signalled_) return false;
        if (!manual_) signalled_ = false;
        return true;
    }
    void Untake(DWORD, bool) override { signalled_ = true; }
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
    MutexObject* AsMutex() override { return this; }
    bool Ready(DWORD thread) const override {
        const DWORD owner = owner_.load(std::memory_order_seq_cst);
        return owner == 0 || owner == thread;
    }
    // Needs no lock: the owner word decides. `thread` is the calling thread.
    bool TryTake(DWORD thread, bool& abandoned) override {
        abandoned = false;
        DWORD owner = owner_.load(std::memory_order_seq_cst);
        if (owner == thread) {
            ++count_;
            return true;
        }
        owner = 0;
        if (!owner_.compare_exchange_strong(owner, thread, std::memory_order_seq_cst)) return false;
        count_ = 1;
        Remember(thread);
        // The mark is set only before the owner word is freed, which the
        // compare-exchange above has seen; a plain read spares the common case a
        // second locked operation.
        if (abandoned_.load(std::memory_order_relaxed))
            abandoned = abandoned_.exchange(false, std::memory_order_acq_rel);
        return true;
    }
    // With SyncLock() held.
    void Untake(DWORD thread, bool abandoned) override {
        if (count_ > 1) {
            --count_;
            return;
        }
        if (abandoned) abandoned_.store(true, std::memory_order_relaxed);
        Free(thread);
        WakeWaiters();
    }
    // Needs no lock; the waiters are woken under it. Freeing the owner word
    // and then reading the waiter count must not be reordered against a
    // waiter that counts itself and then reads the owner word. Where the
    // process barrier exists the waiter runs it between the two (see Wait),
    // so the release, which every drawing call makes, is a plain store.
    bool Release(DWORD thread) {
        if (owner_.load(std::memory_order_relaxed) != thread || count_ == 0) return false;
        if (--count_ == 0) {
            if (ProcessBarrierAvailable()) {
                owner_.store(0, std::memory_order_release);
            } else {
                Free(thread);
            }
            if (waiting_.load(std::memory_order_seq_cst) > 0) {
                std::lock_guard<std::mutex> guard(SyncLock());
                WakeWaiters();
            }
        }
        return true;
    }
    // The owner ended without releasing: the next taker is told. Runs on the
    // owner's thread with SyncLock() held.
    void Abandon(DWORD thread) {
        if (owner_.load(std::memory_order_relaxed) != thread) return;
        count_ = 0;
        abandoned_.store(true, std::memory_order_relaxed);
        owner_.store(0, std::memory_order_seq_cst);
        WakeWaiters();
    }

  private:
    // Enters this mutex, just taken by `thread`, in the thread's list unless it
    // is still there from an earlier hold; drops released ones past the limit.
    void Remember(DWORD thread) {
        auto& owned = tl_thread.owned;
        for (const auto& m : owned) {
            if (m.get() == this) return;
        }
        if (owned.size() >= kKeptMutexes) {
            std::erase_if(owned, [thread](const std::shared_ptr<MutexObject>& m) {
                return m->owner_.load(std::memory_order_relaxed) != thread;
            });
        }
        owned.push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
    }

    // Ends the calling thread's ownership; the thread's list keeps the mutex.
    void Free(DWORD) {
        count_ = 0;
        owner_.store(0, std::memory_order_seq_cst);
    }

    std::atomic<DWORD> owner_{0};
    unsigned count_ = 0;  // touched only by the owner
    std::atomic<bool> abandoned_{false};
};

class ThreadObject final : public Waitable {
  public:
    bool Ready(DWORD) const override { return ended_; }
    bool TryTake(DWORD, bool& abandoned) override {
        abandoned = false;
        return ended_;
    }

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
    std::vector<std::shared_ptr<MutexObject>> owned;
    owned.swap(tl_thread.owned);
    {
        std::lock_guard<std::mutex> guard(SyncLock());
        for (auto& mutex : owned) mutex->Abandon(tl_thread.id);
    }
    for (CachedHandle& c : tl_thread.cache) c = CachedHandle{};
}

ThreadState::~ThreadState() {
    EndCurrentThread();
}

// Takes one of `objects` (all of them for waitAll) if it can; the result
// code, or WAIT_TIMEOUT when nothing could be taken. SyncLock() held.
DWORD TryTakeObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD self) {
    if (!waitAll) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            bool abandoned = false;
            if (objects[i]->TryTake(self, abandoned)) {
                return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
            }
        }
        return WAIT_TIMEOUT;
    }
    if (!std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->Ready(self); })) return WAIT_TIMEOUT;
    bool abandoned[MAXIMUM_WAIT_OBJECTS] = {};
    bool any = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->TryTake(self, abandoned[i])) {
            // A mutex was taken in between: give back what was taken, wait on.
            while (i-- > 0) objects[i]->Untake(self, abandoned[i]);
            return WAIT_TIMEOUT;
        }
        any |= abandoned[i];
    }
    return any ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

// The wait shared by WaitForSingleObject and WaitForMultipleObjects. The
// waiter is entered before the objects are checked, so a mutex released
// without the lock between the check and the sleep still wakes it.
DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds) {
    const DWORD self = CurrentId();
    const bool forever = milliseconds == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    Waiter* waiter = &tl_thread.waiter;
    std::unique_lock<std::mutex> lock(SyncLock());
    for (auto& o : objects) o->AddWaiter(waiter);
    // A mutex's owner frees it with a plain store (MutexObject::Release): the
    // barrier makes that store visible here, or the owner sees this waiter.
    // Should the barrier fail, a release made meanwhile might go unseen, so
    // this wait looks again every few milliseconds.
    bool poll = false;
    if (ProcessBarrierAvailable() &&
        std::any_of(objects.begin(), objects.end(), [](auto& o) { return o->AsMutex(); })) {
        poll = !ProcessBarrier();
    }
    DWORD result;
    for (;;) {
        result = TryTakeObjects(objects, waitAll, self);
        if (result != WAIT_TIMEOUT) break;
        if (!forever && Clock::now() >= deadline) break;
        if (poll) {
            const auto soon = Clock::now() + std::chrono::milliseconds(10);
            waiter->cv.wait_until(lock, forever ? soon : std::min(soon, deadline));
        } else if (forever) {
            waiter->cv.wait(lock);
        } else {
            waiter->cv.wait_until(lock, deadline);
        }
    }
    for (auto& o : objects) o->RemoveWaiter(waiter);
    return result;
}

// The waitable object behind `handle` from the thread's cache, or null when
// it is not cached (or a handle was closed since it was).
Waitable* CachedWaitable(HANDLE handle, HandleTable& table) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const std::uint64_t removals = table.removals.load(std::memory_order_acquire);
    for (CachedHandle& c : tl_thread.cache) {
        if (c.handle == value && c.object && c.removals == removals) return c.object.get();
    }
    return nullptr;
}

// Looks `handle` up and keeps it in the thread's cache. Null for a handle
// that is not a waitable object.
Waitable* LookupWaitable(HANDLE handle) {
    HandleTable& table = Handles();
    if (Waitable* cached = CachedWaitable(handle, table)) return cached;
    std::shared_ptr<Waitable> object;
    std::uint64_t removals;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        removals = table.removals.load(std::memory_order_relaxed);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.objects.end()) return nullptr;
        object = std::dynamic_pointer_cast<Waitable>(it->second);
    }
    if (!object) return nullptr;
    CachedHandle& slot = tl_thread.cache[tl_thread.nextCache];
    tl_thread.nextCache = (tl_thread.nextCache + 1) % kCachedHandles;
    slot = CachedHandle{reinterpret_cast<std::uintptr_t>(handle), removals, std::move(object)};
    return slot.object.get();
}

// The waitable object behind `handle`, through the thread's last mutex when
// it is that one; `mutex` is the object as a mutex, or null.
Waitable* LookupWithMutex(HANDLE handle, MutexObject*& mutex) {
    ThreadState& t = tl_thread;
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const std::uint64_t removals = Handles().removals.load(std::memory_order_acquire);
    if (t.lastMutex != nullptr && t.lastMutexHandle == value && t.lastMutexRemovals == removals) {
        mutex = t.lastMutex;
        return mutex;
    }
    Waitable* object = LookupWaitable(handle);
    mutex = object ? object->AsMutex() : nullptr;
    if (mutex != nullptr) {
        // `removals` was read before the lookup: a handle closed meanwhile
        // makes this entry stale at once.
        t.lastMutexHandle = value;
        t.lastMutexRemovals = removals;
        t.lastMutex = mutex;
    }
    return object;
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
    table.removals.fetch_add(1, std::memory_order_release);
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
        bool abandoned = false;
        object->TryTake(CurrentId(), abandoned);
    }
    return AddHandle(object);
}

BOOL ReleaseMutex(HANDLE mutex) {
    MutexObject* object = nullptr;
    LookupWithMutex(mutex, object);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!object->Release(CurrentId())) return Fail(ERROR_NOT_OWNER, FALSE);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    MutexObject* mutex = nullptr;
    Waitable* object = LookupWithMutex(handle, mutex);
    if (!object) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    // A mutex that is free or already the caller's is taken without the lock.
    if (mutex != nullptr) {
        bool abandoned = false;
        if (mutex->TryTake(CurrentId(), abandoned)) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }
    return Wait({std::static_pointer_cast<Waitable>(object->shared_from_this())}, false, milliseconds);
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
