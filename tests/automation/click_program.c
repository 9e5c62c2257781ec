/* A small program that waits for clicks: it polls ismouseclick without any
 * delay, and paints a yellow disc where each left click landed; after two
 * clicks it ends with status 0. */
#include <tulo.h>

int main(void) {
    int clicks = 0, x, y;
    initwindow(200, 100, "clicks");
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, YELLOW);
    while (clicks < 2) {
        if (!ismouseclick(WM_LBUTTONDOWN)) continue;
        getmouseclick(WM_LBUTTONDOWN, &x, &y);
        fillellipse(x, y, 8, 8);
        ++clicks;
    }
    closegraph();
    return 0;
}
