/*
 * Draws a yellow circle, flood-fills its inside blue up to the yellow outline, then closes all
 * windows after a key.
 */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    initwindow(400, 300, "Hello", 100, 100, false, true);
    setcolor(YELLOW);
    circle(200, 150, 100);
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(200, 150, YELLOW);
    outtextxy(10, 10, "Press a key in the window");
    getch();
    closegraph(WINDOW_ALL);
    return 0;
}
