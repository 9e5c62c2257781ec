/* An animation for recording: a bar steps right, one colour per step, with a
 * pause of `argv[1]` ms (default 100) between steps; the last step is drawn
 * twice, which changes nothing. Ends by itself after six steps. */
#include <stdlib.h>
#include <tulo.h>

int main(int argc, char** argv) {
    const int pause = argc > 1 ? atoi(argv[1]) : 100;
    initwindow(160, 60, "Animate");
    for (int step = 0; step < 6; ++step) {
        setfillstyle(SOLID_FILL, step + 1);
        bar(step * 20, 10, step * 20 + 20, 50);
        delay(pause);
    }
    bar(100, 10, 120, 50); /* the same again: no new frame */
    delay(pause);
    closegraph();
    return 0;
}
