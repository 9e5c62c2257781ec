/* Ends in the way its argument says, with a known picture on its windows:
 *   end         two windows open when main returns
 *   closegraph  closes its window, opens a second one and ends with _exit,
 *               which runs no exit handler: only closegraph can save the first
 *   exit        calls exit(4) from the middle of its drawing
 *   busy        draws, then loops for ever without waiting for input
 * Each window is painted in one colour with a white bar at its top left. */
#include <stdlib.h>
#include <string.h>
#include <tulo.h>
#include <unistd.h>

static void paint(int colour) {
    setfillstyle(SOLID_FILL, colour);
    bar(0, 0, getmaxx() + 1, getmaxy() + 1);
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 30, 10);
}

static void draw_then_exit(void) {
    int i;
    for (i = 0; i < 3; ++i) {
        if (i == 1) exit(4);
        paint(GREEN);
    }
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "end";
    initwindow(120, 80, "first");
    paint(RED);
    if (strcmp(mode, "closegraph") == 0) {
        closegraph();
        initwindow(60, 40, "second");
        paint(BLUE);
        _exit(0);
    }
    if (strcmp(mode, "exit") == 0) draw_then_exit();
    if (strcmp(mode, "busy") == 0) {
        for (;;) delay(10);
    }
    initwindow(60, 40, "second");
    paint(BLUE);
    return 0;
}
