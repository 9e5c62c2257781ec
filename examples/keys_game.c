/* A snake trail steered with the arrow keys; Escape ends. Special keys give 0, then their code. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    initwindow(300, 200, "Keys");
    int x = 150, y = 100, steps = 0;
    outtextxy(5, 5, "Arrows: move   Esc: end");
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(x - 5, y - 5, x + 5, y + 5);
    for (;;) {
        int key = getch();
        if (key == 27) break; /* Escape */
        if (key != 0) continue;
        switch (getch()) { /* the code of the special key */
            case KEY_UP:
                y -= 10;
                break;
            case KEY_DOWN:
                y += 10;
                break;
            case KEY_LEFT:
                x -= 10;
                break;
            case KEY_RIGHT:
                x += 10;
                break;
        }
        setfillstyle(SOLID_FILL, (steps++ % 6) + 9); /* the light colours, 9 to 14 */
        bar(x - 5, y - 5, x + 5, y + 5);
    }
    printf("%d steps\n", steps);
    closegraph();
    return 0;
}
