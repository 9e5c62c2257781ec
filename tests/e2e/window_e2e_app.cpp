// End-to-end program for the window test: opens a titled window and a
// caption-less one on the real display, says "ready" with the outer size the
// caption-less window must have (its client area inside the dialog frame it
// draws itself), and closes them after a line on standard input. A third
// window is renamed with setwindowtitle before "ready".
#include <cstdio>

#include "plat/windowing.h"
#include "tulo.h"

int main() {
    const int titled = initwindow(320, 200, "TULO e2e window", 40, 40, false, false);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(10, 10, 100, 100);
    const int plain = initwindow(200, 100, "", 420, 40, false, false);
    const int renamed = initwindow(120, 80, "TULO e2e first name", 40, 400, false, false);
    setwindowtitle("TULO e2e renamed");
    if (titled < 0 || plain < 0 || renamed < 0) return 2;
    std::printf("ready %dx%d\n", 200 + 2 * plat::GetSystemMetrics(plat::SM_CXDLGFRAME),
                100 + 2 * plat::GetSystemMetrics(plat::SM_CYDLGFRAME));
    std::fflush(stdout);
    std::getchar();
    closegraph(WINDOW_ALL);
    return 0;
}
