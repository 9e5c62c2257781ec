// GDI objects shared between threads: an object deleted on one thread while
// another deselects it, or deleted by two threads at once, is freed exactly
// once. Freeing twice would hand the same pool slot out twice, so two live
// objects made afterwards would share one handle.
#include <gtest/gtest.h>

#include <thread>

#include "plat/gdi.h"

using namespace plat;

namespace {

// Two pens made now must be different objects.
void ExpectDistinctNewPens(int round) {
    HPEN a = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HPEN b = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    ASSERT_NE(a, b) << "round " << round;
    DeleteObject(a);
    DeleteObject(b);
}

TEST(GdiObjectsThreads, DeleteWhileAnotherThreadDeselectsFreesOnce) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (int round = 0; round < 500; ++round) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(round & 255, 0, 0));
        SelectObject(dc, pen);
        std::thread deleter([pen] { DeleteObject(pen); });
        SelectObject(dc, GetStockObject(BLACK_PEN));
        deleter.join();
        ExpectDistinctNewPens(round);
    }
    DeleteDC(dc);
}

TEST(GdiObjectsThreads, TwoThreadsDeletingOneHandleFreeItOnce) {
    for (int round = 0; round < 500; ++round) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, round & 255, 0));
        std::thread other([pen] { DeleteObject(pen); });
        DeleteObject(pen);
        other.join();
        ExpectDistinctNewPens(round);
    }
}

}  // namespace
