/* The sixteen palette colours with their names, and a ramp of RGB colours made with COLOR(). */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    const char* names[] = {"BLACK",    "BLUE",         "GREEN",    "CYAN",      "RED",        "MAGENTA",
                           "BROWN",    "LIGHTGRAY",    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
                           "LIGHTRED", "LIGHTMAGENTA", "YELLOW",   "WHITE"};
    initwindow(480, 300, "Palette");
    setbkcolor(DARKGRAY);
    cleardevice();
    for (int c = 0; c < 16; ++c) {
        int x = 10 + (c % 2) * 235, y = 8 + (c / 2) * 30;
        setfillstyle(SOLID_FILL, c);
        bar(x, y, x + 40, y + 24);
        int rgb = converttorgb(c); /* red in the low byte */
        char text[48];
        snprintf(text, sizeof text, "%2d %s %d,%d,%d", c, names[c], rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255);
        setcolor(WHITE);
        outtextxy(x + 46, y + 4, text);
    }
    for (int i = 0; i < 256; ++i) { /* any RGB colour: red rising, blue falling */
        setcolor(COLOR(i, 64, 255 - i));
        line(110 + i, 255, 110 + i, 290);
    }
    getch();
    closegraph();
    return 0;
}
