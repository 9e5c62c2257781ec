// Counting the device contexts that hold a graphics object: thread tokens,
// the owner a new object gets, and freeing a deleted object once the last
// hold is gone.
//
// The thread that made an object counts its holds with plain stores, which
// may still sit in its store buffer when another thread looks. A thread that
// reads another's count therefore first runs a process-wide memory barrier:
// afterwards every store the owner made before it is visible. The owner, for
// its part, rewrites its count with a full barrier before it reads the other
// threads' count. Between them, of the threads that drop the last hold and
// the thread that deletes, at least one sees the sum reach zero, and the
// exchange in FreeObject lets exactly one free it.
#include <atomic>

#include "gdi/dc.h"
#include "kernel/barrier.h"

namespace plat::gdi {

namespace {

std::atomic<std::uint64_t> g_nextToken{1};

}  // namespace

thread_local constinit std::uint64_t tl_threadToken = 0;

std::uint64_t AssignThreadToken() {
    tl_threadToken = g_nextToken.fetch_add(1, std::memory_order_relaxed);
    return tl_threadToken;
}

std::uint64_t NewObjectOwner() {
    return kernel::ProcessBarrierAvailable() ? ThreadToken() : 0;
}

void FreeIfUnheld(GdiObject* object) {
    if (object->owner == ThreadToken()) {
        // Rewriting the owner's count with a full barrier makes its last
        // plain store visible before the other threads' count is read.
        object->ownerHolds.exchange(object->ownerHolds.load(std::memory_order_relaxed), std::memory_order_seq_cst);
    } else if (object->owner != 0) {
        // Every store the owner made before now becomes visible here. (If
        // the system refuses the barrier, a stale count can only keep the
        // object alive: it is then never freed, not freed early.)
        kernel::ProcessBarrier();
    }
    const int holds =
        object->ownerHolds.load(std::memory_order_seq_cst) + object->selectCount.load(std::memory_order_seq_cst);
    if (holds == 0) FreeObject(object);
}

}  // namespace plat::gdi
