// End-to-end program for the mouse test: opens a window on the real display,
// says "ready", then reports every left press and release it finds with
// getmouseclick (and mousex, mousey after a release), one per line, until a
// right press ends it.
#include <cstdio>

#include "tulo.h"

namespace {

void Say(const char* what, int x, int y) {
    std::printf("%s %d %d\n", what, x, y);
    std::fflush(stdout);
}

}  // namespace

int main() {
    const int id = initwindow(320, 200, "TULO mouse e2e", 60, 60, false, false);
    if (id < 0) return 2;
    setmousequeuestatus(WM_LBUTTONDOWN, true);
    setmousequeuestatus(WM_LBUTTONUP, true);
    std::printf("ready\n");
    std::fflush(stdout);
    int x, y;
    for (;;) {
        // Polled without any delay, as many programs do.
        if (ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONDOWN, x, y);
            Say("down", x, y);
        }
        // A quick click may land between the two looks: its press, queued
        // first, is reported first.
        if (ismouseclick(WM_LBUTTONUP) && !ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONUP, x, y);
            Say("up", x, y);
            Say("at", mousex(), mousey());
        }
        if (ismouseclick(WM_RBUTTONDOWN)) {
            getmouseclick(WM_RBUTTONDOWN, x, y);
            Say("right", x, y);
            break;
        }
    }
    closegraph(WINDOW_ALL);
    return 0;
}
