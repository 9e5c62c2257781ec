// The process-wide memory barrier, on the system's membarrier service
// (private expedited: an interrupt to each processor running one of this
// process's threads, each of which passes a full barrier).
#include "kernel/barrier.h"

#ifdef __EMSCRIPTEN__
// WebAssembly has no such service: every caller takes the fence fallback.
#define TULO_NO_MEMBARRIER 1
#else
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace plat::kernel {

namespace {

#ifdef TULO_NO_MEMBARRIER
enum { MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, MEMBARRIER_CMD_PRIVATE_EXPEDITED };
long Membarrier(int) {
    return -1;
}
#else
long Membarrier(int command) {
    return syscall(__NR_membarrier, command, 0, 0);
}
#endif

}  // namespace

std::atomic<int> g_processBarrier{0};

bool RegisterProcessBarrier() {
    // Registered once, before any hot path relies on it.
    static const bool registered = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    // Only the first answer is recorded: a barrier that failed since stays failed.
    int unknown = 0;
    g_processBarrier.compare_exchange_strong(unknown, registered ? 1 : 2, std::memory_order_relaxed);
    return g_processBarrier.load(std::memory_order_relaxed) == 1;
}

bool ProcessBarrier() {
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return true;
    g_processBarrier.store(2, std::memory_order_seq_cst);
    return false;
}

}  // namespace plat::kernel
