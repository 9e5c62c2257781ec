// Cost of the drawing primitives through the public C interface, measured in
// the same run as reference renderers doing the same work on a 640 x 480
// page: cairo without antialiasing on an image surface, pixman's fills, and
// memset of the whole page. Every workload uses fixed random seeds and changes
// the colour between shapes, as a program that draws a scene does. After the
// run a table gives each primitive's ratio to its references.
//
// Repetitions are interleaved at random and ratios taken between medians
// (see main), so one run takes a few minutes.
//
// The primitives draw on a hidden page (active page 1 while page 0 is shown),
// as an animation drawing its next frame does, so the window thread's painting
// does not share the measurement; the "_visible" variants draw on the page
// that is shown, with automatic refresh, to show the refresh's share (the
// window thread paints at the display's pace meanwhile).
//
// Runs on the in-memory display; with TULO_BENCH_DISPLAY=1 in the environment
// it uses the real display (SDL) instead, as a program would.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "plat/testing.h"
#include "tulo.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kCases = 4096;  // pre-drawn random cases, cycled
constexpr double kPi = 3.14159265358979323846;

// ---- random cases ----

int Uniform(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Palette colours 1 to 15, one per shape.
int ColorOf(int i) {
    return 1 + i % 15;
}
// The same colour as cairo's floating-point red, green, blue.
struct Rgbf {
    double r, g, b;
};
Rgbf CairoColorOf(int i) {
    const int rgb = converttorgb(ColorOf(i));
    return Rgbf{(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0};
}
// The same colour as a page pixel (0x00RRGGBB).
std::uint32_t PixelOf(int i) {
    const auto rgb = static_cast<std::uint32_t>(converttorgb(ColorOf(i)));
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct Points {
    std::vector<int> v;  // four ints per case
    int x1(int i) const { return v[4 * i]; }
    int y1(int i) const { return v[4 * i + 1]; }
    int x2(int i) const { return v[4 * i + 2]; }
    int y2(int i) const { return v[4 * i + 3]; }
};

// Four random numbers per case, each in its own range.
Points MakeCases(unsigned seed, int lo0, int hi0, int lo1, int hi1, int lo2, int hi2, int lo3, int hi3) {
    std::mt19937 rng(seed);
    Points p;
    p.v.reserve(4 * kCases);
    for (int i = 0; i < kCases; ++i) {
        p.v.push_back(Uniform(rng, lo0, hi0));
        p.v.push_back(Uniform(rng, lo1, hi1));
        p.v.push_back(Uniform(rng, lo2, hi2));
        p.v.push_back(Uniform(rng, lo3, hi3));
    }
    return p;
}

const Points& RandomPoints() {  // two points anywhere
    static const Points p = MakeCases(1, 0, kW - 1, 0, kH - 1, 0, kW - 1, 0, kH - 1);
    return p;
}
const Points& RandomSquares() {  // 16 x 16 corners
    static const Points p = MakeCases(2, 0, kW - 16, 0, kH - 16, 0, 0, 0, 0);
    return p;
}
const Points& RandomPixels() {
    static const Points p = MakeCases(3, 0, kW - 1, 0, kH - 1, 0, 0, 0, 0);
    return p;
}
const Points& RandomCircles() {  // centre, radius 10 to 200
    static const Points p = MakeCases(4, 0, kW - 1, 0, kH - 1, 10, 200, 0, 0);
    return p;
}
const Points& RandomEllipses() {  // centre, radii 10 to 150
    static const Points p = MakeCases(5, 0, kW - 1, 0, kH - 1, 10, 150, 10, 150);
    return p;
}
const Points& RandomStars() {  // centre, outer radius
    static const Points p = MakeCases(6, 40, kW - 41, 40, kH - 41, 20, 120, 0, 0);
    return p;
}
const Points& RandomPies() {  // centre, radius 10 to 150, start angle; the slice spans 30 to 300 degrees
    static const Points p = MakeCases(7, 0, kW - 1, 0, kH - 1, 10, 150, 0, 359);
    return p;
}
int PieSpan(int i) {
    return 30 + (i * 37) % 271;
}

// A five-pointed star drawn in one stroke: every second outer point.
void StarPoints(const Points& p, int i, int out[10]) {
    for (int k = 0; k < 5; ++k) {
        const double a = kPi / 2 + k * 4 * kPi / 5;
        out[2 * k] = p.x1(i) + static_cast<int>(p.x2(i) * std::cos(a));
        out[2 * k + 1] = p.y1(i) - static_cast<int>(p.x2(i) * std::sin(a));
    }
}

// ---- the TULO window ----

void DrawHidden() {
    setactivepage(1);
    setvisualpage(0);
    setwritemode(COPY_PUT);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, WHITE);
}

void DrawVisible() {
    DrawHidden();
    setactivepage(0);
}

// ---- references ----

struct Cairo {
    cairo_surface_t* surface;
    cairo_t* cr;
    Cairo() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1.0);
    }
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void Source(int i) {
        const Rgbf c = CairoColorOf(i);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
    }
};

