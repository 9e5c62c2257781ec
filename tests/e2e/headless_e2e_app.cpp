// End-to-end program for running without a screen where one exists: opens a
// window, says "ready" with what tulo_use_headless answers afterwards (1: the
// window lives in memory, 0: it is on the screen already), and ends after a
// line on standard input.
#include <cstdio>

#include "tulo_automation.h"

int main() {
    if (initwindow(200, 100, "TULO headless e2e", 10, 10, false, false) < 0) return 2;
    std::printf("ready %d\n", tulo_use_headless());
    std::fflush(stdout);
    std::getchar();
    closegraph(WINDOW_ALL);
    return 0;
}
