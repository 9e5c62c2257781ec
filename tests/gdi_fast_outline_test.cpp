// The straight painters of the fast paths against the general reference path:
// whole-ellipse width-1 outlines (Arc with equal start and end rays), thin
// arcs, thin pies with convex or half wedges, and dashed curves, on seeded boxes of every shape, clips,
// origins and mix modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../platform/gdi/raster/fast_paths.h"
#include "plat/gdi.h"

using namespace plat;

namespace {

constexpr int kW = 160, kH = 120;

// A memory page: a bitmap selected into a memory device context.
class Page {
  public:
    Page() {
        dc_ = CreateCompatibleDC(nullptr);
        bm_ = CreateCompatibleBitmap(nullptr, kW, kH);
        old_ = SelectObject(dc_, bm_);
        HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x70, 0x60));
        const RECT all{0, 0, kW, kH};
        FillRect(dc_, &all, grey);
        DeleteObject(grey);
    }
    ~Page() {
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kW;
        info.bmiHeader.biHeight = -kH;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        GetDIBits(dc_, bm_, 0, kH, px.data(), &info, DIB_RGB_COLORS);
        return px;
    }

  private:
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

std::string FirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "(%zu, %zu): %06X vs %06X", i % kW, i / kW, static_cast<unsigned>(a[i]),
                          static_cast<unsigned>(b[i]));
            return text;
        }
    }
    return "";
}

// Ellipses of every shape, and circles (square boxes), which have a painter
// of their own.
class WholeOutlines : public testing::TestWithParam<bool> {};

