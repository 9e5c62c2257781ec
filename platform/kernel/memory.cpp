// Local and global memory blocks.
//
// A fixed block is known by its address, a movable one by a handle value that
// is 2 modulo 8 (addresses are 8-aligned, so the two never meet); both sit in
// one table so that every call can reject an unknown value instead of
// touching memory it does not own. A movable block's memory only moves while
// it is unlocked, or when GlobalReAlloc is allowed to move it.
#include <sys/resource.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/kernel_internal.h"

namespace plat {
namespace {

enum class BlockKind { Local, GlobalFixed, GlobalMovable };

struct Block {
    BlockKind kind;
    void* data;        // null for a movable block of 0 bytes (discarded)
    std::size_t size;  // bytes the caller asked for
    unsigned locks = 0;
};

struct BlockTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::uintptr_t nextHandle = 0x10002;
};

BlockTable& Blocks() {
    static BlockTable* table = new BlockTable;
    return *table;
}

std::uintptr_t Key(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Memory for `bytes` bytes, 8-aligned, never null for a request of 0.
void* Allocate(std::size_t bytes, bool zero) {
    return zero ? std::calloc(std::max<std::size_t>(bytes, 1), 1) : std::malloc(std::max<std::size_t>(bytes, 1));
}

void* AddFixed(BlockKind kind, std::size_t bytes, bool zero) {
    void* data = Allocate(bytes, zero);
    if (!data) return kernel::Fail<void*>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    table.blocks[Key(data)] = Block{kind, data, bytes};
    return data;
}

// The global block behind `handle`, with the table locked by the caller.
Block* FindGlobal(BlockTable& table, HGLOBAL handle) {
    auto it = table.blocks.find(Key(handle));
    if (it == table.blocks.end() || it->second.kind == BlockKind::Local) return nullptr;
    return &it->second;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    return AddFixed(BlockKind::Local, bytes, (flags & LMEM_ZEROINIT) != 0);
}

HLOCAL LocalFree(HLOCAL block) {
    if (!block) return nullptr;
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.blocks.find(Key(block));
    if (it == table.blocks.end() || it->second.kind != BlockKind::Local) {
        return kernel::Fail(ERROR_INVALID_HANDLE, block);
    }
    std::free(it->second.data);
    table.blocks.erase(it);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (!(flags & GMEM_MOVEABLE)) return AddFixed(BlockKind::GlobalFixed, bytes, zero);
    void* data = nullptr;
    if (bytes > 0) {
        data = Allocate(bytes, zero);
        if (!data) return kernel::Fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    std::uintptr_t handle = table.nextHandle;
    table.nextHandle += 8;
    table.blocks[handle] = Block{BlockKind::GlobalMovable, data, bytes};
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL handle) {
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = FindGlobal(table, handle);
    if (!block) return kernel::Fail<LPVOID>(ERROR_INVALID_HANDLE, nullptr);
    if (!block->data) return kernel::Fail<LPVOID>(ERROR_DISCARDED, nullptr);
    if (block->kind == BlockKind::GlobalMovable) ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = FindGlobal(table, handle);
    if (!block) return kernel::Fail(ERROR_INVALID_HANDLE, FALSE);
    if (block->kind == BlockKind::GlobalFixed) return kernel::Fail(NO_ERROR, FALSE);
    if (block->locks == 0) return kernel::Fail(ERROR_NOT_LOCKED, FALSE);
    if (--block->locks == 0) return kernel::Fail(NO_ERROR, FALSE);
    return TRUE;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, UINT flags) {
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = FindGlobal(table, handle);
    if (!block) return kernel::Fail<HGLOBAL>(ERROR_INVALID_HANDLE, nullptr);

    if (flags & GMEM_MODIFY) {
        if (block->kind == BlockKind::GlobalFixed && (flags & GMEM_MOVEABLE)) {
            // The fixed block becomes movable: same memory, a new handle.
            Block moved = *block;
            moved.kind = BlockKind::GlobalMovable;
            moved.locks = 0;
            table.blocks.erase(Key(handle));
            std::uintptr_t newHandle = table.nextHandle;
            table.nextHandle += 8;
            table.blocks[newHandle] = moved;
            return reinterpret_cast<HGLOBAL>(newHandle);
        }
        return handle;
    }

    const bool mayMove = block->kind == BlockKind::GlobalMovable ? (block->locks == 0 || (flags & GMEM_MOVEABLE))
                                                                 : (flags & GMEM_MOVEABLE) != 0;
    if (block->kind == BlockKind::GlobalMovable && bytes == 0) {
        if (block->locks > 0) return kernel::Fail<HGLOBAL>(ERROR_INVALID_PARAMETER, nullptr);
        std::free(block->data);
        block->data = nullptr;
        block->size = 0;
        return handle;
    }
    if (bytes <= block->size && block->data) {
        block->size = bytes;  // shrinking keeps the memory where it is
        return handle;
    }
    if (!mayMove && block->data) return kernel::Fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);

    void* data = std::realloc(block->data, std::max<std::size_t>(bytes, 1));
    if (!data) return kernel::Fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    if ((flags & GMEM_ZEROINIT) && bytes > block->size) {
        std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    }
    block->size = bytes;
    if (block->kind == BlockKind::GlobalMovable) {
        block->data = data;
        return handle;
    }
    // A fixed block is known by its address, which may just have changed.
    Block moved = *block;
    moved.data = data;
    table.blocks.erase(Key(handle));
    table.blocks[Key(data)] = moved;
    return data;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (!handle) return nullptr;
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = FindGlobal(table, handle);
    if (!block) return kernel::Fail(ERROR_INVALID_HANDLE, handle);
    std::free(block->data);
    table.blocks.erase(Key(handle));
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL handle) {
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = FindGlobal(table, handle);
    if (!block) return kernel::Fail(ERROR_INVALID_HANDLE, std::size_t{0});
    return block->size;
}

namespace {

// Fields of /proc/meminfo in bytes (the file gives kB); 0 for those missing.
struct MemInfo {
    std::uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
};

MemInfo ReadMemInfo() {
    MemInfo info;
#ifdef __EMSCRIPTEN__
    // No /proc in the browser: the module's memory, up to the most it may grow to.
    info.total = emscripten_get_heap_max();
    const std::uint64_t now = emscripten_get_heap_size();
    info.available = info.total > now ? info.total - now : 0;
    return info;
#endif
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return info;
    char name[64];
    unsigned long long kb = 0;
    while (std::fscanf(file, "%63s %llu kB", name, &kb) == 2) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(kb) * 1024;
        if (std::strcmp(name, "MemTotal:") == 0) info.total = bytes;
        if (std::strcmp(name, "MemAvailable:") == 0) info.available = bytes;
        if (std::strcmp(name, "SwapTotal:") == 0) info.swapTotal = bytes;
        if (std::strcmp(name, "SwapFree:") == 0) info.swapFree = bytes;
    }
    std::fclose(file);
    return info;
}

// Bytes of address space the process uses now, and of its data segment.
void ReadProcessSize(std::uint64_t& addressSpace, std::uint64_t& data) {
    addressSpace = data = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return;
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
    if (std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &dataPages) == 6) {
        const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        addressSpace = size * page;
        data = dataPages * page;
    }
    std::fclose(file);
}

}  // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) return kernel::Fail(ERROR_INVALID_PARAMETER, FALSE);
    const MemInfo info = ReadMemInfo();
    status->ullTotalPhys = info.total;
    status->ullAvailPhys = std::min(info.available, info.total);
    status->dwMemoryLoad = info.total ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / info.total) : 0;
    status->ullTotalPageFile = info.total + info.swapTotal;
    status->ullAvailPageFile = status->ullAvailPhys + info.swapFree;

    // A 64-bit process has 128 TiB of user address space; the limits may cut it.
    std::uint64_t total = std::uint64_t{1} << 47;
    std::uint64_t used = 0, data = 0;
    ReadProcessSize(used, data);
    std::uint64_t avail = total > used ? total - used : 0;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        total = std::min<std::uint64_t>(total, limit.rlim_cur);
        avail = std::min<std::uint64_t>(avail, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
    }
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        avail = std::min<std::uint64_t>(avail, limit.rlim_cur > data ? limit.rlim_cur - data : 0);
    }
    status->ullTotalVirtual = total;
    status->ullAvailVirtual = avail;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

}  // namespace plat
