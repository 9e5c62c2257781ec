// Decoded images: their allocation under the size limits, and drawing them
// onto a device context at any size.
//
// Scaling works per axis. Each destination pixel takes a range of source
// pixels: on an axis that is enlarged (or kept), the one source pixel under
// its centre, so enlarging repeats pixels and 1:1 is an exact copy; on an
// axis that is shrunk, every source pixel whose centre falls inside it, so
// shrinking averages without dropping pixels (no moire on photographs). The
// average of premultiplied pixels is then laid over the page.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "gdi/dc.h"
#include "pictures/pictures_internal.h"

namespace plat::pictures {

namespace {

std::atomic<std::uint64_t> g_pixelLimit{0};

// Source range [first, last) of destination pixel k of n, for s source pixels.
struct Range {
    std::int64_t first;
    std::int64_t last;
};

Range SourceRange(std::int64_t k, std::int64_t n, std::int64_t s) {
    if (n >= s) {
        const std::int64_t j = ((2 * k + 1) * s) / (2 * n);
        return Range{j, j + 1};
    }
    // The smallest j whose centre (j + 0.5) * n / s lies at or after k.
    auto first = [n, s](std::int64_t i) {
        const std::int64_t num = 2 * i * s - n;
        return num <= 0 ? std::int64_t{0} : (num + 2 * n - 1) / (2 * n);
    };
    return Range{first(k), first(k + 1)};
}

// The ranges of the destination pixels [from, to) of an axis of n pixels
// (mirrored when flip), offset by the source start.
void AxisRanges(std::int64_t from, std::int64_t to, std::int64_t n, std::int64_t s, std::int64_t start, bool flip,
                std::vector<int>& first, std::vector<int>& last) {
    first.resize(static_cast<std::size_t>(to - from));
    last.resize(first.size());
    for (std::int64_t d = from; d < to; ++d) {
        const Range r = SourceRange(flip ? n - 1 - d : d, n, s);
        first[static_cast<std::size_t>(d - from)] = static_cast<int>(start + r.first);
        last[static_cast<std::size_t>(d - from)] = static_cast<int>(start + r.last);
    }
}

// A premultiplied pixel laid over a page pixel; the page keeps its unused byte clear.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255) return s & 0x00FFFFFFu;
    if (a == 0) return d;
    const std::uint32_t inv = 255 - a;
    std::uint32_t rb = (d & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t g = ((d >> 8) & 0xFFu) * inv + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return ((s & 0x00FFFFFFu) + rb + (g << 8)) & 0x00FFFFFFu;
}

}  // namespace

void SetPixelLimitForTesting(std::uint64_t maxPixels) {
    g_pixelLimit.store(maxPixels);
}

namespace {
thread_local bool tl_tooLarge = false;
}  // namespace

bool TooLargeRefused() {
    return tl_tooLarge;
}

void ForgetTooLarge() {
    tl_tooLarge = false;
}

bool SizeAllowed(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return false;
    const std::uint64_t limit = g_pixelLimit.load();
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (width > kMaxSide || height > kMaxSide || (limit != 0 && pixels > limit) || pixels * 4 > kMaxPixelBytes) {
        tl_tooLarge = true;
        return false;
    }
    return true;
}

int Image::ReductionFor(std::int64_t w, std::int64_t h) const {
    if (wantWidth <= 0 || wantHeight <= 0) return 1;
    const std::int64_t k = std::min(w / wantWidth, h / wantHeight);
    return k < 2 ? 1 : static_cast<int>(std::min<std::int64_t>(k, kMaxSide));
}

bool Image::AllocateReduced(std::int64_t w, std::int64_t h, int factor, bool zero) {
    if (w > kMaxSide || h > kMaxSide) {
        if (w > 0 && h > 0) tl_tooLarge = true;
        return false;
    }
    if (factor <= 1) return Allocate(w, h, zero);
    if (!Allocate((w + factor - 1) / factor, (h + factor - 1) / factor, zero)) return false;
    fullWidth = w;
    fullHeight = h;
    return true;
}

RowReducer::RowReducer(Image& out, int width, int factor)
    : out_(out), width_(width), factor_(factor), sums_(static_cast<std::size_t>(out.width) * 4), counts_(out.width) {}

void RowReducer::Add(int y, const std::uint32_t* row) {
    const int band = y / factor_;
    if (band != band_) {
        Flush();
        band_ = band;
    }
    for (int x = 0; x < width_; ++x) {
        const std::size_t o = static_cast<std::size_t>(x / factor_);
        const std::uint32_t p = row[x];
        std::uint64_t* s = &sums_[o * 4];
        s[0] += p >> 24;
        s[1] += (p >> 16) & 0xFF;
        s[2] += (p >> 8) & 0xFF;
        s[3] += p & 0xFF;
        ++counts_[o];
    }
}

void RowReducer::Finish() {
    Flush();
    band_ = -1;
}

void RowReducer::Flush() {
    if (band_ < 0 || band_ >= out_.height) return;
    std::uint32_t* dst = out_.Row(band_);
    for (int o = 0; o < out_.width; ++o) {
        const std::uint64_t n = counts_[static_cast<std::size_t>(o)];
        const std::uint64_t* s = &sums_[static_cast<std::size_t>(o) * 4];
        const auto avg = [n](std::uint64_t v) { return static_cast<std::uint32_t>(n ? (v + n / 2) / n : 0); };
        dst[o] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), 0);
}

