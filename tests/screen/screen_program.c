/* Opens two windows, draws, closes them: what the screen messages are about.
 * Prints "ok" when both windows opened. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    const int a = initwindow(80, 60, "first");
    const int b = initwindow(40, 30, "second");
    circle(20, 15, 10);
    closegraph();
    printf(a == 0 && b == 1 ? "ok\n" : "windows did not open\n");
    return 0;
}
