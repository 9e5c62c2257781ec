// Rasterizer micro benchmarks: device calls on a 640 x 480 memory context
// against memset and cairo (antialiasing off) drawing the same shapes into an
// image surface of the same size. Fixed seeds; the colour changes per shape.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "plat/gdi.h"

namespace {

using namespace plat;

// Every benchmark draws into a page of this size; the page-sized benchmarks count 4 bytes per
// pixel when they report bytes processed.
constexpr int kW = 640, kH = 480;

// Owns a memory device context with a 640 x 480 bitmap selected into it; each benchmark builds one
// before its timing loop, so setup is not timed.
struct Device {
    Device() {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateCompatibleBitmap(nullptr, kW, kH);
        SelectObject(dc, bm);
    }
    // Stock objects go back into the context before it is deleted, and the bitmap is deleted only
    // after the context that holds it.
    ~Device() {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteDC(dc);
        DeleteObject(bm);
    }
    // The library's pen: geometric, square caps, bevel joins, a user dash
    // table (solid).
    HPEN Pen(int width, COLORREF c) {
        // The dash table {16, 0} is 16 units on and 0 off, so the user style always draws a solid
        // line.
        LOGBRUSH lb{BS_SOLID, c, 0};
        const DWORD solid[2] = {16, 0};
        return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL | PS_USERSTYLE, static_cast<DWORD>(width),
                            &lb, 2, solid);
    }
    // Each call makes a new pen, selects it, and deletes whatever SelectObject hands back, which
    // is the previously selected pen; a colour change is therefore a create, a select and a
    // delete.
    void UsePen(int width, COLORREF c) { DeleteObject(SelectObject(dc, Pen(width, c))); }
    void UseBrush(COLORREF c) { DeleteObject(SelectObject(dc, CreateSolidBrush(c))); }
    HDC dc;
    HBITMAP bm;
};

// The cairo side of each comparison is an RGB24 image surface of the same size with antialiasing
// off, so both sides draw hard-edged pixels.
struct Cairo {
    Cairo() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Uses the same three bits as the free Colour below, but at 0.8 of full scale, close to the
    // device side's 200 of 255.
    void Colour(unsigned i) { cairo_set_source_rgb(cr, (i & 1) * 0.8, ((i >> 1) & 1) * 0.8, ((i >> 2) & 1) * 0.8); }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// Bit 0 of i picks red, bit 1 green and bit 2 blue, each at 200 or 0; i = 5 (binary 101) gives
// RGB(200, 0, 200), and the pattern repeats every 8 values.
COLORREF Colour(unsigned i) {
    return RGB((i & 1) * 200, ((i >> 1) & 1) * 200, ((i >> 2) & 1) * 200);
}

void BM_FullPage_Device(benchmark::State& state) {
    Device d;
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    RECT r{0, 0, kW, kH};
    for (auto _ : state) {
        FillRect(d.dc, &r, b);
        // Makes the compiler treat memory as read, so the fill is not dropped as unused.
        benchmark::ClobberMemory();
    }
    DeleteObject(b);
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_FullPage_Device);

void BM_FullPage_Memset(benchmark::State& state) {
    std::vector<std::uint32_t> page(kW * kH);
    for (auto _ : state) {
        // Sets every byte to 0x11, so each 32-bit pixel becomes 0x11111111; page.size() * 4 is the
        // page's byte count.
        std::memset(page.data(), 0x11, page.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_FullPage_Memset);

void BM_Rect16_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(1);
    HBRUSH brushes[8];
    // The eight brushes are made before the loop, so only FillRect is timed.
    for (unsigned i = 0; i < 8; ++i) brushes[i] = CreateSolidBrush(Colour(i));
    unsigned i = 0;
    for (auto _ : state) {
        // The range 0..623 keeps x + 16 at most 639, so every 16 x 16 square lies inside the page;
        // y works the same way with 463.
        const int x = static_cast<int>(rng() % (kW - 16)), y = static_cast<int>(rng() % (kH - 16));
        RECT r{x, y, x + 16, y + 16};
        // ++i & 7 steps through the brushes 1, 2, ..., 7, 0 and repeats, so neighbouring squares
        // differ in colour.
        FillRect(d.dc, &r, brushes[++i & 7]);
    }
    for (HBRUSH b : brushes) DeleteObject(b);
}
BENCHMARK(BM_Rect16_Device);

void BM_Rect16_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(1);
    unsigned i = 0;
    for (auto _ : state) {
        const int x = static_cast<int>(rng() % (kW - 16)), y = static_cast<int>(rng() % (kH - 16));
        c.Colour(++i);
        cairo_rectangle(c.cr, x, y, 16, 16);
        cairo_fill(c.cr);
    }
    // Makes the surface's pending drawing complete before it is destroyed.
    cairo_surface_flush(c.surface);
}
BENCHMARK(BM_Rect16_Cairo);

void BM_SetPixelV_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(2);
    unsigned i = 0;
    for (auto _ : state) {
        // The two rng() calls are the arguments of one call, and C++ leaves their order of
        // evaluation unspecified.
        SetPixelV(d.dc, static_cast<int>(rng() % kW), static_cast<int>(rng() % kH), Colour(++i));
    }
}
BENCHMARK(BM_SetPixelV_Device);