struct Pixman {
    std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(static_cast<std::size_t>(kW) * kH);
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bits.data(), kW * 4);
    ~Pixman() { pixman_image_unref(image); }
    void Fill(int x, int y, int w, int h, std::uint32_t color) { pixman_fill(bits.data(), kW, 32, x, y, w, h, color); }
};

pixman_color_t PixmanColorOf(int i) {
    const std::uint32_t p = PixelOf(i);
    return pixman_color_t{static_cast<std::uint16_t>(((p >> 16) & 0xFF) * 257),
                          static_cast<std::uint16_t>(((p >> 8) & 0xFF) * 257),
                          static_cast<std::uint16_t>((p & 0xFF) * 257), 0xFFFF};
}

// ---- full page ----

void FullBarTulo(benchmark::State& state) {
    DrawHidden();
    int i = 0;
    for (auto _ : state) {
        setfillstyle(SOLID_FILL, ColorOf(i++));
        bar(0, 0, kW, kH);
    }
}

void ClearDeviceTulo(benchmark::State& state) {
    DrawHidden();
    int i = 0;
    for (auto _ : state) {
        setbkcolor(ColorOf(i++));
        cleardevice();
    }
}

void FullMemset(benchmark::State& state) {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kW) * kH);
    int i = 0;
    for (auto _ : state) {
        std::memset(page.data(), ColorOf(i++), page.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
}

void FullPixmanFill(benchmark::State& state) {
    Pixman p;
    int i = 0;
    for (auto _ : state) p.Fill(0, 0, kW, kH, PixelOf(i++));
}

void FullCairo(benchmark::State& state) {
    Cairo c;
    int i = 0;
    for (auto _ : state) {
        c.Source(i++);
        cairo_rectangle(c.cr, 0, 0, kW, kH);
        cairo_fill(c.cr);
    }
}

// ---- 16 x 16 bars ----

void Bar16Tulo(benchmark::State& state, bool visible) {
    visible ? DrawVisible() : DrawHidden();
    const Points& p = RandomSquares();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setfillstyle(SOLID_FILL, ColorOf(k));
        bar(p.x1(k), p.y1(k), p.x1(k) + 16, p.y1(k) + 16);
    }
}

void Bar16Cairo(benchmark::State& state) {
    Cairo c;
    const Points& p = RandomSquares();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        c.Source(k);
        cairo_rectangle(c.cr, p.x1(k), p.y1(k), 16, 16);
        cairo_fill(c.cr);
    }
}

void Bar16PixmanFill(benchmark::State& state) {
    Pixman px;
    const Points& p = RandomSquares();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        px.Fill(p.x1(k), p.y1(k), 16, 16, PixelOf(k));
    }
}

void Bar16PixmanRects(benchmark::State& state) {
    Pixman px;
    const Points& p = RandomSquares();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        const pixman_color_t color = PixmanColorOf(k);
        const pixman_rectangle16_t rect{static_cast<std::int16_t>(p.x1(k)), static_cast<std::int16_t>(p.y1(k)), 16, 16};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, px.image, &color, 1, &rect);
    }
}

