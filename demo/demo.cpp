// The demo program: asks for the graphics driver, opens a window, paints it in
// a background colour with a one-pixel frame, writes "Grafika" in the middle in
// large letters, waits for Enter on the console and closes the window. Without
// a screen the library runs on its in-memory display and the program behaves
// the same way.
#include <tulo.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The colours the program uses for a driver (palette indexes).
struct DemoColours {
    int background;
    int frame;
    int text;
};

}  // namespace

int main(void) {
    int driver = 0;
    int mode = 0;
    detectgraph(&driver, &mode);

    // Any other driver keeps its detected mode; it then gets the colours of driver 9.
    DemoColours colours{7, 3, 5};
    switch (driver) {
        case 1:
            mode = 1;
            colours = {1, 2, 3};  // blue, green, cyan
            break;
        case 2:
            mode = 1;
            colours = {7, 3, 5};  // light grey, cyan, magenta
            break;
        case 7:
            mode = 0;
            colours = {1, 1, 1};  // blue everywhere
            break;
        case 9:
            mode = 0;
            colours = {7, 3, 5};  // light grey, cyan, magenta
            break;
        default:
            break;
    }

    initgraph(&driver, &mode, NULL);
    int code = graphresult();
    if (code != 0) {
        std::printf("Grafikus hiba: %s", grapherrormsg(code));
        std::exit(1);
    }

    setfillstyle(1, colours.background);  // solid fill
    bar(0, 0, getmaxx(), getmaxy());
    setbkcolor(colours.background);
    setcolor(colours.frame);
    rectangle(0, 0, getmaxx(), getmaxy());
    settextjustify(1, 1);   // centred on the reference point, baseline through it
    settextstyle(0, 0, 3);  // font 0, horizontal, size 3
    setcolor(colours.text);
    outtextxy(getmaxx() / 2, getmaxy() / 2, "Grafika");

    std::getchar();
    closegraph(-2);
    return 0;
}