// The cost of changing colour: a new pen made, selected and the old deleted.
void BM_PenChange_Device(benchmark::State& state) {
    Device d;
    unsigned i = 0;
    for (auto _ : state) d.UsePen(1, Colour(++i));
}
BENCHMARK(BM_PenChange_Device);

void BM_Line1_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(3);
    unsigned i = 0;
    for (auto _ : state) {
        // A new pen is made for each line, so this benchmark includes the pen-change cost measured
        // above.
        d.UsePen(1, Colour(++i));
        MoveToEx(d.dc, static_cast<int>(rng() % kW), static_cast<int>(rng() % kH), nullptr);
        LineTo(d.dc, static_cast<int>(rng() % kW), static_cast<int>(rng() % kH));
    }
}
BENCHMARK(BM_Line1_Device);

void BM_Line1_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(3);
    unsigned i = 0;
    cairo_set_line_width(c.cr, 1);
    for (auto _ : state) {
        c.Colour(++i);
        // The +0.5 puts a one-pixel-wide line on pixel centres, so it covers whole pixels instead
        // of straddling two rows or columns.
        cairo_move_to(c.cr, rng() % kW + 0.5, rng() % kH + 0.5);
        cairo_line_to(c.cr, rng() % kW + 0.5, rng() % kH + 0.5);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_Line1_Cairo);

void BM_Line5_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(4);
    unsigned i = 0;
    for (auto _ : state) {
        d.UsePen(5, Colour(++i));
        MoveToEx(d.dc, static_cast<int>(rng() % kW), static_cast<int>(rng() % kH), nullptr);
        LineTo(d.dc, static_cast<int>(rng() % kW), static_cast<int>(rng() % kH));
    }
}
BENCHMARK(BM_Line5_Device);

void BM_Line5_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(4);
    unsigned i = 0;
    cairo_set_line_width(c.cr, 5);
    // Square caps to match the pen's PS_ENDCAP_SQUARE.
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_SQUARE);
    for (auto _ : state) {
        c.Colour(++i);
        cairo_move_to(c.cr, rng() % kW, rng() % kH);
        cairo_line_to(c.cr, rng() % kW, rng() % kH);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_Line5_Cairo);

void BM_Circle_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(5);
    unsigned i = 0;
    for (auto _ : state) {
        d.UsePen(1, Colour(++i));
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH),
                  r = 10 + static_cast<int>(rng() % 90);
        // The start and end points are the same point, (x + r, y), so Arc draws the whole circle;
        // r runs from 10 to 99.
        Arc(d.dc, x - r, y - r, x + r, y + r, x + r, y, x + r, y);
    }
}
BENCHMARK(BM_Circle_Device);

void BM_Circle_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(5);
    unsigned i = 0;
    cairo_set_line_width(c.cr, 1);
    for (auto _ : state) {
        c.Colour(++i);
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH),
                  r = 10 + static_cast<int>(rng() % 90);
        // A new sub-path means the arc does not begin with a line from the previous current point.
        cairo_new_sub_path(c.cr);
        cairo_arc(c.cr, x, y, r, 0, 2 * M_PI);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_Circle_Cairo);

void BM_FilledEllipse_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(6);
    unsigned i = 0;
    for (auto _ : state) {
        // The outline uses the colour index from before the increment and the fill the one after
        // it, so the two colours differ.
        d.UsePen(1, Colour(i));
        d.UseBrush(Colour(++i));
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH);
        const int rx = 10 + static_cast<int>(rng() % 90), ry = 10 + static_cast<int>(rng() % 60);
        Ellipse(d.dc, x - rx, y - ry, x + rx, y + ry);
    }
}
BENCHMARK(BM_FilledEllipse_Device);

