/* The browser test's program (tests/web/browser_check.mjs). It reports on the
 * page's title what it waits for and what it got, so that the test can follow
 * it from outside the worker, and draws what the test then looks for on the
 * canvas:
 *   - keys: a blue square at (200, 20)-(219, 39) once it got 'q' and Left;
 *   - a click: a red square of 7 x 7 pixels centred on the point clicked;
 *   - bundled.bmp, bundled with the program, read into (250, 100)-(265, 115);
 *   - the picture saved as web_saved.bmp and printed to web_print.pdf, both
 *     then offered as downloads by the page;
 *   - a second window "second", whose close box ends the program. */
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <tulo.h>

static void report(const char* text) {
    MAIN_THREAD_EM_ASM({ document.title = UTF8ToString($0); }, text);
}

static void ended(void) {
    report("ended");
}

int main(void) {
    char line[64];
    initwindow(320, 200, "first");
    outtextxy(10, 10, "Press a key");
    report("waiting");
    int a = getch();
    int b = getch();
    int c = getch();
    setfillstyle(SOLID_FILL, BLUE);
    bar(200, 20, 220, 40);
    snprintf(line, sizeof line, "got %d %d %d", a, b, c);
    report(line);

    clearmouseclick(WM_LBUTTONDOWN);
    while (!ismouseclick(WM_LBUTTONDOWN)) delay(10);
    int x = 0, y = 0;
    getmouseclick(WM_LBUTTONDOWN, &x, &y);
    setfillstyle(SOLID_FILL, RED);
    bar(x - 3, y - 3, x + 4, y + 4);
    snprintf(line, sizeof line, "click %d %d", x, y);
    report(line);

    readimagefile("bundled.bmp", 250, 100, 265, 115);
    writeimagefile("web_saved.bmp", 0, 0, getmaxx(), getmaxy(), true, NULL);
    setenv("TULO_PRINT_FILE", "web_print.pdf", 1);
    printimage("web", 2.0, 0.5, 0.5, 0, 0, getmaxx(), getmaxy(), true, NULL);
    report("saved");

    atexit(ended);
    initwindow(200, 100, "second");
    outtextxy(10, 10, "Close me");
    report("two windows");
    getch();
    return 0;
}
