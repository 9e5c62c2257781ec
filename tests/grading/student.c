/* A student's exercise for the grading tests: a yellow circle on blue, then
 * a key ends it. What it does wrong depends on its own name, so that one
 * executable copied under five names makes a whole class:
 *   ...good...   draws the picture, prints a line, waits for a key, ends with 0
 *   ...wrong...  the circle in red
 *   ...crash...  prints, draws, then dies of SIGSEGV before the key
 *   ...hang...   draws, then never looks for input and never ends
 *   ...saver...  as good, and saves its picture as mine.bmp in its folder */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <tulo.h>

/* This program crashes on purpose: built with AddressSanitizer, it must still
   die by its signal (with the library's crash handler run), as a plain build
   does, instead of the sanitizer reporting the signal and exiting with 1. */
const char* __asan_default_options(void);
__attribute__((visibility("default"), used)) const char* __asan_default_options(void) {
    return "handle_segv=0";
}

int main(int argc, char** argv) {
    const char* name = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
    (void)argc;
    initwindow(200, 150, "Exercise");
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 200, 150);
    setcolor(strstr(name, "wrong") ? RED : YELLOW);
    circle(100, 75, 50);
    printf("drawn by %s\n", name);
    fflush(stdout);
    if (strstr(name, "crash")) raise(SIGSEGV);
    if (strstr(name, "hang")) {
        for (;;) delay(1000);
    }
    if (strstr(name, "saver")) writeimagefile("mine.bmp", 0, 0, 199, 149, false, NULL);
    getch();
    closegraph();
    return 0;
}
