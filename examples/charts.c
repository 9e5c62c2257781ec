/* A bar chart with 3-D bars and a pie chart of the same numbers. */
#include <stdio.h>
#include <tulo.h>

int main(void) {
    const char* names[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
    int values[] = {30, 55, 42, 70, 25}, total = 0;
    initwindow(520, 260, "Charts");
    settextjustify(CENTER_TEXT, TOP_TEXT);
    line(20, 220, 250, 220); /* the axis */
    for (int i = 0; i < 5; ++i) {
        int left = 30 + i * 44;
        /* The fourth bar is hatched with slashes; colours 9 to 13 match the pie slices below. */
        setfillstyle(i + 1 == 4 ? SLASH_FILL : SOLID_FILL, i + 9);
        /* Two pixels per unit above the axis at 220: Thu's 70 gives a bar from 80 down to 220. */
        bar3d(left, 220 - values[i] * 2, left + 28, 220, 8, 1);
        outtextxy(left + 14, 228, names[i]);
        total += values[i];
    }
    int start = 0;
    for (int i = 0; i < 5; ++i) {
        /* Integer division truncates each angle (Mon: 30 * 360 / 222 = 48), so the last slice ends
           at 360 to close the circle. */
        int end = i == 4 ? 360 : start + values[i] * 360 / total;
        setfillstyle(SOLID_FILL, i + 9);
        pieslice(390, 120, start, end, 100);
        start = end;
    }
    char caption[32];
    snprintf(caption, sizeof caption, "Total %d", total);
    outtextxy(390, 236, caption);
    getch();
    closegraph();
    return 0;
}
