// Checks a screenshot of the demo window (binary PPM, 8 bits per sample):
// 640 x 200 pixels, a cyan one-pixel frame on all four edges, light grey
// inside, and the word in magenta on light grey, centred on (319, 99) across
// and straddling row 99 with its cell. Prints what it found; exit status 0
// when everything holds, 1 otherwise.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ppm_image.h"

namespace {

constexpr Rgb kGrey{192, 192, 192};
constexpr Rgb kCyan{0, 128, 128};
constexpr Rgb kMagenta{128, 0, 128};

std::string Str(Rgb c) {
    std::ostringstream out;
    out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: demo_e2e_check SHOT.ppm\n";
        return 2;
    }
    Image img;
    if (!ReadPpm(argv[1], img)) {
        std::cout << "not a readable 8-bit PPM: " << argv[1] << "\n";
        return 1;
    }
    if (img.width != 640 || img.height != 200) {
        std::cout << "size " << img.width << " x " << img.height << ", expected 640 x 200\n";
        return 1;
    }
    // The frame: every pixel of the outer rows and columns.
    for (int x = 0; x < 640; ++x) {
        for (int y : {0, 199}) {
            if (!(img.at(x, y) == kCyan)) {
                std::cout << "frame pixel (" << x << ", " << y << ") is " << Str(img.at(x, y)) << "\n";
                return 1;
            }
        }
    }
    for (int y = 0; y < 200; ++y) {
        for (int x : {0, 639}) {
            if (!(img.at(x, y) == kCyan)) {
                std::cout << "frame pixel (" << x << ", " << y << ") is " << Str(img.at(x, y)) << "\n";
                return 1;
            }
        }
    }
    // Inside: only grey and magenta (text without antialiasing); magenta's box.
    int left = 640, top = 200, right = -1, bottom = -1, magenta = 0;
    for (int y = 1; y < 199; ++y) {
        for (int x = 1; x < 639; ++x) {
            const Rgb c = img.at(x, y);
            if (c == kMagenta) {
                ++magenta;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (!(c == kGrey)) {
                std::cout << "pixel (" << x << ", " << y << ") is " << Str(c) << ", neither grey nor magenta\n";
                return 1;
            }
        }
    }
    if (magenta < 200) {
        std::cout << "only " << magenta << " magenta pixels: the word is missing\n";
        return 1;
    }
    const double centreX = (left + right) / 2.0;
    std::cout << "text ink: (" << left << ", " << top << ") - (" << right << ", " << bottom << "), " << magenta
              << " pixels, centred on x = " << centreX << "\n";
    // "Grafika" in 24-pixel cells is 168 pixels long; its ink is a little narrower.
    if (right - left < 120 || right - left > 168) {
        std::cout << "the word is " << right - left + 1 << " pixels wide\n";
        return 1;
    }
    if (centreX < 319.5 - 6 || centreX > 319.5 + 6) {
        std::cout << "the word is not centred across the window\n";
        return 1;
    }
    if (top >= 99 || bottom < 99 - 2 || top < 99 - 24) {
        std::cout << "the word does not sit on row 99 (baseline)\n";
        return 1;
    }
    std::cout << "demo picture OK\n";
    return 0;
}
