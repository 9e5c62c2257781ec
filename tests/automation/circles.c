/* The README's example of a student's program: a left click paints a disc,
 * the keys 1 to 9 choose its colour, Escape ends the program. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    int colour = RED, discs = 0, x, y, key;
    initwindow(320, 200, "Circles");
    outtextxy(10, 10, "Click: disc   1-9: colour   Esc: end");
    for (;;) {
        if (kbhit()) {
            key = getch();
            if (key == 27) break;
            if (key >= '1' && key <= '9') colour = key - '0';
        }
        if (ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONDOWN, &x, &y);
            setcolor(WHITE);
            setfillstyle(SOLID_FILL, colour);
            fillellipse(x, y, 30, 30);
            ++discs;
        }
    }
    printf("%d discs\n", discs);
    closegraph();
    return 0;
}
