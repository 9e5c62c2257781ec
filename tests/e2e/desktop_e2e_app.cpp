// End-to-end program for the desktop test and the screenshots of our own
// menu and dialogs: opens a window on the real display, says "ready", and
// prints every code getch returns ("key N"). Some keys open what the user
// would see: s the save dialog, o the open dialog, p the print dialog, m a
// message box; q ends. With the argument "large" the window is larger than
// the screen.
#include <cstdio>
#include <cstring>

#include "tulo.h"

int main(int argc, char** argv) {
    const bool large = argc > 1 && std::strcmp(argv[1], "large") == 0;
    const int id = large ? initwindow(2000, 1500, "TULO large e2e", 100, 100, false, false)
                         : initwindow(360, 240, "TULO desktop e2e", 80, 80, false, false);
    if (id < 0) return 2;
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    bar(20, 20, 180, 120);
    setcolor(YELLOW);
    circle(250, 150, 60);
    outtextxy(30, 180, "TULO");
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int code = getch();
        std::printf("key %d\n", code);
        std::fflush(stdout);
        if (code == 'q') break;
        if (code == 's') writeimagefile(nullptr, 0, 0, getmaxx(), getmaxy(), false, nullptr);
        if (code == 'o') readimagefile(nullptr, 0, 0, 100, 100);
        if (code == 'p') printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, getmaxx(), getmaxy(), false, nullptr);
        if (code == 'm') showerrorbox("The picture could not be read.\nCheck the file's name and try again.");
        if (code == 's' || code == 'o' || code == 'p' || code == 'm') {
            std::printf("back %c\n", code);
            std::fflush(stdout);
        }
    }
    closegraph(WINDOW_ALL);
    return 0;
}
