/* A user's C program that names its own functions like the platform's
 * services. It must compile as C against the public header and link against
 * the shared library without clashing: the library exports only its own
 * interface. It opens no window. */
#include <stdio.h>
#include <string.h>
#include <tulo.h>

static int calls;

int Rectangle(int a, int b) {
    return a * b;
}
int Polygon(int n) {
    return n + 1;
}
void Sleep(unsigned ms) {
    calls += (int)ms;
}
int CreateThread(void) {
    return 7;
}
int SelectObject(void) {
    return 8;
}

int main(void) {
    int driver = 0, mode = 0;
    detectgraph(&driver, &mode);
    Sleep(2);
    if (Rectangle(3, 4) != 12 || Polygon(4) != 5 || calls != 2 || CreateThread() != 7 || SelectObject() != 8) {
        printf("user functions were replaced\n");
        return 1;
    }
    if (driver != 9 || mode != 2 || strcmp(grapherrormsg(-4), "Invalid device driver file") != 0) {
        printf("library answered wrongly\n");
        return 1;
    }
    printf("ok\n");
    return 0;
}
