// Streams over movable global memory blocks (CreateStreamOnHGlobal).
//
// The stream reads and writes the block through GlobalLock for each call, so
// the block may move between calls; it grows the block when a write goes past
// its end. A stream made with deleteOnRelease frees the block at its last
// Release.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "pictures/stream_internal.h"
#include "plat/kernel.h"

namespace plat {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Compares the three numeric fields one by one and the last eight bytes as raw bytes, so the two
// GUIDs are equal exactly when all sixteen bytes of content match.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

namespace pictures {

namespace {

// The stream's size is always the block's current GlobalSize, and its only other state is a 64-bit
// position that may lie past the end. Each call locks the block only for its own copy, so the
// block may move between calls.
class GlobalStream final : public IStream, public MemoryStream {
  public:
    GlobalStream(HGLOBAL block, bool owns) : block_(block), owns_(owns) {}

    // Both accepted interfaces hand out the same IStream pointer. The MemoryStream side is reached
    // only through AsMemoryStream, never through this method.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IStream) {
            AddRef();
            *out = static_cast<IStream*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
    ULONG Release() override {
        // The count is read into a local before any deletion, because the object's members are
        // gone after `delete this`.
        const ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0) {
            // An owned block is freed before the object itself is deleted.
            if (owns_) GlobalFree(block_);
            delete this;
        }
        return left;
    }

    // Copies from the position up to the block's end. Example: size 10, position 8, 5 bytes asked
    // gives 2 bytes, position 10 and S_FALSE. A position at or past the end copies nothing.
    HRESULT Read(void* buffer, ULONG bytes, ULONG* done) override {
        if (done) *done = 0;
        if (!buffer && bytes > 0) return E_POINTER;
        const std::uint64_t size = GlobalSize(block_);
        const std::uint64_t n = position_ >= size ? 0 : std::min<std::uint64_t>(bytes, size - position_);
        if (n > 0) {
            // The block is locked only when there are bytes to copy, so an empty block is never
            // locked.
            auto* p = static_cast<const std::uint8_t*>(GlobalLock(block_));
            if (!p) return E_FAIL;
            std::memcpy(buffer, p + position_, static_cast<std::size_t>(n));
            GlobalUnlock(block_);
            position_ += n;
        }
        if (done) *done = static_cast<ULONG>(n);
        // A short read, including one at the end, answers S_FALSE. Asking for 0 bytes answers
        // S_OK.
        return n == bytes ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* done) override {
        if (done) *done = 0;
        if (!buffer && bytes > 0) return E_POINTER;
        if (bytes == 0) return S_OK;
        // Example: position 4, 6 bytes, size 8 gives end 10, which is past the size, so the block
        // is resized to 10 before the copy.
        const std::uint64_t end = position_ + bytes;
        if (end > GlobalSize(block_)) {
            // The lock comes only after the resize, so the pointer refers to the block at its new
            // size and place.
            if (!GlobalReAlloc(block_, static_cast<std::size_t>(end), GMEM_MOVEABLE)) return E_OUTOFMEMORY;
        }
        auto* p = static_cast<std::uint8_t*>(GlobalLock(block_));
        if (!p) return E_FAIL;
        std::memcpy(p + position_, buffer, bytes);
        GlobalUnlock(block_);
        position_ = end;
        if (done) *done = bytes;
        return S_OK;
    }

    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* position) override {
        std::int64_t base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<std::int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                // STREAM_SEEK_END takes the block's size at the time of the call.
                base = static_cast<std::int64_t>(GlobalSize(block_));
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // Rejects a result below 0 or above INT64_MAX before adding, and leaves the position
        // unchanged. Example: size 100, END with -10 gives 90; END with -200 fails.
        if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::uint64_t>(base + move);
        if (position) *position = position_;
        return S_OK;
    }

    bool Lend(std::uint64_t size, const std::function<void(Bytes)>& use) override {
        const std::uint64_t total = GlobalSize(block_);
        if (position_ > total) return false;
        const std::uint64_t n = size == 0 ? total - position_ : std::min(size, total - position_);
        // The block stays locked while `use` runs, so the lent bytes cannot move under it. An
        // empty block is not locked, and `use` then gets a null pointer with 0 bytes.
        auto* p = static_cast<const std::uint8_t*>(total > 0 ? GlobalLock(block_) : nullptr);
        if (total > 0 && !p) return false;
        use(Bytes(p ? p + position_ : p, static_cast<std::size_t>(n)));
        if (p) GlobalUnlock(block_);
        position_ += n;
        return true;
    }

  private:
    // A private destructor means only Release can destroy the stream, so streams are made with
    // new.
    ~GlobalStream() = default;

    // Starts at 1: the reference that CreateStreamOnHGlobal hands to its caller.
    std::atomic<ULONG> refs_{1};
    HGLOBAL block_;
    bool owns_;
    std::uint64_t position_ = 0;
};

}  // namespace

MemoryStream* AsMemoryStream(IStream* stream) {
    // The cast crosses from the IStream base to its sibling MemoryStream base. Streams of any
    // other class give null.
    return dynamic_cast<MemoryStream*>(stream);
}

}  // namespace pictures

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    if (!block) {
        // A null block is replaced by a new empty movable block.
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block) return E_OUTOFMEMORY;
    } else {
        // GlobalSize answers 0 both for an empty block and for a bad handle, so the last error is
        // cleared first to tell the two apart.
        SetLastError(NO_ERROR);
        if (GlobalSize(block) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
    }
    auto* s = new (std::nothrow) pictures::GlobalStream(block, deleteOnRelease != FALSE);
    if (!s) return E_OUTOFMEMORY;
    *stream = s;
    return S_OK;
}

}  // namespace plat
