/* Paint with the mouse: drag with the left button to draw; keys 1 to 9 choose a colour, a right click the next
   one; Escape ends. The mouse handlers run on the window's own thread for every event, while the program's
   thread waits for keys. */
#include <tulo.h>

static int drawing = 0, lastx = 0, lasty = 0; /* used by the handlers only, all on the window's thread */

static void pressed(int x, int y) {
    drawing = 1;
    lastx = x;
    lasty = y;
}

static void moved(int x, int y) {
    if (!drawing) return;
    line(lastx, lasty, x, y);
    lastx = x;
    lasty = y;
}

static void released(int x, int y) {
    moved(x, y);
    drawing = 0;
}

static void next_colour(int x, int y) {
    (void)x;
    (void)y;
    setcolor(getcolor() % 15 + 1);
}

int main(void) {
    initwindow(320, 240, "Paint");
    outtextxy(5, 5, "Drag: draw   1-9, right click: colour   Esc: end");
    setcolor(YELLOW);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    registermousehandler(WM_LBUTTONDOWN, pressed);
    registermousehandler(WM_MOUSEMOVE, moved);
    registermousehandler(WM_LBUTTONUP, released);
    registermousehandler(WM_RBUTTONDOWN, next_colour);
    for (;;) {
        int key = getch();
        if (key == 27) break;
        if (key >= '1' && key <= '9') setcolor(key - '0');
    }
    closegraph();
    return 0;
}
