// Shared by the BMP file and DIB tests: a fresh temporary folder, whole files
// as bytes, little-endian fields, and small BMP files built by hand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace image_files {

// A new empty folder under the test's temporary folder.
inline std::string FreshDir() {
    std::string pattern = ::testing::TempDir() + "/tulo-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return pattern;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
inline void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
inline void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}

// A BMP file: 14-byte file header, 40-byte info header, `table` (4 bytes a
// colour) and `pixels`; bfOffBits points right behind the table.
inline std::vector<unsigned char> Bmp(int width, int height, int bits, std::uint32_t compression, std::uint32_t clrUsed,
                                      const std::vector<unsigned char>& table,
                                      const std::vector<unsigned char>& pixels) {
    std::vector<unsigned char> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    const std::uint32_t off = static_cast<std::uint32_t>(54 + table.size());
    Put32(b, 2, static_cast<std::uint32_t>(off + pixels.size()));
    Put32(b, 10, off);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(bits));
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<std::uint32_t>(pixels.size()));
    Put32(b, 46, clrUsed);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

}  // namespace image_files
