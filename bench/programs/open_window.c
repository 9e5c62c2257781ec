/* What the runner's benchmark runs: a program that opens a window, draws one
 * line and ends. */
#include <tulo.h>

int main(void) {
    initwindow(320, 200, "bench");
    line(0, 0, 319, 199);
    closegraph();
    return 0;
}
