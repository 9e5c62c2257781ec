/* A small program that waits for keys: each key read with getch paints the
 * next square of a row, in a colour of its own (special keys: 0 then the code,
 * painted as one square of the code's colour); Enter ends it. It prints each
 * code and ends with the number of squares painted as its exit status. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    int squares = 0, c;
    initwindow(200, 60, "keys");
    setbkcolor(BLUE);
    cleardevice();
    while ((c = getch()) != 13) {
        if (c == 0) c = getch();
        printf("%d\n", c);
        setfillstyle(SOLID_FILL, c % 15 + 1);
        bar(10 + squares * 20, 20, 25 + squares * 20, 35);
        ++squares;
    }
    closegraph();
    return squares;
}