// ---- pixels ----

void PutPixelTulo(benchmark::State& state, bool visible) {
    visible ? DrawVisible() : DrawHidden();
    const Points& p = RandomPixels();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        putpixel(p.x1(k), p.y1(k), ColorOf(k));
    }
}

void PutPixelCairo(benchmark::State& state) {
    Cairo c;
    const Points& p = RandomPixels();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        c.Source(k);
        cairo_rectangle(c.cr, p.x1(k), p.y1(k), 1, 1);
        cairo_fill(c.cr);
    }
}

void PutPixelPixman(benchmark::State& state) {
    Pixman px;
    const Points& p = RandomPixels();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        px.Fill(p.x1(k), p.y1(k), 1, 1, PixelOf(k));
    }
}

// ---- lines ----

// style: SOLID_LINE or DASHED_LINE; thickness in pixels. Without
// changeColor every line is white: the difference is the cost of remaking the
// four pages' pens.
void LinesTulo(benchmark::State& state, int style, int thickness, bool changeColor, bool visible) {
    visible ? DrawVisible() : DrawHidden();
    setlinestyle(style, 0, thickness);
    const Points& p = RandomPoints();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        if (changeColor) setcolor(ColorOf(k));
        line(p.x1(k), p.y1(k), p.x2(k), p.y2(k));
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void LinesCairo(benchmark::State& state, bool dashed, int thickness) {
    Cairo c;
    cairo_set_line_width(c.cr, thickness);
    if (thickness > 1) {
        cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_BEVEL);
    }
    if (dashed) {
        // The dashed style: 8 pixels lit, 3 unlit.
        const double dashes[] = {8, 3};
        cairo_set_dash(c.cr, dashes, 2, 0);
    }
    const Points& p = RandomPoints();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        c.Source(k);
        cairo_move_to(c.cr, p.x1(k) + 0.5, p.y1(k) + 0.5);
        cairo_line_to(c.cr, p.x2(k) + 0.5, p.y2(k) + 0.5);
        cairo_stroke(c.cr);
    }
}

// Thick dashed lines across the page whose ends lie 10^8 pixels beyond it:
// only the part near the page is worked on.
void FarDashedTulo(benchmark::State& state) {
    DrawHidden();
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    const Points& p = RandomPoints();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setcolor(ColorOf(k));
        line(p.x1(k) - 100000000, p.y1(k) - 3 * (p.y2(k) - p.y1(k)) * 100000, p.x2(k) + 100000000,
             p.y2(k) + 3 * (p.y2(k) - p.y1(k)) * 100000);
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

// ---- figures that reach far beyond the page ----

// Each crosses the page, with ends, boxes or radii at the far end of the int
// range; only what lies near the page should cost time. `row` moves the
// figure over the page from one call to the next.
enum class Far {
    Dashed3LinePage,       // the same row with its ends on the page: the reference
    Dashed3Line1e8,        // thick dashed, from x = -10^8 to 10^8
    Dashed3LineIntRange,   // thick dashed, from x = INT_MIN to INT_MAX
    Dashed3DiagonalRange,  // thick dashed, (INT_MIN, INT_MIN) to (INT_MAX, INT_MAX)
    Solid3LineIntRange,    // thick solid, from x = INT_MIN to INT_MAX
    DashedCircle3Radius1e9,
    Circle3Radius1e9,
    PieRadiusIntMax,
    DashedPolygonIntCorners,  // filled, outlined with a thick dashed pen
};

void FarTulo(benchmark::State& state, Far figure) {
    DrawHidden();
    const bool dashed =
        figure != Far::Solid3LineIntRange && figure != Far::Circle3Radius1e9 && figure != Far::PieRadiusIntMax;
    setlinestyle(dashed ? DASHED_LINE : SOLID_LINE, 0, figure == Far::PieRadiusIntMax ? NORM_WIDTH : THICK_WIDTH);
    static const int corners[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN + 7, INT_MAX, INT_MAX, INT_MIN, INT_MAX - 3};
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        const int row = k % kH, column = k % kW;
        setcolor(ColorOf(k));
        switch (figure) {
            case Far::Dashed3LinePage:
                line(0, row, kW - 1, row);
                break;
            case Far::Dashed3Line1e8:
                line(-100000000, row, 100000000, row);
                break;
            case Far::Dashed3LineIntRange:
            case Far::Solid3LineIntRange:
                line(INT_MIN, row, INT_MAX, row);
                break;
            case Far::Dashed3DiagonalRange:
                line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
                break;
            case Far::DashedCircle3Radius1e9:
            case Far::Circle3Radius1e9:
                circle(column, row + 1000000000, 1000000000);
                break;
            case Far::PieRadiusIntMax:
                setfillstyle(SOLID_FILL, ColorOf(k + 1));
                pieslice(column, row, 0, 90, INT_MAX);
                break;
            case Far::DashedPolygonIntCorners:
                setfillstyle(SOLID_FILL, ColorOf(k + 1));
                fillpoly(4, corners);
                break;
        }
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

// ---- circles, ellipses, stars, pies ----

void CircleTulo(benchmark::State& state, bool visible) {
    visible ? DrawVisible() : DrawHidden();
    const Points& p = RandomCircles();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setcolor(ColorOf(k));
        circle(p.x1(k), p.y1(k), p.x2(k));
    }
}

void CircleCairo(benchmark::State& state) {
    Cairo c;
    const Points& p = RandomCircles();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        c.Source(k);
        cairo_new_sub_path(c.cr);
        cairo_arc(c.cr, p.x1(k) + 0.5, p.y1(k) + 0.5, p.x2(k), 0, 2 * kPi);
        cairo_stroke(c.cr);
    }
}

