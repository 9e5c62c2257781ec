// A binary PPM (P6, 8 bits per sample) read into memory, for the end-to-end
// checkers that look at screenshots and rendered pages.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> data;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {data[i], data[i + 1], data[i + 2]};
    }
};

// The next header token, past white space and comments.
inline bool ReadPpmToken(std::istream& in, std::string& token) {
    token.clear();
    char c;
    while (in.get(c)) {
        if (c == '#') {
            std::string skip;
            std::getline(in, skip);
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            token += c;
            break;
        }
    }
    while (in.get(c) && !std::isspace(static_cast<unsigned char>(c))) token += c;
    return !token.empty();
}

// False for anything but a whole P6 file of 8-bit samples.
inline bool ReadPpm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic, w, h, max;
    if (!ReadPpmToken(in, magic) || magic != "P6" || !ReadPpmToken(in, w) || !ReadPpmToken(in, h) ||
        !ReadPpmToken(in, max) || max != "255") {
        return false;
    }
    image.width = std::atoi(w.c_str());
    image.height = std::atoi(h.c_str());
    if (image.width <= 0 || image.height <= 0) return false;
    image.data.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.data.data()), static_cast<std::streamsize>(image.data.size()));
    return in.gcount() == static_cast<std::streamsize>(image.data.size());
}
