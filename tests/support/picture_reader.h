// Reading back the picture files the library writes, for tests: PNG through
// libpng and 24-bit BMP, as 0x00RRGGBB pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// False (and `error` says why) when the file is missing or not a picture of those kinds.
bool ReadPicture(const std::string& path, Picture& picture, std::string* error = nullptr);

}  // namespace test_support