// Circles (radius 10 to 200), ellipses (radii 10 to 150) and arcs (radius 10
// to 150, 30 to 300 degrees) in a line style and width, for the dashed
// figures against the solid ones of the same size and width.
enum class Curve { Circle, Ellipse, Arc };
void CurveTulo(benchmark::State& state, Curve curve, int style, int thickness) {
    DrawHidden();
    setlinestyle(style, 0, thickness);
    const Points& p = curve == Curve::Circle    ? RandomCircles()
                      : curve == Curve::Ellipse ? RandomEllipses()
                                                : RandomPies();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setcolor(ColorOf(k));
        switch (curve) {
            case Curve::Circle:
                circle(p.x1(k), p.y1(k), p.x2(k));
                break;
            case Curve::Ellipse:
                ellipse(p.x1(k), p.y1(k), 0, 360, p.x2(k), p.y2(k));
                break;
            case Curve::Arc:
                arc(p.x1(k), p.y1(k), p.y2(k), p.y2(k) + PieSpan(k), p.x2(k));
                break;
        }
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void FillEllipseTulo(benchmark::State& state) {
    DrawHidden();
    const Points& p = RandomEllipses();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setfillstyle(SOLID_FILL, ColorOf(k));
        fillellipse(p.x1(k), p.y1(k), p.x2(k), p.y2(k));
    }
}

// Fills the current path in shape colour k and outlines it in white.
void CairoFillAndOutline(Cairo& c, int k) {
    c.Source(k);
    cairo_fill_preserve(c.cr);
    cairo_set_source_rgb(c.cr, 1, 1, 1);
    cairo_stroke(c.cr);
}

void FillEllipseCairo(benchmark::State& state) {
    Cairo c;
    const Points& p = RandomEllipses();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        cairo_save(c.cr);
        cairo_translate(c.cr, p.x1(k), p.y1(k));
        cairo_scale(c.cr, p.x2(k), p.y2(k));
        cairo_new_sub_path(c.cr);
        cairo_arc(c.cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(c.cr);
        CairoFillAndOutline(c, k);
    }
}

void StarTulo(benchmark::State& state) {
    DrawHidden();
    const Points& p = RandomStars();
    std::vector<int> stars(10 * kCases);
    for (int k = 0; k < kCases; ++k) StarPoints(p, k, &stars[10 * k]);
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setfillstyle(SOLID_FILL, ColorOf(k));
        fillpoly(5, &stars[10 * k]);
    }
}

