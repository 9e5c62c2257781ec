/* Frames per second of the animation benchmark's frame (the page cleared and
 * 200 filled circles on a 640 x 480 window, drawn on the hidden page and shown
 * with swapbuffers), drawn flat out for SECONDS (default 5). The same program
 * runs natively and in the browser (tests/web/animation_fps.sh compares them):
 * it prints "fps N" and, in the browser, puts it on the page's title. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <tulo.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

static double seconds_now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void draw_frame(int frame) {
    cleardevice();
    for (int i = 0; i < 200; ++i) {
        const int k = frame * 7 + i * 131;
        setfillstyle(SOLID_FILL, 1 + i % 15);
        const int x = (k * 37) % 640, y = (k * 53 + frame) % 480, r = 5 + (i * 13) % 30;
        fillellipse(x, y, r, r);
    }
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 5.0;
    initwindow(640, 480, "animation", 0, 0, true, false);
    int frame = 0;
    draw_frame(frame++);
    swapbuffers();
    delay(100); /* the first paint and the display's set-up are not measured */
    const double start = seconds_now();
    double elapsed = 0;
    int frames = 0;
    do {
        draw_frame(frame++);
        swapbuffers();
        ++frames;
        elapsed = seconds_now() - start;
    } while (elapsed < seconds);
    char line[64];
    snprintf(line, sizeof line, "fps %.1f", frames / elapsed);
    printf("%s\n", line);
#ifdef __EMSCRIPTEN__
    MAIN_THREAD_EM_ASM({ document.title = UTF8ToString($0); }, line);
#endif
    closegraph(-2);
    return 0;
}
