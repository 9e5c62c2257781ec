/* A program that polls several queues in one loop, in the order its argument
 * names (L: the left button, R: the right button, K: kbhit): each left click
 * paints a white dot, each right click a red one; Return ends it. It prints
 * how many of each it drew. */
#include <stdio.h>
#include <tulo.h>

int main(int argc, char** argv) {
    const char* order = argc > 1 ? argv[1] : "LRK";
    int left = 0, right = 0, done = 0, x, y;
    initwindow(300, 200, "queues");
    while (!done) {
        for (const char* p = order; *p; ++p) {
            if (*p == 'L' && ismouseclick(WM_LBUTTONDOWN)) {
                getmouseclick(WM_LBUTTONDOWN, &x, &y);
                setfillstyle(SOLID_FILL, WHITE);
                bar(x - 2, y - 2, x + 3, y + 3);
                ++left;
            } else if (*p == 'R' && ismouseclick(WM_RBUTTONDOWN)) {
                getmouseclick(WM_RBUTTONDOWN, &x, &y);
                setfillstyle(SOLID_FILL, RED);
                bar(x - 2, y - 2, x + 3, y + 3);
                ++right;
            } else if (*p == 'K' && kbhit() && getch() == 13) {
                done = 1;
            }
        }
    }
    printf("%d left, %d right\n", left, right);
    closegraph();
    return 0;
}