void BM_FilledEllipse_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(6);
    unsigned i = 0;
    cairo_set_line_width(c.cr, 1);
    for (auto _ : state) {
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH);
        const int rx = 10 + static_cast<int>(rng() % 90), ry = 10 + static_cast<int>(rng() % 60);
        // The scale maps a unit circle to an rx by ry ellipse, and the restore comes before the
        // stroke, so the stroke's width of 1 is not scaled by rx and ry.
        cairo_save(c.cr);
        cairo_translate(c.cr, x, y);
        cairo_scale(c.cr, rx, ry);
        cairo_new_sub_path(c.cr);
        cairo_arc(c.cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(c.cr);
        c.Colour(++i);
        cairo_fill_preserve(c.cr);
        // The outline colour is the fill's index plus 3; with i = 1 the fill is red and the
        // outline (index 4) is blue.
        c.Colour(i + 3);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_FilledEllipse_Cairo);

void BM_Pie_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(7);
    unsigned i = 0;
    for (auto _ : state) {
        d.UsePen(1, Colour(i));
        d.UseBrush(Colour(++i));
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH),
                  r = 10 + static_cast<int>(rng() % 90);
        // Whole degrees from 0 to 359, converted to radians.
        const double a0 = (rng() % 360) * M_PI / 180, a1 = (rng() % 360) * M_PI / 180;
        // The radial points subtract the sine because y grows downward; a0 = 90 degrees gives (x,
        // y - r), straight above the centre.
        Pie(d.dc, x - r, y - r, x + r, y + r, x + static_cast<int>(r * std::cos(a0)),
            y - static_cast<int>(r * std::sin(a0)), x + static_cast<int>(r * std::cos(a1)),
            y - static_cast<int>(r * std::sin(a1)));
    }
}
BENCHMARK(BM_Pie_Device);

void BM_Pie_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(7);
    unsigned i = 0;
    cairo_set_line_width(c.cr, 1);
    for (auto _ : state) {
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH),
                  r = 10 + static_cast<int>(rng() % 90);
        const double a0 = (rng() % 360) * M_PI / 180, a1 = (rng() % 360) * M_PI / 180;
        cairo_move_to(c.cr, x, y);
        // Negating both angles and using arc_negative traces the same wedge as Pie:
        // counterclockwise on screen from a0 to a1.
        cairo_arc_negative(c.cr, x, y, r, -a0, -a1);
        cairo_close_path(c.cr);
        c.Colour(++i);
        cairo_fill_preserve(c.cr);
        c.Colour(i + 3);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_Pie_Cairo);

// A five-point star, radius 100, filled by the alternate rule and outlined.
void StarPoints(int cx, int cy, POINT* out) {
    for (int k = 0; k < 5; ++k) {
        // The points start at the top (90 degrees) and step 144 degrees, so consecutive points
        // skip a vertex and the edges cross; k = 1 is 234 degrees, giving (cx - 58, cy + 80) after
        // truncation toward zero.
        const double a = M_PI / 2 + k * 4 * M_PI / 5;
        out[k] = POINT{cx + static_cast<int>(100 * std::cos(a)), cy - static_cast<int>(100 * std::sin(a))};
    }
}

void BM_Star_Device(benchmark::State& state) {
    Device d;
    std::mt19937 rng(8);
    unsigned i = 0;
    POINT pts[5];
    for (auto _ : state) {
        d.UsePen(1, Colour(i));
        d.UseBrush(Colour(++i));
        // Centres fall in 100..539 and 100..379, so the star's 100-pixel radius stays inside the
        // page.
        StarPoints(100 + static_cast<int>(rng() % (kW - 200)), 100 + static_cast<int>(rng() % (kH - 200)), pts);
        Polygon(d.dc, pts, 5);
    }
}
BENCHMARK(BM_Star_Device);

void BM_Star_Cairo(benchmark::State& state) {
    Cairo c;
    std::mt19937 rng(8);
    unsigned i = 0;
    POINT pts[5];
    cairo_set_line_width(c.cr, 1);
    // Even-odd filling leaves the star's central pentagon unfilled.
    cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        StarPoints(100 + static_cast<int>(rng() % (kW - 200)), 100 + static_cast<int>(rng() % (kH - 200)), pts);
        cairo_move_to(c.cr, pts[0].x, pts[0].y);
        for (int k = 1; k < 5; ++k) cairo_line_to(c.cr, pts[k].x, pts[k].y);
        // Closing the path joins the last point to the first.
        cairo_close_path(c.cr);
        c.Colour(++i);
        cairo_fill_preserve(c.cr);
        c.Colour(i + 3);
        cairo_stroke(c.cr);
    }
}
BENCHMARK(BM_Star_Cairo);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
