/* Printing: a drawing on one sheet under a heading. Without a screen (or with TULO_PRINT_FILE=name.pdf) the
   print goes to a PDF file; with a screen a print dialog comes first. */
#include <stddef.h>
#include <tulo.h>

int main(void) {
    initwindow(300, 200, "Printing");
    setbkcolor(WHITE);
    cleardevice();
    setcolor(BLUE);
    for (int r = 10; r < 100; r += 10) circle(150, 100, r);
    setcolor(BLACK);
    outtextxy(5, 5, "Printed 4 inches wide");
    /* The whole active page, 4 inches wide, its heading "Circles" 0.75 inch from the printable corner. */
    printimage("Circles", 4.0, 0.75, 0.75, 0, 0, getmaxx(), getmaxy(), true, NULL);
    getch();
    closegraph();
    return 0;
}
