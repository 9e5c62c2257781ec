// Every drawing, state, text and query function called with hostile
// arguments: 0, -1, the ends of the int range, huge radii, null pointers,
// negative and huge counts, under pens, write modes and viewports that push
// coordinate sums out of range. None may crash, hang or run into undefined
// behaviour (the sanitizer build runs this as it runs every unit test), and
// the window stays usable afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "window_helpers.h"

namespace {

using namespace window_test;

// Count and the last test compare against kW * kH pixels.
constexpr int kW = 64;
constexpr int kH = 48;

// The list holds zero, plus and minus one, both ends of the int range and their neighbours, and
// large values of either sign. Sums and differences of two of these leave the int range.
constexpr int kHostile[] = {0, -1, 1, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 1000000000, -1000000000, 46341};

// Argument lists for a function of up to six ints: each hostile value in
// every place, then seeded mixtures of them.
std::vector<std::vector<int>> ArgumentLists() {
    // The first lists repeat one hostile value in all six places, one list per value.
    std::vector<std::vector<int>> lists;
    for (int v : kHostile) lists.push_back(std::vector<int>(6, v));
    // The fixed seed gives the same 24 mixed lists on every run, so a traced failure can be
    // replayed.
    std::mt19937 rng(13);
    for (int i = 0; i < 24; ++i) {
        std::vector<int> a(6);
        // Each draw picks an index into kHostile.
        for (int& v : a) v = kHostile[rng() % std::size(kHostile)];
        lists.push_back(a);
    }
    // Small centres with the largest radii and angles.
    lists.push_back({kW / 2, kH / 2, INT_MIN, INT_MAX, INT_MAX, INT_MAX});
    // There are 10 single-value lists, 24 mixed lists and these three, so 37 lists in all, each of
    // six ints.
    lists.push_back({kW / 2, kH / 2, 0, 1, INT_MAX, 1});
    lists.push_back({-5, -5, INT_MAX, INT_MIN, INT_MIN, INT_MAX});
    // Every list has exactly six entries, the most any call below reads.
    return lists;
}

// `name` goes into the failure trace. `call` reads its int arguments from `a`, at indices 0 to 5
// only.
struct Call {
    const char* name;
    void (*call)(const int* a);
};

// Every public function that draws, sets or reads graphics state, or writes
// or measures text, with its int arguments taken from a.
const Call kCalls[] = {
    {"line", [](const int* a) { line(a[0], a[1], a[2], a[3]); }},
    {"lineto", [](const int* a) { lineto(a[0], a[1]); }},
    {"linerel", [](const int* a) { linerel(a[0], a[1]); }},
    {"moveto", [](const int* a) { moveto(a[0], a[1]); }},
    {"moverel", [](const int* a) { moverel(a[0], a[1]); }},
    {"rectangle", [](const int* a) { rectangle(a[0], a[1], a[2], a[3]); }},
    {"drawpoly",
     [](const int* a) {
         // Three points use all six ints of the list.
         drawpoly(3, a);
         drawpoly(a[0], nullptr);
         // The count is always negative: a[1] when it is negative, otherwise -1. The point data
         // itself is real.
         drawpoly(a[1] < 0 ? a[1] : -1, a);
     }},
    {"circle", [](const int* a) { circle(a[0], a[1], a[2]); }},
    {"arc", [](const int* a) { arc(a[0], a[1], a[2], a[3], a[4]); }},
    {"ellipse", [](const int* a) { ellipse(a[0], a[1], a[2], a[3], a[4], a[5]); }},
    {"putpixel", [](const int* a) { putpixel(a[0], a[1], a[2]); }},
    {"getpixel", [](const int* a) { (void)getpixel(a[0], a[1]); }},
    {"getdisplaycolor", [](const int* a) { (void)getdisplaycolor(a[0]); }},
    {"bar", [](const int* a) { bar(a[0], a[1], a[2], a[3]); }},
    {"bar3d", [](const int* a) { bar3d(a[0], a[1], a[2], a[3], a[4], a[5]); }},
    {"fillellipse", [](const int* a) { fillellipse(a[0], a[1], a[2], a[3]); }},
    {"fillpoly",
     [](const int* a) {
         fillpoly(3, a);
         fillpoly(a[0], nullptr);
         // This is the same negative-count case as for drawpoly.
         fillpoly(a[1] < 0 ? a[1] : -1, a);
     }},
    {"pieslice", [](const int* a) { pieslice(a[0], a[1], a[2], a[3], a[4]); }},
    {"sector", [](const int* a) { sector(a[0], a[1], a[2], a[3], a[4], a[5]); }},
    {"floodfill", [](const int* a) { floodfill(a[0], a[1], a[2]); }},
    {"clearviewport", [](const int*) { clearviewport(); }},
    {"setcolor", [](const int* a) { setcolor(a[0]); }},
    {"setbkcolor", [](const int* a) { setbkcolor(a[0]); }},
    {"converttorgb and COLOR", [](const int* a) { (void)converttorgb(COLOR(a[0], a[1], a[2])); }},
    {"setlinestyle",
     [](const int* a) {
         // The cast turns negative ints into large unsigned patterns, so -1 gives all ones.
         setlinestyle(a[0], static_cast<unsigned>(a[1]), a[2]);
         LineSettings s{};
         getlinesettings(&s);
         getlinesettings(nullptr);
     }},
    {"setwritemode", [](const int* a) { setwritemode(a[0]); }},
    {"setfillstyle",
     [](const int* a) {
         setfillstyle(a[0], a[1]);
         FillSettings s{};
         getfillsettings(&s);
         getfillsettings(nullptr);
     }},
    {"setfillpattern",
     [](const int* a) {
         // The six ints hold 24 bytes, so an 8-byte pattern read from them stays within the list.
         setfillpattern(reinterpret_cast<const char*>(a), a[2]);
         setfillpattern(nullptr, a[3]);
         char p[8];
         // The buffer starts uninitialised and is only written by the call.
         getfillpattern(p);
         getfillpattern(nullptr);
     }},
    {"viewport queries",
     [](const int*) {
         ViewportSettings v{};
         getviewsettings(&v);
         getviewsettings(nullptr);
         ArcCoordinates c{};
         getarccoords(&c);
         getarccoords(nullptr);
         (void)getx();
         (void)gety();
     }},
    {"size queries",
     [](const int*) {
         (void)getmaxx();
         (void)getmaxy();
         (void)getmaxwidth();
         (void)getmaxheight();
         (void)getwindowwidth();
         (void)getwindowheight();
         (void)getmaxcolor();
         (void)getcolor();
         (void)getbkcolor();
     }},
    {"mode queries",
     [](const int* a) {
         (void)getmodename(a[0]);
         (void)grapherrormsg(a[1]);
         (void)graphresult();
         int lo = 0, hi = 0;
         // Mode numbers are hostile, with real output pointers and then null ones.
         getmoderange(a[2], &lo, &hi);
         getmoderange(a[3], nullptr, nullptr);
         detectgraph(nullptr, nullptr);
         (void)getdrivername();
         (void)getgraphmode();
         (void)getmaxmode();
     }},
    {"aspect ratio",
     [](const int* a) {
         setaspectratio(a[0], a[1]);
         int x = 0, y = 0;
         // The aspect ratio is read back after a hostile set.
         getaspectratio(&x, &y);
         getaspectratio(nullptr, nullptr);
     }},
    {"delay", [](const int* a) { delay(a[0] > 0 ? 0 : a[0]); }},
    {"pages",
     [](const int* a) {
         // The pages go back to 0 afterwards, so the calls that follow draw on page 0.
         setactivepage(a[0]);
         setvisualpage(a[1]);
         (void)getactivepage();
         (void)getvisualpage();
         setactivepage(0);
         setvisualpage(0);
     }},
    {"refresh", [](const int* a) { refreshtulo(a[0], a[1], a[2], a[3]); }},
    {"settextstyle",
     [](const int* a) {
         settextstyle(a[0], a[1], a[2]);
         TextSettings t{};
         gettextsettings(&t);
         gettextsettings(nullptr);
     }},
    {"setusercharsize", [](const int* a) { setusercharsize(a[0], a[1], a[2], a[3]); }},
    {"settextjustify", [](const int* a) { settextjustify(a[0], a[1]); }},
    {"text",
     [](const int* a) {
         (void)textwidth("Ab");
         (void)textwidth(nullptr);
         (void)textheight(nullptr);
         outtextxy(a[0], a[1], "Ab");
         // Null strings go to each text call.
         outtextxy(a[2], a[3], nullptr);
         moveto(a[4], a[5]);
         outtext("Ab");
         outtext(nullptr);
     }},
    {"text stream",
     [](const int* a) {
         std::ostringstream out;
         out << "one\ntwo";
         // The same stream is written to again after outstreamxy, so outstream gets whatever the
         // stream holds by then.
         outstreamxy(a[0], a[1], out);
         out << "three\n";
         outstream(out);
     }},
    {"graphdefaults", [](const int*) { graphdefaults(); }},
    {"setviewport",
     [](const int* a) {
         // Drawing runs under the hostile viewport just set. floodfill takes the hostile a[0] as
         // its border colour.
         setviewport(a[0], a[1], a[2], a[3], a[4]);
         line(a[5], a[5], 0, 0);
         circle(a[4], a[5], a[3]);
         bar(0, 0, a[2], a[3]);
         floodfill(1, 1, a[0]);
     }},
    {"image blocks",
     [](const int* a) {
         // A block of whatever size the rectangle gives, when it is small
         // enough to hold, put back anywhere; and a small one put at the
         // hostile corner with each operation.
         const unsigned n = imagesize(a[0], a[1], a[2], a[3]);
         // A buffer is only allocated when imagesize is nonzero and at most 1 MiB. Huge rectangles
         // then skip the get and the put.
         if (n != 0 && n <= (1u << 20)) {
             std::vector<unsigned char> block(n);
             getimage(a[0], a[1], a[2], a[3], block.data());
             putimage(a[4], a[5], block.data(), COPY_PUT);
         }
         // This 4 x 4 block is put with a hostile operation and at a hostile corner.
         std::vector<unsigned char> small(imagesize(0, 0, 3, 3));
         getimage(0, 0, 3, 3, small.data());
         putimage(a[0], a[1], small.data(), a[2]);
         putimage(a[3], a[4], small.data(), XOR_PUT);
         // Null blocks go to getimage and putimage.
         getimage(a[0], a[1], a[2], a[3], nullptr);
         putimage(a[0], a[1], nullptr, a[2]);
     }},
    {"image files",
     [](const int* a) {
         const std::string path = ::testing::TempDir() + "/hostile.bmp";
         // The low bit of a[4] gives the bool argument.
         writeimagefile(path.c_str(), a[0], a[1], a[2], a[3], a[4] & 1, nullptr);
         readimagefile(path.c_str(), a[0], a[1], a[2], a[3]);
         readimagefile(path.c_str(), a[4], a[5], a[4], a[5]);
         // Reading a file that does not exist.
         readimagefile((path + ".missing").c_str(), a[0], a[1], a[2], a[3]);
         // The result of readipicture is released whatever it is. A null picture is also released
         // separately.
         releaseipicture(readipicture(path.c_str()));
         releaseipicture(nullptr);
     }},
    {"mouse",
     [](const int* a) {
         (void)ismouseclick(a[0]);
         int x = 0, y = 0;
         // The mouse event kind is hostile, and x and y are taken by reference.
         getmouseclick(a[1], x, y);
         clearmouseclick(a[2]);
         setmousequeuestatus(a[3], a[4] & 1);
         (void)registermousehandler(a[5], nullptr);
         (void)mousex();
         (void)mousey();
     }},
    {"windows",
     [](const int* a) {
         // Ids that name no window: nothing happens to the one that is open.
         for (int i = 0; i < 6; ++i) {
             // Ids from WINDOW_ALL up to the current window's id are skipped. Only ids outside
             // that range go to closegraph and setcurrentwindow, and the window stays open for the
             // calls that follow.
             if (a[i] >= WINDOW_ALL && a[i] <= getcurrentwindow()) continue;
             closegraph(a[i]);
             setcurrentwindow(a[i]);
         }
         (void)getcurrentwindow();
         swapbuffers();
         setrefreshingtulo(a[0] & 1);
         (void)getrefreshingtulo();
         // Refreshing is turned back on after the hostile setting.
         setrefreshingtulo(true);
         refreshalltulo();
         (void)kbhit();
     }},
};

// Drawing states the calls run under.
struct State {
    // Used in the failure trace.
    const char* name;
    // Changes the pen, write mode, fill or viewport before each call.
    void (*set)();
};
const State kStates[] = {
    {"defaults", [] {}},
    {"thick dashed pen, XOR",
     [] {
         setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
         // XOR mode makes every draw read the page as well as write it.
         setwritemode(XOR_PUT);
     }},
    {"user pattern of the largest width, hatch fill",
     [] {
         // A user pattern with a line width of 1 << 24.
         setlinestyle(USERBIT_LINE, 0x3C3C, 1 << 24);
         setfillstyle(XHATCH_FILL, RED);
     }},
    {"dotted, viewport at the end of the range",
     [] {
         setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
         // The viewport origin sits near INT_MAX, so viewport coordinates added to it leave the
         // int range.
         setviewport(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX, 1);
     }},
    {"viewport from INT_MIN to INT_MAX without clipping", [] { setviewport(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0); }},
    {"inverted viewport", [] { setviewport(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 1); }},
    {"centre line, viewport at (10, 10)",
     [] {
         setlinestyle(CENTER_LINE, 0, 5);
         // A clipped viewport inside the page, offset from its corner.
         setviewport(10, 10, kW - 10, kH - 10, 1);
     }},
};

// Counts the pixels of the whole page that equal `color`.
int Count(int color) {
    int n = 0;
    for (int p : Page(kW, kH)) n += p == color;
    return n;
}

class HostileCallsTest : public WindowTest {
  protected:
    // Each test gets its own kW x kH window. A negative id stops the test in SetUp.
    void SetUp() override { ASSERT_GE(initwindow(kW, kH, "hostile", 0, 0, false, false), 0); }
};

TEST_F(HostileCallsTest, EveryFunctionSurvivesHostileArguments) {
    // Every state is crossed with every call and every argument list.
    const std::vector<std::vector<int>> lists = ArgumentLists();
    for (const State& state : kStates) {
        for (const Call& call : kCalls) {
            for (const std::vector<int>& args : lists) {
                // Any failure message names the call, the state and all six arguments.
                SCOPED_TRACE(::testing::Message()
                             << call.name << " under " << state.name << " with " << args[0] << ", " << args[1] << ", "
                             << args[2] << ", " << args[3] << ", " << args[4] << ", " << args[5]);
                // graphdefaults runs before each state, so the viewport, pen or write mode left by
                // the previous call does not carry over.
                graphdefaults();
                state.set();
                call.call(args.data());
            }
        }
    }
    // The window still draws as usual.
    graphdefaults();
    // COPY_PUT is set explicitly so the check line is copied, not XORed.
    setwritemode(COPY_PUT);
    cleardevice();
    line(0, 0, kW - 1, 0);
    // A lit row 0 and a dark row 1 show that a one-pixel line is still drawn where expected.
    EXPECT_EQ(getpixel(kW - 2, 0), WHITE);
    EXPECT_EQ(getpixel(0, 1), BLACK);
}

TEST_F(HostileCallsTest, LongPointListsAreDrawnInFull) {
    // A polyline of many points, up and down every column from one end of
    // the range to the other: every one of its segments shows.
    std::vector<int> comb;
    // The x values run 0, 0, 1, 1, 2, 2, … modulo kW, and y follows the pattern MIN, MAX, MAX,
    // MIN. The points are (0, MIN), (0, MAX), (1, MAX), (1, MIN), (2, MIN), … so each column gets
    // a full-height vertical segment, joined to the next column at one end. The 60000 points wrap
    // around the 64 columns many times.
    for (int i = 0; i < 60000; ++i) {
        comb.push_back(i / 2 % kW);
        comb.push_back(i % 4 == 0 || i % 4 == 3 ? INT_MIN : INT_MAX);
    }
    drawpoly(static_cast<int>(comb.size() / 2), comb.data());
    // Every column's vertical segment covers all rows, so every pixel is white.
    EXPECT_EQ(Count(WHITE), kW * kH);
    setfillstyle(SOLID_FILL, RED);
    // The expected count is unchanged after the fill, so the outline still covers every pixel and
    // no red shows.
    fillpoly(static_cast<int>(comb.size() / 2), comb.data());
    EXPECT_EQ(Count(WHITE), kW * kH) << "every column is outlined";
}

}  // namespace
