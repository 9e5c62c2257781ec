/* A house: outlines, fill patterns, flood fill and text. */
#include <tulo.h>

int main(void) {
    initwindow(400, 300, "House");
    setbkcolor(LIGHTBLUE);
    cleardevice();
    setfillstyle(SOLID_FILL, GREEN); /* the lawn */
    bar(0, 230, 400, 300);
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, BROWN); /* the walls */
    bar(100, 130, 300, 230);
    rectangle(100, 130, 299, 229);
    int roof[] = {90, 130, 200, 50, 310, 130, 90, 130};
    setfillstyle(HATCH_FILL, RED); /* the roof, outlined and filled */
    fillpoly(4, roof);
    setfillstyle(SOLID_FILL, YELLOW); /* a window: an outline, then flood fill inside it */
    rectangle(130, 150, 180, 190);
    floodfill(155, 170, WHITE);
    setfillstyle(SOLID_FILL, DARKGRAY); /* the door */
    bar(220, 170, 260, 230);
    setcolor(YELLOW); /* the sun */
    setfillstyle(SOLID_FILL, YELLOW);
    fillellipse(350, 50, 25, 25);
    setcolor(BLACK);
    setbkcolor(LIGHTBLUE);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    outtextxy(10, 10, "Home");
    getch();
    closegraph();
    return 0;
}
