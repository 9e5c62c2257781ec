/* A ball bouncing without flicker: draw on the hidden page, then show it (double buffering). */
#include <tulo.h>

int main(void) {
    initwindow(320, 200, "Animation", 0, 0, true); /* draws on page 1 while page 0 is shown */
    int x = 20, y = 30, dx = 4, dy = 3;
    for (int frame = 0; frame < 120; ++frame) {
        cleardevice();
        setcolor(WHITE);
        rectangle(0, 0, getmaxx(), getmaxy());
        setfillstyle(SOLID_FILL, LIGHTRED);
        fillellipse(x, y, 12, 12);
        swapbuffers(); /* show what was drawn, draw the next frame on the other page */
        delay(10);
        x += dx;
        y += dy;
        if (x < 13 || x > getmaxx() - 13) dx = -dx;
        if (y < 13 || y > getmaxy() - 13) dy = -dy;
    }
    outtextxy(10, 10, "Press a key");
    swapbuffers();
    getch();
    closegraph();
    return 0;
}
