/* The browser test's program: reports on the page's title what it waits for
 * and what it got, so the test can follow it from outside the worker. */
#include <emscripten.h>
#include <stdio.h>
#include <tulo.h>

static void report(const char* text) {
    MAIN_THREAD_EM_ASM({ document.title = UTF8ToString($0); }, text);
}

int main(void) {
    char line[64];
    initwindow(320, 200, "getch");
    outtextxy(10, 10, "Press a key");
    report("waiting");
    int c = getch();
    snprintf(line, sizeof line, "got %d", c);
    report(line);
    clearmouseclick(WM_LBUTTONDOWN);
    while (!ismouseclick(WM_LBUTTONDOWN)) delay(10);
    int x = 0, y = 0;
    getmouseclick(WM_LBUTTONDOWN, &x, &y);
    snprintf(line, sizeof line, "click %d %d", x, y);
    report(line);
    getch();
    closegraph(-2);
    return 0;
}
