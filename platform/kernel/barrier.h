// A process-wide memory barrier for the rare side of an asymmetric handshake.
//
// Some hot paths (releasing a mutex, counting a graphics object's holds on the
// thread that made it) store with plain instructions and then load, which on
// their own could see a stale value on the other side. The rare side of each
// such handshake runs ProcessBarrier() between its own store and load: once it
// returns, every store that any other thread of the process made before it is
// visible. Where the system cannot do that, ProcessBarrierAvailable() is false
// and the hot paths keep their full barriers.
#pragma once

#include <atomic>

namespace plat::kernel {

// 1: available, 2: not available, 0: not asked yet.
extern std::atomic<int> g_processBarrier;
bool RegisterProcessBarrier();

// Asked on every mutex release: one load once the answer is known.
inline bool ProcessBarrierAvailable() {
    const int state = g_processBarrier.load(std::memory_order_relaxed);
    return state != 0 ? state == 1 : RegisterProcessBarrier();
}

// False when the barrier failed (the system refused it after all); from then
// on ProcessBarrierAvailable() is false and the hot paths fence again.
bool ProcessBarrier();

}  // namespace plat::kernel