void StarCairo(benchmark::State& state) {
    Cairo c;
    cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
    const Points& p = RandomStars();
    std::vector<int> stars(10 * kCases);
    for (int k = 0; k < kCases; ++k) StarPoints(p, k, &stars[10 * k]);
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        const int* s = &stars[10 * k];
        cairo_move_to(c.cr, s[0] + 0.5, s[1] + 0.5);
        for (int n = 1; n < 5; ++n) cairo_line_to(c.cr, s[2 * n] + 0.5, s[2 * n + 1] + 0.5);
        cairo_close_path(c.cr);
        CairoFillAndOutline(c, k);
    }
}

void PieSliceTulo(benchmark::State& state) {
    DrawHidden();
    const Points& p = RandomPies();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        setfillstyle(SOLID_FILL, ColorOf(k));
        pieslice(p.x1(k), p.y1(k), p.y2(k), p.y2(k) + PieSpan(k), p.x2(k));
    }
}

void PieSliceCairo(benchmark::State& state) {
    Cairo c;
    const Points& p = RandomPies();
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % kCases;
        const double x = p.x1(k) + 0.5, y = p.y1(k) + 0.5;
        const double start = p.y2(k) * kPi / 180, end = (p.y2(k) + PieSpan(k)) * kPi / 180;
        // Counterclockwise on the screen is towards smaller angles in cairo's y-down space.
        cairo_move_to(c.cr, x, y);
        cairo_arc_negative(c.cr, x, y, p.x2(k), -start, -end);
        cairo_close_path(c.cr);
        CairoFillAndOutline(c, k);
    }
}

// ---- flood fill ----

void FloodFillTulo(benchmark::State& state) {
    DrawHidden();
    setbkcolor(BLACK);
    cleardevice();
    // An irregular region: the page less seeded random rings and bars in the
    // border colour, filled from its top-left corner.
    std::mt19937 rng(8);
    setcolor(WHITE);
    for (int n = 0; n < 60; ++n) circle(Uniform(rng, 0, kW), Uniform(rng, 0, kH), Uniform(rng, 10, 60));
    for (int n = 0; n < 20; ++n) {
        const int x = Uniform(rng, 0, kW), y = Uniform(rng, 0, kH);
        line(x, y, x + Uniform(rng, -200, 200), y + Uniform(rng, -200, 200));
    }
    int sx = 0, sy = 0;
    while (getpixel(sx, sy) == WHITE) ++sx;
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(sx, sy, WHITE);
    int filled = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) filled += getpixel(x, y) == BLUE;
    int i = 0;
    for (auto _ : state) {
        setfillstyle(SOLID_FILL, 1 + i++ % 14);  // never the border colour
        floodfill(sx, sy, WHITE);
    }
    state.counters["pixels"] = filled;
    state.counters["pixels_per_s"] = benchmark::Counter(static_cast<double>(filled), benchmark::Counter::kIsRate);
}

// ---- state changes that the workloads make between shapes ----

void SetColorTulo(benchmark::State& state) {
    DrawHidden();
    int i = 0;
    for (auto _ : state) setcolor(ColorOf(i++));
}

// Without changeColor every call asks for the brush the page already holds.
void SetFillStyleTulo(benchmark::State& state, bool changeColor) {
    DrawHidden();
    int i = 0;
    for (auto _ : state) setfillstyle(SOLID_FILL, changeColor ? ColorOf(i++) : WHITE);
}

// ---- the summary ----

