/* Paint with the mouse: drag with the left button to draw, right click for the next colour, Escape ends. */
#include <tulo.h>

int main(void) {
    initwindow(320, 240, "Paint");
    int colour = YELLOW, drawing = 0, lastx = 0, lasty = 0, x, y;
    outtextxy(5, 5, "Drag: draw   Right click: colour   Esc: end");
    setmousequeuestatus(WM_MOUSEMOVE, true); /* every point of a stroke, not only the latest */
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    for (;;) {
        if (kbhit() && getch() == 27) break;
        if (ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONDOWN, &lastx, &lasty);
            drawing = 1;
        }
        while (ismouseclick(WM_MOUSEMOVE)) {
            getmouseclick(WM_MOUSEMOVE, &x, &y);
            if (!drawing) continue;
            setcolor(colour);
            line(lastx, lasty, x, y);
            lastx = x;
            lasty = y;
        }
        if (ismouseclick(WM_LBUTTONUP)) {
            clearmouseclick(WM_LBUTTONUP);
            drawing = 0;
        }
        if (ismouseclick(WM_RBUTTONDOWN)) {
            clearmouseclick(WM_RBUTTONDOWN);
            colour = colour % 15 + 1;
        }
        delay(1);
    }
    closegraph();
    return 0;
}
