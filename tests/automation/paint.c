/* A paint program: the left button held down draws a yellow line along the
 * pointer's moves, as a learner writes it with the three mouse queues; any key
 * ends it. */
#include <tulo.h>

int main(void) {
    int down = 0, x, y;
    initwindow(300, 200, "paint");
    setcolor(YELLOW);
    setmousequeuestatus(WM_MOUSEMOVE, true);
    while (!kbhit()) {
        if (ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONDOWN, &x, &y);
            moveto(x, y);
            down = 1;
        }
        if (ismouseclick(WM_MOUSEMOVE)) {
            getmouseclick(WM_MOUSEMOVE, &x, &y);
            if (down) lineto(x, y);
        }
        if (ismouseclick(WM_LBUTTONUP)) {
            getmouseclick(WM_LBUTTONUP, &x, &y);
            down = 0;
        }
    }
    closegraph();
    return 0;
}