void PrintSummary(const std::map<std::string, bench::Collector::Times>& ns) {
    const bench::Ratio ratios[] = {
        {"bar_full/tulo", "bar_full/memset", false, 1.1},
        {"bar_full/tulo", "bar_full/pixman_fill", false, 0},
        {"bar_full/tulo", "bar_full/cairo", true, 0},
        {"cleardevice/tulo", "bar_full/memset", false, 1.1},
        {"bar16/tulo", "bar16/cairo", true, 3.5},
        {"bar16/tulo", "bar16/pixman_fill", true, 0},
        {"bar16/tulo", "bar16/pixman_fill_rectangles", true, 0},
        {"bar16/tulo_visible", "bar16/cairo", true, 0},
        {"putpixel/tulo", "putpixel/cairo_1x1", true, 4},
        {"putpixel/tulo", "putpixel/pixman_fill_1x1", true, 0},
        {"putpixel/tulo_visible", "putpixel/cairo_1x1", true, 0},
        {"line1/tulo", "line1/cairo", true, 6},
        {"line1/tulo_one_colour", "line1/cairo", true, 0},
        {"line5/tulo", "line5/cairo", true, 2},
        {"dashed/tulo", "dashed/cairo", true, 0},
        {"circle/tulo", "circle/cairo", true, 20},
        {"fillellipse/tulo", "fillellipse/cairo", true, 2},
        {"star/tulo", "star/cairo", true, 1.5},
        {"pieslice/tulo", "pieslice/cairo", true, 2},
        {"floodfill/tulo", "bar_full/memset", false, 0},
        // Figures reaching far beyond the page against the part of them that
        // shows: their cost should be that of the visible part.
        {"far/dashed3_line_1e8/tulo", "far/dashed3_line_page/tulo", false, 0},
        {"far/dashed3_line_int_range/tulo", "far/dashed3_line_page/tulo", false, 0},
        // Dashed curves against solid ones of the same size and width.
        {"dashed_circle/tulo", "solid_circle/tulo", false, 3},
        {"dashed_circle3/tulo", "solid_circle3/tulo", false, 3},
        {"dashed_ellipse/tulo", "solid_ellipse/tulo", false, 3},
        {"dashed_ellipse3/tulo", "solid_ellipse3/tulo", false, 3},
        {"dashed_arc/tulo", "solid_arc/tulo", false, 3},
        {"dashed_arc3/tulo", "solid_arc3/tulo", false, 3},
        // Drawing on the page that is shown against the same call on a hidden
        // page: the refresh's share, with the window thread painting meanwhile.
        {"putpixel/tulo_visible", "putpixel/tulo", false, 1.3},
        {"bar16/tulo_visible", "bar16/tulo", false, 1.3},
        {"line1/tulo_visible", "line1/tulo", false, 1.3},
        {"circle/tulo_visible", "circle/tulo", false, 1.3},
    };
    bench::PrintRatios(ns, ratios, "primitive", bench::Unit::Ns);
}

