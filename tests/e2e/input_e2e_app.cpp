// End-to-end program for the keyboard test: opens a window on the real
// display, says "ready", and prints every code getch returns, one per line,
// until Enter (13) arrives.
#include <cstdio>

#include "tulo.h"

int main() {
    const int id = initwindow(320, 200, "TULO input e2e", 60, 60, false, false);
    if (id < 0) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int code = getch();
        std::printf("%d\n", code);
        std::fflush(stdout);
        if (code == 13) break;
    }
    closegraph(WINDOW_ALL);
    return 0;
}
