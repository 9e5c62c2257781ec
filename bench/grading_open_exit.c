/* The smallest graded program: opens a window and ends. */
#include <tulo.h>

int main(void) {
    initwindow(320, 200, "Hello");
    closegraph();
    return 0;
}
