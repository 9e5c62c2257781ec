// Checks a printed page as pdftoppm renders it at 100 dots per inch (binary
// PPM): the known picture of print_e2e_app, 2 inches wide, its top-left
// corner 0.75 inch from the left and 1 inch from the top (a heading above
// it), so red over [75, 175) x [100, 200), blue over [175, 275) x [100, 150)
// and green over [175, 275) x [150, 200), every edge within a pixel; white
// around it; and dark heading dots between the margins' corner and the
// picture. Prints what it found; exit status 0 when everything holds.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ppm_image.h"

namespace {

bool Near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

int failures = 0;

// Every pixel of [x0, x1) x [y0, y1) is `want`.
void Area(const Image& im, int x0, int y0, int x1, int y1, Rgb want, const char* what) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb got = im.at(x, y);
            if (!Near(got, want)) {
                std::printf("%s: pixel (%d, %d) is %d,%d,%d\n", what, x, y, got.r, got.g, got.b);
                ++failures;
                return;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Image im;
    if (argc != 2 || !ReadPpm(argv[1], im)) {
        std::printf("cannot read the page %s\n", argc > 1 ? argv[1] : "");
        return 1;
    }
    std::printf("page %d x %d\n", im.width, im.height);
    if (im.width < 600 || im.height < 600) {
        std::printf("page too small\n");
        return 1;
    }
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 160, 0}, white{255, 255, 255};
    // Inside each part, one pixel away from its edges; outside, one pixel away.
    Area(im, 76, 101, 174, 199, red, "red half");
    Area(im, 176, 101, 274, 149, blue, "blue quarter");
    Area(im, 176, 151, 274, 199, green, "green quarter");
    Area(im, 0, 201, im.width, 260, white, "below the picture");
    Area(im, 0, 100, 74, 200, white, "left of the picture");
    Area(im, 276, 100, im.width, 200, white, "right of the picture");
    Area(im, 0, 0, im.width, 74, white, "above the heading");
    Area(im, 0, 74, 73, 100, white, "left of the heading");
    // The heading: dark dots in its cell, none before the left margin.
    int dark = 0;
    for (int y = 75; y < 99; ++y) {
        for (int x = 74; x < 400; ++x) {
            const Rgb p = im.at(x, y);
            dark += p.r < 100 && p.g < 100 && p.b < 100;
        }
    }
    if (dark < 20) {
        std::printf("no heading: %d dark pixels\n", dark);
        ++failures;
    }
    std::printf(failures ? "FAILED\n" : "page as expected\n");
    return failures ? 1 : 0;
}
