// The process-wide memory barrier, on the system's membarrier service
// (private expedited: an interrupt to each processor running one of this
// process's threads, each of which passes a full barrier).
#include "kernel/barrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::kernel {

namespace {

long Membarrier(int command) {
    return syscall(__NR_membarrier, command, 0, 0);
}

}  // namespace

bool ProcessBarrierAvailable() {
    // Registered once, before any hot path relies on it.
    static const bool registered = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    return registered;
}

void ProcessBarrier() {
    Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

}  // namespace plat::kernel
