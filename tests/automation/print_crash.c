/* Prints a line and a half, paints a red disc, then ends the way its argument
 * says: "segv" and "abort" die by a signal, "hang" computes for ever without
 * looking for input, "wait" waits for a key that never comes, "poll" polls for
 * one. The output and the disc must reach tulo-run's report every time. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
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
    const char* how = argc > 1 ? argv[1] : "segv";
    volatile int spin = 1;
    initwindow(120, 80, "crash");
    setfillstyle(SOLID_FILL, RED);
    fillellipse(60, 40, 20, 20);
    printf("drawn\n");
    printf("no newline yet");
    fprintf(stderr, "to stderr\n");
    if (strcmp(how, "segv") == 0) raise(SIGSEGV);
    if (strcmp(how, "abort") == 0) abort();
    if (strcmp(how, "wait") == 0) getch();
    if (strcmp(how, "poll") == 0) {
        while (!kbhit()) {
        }
    }
    while (spin) {
    }
    return 0;
}