bool Image::Allocate(std::int64_t w, std::int64_t h, bool zero) {
    pixels.reset();
    width = height = 0;
    if (!SizeAllowed(w, h)) return false;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    void* p = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!p) return false;
    pixels.reset(static_cast<std::uint32_t*>(p));
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    opaque = !zero;
    return true;
}

void Image::UpdateOpaque() {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    std::uint32_t all = 0xFF000000u;
    for (std::size_t i = 0; i < n; ++i) all &= pixels[i];
    opaque = (all & 0xFF000000u) == 0xFF000000u;
}

std::uint32_t Premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto mul = [a](std::uint32_t c) {
        const std::uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

void DrawImage(gdi::DeviceContext& dc, const Image& image, std::int64_t x, std::int64_t y, std::int64_t w,
               std::int64_t h, std::int64_t sx0, std::int64_t sy0, std::int64_t sx1, std::int64_t sy1) {
    if (w == 0 || h == 0 || !image.pixels) return;
    bool flipX = false, flipY = false;
    if (w < 0) {
        x += w;
        w = -w;
        flipX = !flipX;
    }
    if (h < 0) {
        y += h;
        h = -h;
        flipY = !flipY;
    }
    if (sx1 < sx0) {
        std::swap(sx0, sx1);
        flipX = !flipX;
    }
    if (sy1 < sy0) {
        std::swap(sy0, sy1);
        flipY = !flipY;
    }
    sx0 = std::clamp<std::int64_t>(sx0, 0, image.width);
    sx1 = std::clamp<std::int64_t>(sx1, 0, image.width);
    sy0 = std::clamp<std::int64_t>(sy0, 0, image.height);
    sy1 = std::clamp<std::int64_t>(sy1, 0, image.height);
    const std::int64_t sw = sx1 - sx0, sh = sy1 - sy0;
    if (sw <= 0 || sh <= 0) return;

    const RECT& c = dc.clip;
    const std::int64_t vx0 = std::max<std::int64_t>(x, c.left), vx1 = std::min<std::int64_t>(x + w, c.right);
    const std::int64_t vy0 = std::max<std::int64_t>(y, c.top), vy1 = std::min<std::int64_t>(y + h, c.bottom);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    const int n = static_cast<int>(vx1 - vx0);

    // 1:1 and upright: a straight copy of each row.
    if (w == sw && h == sh && !flipX && !flipY) {
        for (std::int64_t yy = vy0; yy < vy1; ++yy) {
            const std::uint32_t* src = image.Row(static_cast<int>(sy0 + (yy - y))) + (sx0 + (vx0 - x));
            std::uint32_t* dst = dc.Row(static_cast<int>(yy)) + vx0;
            if (image.opaque) {
                for (int i = 0; i < n; ++i) dst[i] = src[i] & 0x00FFFFFFu;
            } else {
                for (int i = 0; i < n; ++i) dst[i] = Over(src[i], dst[i]);
            }
        }
        return;
    }

    std::vector<int> colFirst, colLast, rowFirst, rowLast;
    AxisRanges(vx0 - x, vx1 - x, w, sw, sx0, flipX, colFirst, colLast);
    AxisRanges(vy0 - y, vy1 - y, h, sh, sy0, flipY, rowFirst, rowLast);

    // No axis shrunk: every destination pixel copies one source pixel.
    if (w >= sw && h >= sh) {
        for (std::int64_t yy = vy0; yy < vy1; ++yy) {
            const std::uint32_t* src = image.Row(rowFirst[static_cast<std::size_t>(yy - vy0)]);
            std::uint32_t* dst = dc.Row(static_cast<int>(yy)) + vx0;
            if (image.opaque) {
                for (int i = 0; i < n; ++i) dst[i] = src[colFirst[static_cast<std::size_t>(i)]] & 0x00FFFFFFu;
            } else {
                for (int i = 0; i < n; ++i) dst[i] = Over(src[colFirst[static_cast<std::size_t>(i)]], dst[i]);
            }
        }
        return;
    }

    // Box average: the source rows of a destination row are summed per
    // source column first, then the columns of each destination pixel. Up
    // to 257 rows are summed with the four channels packed in 16-bit lanes
    // of one 64-bit word (257 * 255 fits in 16 bits), which halves the work
    // per source pixel.
    const int spanFirst = *std::min_element(colFirst.begin(), colFirst.end());
    const int spanLast = *std::max_element(colLast.begin(), colLast.end());
    const std::size_t span = static_cast<std::size_t>(spanLast - spanFirst);
    std::vector<std::uint32_t> acc(span * 4);
    std::vector<std::uint64_t> packed(span);
    for (std::int64_t yy = vy0; yy < vy1; ++yy) {
        const int r0 = rowFirst[static_cast<std::size_t>(yy - vy0)];
        const int r1 = rowLast[static_cast<std::size_t>(yy - vy0)];
        if (r1 - r0 <= 257) {
            std::fill(packed.begin(), packed.end(), std::uint64_t{0});
            for (int r = r0; r < r1; ++r) {
                const std::uint32_t* src = image.Row(r) + spanFirst;
                for (std::size_t i = 0; i < span; ++i) {
                    const std::uint32_t p = src[i];
                    // Lanes from the low end: blue, red, green, alpha.
                    packed[i] += (p & 0x00FF00FFu) | (static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24);
                }
            }
            for (std::size_t i = 0; i < span; ++i) {
                const std::uint64_t v = packed[i];
                acc[4 * i] = static_cast<std::uint32_t>(v >> 48);
                acc[4 * i + 1] = static_cast<std::uint32_t>((v >> 16) & 0xFFFF);
                acc[4 * i + 2] = static_cast<std::uint32_t>((v >> 32) & 0xFFFF);
                acc[4 * i + 3] = static_cast<std::uint32_t>(v & 0xFFFF);
            }
        } else {
            std::fill(acc.begin(), acc.end(), 0u);
            for (int r = r0; r < r1; ++r) {
                const std::uint32_t* src = image.Row(r) + spanFirst;
                std::uint32_t* a = acc.data();
                for (std::size_t i = 0; i < span; ++i, a += 4) {
                    const std::uint32_t p = src[i];
                    a[0] += p >> 24;
                    a[1] += (p >> 16) & 0xFF;
                    a[2] += (p >> 8) & 0xFF;
                    a[3] += p & 0xFF;
                }
            }
        }
        std::uint32_t* dst = dc.Row(static_cast<int>(yy)) + vx0;
        std::uint64_t lastCount = 0;
        double inverse = 0;
        for (int i = 0; i < n; ++i) {
            const int c0 = colFirst[static_cast<std::size_t>(i)] - spanFirst;
            const int c1 = colLast[static_cast<std::size_t>(i)] - spanFirst;
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int k = c0; k < c1; ++k) {
                const std::uint32_t* a = acc.data() + static_cast<std::size_t>(k) * 4;
                sum[0] += a[0];
                sum[1] += a[1];
                sum[2] += a[2];
                sum[3] += a[3];
            }
            const std::uint64_t count = static_cast<std::uint64_t>(c1 - c0) * static_cast<std::uint64_t>(r1 - r0);
            if (count != lastCount) {
                lastCount = count;
                inverse = 1.0 / static_cast<double>(count);
            }
            // (sum + count / 2) / count, by a multiplication and one correction step.
            const auto ch = [&](int k) {
                const std::uint64_t x = sum[k] + count / 2;
                std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(x) * inverse);
                if (q * count > x) {
                    --q;
                } else if ((q + 1) * count <= x) {
                    ++q;
                }
                return static_cast<std::uint32_t>(q);
            };
            const std::uint32_t p = (ch(0) << 24) | (ch(1) << 16) | (ch(2) << 8) | ch(3);
            dst[i] = Over(p, dst[i]);
        }
    }
}

}  // namespace plat::pictures
