// How long a drawing call takes to reach the X screen: the program draws a
// pixel on the visible page (no wait after it) and, on a connection of its own
// to the X server, reads that pixel of the screen back until it changes.
// Every other try first draws a burst of pixels flat out, so that the measured
// call falls among paced paints. Prints the latencies and passes when every
// try arrived and the median is within two display frames.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "tulo.h"

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The screen pixel at root (x, y) as 0xRRGGBB.
unsigned long ScreenPixel(Display* x, int px, int py) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

}  // namespace

int main() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("FAIL: no X display\n");
        return 1;
    }
    // A captioned window at the corner: without a window manager its client
    // area starts at the screen's (0, 0).
    initwindow(200, 150, "latency e2e", 0, 0, false, false);
    setbkcolor(BLACK);
    cleardevice();
    delay(300);  // the window is mapped and shows its first picture
    constexpr double kFrameMs = 1000.0 / 60;
    constexpr double kGiveUpMs = 2000;
    std::vector<double> latencies, afterQuiet, afterBurst;
    bool all = true;
    for (int i = 0; i < 25; ++i) {
        const int px = 20 + 6 * i, py = 40 + (i % 5) * 10;
        const int color = 1 + i % 15;
        const auto rgb = static_cast<unsigned long>(converttorgb(color));
        const unsigned long want = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        if (i % 2) {
            for (int k = 0; k < 20000; ++k) putpixel(k % 200, 100 + (k / 200) % 50, k % 16);
        }
        const double start = NowMs();
        putpixel(px, py, color);
        double took = -1;
        while (NowMs() - start < kGiveUpMs) {
            if (ScreenPixel(x, px, py) == want) {
                took = NowMs() - start;
                break;
            }
        }
        if (took < 0) {
            all = false;
            std::printf("try %2d: not on the screen after %.0f ms\n", i, kGiveUpMs);
        } else {
            latencies.push_back(took);
            (i % 2 ? afterBurst : afterQuiet).push_back(took);
        }
        usleep(50 * 1000 + (i * 7919 % 17) * 1000);  // tries at different moments of the frame
    }
    for (auto* part : {&afterQuiet, &afterBurst}) {
        std::sort(part->begin(), part->end());
        if (part->empty()) continue;
        std::printf("%s: median %.1f ms, worst %.1f ms\n",
                    part == &afterQuiet ? "after a quiet spell" : "after a burst", (*part)[part->size() / 2],
                    part->back());
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? kGiveUpMs : latencies[latencies.size() / 2];
    const double worst = latencies.empty() ? kGiveUpMs : latencies.back();
    std::printf(
        "drawing call to X screen: median %.1f ms, best %.1f ms, worst %.1f ms over %zu tries (frame %.1f ms)\n",
        median, latencies.empty() ? 0.0 : latencies.front(), worst, latencies.size(), kFrameMs);
    closegraph(WINDOW_ALL);
    XCloseDisplay(x);
    const bool ok = all && median <= 2 * kFrameMs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
