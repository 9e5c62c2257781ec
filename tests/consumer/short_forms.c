/* A C program using the short forms that C++ programs get from default
 * arguments (closegraph(), initwindow(width, height) and every length up to
 * seven arguments) and the mouse functions with C pointers. Built as C99 and
 * as C11 with warnings as errors; prints "ok" when the library answered as the
 * short forms promise. */
#include <stdio.h>
#include <tulo.h>

static int handled;

static void on_move(int x, int y) {
    handled += x + y;
}

static int fail(const char* what) {
    printf("%s\n", what);
    return 1;
}

int main(void) {
    int ids[6], i, x = 0, y = 0;
    int first = initwindow(320, 200);
    if (first != 0 || getmaxx() != 319 || getmaxy() != 199) return fail("initwindow(w, h)");
    ids[0] = initwindow(100, 80, "");
    ids[1] = initwindow(100, 80, "four", 10);
    ids[2] = initwindow(100, 80, "five", 10, 20);
    ids[3] = initwindow(100, 80, "six", 10, 20, false);
    ids[4] = initwindow(100, 80, "seven", 10, 20, false, false);
    ids[5] = initwindow(90, 70, "", 0, 0, true, true);
    for (i = 0; i < 6; ++i) {
        if (ids[i] != i + 1) return fail("window ids");
    }
    if (getmaxx() != 89) return fail("the last window is current");

    if (ismouseclick(WM_LBUTTONDOWN) != 0 || mousex() != 0 || mousey() != 0) return fail("mouse at start");
    getmouseclick(WM_LBUTTONDOWN, &x, &y);
    if (x != -1 || y != -1) return fail("getmouseclick without a click");
    setmousequeuestatus(WM_MOUSEMOVE, true);
    clearmouseclick(WM_MOUSEMOVE);
    if (!registermousehandler(WM_MOUSEMOVE, on_move) || registermousehandler(0x020B, on_move)) {
        return fail("registermousehandler");
    }

    /* closegraph(id) closes that window only; closegraph() closes the rest. */
    closegraph(ids[5]);
    if (getcurrentwindow() != WINDOW_NONE) return fail("closegraph(id)");
    setcurrentwindow(first);
    if (getcurrentwindow() != first) return fail("the others stay open");
    setcurrentwindow(ids[2]);
    closegraph();
    for (i = 0; i < 5; ++i) {
        setcurrentwindow(i == 0 ? first : ids[i]);
        if (getcurrentwindow() != WINDOW_NONE) return fail("closegraph()");
    }
    printf("ok\n");
    return handled;
}
