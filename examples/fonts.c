/* The eleven fonts, each at size 2, and one font at every size from 1 to 10. */
#include <tulo.h>

int main(void) {
    const char* names[] = {"Default", "Triplex",        "Small",   "Sans serif", "Gothic", "Script",
                           "Simplex", "Triplex script", "Complex", "European",   "Bold"};
    initwindow(640, 480, "Fonts");
    int y = 5;
    for (int font = DEFAULT_FONT; font <= BOLD_FONT; ++font) {
        settextstyle(font, HORIZ_DIR, 2);
        outtextxy(10, y, names[font]);
        y += textheight("Ag") + 2;
    }
    int x = 300;
    for (int size = 1; size <= 10; ++size) {
        settextstyle(TRIPLEX_FONT, VERT_DIR, size); /* vertical text, going up */
        outtextxy(x, 470, "Aa");
        x += textheight("Aa") + 2;
    }
    getch();
    closegraph();
    return 0;
}