void Register() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("bar_full/tulo", FullBarTulo);
    RegisterBenchmark("bar_full/memset", FullMemset);
    RegisterBenchmark("bar_full/pixman_fill", FullPixmanFill);
    RegisterBenchmark("bar_full/cairo", FullCairo);
    RegisterBenchmark("cleardevice/tulo", ClearDeviceTulo);
    RegisterBenchmark("bar16/tulo", Bar16Tulo, false);
    RegisterBenchmark("bar16/tulo_visible", Bar16Tulo, true);
    RegisterBenchmark("bar16/cairo", Bar16Cairo);
    RegisterBenchmark("bar16/pixman_fill", Bar16PixmanFill);
    RegisterBenchmark("bar16/pixman_fill_rectangles", Bar16PixmanRects);
    RegisterBenchmark("putpixel/tulo", PutPixelTulo, false);
    RegisterBenchmark("putpixel/tulo_visible", PutPixelTulo, true);
    RegisterBenchmark("putpixel/cairo_1x1", PutPixelCairo);
    RegisterBenchmark("putpixel/pixman_fill_1x1", PutPixelPixman);
    RegisterBenchmark("line1/tulo", LinesTulo, SOLID_LINE, 1, true, false);
    RegisterBenchmark("line1/tulo_one_colour", LinesTulo, SOLID_LINE, 1, false, false);
    RegisterBenchmark("line1/tulo_visible", LinesTulo, SOLID_LINE, 1, true, true);
    RegisterBenchmark("line1/cairo", LinesCairo, false, 1);
    RegisterBenchmark("line5/tulo", LinesTulo, SOLID_LINE, 5, true, false);
    RegisterBenchmark("line5/cairo", LinesCairo, false, 5);
    RegisterBenchmark("dashed/tulo", LinesTulo, DASHED_LINE, 1, true, false);
    RegisterBenchmark("dashed/cairo", LinesCairo, true, 1);
    RegisterBenchmark("dashed3_far/tulo", FarDashedTulo);
    RegisterBenchmark("far/dashed3_line_page/tulo", FarTulo, Far::Dashed3LinePage);
    RegisterBenchmark("far/dashed3_line_1e8/tulo", FarTulo, Far::Dashed3Line1e8);
    RegisterBenchmark("far/dashed3_line_int_range/tulo", FarTulo, Far::Dashed3LineIntRange);
    RegisterBenchmark("far/dashed3_diagonal_int_range/tulo", FarTulo, Far::Dashed3DiagonalRange);
    RegisterBenchmark("far/solid3_line_int_range/tulo", FarTulo, Far::Solid3LineIntRange);
    RegisterBenchmark("far/dashed_circle3_radius_1e9/tulo", FarTulo, Far::DashedCircle3Radius1e9);
    RegisterBenchmark("far/circle3_radius_1e9/tulo", FarTulo, Far::Circle3Radius1e9);
    RegisterBenchmark("far/pieslice_radius_int_max/tulo", FarTulo, Far::PieRadiusIntMax);
    RegisterBenchmark("far/dashed3_fillpoly_int_corners/tulo", FarTulo, Far::DashedPolygonIntCorners);
    RegisterBenchmark("circle/tulo", CircleTulo, false);
    RegisterBenchmark("circle/tulo_visible", CircleTulo, true);
    for (const auto& [name, curve] :
         {std::pair{"circle", Curve::Circle}, std::pair{"ellipse", Curve::Ellipse}, std::pair{"arc", Curve::Arc}}) {
        const std::string n = name;
        RegisterBenchmark(("dashed_" + n + "/tulo").c_str(), CurveTulo, curve, DASHED_LINE, NORM_WIDTH);
        RegisterBenchmark(("dashed_" + n + "3/tulo").c_str(), CurveTulo, curve, DASHED_LINE, THICK_WIDTH);
        RegisterBenchmark(("solid_" + n + "/tulo").c_str(), CurveTulo, curve, SOLID_LINE, NORM_WIDTH);
        RegisterBenchmark(("solid_" + n + "3/tulo").c_str(), CurveTulo, curve, SOLID_LINE, THICK_WIDTH);
    }
    RegisterBenchmark("circle/cairo", CircleCairo);
    RegisterBenchmark("fillellipse/tulo", FillEllipseTulo);
    RegisterBenchmark("fillellipse/cairo", FillEllipseCairo);
    RegisterBenchmark("star/tulo", StarTulo);
    RegisterBenchmark("star/cairo", StarCairo);
    RegisterBenchmark("pieslice/tulo", PieSliceTulo);
    RegisterBenchmark("pieslice/cairo", PieSliceCairo);
    RegisterBenchmark("floodfill/tulo", FloodFillTulo);
    RegisterBenchmark("setcolor/tulo", SetColorTulo);
    RegisterBenchmark("setfillstyle/tulo", SetFillStyleTulo, true);
    RegisterBenchmark("setfillstyle/tulo_one_colour", SetFillStyleTulo, false);
}

}  // namespace

int main(int argc, char** argv) {
    const char* real = std::getenv("TULO_BENCH_DISPLAY");
    if (!real || std::strcmp(real, "1") != 0) plat::testing::UseHeadlessDisplay();
    if (!bench::Initialize(argc, argv)) return 1;
    const int id = initwindow(kW, kH, "primitives", 0, 0, false, false);
    if (id < 0) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    Register();
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.ns);
    closegraph(WINDOW_ALL);
    benchmark::Shutdown();
    return 0;
}
