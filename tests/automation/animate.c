/* The commonest shape of all: an animation that runs until a key is pressed,
 * polling kbhit while it draws and delays. A bar grows by one pixel a frame;
 * the key ends it, and it prints the key. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    int frame = 0;
    initwindow(200, 100, "animation");
    setfillstyle(SOLID_FILL, GREEN);
    while (!kbhit()) {
        bar(0, 40, frame % 200, 60);
        ++frame;
        delay(15);
    }
    printf("key %c\n", getch());
    closegraph();
    return 0;
}
