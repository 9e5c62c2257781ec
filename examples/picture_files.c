/* Saving the window as a BMP file and drawing a picture file back, at its size and stretched. */
#include <stddef.h>
#include <tulo.h>

int main(void) {
    initwindow(360, 240, "Pictures");
    for (int r = 60; r > 0; r -= 10) { /* something to save */
        setfillstyle(SOLID_FILL, r / 10 + 8);
        fillellipse(60, 60, r, r);
    }
    writeimagefile("target.bmp", 0, 0, 119, 119, true, NULL); /* the top-left corner, 120 x 120 */
    cleardevice();
    readimagefile("target.bmp", 0, 0, 119, 119);   /* 1:1, an exact copy */
    readimagefile("target.bmp", 130, 0, 359, 239); /* stretched to 230 x 240 */
    outtextxy(5, 225, "target.bmp");
    getch();
    closegraph();
    return 0;
}