TEST_P(WholeOutlines, MatchTheGeneralPath) {
    const bool squares = GetParam();
    // Pens that draw a width-1 solid outline: cosmetic, geometric with square
    // caps, and the library's geometric pen with a gapless dash table; and
    // dashed ones: the cosmetic styles with opaque or transparent gaps, and
    // the library's pen with a dash table, one or three pixels wide.
    const DWORD gapless[2] = {16, 0};
    std::mt19937 rng(11);
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Page fast, slow;
    for (int shape = 0; shape < 600; ++shape) {
        // Sizes from one pixel up, odd and even, flat and tall, some past the page edges.
        const int w = r(4) == 0 ? 1 + r(4) : 1 + r(r(2) ? 40 : 200);
        const int h = squares ? w : r(4) == 0 ? 1 + r(4) : 1 + r(r(2) ? 40 : 200);
        const int x = r(kW + 60) - 30 - w / 2, y = r(kH + 60) - 30 - h / 2;
        const bool flip = r(2) == 0;  // boxes given right to left as well
        const int rop = r(3) == 0 ? 1 + r(16) : R2_COPYPEN;
        const bool clipped = r(3) == 0;
        const RECT clip{r(kW / 2), r(kH / 2), kW / 2 + r(kW / 2), kH / 2 + r(kH / 2)};
        const POINT origin{r(20) - 10, r(20) - 10};
        const COLORREF colour = RGB(r(256), r(256), r(256));
        const int kind = r(5);
        const DWORD dashes[2] = {DWORD(1 + r(6)), DWORD(1 + r(4))};
        const int style = 1 + r(4), width = r(2) ? 1 : 3, bkMode = r(2) ? OPAQUE : TRANSPARENT;
        for (Page* page : {&fast, &slow}) {
            plat::gdi::raster::SetFastPathsEnabled(page == &fast);
            HDC dc = page->dc();
            SetROP2(dc, rop);
            SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
            HRGN rgn = clipped ? CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom) : nullptr;
            SelectClipRgn(dc, rgn);
            const LOGBRUSH lb{BS_SOLID, colour, 0};
            const DWORD geometric = PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL;
            SetBkMode(dc, bkMode);
            HPEN pen = kind == 0   ? CreatePen(PS_SOLID, 1, colour)
                       : kind == 1 ? ExtCreatePen(geometric | PS_SOLID, 1, &lb, 0, nullptr)
                       : kind == 2 ? ExtCreatePen(geometric | PS_USERSTYLE, 1, &lb, 2, gapless)
                       : kind == 3 ? CreatePen(style, 1, colour)
                                   : ExtCreatePen(geometric | PS_USERSTYLE, width, &lb, 2, dashes);
            HGDIOBJ old = SelectObject(dc, pen);
            const int l = flip ? x + w : x, rr = flip ? x : x + w;
            Arc(dc, l, y, rr, y + h, x + w, y + h / 2, x + w, y + h / 2);
            SelectObject(dc, old);
            DeleteObject(pen);
            SelectClipRgn(dc, nullptr);
            if (rgn) DeleteObject(rgn);
            SetViewportOrgEx(dc, 0, 0, nullptr);
        }
        plat::gdi::raster::SetFastPathsEnabled(true);
        const std::string diff = FirstDifference(fast.Pixels(), slow.Pixels());
        ASSERT_EQ(diff, "") << "shape " << shape << ": " << w << " x " << h << " at (" << x << ", " << y << "), mix "
                            << rop << (clipped ? ", clipped" : "") << ", pen " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(GdiFastOutline, WholeOutlines, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Circles" : "Ellipses"; });

// The end points of a wedge's two rays for a box centred on (cx, cy), of one
// of four kinds: opposite rays (half wedges, some along an axis), rays along
// the axes or equal rays (the whole outline), points at the centre, and
// points anywhere.
template <class Random>
void RandomRays(Random& r, int cx, int cy, int& xs, int& ys, int& xe, int& ye) {
    switch (r(4)) {
        case 0: {
            const int dx = r(41) - 20, dy = r(41) - 20;
            xs = cx + dx, ys = cy + dy, xe = cx - dx, ye = cy - dy;
            if (r(2)) ys = ye = cy;
            if (r(3) == 0) xs = xe = cx, ys = cy + dy, ye = cy - dy;
            break;
        }
        case 1:
            if (r(2)) {
                const int k1 = r(4), k2 = r(4);
                const int ax[4] = {1, 0, -1, 0}, ay[4] = {0, -1, 0, 1};
                xs = cx + 30 * ax[k1], ys = cy + 30 * ay[k1], xe = cx + 30 * ax[k2], ye = cy + 30 * ay[k2];
            } else {
                xs = xe = r(300) - 60, ys = ye = r(300) - 60;
            }
            break;
        case 2:
            xs = r(2) ? cx : r(200), ys = r(2) ? cy : r(200), xe = cx, ye = cy;
            break;
        default:
            xs = r(300) - 60, ys = r(300) - 60, xe = r(300) - 60, ye = r(300) - 60;
    }
}

// One seeded scene of 40 pies: opposite rays (half wedges, also along the axes),
// rays along the axes, points at the centre and anywhere, with clips, origins,
// four mix modes, null pens and brushes, solid and hatched brushes.
std::vector<std::uint32_t> PieScene(bool fast, int seed) {
    plat::gdi::raster::SetFastPathsEnabled(fast);
    Page page;
    std::mt19937 rng(seed);
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    HDC dc = page.dc();
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN};
    for (int n = 0; n < 40; ++n) {
        SetROP2(dc, rops[r(4)]);
        HRGN rgn = r(2) ? CreateRectRgn(r(80) - 10, r(60) - 10, 80 + r(90), 60 + r(70)) : nullptr;
        SelectClipRgn(dc, rgn);
        if (rgn) DeleteObject(rgn);
        SetViewportOrgEx(dc, r(20) - 10, r(20) - 10, nullptr);
        HPEN pen = CreatePen(r(6) == 0 ? PS_NULL : PS_SOLID, r(3) == 0 ? 0 : 1, RGB(r(256), r(256), r(256)));
        HBRUSH brush = r(4) == 0 ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                       : r(2)    ? CreateSolidBrush(RGB(r(256), r(256), r(256)))
                                 : CreateHatchBrush(r(6), RGB(r(256), r(256), r(256)));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        const int l = r(180) - 10, t = r(140) - 10, rr = r(180) - 10, b = r(140) - 10;
        const int cx = (l + rr) / 2, cy = (t + b) / 2;
        int xs, ys, xe, ye;
        RandomRays(r, cx, cy, xs, ys, xe, ye);
        Pie(dc, l, t, rr, b, xs, ys, xe, ye);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    auto pixels = page.Pixels();
    plat::gdi::raster::SetFastPathsEnabled(true);
    return pixels;
}

// One seeded scene of 40 width-1 arcs: convex, reflex and half wedges, rays
// along the axes, points at the centre, boxes past the page edges, with clips,
// origins, mix modes and the pens that draw a solid width-1 outline.
std::vector<std::uint32_t> ArcScene(bool fast, int seed) {
    plat::gdi::raster::SetFastPathsEnabled(fast);
    Page page;
    std::mt19937 rng(seed);
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    HDC dc = page.dc();
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN};
    for (int n = 0; n < 40; ++n) {
        SetROP2(dc, rops[r(4)]);
        HRGN rgn = r(2) ? CreateRectRgn(r(80) - 10, r(60) - 10, 80 + r(90), 60 + r(70)) : nullptr;
        SelectClipRgn(dc, rgn);
        if (rgn) DeleteObject(rgn);
        SetViewportOrgEx(dc, r(20) - 10, r(20) - 10, nullptr);
        const COLORREF colour = RGB(r(256), r(256), r(256));
        const LOGBRUSH lb{BS_SOLID, colour, 0};
        HPEN pen = r(3) ? CreatePen(PS_SOLID, r(2), colour)
                        : ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID, 1, &lb, 0, nullptr);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // Sizes from one pixel to well past the page, odd and even.
        const int size = r(4) == 0 ? 8 : r(3) == 0 ? 400 : 150;
        const int l = r(220) - 30, t = r(180) - 30, rr = l + r(size) - size / 4, b = t + r(size) - size / 4;
        const int cx = (l + rr) / 2, cy = (t + b) / 2;
        int xs, ys, xe, ye;
        RandomRays(r, cx, cy, xs, ys, xe, ye);
        Arc(dc, l, t, rr, b, xs, ys, xe, ye);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    auto pixels = page.Pixels();
    plat::gdi::raster::SetFastPathsEnabled(true);
    return pixels;
}

TEST(GdiFastOutline, ArcsMatchTheGeneralPath) {
    for (int seed = 0; seed < 400; ++seed) {
        const auto fast = ArcScene(true, seed), slow = ArcScene(false, seed);
        ASSERT_EQ(fast, slow) << "seed " << seed << ": first difference at " << FirstDifference(fast, slow);
    }
}

// One seeded scene of 30 dashed curves: arcs of every wedge kind, whole
// outlines (equal rays), ellipses and pies, from a few pixels across to far
// past the page, in the built-in styles and user dash tables, widths 1 to 7
// with every cap, opaque and transparent gaps, clips, origins and mix modes.
std::vector<std::uint32_t> DashedCurveScene(bool fast, int seed) {
    plat::gdi::raster::SetFastPathsEnabled(fast);
    Page page;
    std::mt19937 rng(seed);
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    HDC dc = page.dc();
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN};
    for (int n = 0; n < 30; ++n) {
        SetROP2(dc, r(3) ? R2_COPYPEN : rops[r(4)]);
        SetBkMode(dc, r(2) ? OPAQUE : TRANSPARENT);
        SetBkColor(dc, RGB(r(256), r(256), r(256)));
        HRGN rgn = r(3) == 0 ? CreateRectRgn(r(80) - 10, r(60) - 10, 80 + r(90), 60 + r(70)) : nullptr;
        SelectClipRgn(dc, rgn);
        if (rgn) DeleteObject(rgn);
        SetViewportOrgEx(dc, r(20) - 10, r(20) - 10, nullptr);
        const COLORREF colour = RGB(r(256), r(256), r(256));
        const LOGBRUSH lb{BS_SOLID, colour, 0};
        const DWORD table[4] = {DWORD(1 + r(9)), DWORD(1 + r(9)), DWORD(r(5)), DWORD(1 + r(5))};
        const DWORD caps[3] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
        const int width = r(2) ? 1 : 1 + r(7);
        HPEN pen;
        switch (r(3)) {
            case 0:  // the built-in styles, cosmetic
                pen = CreatePen(1 + r(4), r(2), colour);
                break;
            case 1:  // a user table, geometric, any width and cap
                pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | caps[r(3)], width, &lb, 2 + 2 * r(2), table);
                break;
            default:  // the built-in styles, geometric
                pen = ExtCreatePen(PS_GEOMETRIC | DWORD(1 + r(4)) | caps[r(3)], width, &lb, 0, nullptr);
        }
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, r(2) ? GetStockObject(NULL_BRUSH) : GetStockObject(GRAY_BRUSH));
        const int size = r(4) == 0 ? 8 : r(3) == 0 ? 500 : 150;
        const int l = r(220) - 30, t = r(180) - 30, rr = l + r(size) - size / 4, b = t + r(size) - size / 4;
        const int cx = (l + rr) / 2, cy = (t + b) / 2;
        int xs, ys, xe, ye;
        RandomRays(r, cx, cy, xs, ys, xe, ye);
        switch (r(4)) {
            case 0:
                Ellipse(dc, l, t, rr, b);
                break;
            case 1:
                Pie(dc, l, t, rr, b, xs, ys, xe, ye);
                break;
            default:
                Arc(dc, l, t, rr, b, xs, ys, xe, ye);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    }
    auto pixels = page.Pixels();
    plat::gdi::raster::SetFastPathsEnabled(true);
    return pixels;
}

TEST(GdiFastOutline, DashedCurvesMatchTheGeneralPath) {
    for (int seed = 0; seed < 300; ++seed) {
        const auto fast = DashedCurveScene(true, seed), slow = DashedCurveScene(false, seed);
        ASSERT_EQ(fast, slow) << "seed " << seed << ": first difference at " << FirstDifference(fast, slow);
    }
}

TEST(GdiFastOutline, PiesMatchTheGeneralPath) {
    for (int seed = 0; seed < 400; ++seed) {
        const auto fast = PieScene(true, seed), slow = PieScene(false, seed);
        ASSERT_EQ(fast, slow) << "seed " << seed << ": first difference at " << FirstDifference(fast, slow);
    }
}

}  // namespace
