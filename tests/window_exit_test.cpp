// How the program ends: the close box of a window that ends the program, the
// close box that is ignored, and a call that needs the current window while
// there is none (a failure: status 1 after the error box).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "plat/kernel.h"
#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

TEST_F(WindowTest, CloseBoxEndsTheProgramWithStatusZero) {
    EXPECT_EXIT(
        {
            const int id = initwindow(64, 48, "ends", 0, 0, false, true);
            plat::testing::SendCloseRequest(Handle(id));
            // The program's thread is busy elsewhere; the window thread ends the program.
            plat::Sleep(20000);
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, CloseBoxOfAnInitgraphWindowEndsTheProgramWithStatusZero) {
    EXPECT_EXIT(
        {
            int driver = DETECT;
            int mode = 0;
            initgraph(&driver, &mode, nullptr);
            plat::testing::SendCloseRequest(Handle(getcurrentwindow()));
            plat::Sleep(20000);
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, CloseBoxIsIgnoredWhenTheWindowAsksForIt) {
    const int id = initwindow(64, 48, "stays", 0, 0, false, false);
    plat::testing::SendCloseRequest(Handle(id));
    ASSERT_TRUE(plat::testing::Sync(Handle(id)));
    EXPECT_TRUE(plat::IsWindow(Handle(id)));
    EXPECT_EQ(getcurrentwindow(), id);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 64, 48);
    EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 64, 48, kRed)) << "the window still draws";
}

TEST(ErrorBox, ShowsTheTextOrTheSystemsTextForTheLastError) {
    ::testing::internal::CaptureStderr();
    showerrorbox("Something went wrong");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: Something went wrong"), std::string::npos);

    char* expected = nullptr;
    ASSERT_NE(plat::FormatMessageA(plat::FORMAT_MESSAGE_ALLOCATE_BUFFER | plat::FORMAT_MESSAGE_FROM_SYSTEM |
                                       plat::FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, plat::ERROR_FILE_NOT_FOUND, plat::LANG_USER_DEFAULT,
                                   reinterpret_cast<plat::LPSTR>(&expected), 0, nullptr),
              0u);
    std::string text = expected;
    plat::LocalFree(expected);
    text = text.substr(0, text.find_last_not_of("\r\n") + 1);
    ::testing::internal::CaptureStderr();
    plat::SetLastError(plat::ERROR_FILE_NOT_FOUND);
    showerrorbox(nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: " + text), std::string::npos) << text;
}

// Every entry that needs the current window ends the program the same way when
// there is none (never opened, or the current one was closed), with a message
// that names the call and says what to do.
TEST(NoCurrentWindow, EndsTheProgramWithStatusOneAfterTheMessage) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"getch", [] { getch(); }},
        {"kbhit", [] { kbhit(); }},
        {"outtextxy", [] { outtextxy(0, 0, "a"); }},
        {"outtext", [] { outtext("a"); }},
        {"textwidth", [] { textwidth("a"); }},
        {"pieslice", [] { pieslice(5, 5, 0, 90, 3); }},
        {"getx", [] { getx(); }},
        {"setlinestyle", [] { setlinestyle(SOLID_LINE, 0, 1); }},
        {"setwindowtitle", [] { setwindowtitle("t"); }},
        {"outstreamxy",
         [] {
             tuloout << "a";
             outstreamxy(0, 0);
         }},
        {"bar", [] { bar(0, 0, 1, 1); }},
        {"graphresult", [] { graphresult(); }},
        {"getactivepage", [] { getactivepage(); }},
        {"setvisualpage", [] { setvisualpage(0); }},
        {"swapbuffers", [] { swapbuffers(); }},
        {"refreshtulo", [] { refreshtulo(0, 0, 1, 1); }},
        {"refreshalltulo", [] { refreshalltulo(); }},
        {"setrefreshingtulo", [] { setrefreshingtulo(false); }},
        {"getrefreshingtulo", [] { getrefreshingtulo(); }},
        {"graphdefaults", [] { graphdefaults(); }},
        {"setgraphmode", [] { setgraphmode(0); }},
        {"getmodename", [] { getmodename(0); }},
        {"getmoderange",
         [] {
             int lo, hi;
             getmoderange(9, &lo, &hi);
         }},
        {"setaspectratio", [] { setaspectratio(1, 1); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const std::string message = std::string("Error: ") + name +
                                    "\\(\\) was called when there was no current window; open a window first with "
                                    "initwindow\\(\\) or initgraph\\(\\)\\.";
        EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), message);
    }
}

TEST(NoCurrentWindow, AfterTheCurrentWindowWasClosed) {
    EXPECT_EXIT(
        {
            const int a = initwindow(32, 32, "a", 0, 0, false, false);
            initwindow(32, 32, "b", 0, 0, false, false);
            closegraph(WINDOW_CURRENT);
            if (getcurrentwindow() != WINDOW_NONE || TULO__WindowTable[a] == nullptr) std::exit(3);
            putpixel(0, 0, WHITE);
        },
        ::testing::ExitedWithCode(1), "no current window");
}

TEST(NoCurrentWindow, ThereIsNoneBeforeTheFirstWindow) {
    // A death-test child runs this test alone, in a fresh process.
    EXPECT_EXIT(std::exit(getcurrentwindow() == WINDOW_NONE ? 0 : 2), ::testing::ExitedWithCode(0), "");
}

}  // namespace
