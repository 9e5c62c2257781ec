/* A program for the terminal display's tests, run inside tmux. Its 320 x 200
 * window is white with a red bar over the top-left quarter.
 *   terminal_app bar OUT     ends on a key
 *   terminal_app keys OUT    writes each getch code to OUT, one a line, until 'q'
 *   terminal_app click OUT   writes the point of the first left click to OUT
 *   terminal_app wait OUT    waits for ever (ended by a signal)
 *   terminal_app crash OUT   crashes with a bad memory access
 *   terminal_app exit OUT    another thread calls exit(0), the window still open
 * Each writes "ready PID" to OUT once its window shows. */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tulo.h>
#include <unistd.h>

static void Say(const char* path, const char* text) {
    FILE* f = fopen(path, "a");
    if (!f) return;
    fputs(text, f);
    fclose(f);
}

static void* ExitNow(void* unused) {
    (void)unused;
    exit(0);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* what = argv[1];
    const char* out = argv[2];
    initwindow(320, 200, "Terminal test");
    setbkcolor(WHITE);
    cleardevice();
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 159, 99);
    delay(100);
    char ready[64];
    snprintf(ready, sizeof ready, "ready %d\n", (int)getpid());
    Say(out, ready);
    if (strcmp(what, "bar") == 0) {
        getch();
    } else if (strcmp(what, "keys") == 0) {
        for (;;) {
            int c = getch();
            char line[32];
            snprintf(line, sizeof line, "%d\n", c);
            Say(out, line);
            if (c == 'q') break;
        }
    } else if (strcmp(what, "click") == 0) {
        int x = -1, y = -1;
        while (!ismouseclick(WM_LBUTTONDOWN)) delay(10);
        getmouseclick(WM_LBUTTONDOWN, &x, &y);
        char line[64];
        snprintf(line, sizeof line, "click %d %d\n", x, y);
        Say(out, line);
    } else if (strcmp(what, "wait") == 0) {
        for (;;) delay(1000);
    } else if (strcmp(what, "exit") == 0) {
        pthread_t thread;
        pthread_create(&thread, NULL, ExitNow, NULL);
        for (;;) delay(1000);
    } else if (strcmp(what, "crash") == 0) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
    closegraph(-2);
    return 0;
}
