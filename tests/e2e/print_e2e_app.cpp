// End-to-end program for printing: a 100 x 50 window titled "TULO print e2e"
// holding a known picture (left half red; right half blue above green).
//   print_e2e_app direct   prints the picture with printimage under the heading
//                          "Known picture", 2 inches wide, and ends
//   print_e2e_app          says "ready" and waits for a key, so that the
//                          window menu can print it; ends on the key
#include <cstdio>
#include <cstring>

#include "tulo.h"

int main(int argc, char** argv) {
    const bool direct = argc > 1 && std::strcmp(argv[1], "direct") == 0;
    if (initwindow(100, 50, "TULO print e2e", 80, 80, false, false) < 0) return 2;
    setfillstyle(SOLID_FILL, COLOR(255, 0, 0));
    bar(0, 0, 50, 50);
    setfillstyle(SOLID_FILL, COLOR(0, 0, 255));
    bar(50, 0, 100, 25);
    setfillstyle(SOLID_FILL, COLOR(0, 160, 0));
    bar(50, 25, 100, 50);
    if (direct) {
        printimage("Known picture", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    } else {
        std::printf("ready\n");
        std::fflush(stdout);
        getch();
    }
    closegraph(WINDOW_ALL);
    return 0;
}
