// GDI objects shared between threads: an object deleted on one thread while
// another deselects it, or deleted by two threads at once, is freed exactly
// once, and freed at all. Freeing twice would hand the same pool slot out
// twice, so two live objects made afterwards would share one handle; never
// freeing would leave the handle valid. The thread that makes an object
// counts its holds apart from other threads, so every mix of the thread
// that selects, the one that deselects and the one that deletes is tried.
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
        ASSERT_EQ(GetObjectType(pen), 0u) << "round " << round << ": the deleted pen was never freed";
        ExpectDistinctNewPens(round);
    }
    DeleteDC(dc);
}

// Runs f on the pen's maker (the test thread) or on a thread of its own.
template <class F>
void RunOn(bool maker, F f) {
    if (maker) {
        f();
    } else {
        std::thread(f).join();
    }
}

TEST(GdiObjectsThreads, DeletedPenLivesUntilItsLastHoldEndsOnAnyThread) {
    for (int mix = 0; mix < 8; ++mix) {
        const bool selectOnMaker = mix & 1, deselectOnMaker = mix & 2, deleteOnMaker = mix & 4;
        HDC dc = CreateCompatibleDC(nullptr);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, mix));
        RunOn(selectOnMaker, [&] { SelectObject(dc, pen); });
        RunOn(deleteOnMaker, [&] { EXPECT_TRUE(DeleteObject(pen)); });
        EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)) << "mix " << mix << ": freed while selected";
        RunOn(deselectOnMaker, [&] { SelectObject(dc, GetStockObject(BLACK_PEN)); });
        EXPECT_EQ(GetObjectType(pen), 0u) << "mix " << mix << ": not freed after its last hold";
        DeleteDC(dc);
    }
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
