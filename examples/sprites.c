/* Image blocks as sprites: draw a ship once, copy it with getimage, stamp it with putimage. XOR_PUT drawn
   twice at the same place removes it again, so the ship can fly over the background. */
#include <stdlib.h>
#include <tulo.h>

int main(void) {
    initwindow(400, 200, "Sprites");
    setfillstyle(SOLID_FILL, LIGHTGRAY); /* the ship, in the top-left corner */
    fillellipse(20, 12, 18, 8);
    setfillstyle(SOLID_FILL, LIGHTCYAN);
    fillellipse(20, 8, 7, 5);
    void* ship = malloc(imagesize(0, 0, 40, 24));
    getimage(0, 0, 40, 24, ship);
    cleardevice();
    setfillstyle(WIDE_DOT_FILL, BLUE); /* a background to fly over */
    bar(0, 0, 400, 200);
    for (int i = 0; i < 5; ++i) putimage(20 + i * 75, 20, ship, COPY_PUT); /* a row of copies */
    for (int x = 0; x < 300; x += 5) { /* one ship flies, leaving the background as it was */
        putimage(x, 120, ship, XOR_PUT);
        delay(5);
        putimage(x, 120, ship, XOR_PUT);
    }
    putimage(300, 120, ship, XOR_PUT);
    free(ship);
    getch();
    closegraph();
    return 0;
}
