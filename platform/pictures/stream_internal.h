// The loader's view of the streams it made itself: their bytes can be read
// in place instead of being copied out first.
#pragma once

#include <cstdint>
#include <functional>

#include "pictures/pictures_internal.h"
#include "plat/pictures.h"

namespace plat::pictures {

class MemoryStream {
  public:
    // Calls `use` with the `size` bytes from the position (0: all that is
    // left; fewer when the stream ends first) while they stay in place, then
    // moves the position past them. False when the memory cannot be reached.
    virtual bool Lend(std::uint64_t size, const std::function<void(Bytes)>& use) = 0;

  protected:
    virtual ~MemoryStream() = default;
};

// The stream's in-place access, or null for a stream made elsewhere.
MemoryStream* AsMemoryStream(IStream* stream);

}  // namespace plat::pictures
