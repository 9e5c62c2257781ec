// Two game-like scenes, each written twice in this one binary: once with TULO
// on a 640 x 480 window of the in-memory display, once with what a learner
// would otherwise pick, SDL2's software surfaces (no window needed):
//   sprites: a 640 x 480 background and 200 sprites of 32 x 32 pixels per
//     frame, half put with COPY and half with XOR through image blocks, then
//     a page flip (TULO); SDL_BlitSurface of the background and the sprites
//     (the second half colour-keyed: SDL's blits have no XOR, and a learner
//     uses a colour key for sprites that show what is behind them) into a
//     back surface, then a copy of it to the frame surface (SDL2);
//   shapes: clear, 500 lines, 100 circles, 50 filled and outlined polygons
//     and 20 lines of text in the 8 x 8 built-in font per frame, then a page
//     flip (TULO); the same through SDL2_gfx on a software renderer (SDL2).
// Both sides draw the same places and colours from fixed seeds. After the run
// a table gives TULO's frames per second over SDL2's with the aim.
// Repetitions are interleaved at random and ratios taken between medians.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
constexpr int kSprite = 32;
constexpr int kSprites = 200;
constexpr int kFrames = 64;  // pre-drawn random frames, cycled

int Uniform(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// RGB (red low) of palette colour 1 + i % 15.
int RgbOf(int i) {
    return converttorgb(1 + i % 15);
}

// ---- the sprites scene ----

struct SpriteFrames {
    // Frame f, sprite s: its place (partly off the page near the edges) and
    // which of the eight sprite pictures it shows.
    struct Place {
        int x, y, picture;
    };
    std::vector<Place> places;
    SpriteFrames() {
        std::mt19937 rng(2512);
        for (int i = 0; i < kFrames * kSprites; ++i)
            places.push_back(Place{Uniform(rng, -kSprite / 2, kW - kSprite / 2),
                                   Uniform(rng, -kSprite / 2, kH - kSprite / 2), Uniform(rng, 0, 7)});
    }
    const Place& At(int frame, int sprite) const {
        return places[static_cast<std::size_t>(frame % kFrames) * kSprites + sprite];
    }
};

const SpriteFrames& Sprites() {
    static const SpriteFrames frames;
    return frames;
}

// The background: bands of colour; sprite picture k: a filled circle of
// colour k on black.
std::uint32_t BackgroundPixel(int x, int y) {
    const int rgb = RgbOf((y / 24 + x / 80) % 15);
    return static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
std::uint32_t SpritePixel(int k, int x, int y) {
    const int dx = 2 * x + 1 - kSprite, dy = 2 * y + 1 - kSprite;
    if (dx * dx + dy * dy > kSprite * kSprite) return 0;
    const int rgb = RgbOf(k + 3);
    return static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Image blocks of the background and the sprite pictures, made with getimage
// from a page drawn pixel by pixel.
struct TuloBlocks {
    std::vector<unsigned char> background;
    std::vector<std::vector<unsigned char>> sprites;
    TuloBlocks() {
        setactivepage(2);
        for (int k = 0; k < 8; ++k) {
            for (int y = 0; y < kSprite; ++y)
                for (int x = 0; x < kSprite; ++x) {
                    const std::uint32_t p = SpritePixel(k, x, y);
                    putpixel(x, y, COLOR((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
                }
            sprites.emplace_back(imagesize(0, 0, kSprite - 1, kSprite - 1));
            getimage(0, 0, kSprite - 1, kSprite - 1, sprites.back().data());
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t p = BackgroundPixel(x, y);
                putpixel(x, y, COLOR((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
            }
        background.resize(imagesize(0, 0, kW - 1, kH - 1));
        getimage(0, 0, kW - 1, kH - 1, background.data());
    }
};

// Whether page `page` holds frame 0 of the sprites scene, worked out pixel by
// pixel here.
bool FrameZeroDrawn(int page) {
    std::vector<std::uint32_t> want(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) want[static_cast<std::size_t>(y) * kW + x] = BackgroundPixel(x, y);
    for (int s = 0; s < kSprites; ++s) {
        const SpriteFrames::Place& p = Sprites().At(0, s);
        for (int y = std::max(0, p.y); y < std::min(kH, p.y + kSprite); ++y)
            for (int x = std::max(0, p.x); x < std::min(kW, p.x + kSprite); ++x) {
                std::uint32_t& d = want[static_cast<std::size_t>(y) * kW + x];
                const std::uint32_t v = SpritePixel(p.picture, x - p.x, y - p.y);
                d = s < kSprites / 2 ? v : d ^ v;
            }
    }
    setactivepage(page);
    std::vector<unsigned char> got(imagesize(0, 0, kW - 1, kH - 1));
    getimage(0, 0, kW - 1, kH - 1, got.data());
    return std::memcmp(got.data() + 24, want.data(), want.size() * 4) == 0;
}

void SpritesTulo(benchmark::State& state) {
    static const TuloBlocks blocks;
    const SpriteFrames& frames = Sprites();
    int frame = 0, shown = 0;
    bool checked = false;
    for (auto _ : state) {
        const int drawn = 1 - shown;
        setactivepage(drawn);
        putimage(0, 0, blocks.background.data(), COPY_PUT);
        for (int s = 0; s < kSprites; ++s) {
            const SpriteFrames::Place& p = frames.At(frame, s);
            putimage(p.x, p.y, blocks.sprites[static_cast<std::size_t>(p.picture)].data(),
                     s < kSprites / 2 ? COPY_PUT : XOR_PUT);
        }
        setvisualpage(drawn);
        shown = drawn;
        if (frame++ == 0 && !checked) {
            state.PauseTiming();
            checked = true;
            if (!FrameZeroDrawn(drawn)) state.SkipWithError("the first frame is not the scene");
            state.ResumeTiming();
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

SDL_Surface* NewSurface() {
    return SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
}

void Fill(SDL_Surface* s, std::uint32_t (*pixel)(int, int, int), int k) {
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) row[x] = pixel(k, x, y);
    }
}

void SpritesSdl(benchmark::State& state) {
    SDL_Surface* background = NewSurface();
    SDL_Surface* back = NewSurface();
    SDL_Surface* frameSurface = NewSurface();
    Fill(
        background, [](int, int x, int y) { return BackgroundPixel(x, y); }, 0);
    SDL_Surface* copies[8];
    SDL_Surface* keyed[8];
    for (int k = 0; k < 8; ++k) {
        copies[k] = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 32, SDL_PIXELFORMAT_RGB888);
        keyed[k] = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 32, SDL_PIXELFORMAT_RGB888);
        Fill(copies[k], SpritePixel, k);
        Fill(keyed[k], SpritePixel, k);
        SDL_SetColorKey(keyed[k], SDL_TRUE, 0);
    }
    const SpriteFrames& frames = Sprites();
    int frame = 0;
    for (auto _ : state) {
        SDL_BlitSurface(background, nullptr, back, nullptr);
        for (int s = 0; s < kSprites; ++s) {
            const SpriteFrames::Place& p = frames.At(frame, s);
            SDL_Rect to{p.x, p.y, kSprite, kSprite};
            SDL_BlitSurface(s < kSprites / 2 ? copies[p.picture] : keyed[p.picture], nullptr, back, &to);
        }
        SDL_BlitSurface(back, nullptr, frameSurface, nullptr);
        ++frame;
        benchmark::DoNotOptimize(frameSurface->pixels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (int k = 0; k < 8; ++k) {
        SDL_FreeSurface(copies[k]);
        SDL_FreeSurface(keyed[k]);
    }
    SDL_FreeSurface(frameSurface);
    SDL_FreeSurface(back);
    SDL_FreeSurface(background);
}

// ---- the shapes scene ----

struct ShapeFrames {
    struct Line {
        int x1, y1, x2, y2;
    };
    struct Circle {
        int x, y, r;
    };
    struct Poly {
        int n;
        int points[12];  // x, y pairs
    };
    std::vector<Line> lines;      // 500 a frame
    std::vector<Circle> circles;  // 100 a frame
    std::vector<Poly> polys;      // 50 a frame
    ShapeFrames() {
        std::mt19937 rng(2025);
        for (int i = 0; i < kFrames * 500; ++i)
            lines.push_back(Line{Uniform(rng, 0, kW - 1), Uniform(rng, 0, kH - 1), Uniform(rng, 0, kW - 1),
                                 Uniform(rng, 0, kH - 1)});
        for (int i = 0; i < kFrames * 100; ++i)
            circles.push_back(Circle{Uniform(rng, 0, kW - 1), Uniform(rng, 0, kH - 1), Uniform(rng, 5, 60)});
        for (int i = 0; i < kFrames * 50; ++i) {
            Poly p{};
            p.n = Uniform(rng, 3, 6);
            const int cx = Uniform(rng, 40, kW - 41), cy = Uniform(rng, 40, kH - 41);
            for (int k = 0; k < p.n; ++k) {
                p.points[2 * k] = cx + Uniform(rng, -40, 40);
                p.points[2 * k + 1] = cy + Uniform(rng, -40, 40);
            }
            polys.push_back(p);
        }
    }
};

const ShapeFrames& Shapes() {
    static const ShapeFrames frames;
    return frames;
}

constexpr const char* kText = "Score 012345  Lives 3  Level 7  The quick brown fox";

void ShapesTulo(benchmark::State& state) {
    const ShapeFrames& f = Shapes();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    int frame = 0, shown = 0;
    for (auto _ : state) {
        const int drawn = 1 - shown;
        const std::size_t at = static_cast<std::size_t>(frame % kFrames);
        setactivepage(drawn);
        cleardevice();
        for (int i = 0; i < 500; ++i) {
            const ShapeFrames::Line& l = f.lines[at * 500 + i];
            setcolor(1 + i % 15);
            line(l.x1, l.y1, l.x2, l.y2);
        }
        for (int i = 0; i < 100; ++i) {
            const ShapeFrames::Circle& c = f.circles[at * 100 + i];
            setcolor(1 + i % 15);
            circle(c.x, c.y, c.r);
        }
        setcolor(WHITE);
        for (int i = 0; i < 50; ++i) {
            const ShapeFrames::Poly& p = f.polys[at * 50 + i];
            setfillstyle(SOLID_FILL, 1 + i % 15);
            fillpoly(p.n, p.points);
        }
        for (int i = 0; i < 20; ++i) {
            setcolor(1 + i % 15);
            outtextxy(8, 8 + 22 * i, kText);
        }
        setvisualpage(drawn);
        shown = drawn;
        ++frame;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ShapesSdlGfx(benchmark::State& state) {
    const ShapeFrames& f = Shapes();
    SDL_Surface* target = NewSurface();
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (r == nullptr) {
        state.SkipWithError("no software renderer");
        SDL_FreeSurface(target);
        return;
    }
    auto rgb = [](int i) {
        const int c = RgbOf(i);
        return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                         static_cast<Uint8>((c >> 16) & 0xFF), 255};
    };
    int frame = 0;
    for (auto _ : state) {
        const std::size_t at = static_cast<std::size_t>(frame % kFrames);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < 500; ++i) {
            const ShapeFrames::Line& l = f.lines[at * 500 + i];
            const SDL_Color c = rgb(i);
            lineRGBA(r, static_cast<Sint16>(l.x1), static_cast<Sint16>(l.y1), static_cast<Sint16>(l.x2),
                     static_cast<Sint16>(l.y2), c.r, c.g, c.b, 255);
        }
        for (int i = 0; i < 100; ++i) {
            const ShapeFrames::Circle& k = f.circles[at * 100 + i];
            const SDL_Color c = rgb(i);
            circleRGBA(r, static_cast<Sint16>(k.x), static_cast<Sint16>(k.y), static_cast<Sint16>(k.r), c.r, c.g, c.b,
                       255);
        }
        for (int i = 0; i < 50; ++i) {
            const ShapeFrames::Poly& p = f.polys[at * 50 + i];
            Sint16 vx[6], vy[6];
            for (int k = 0; k < p.n; ++k) {
                vx[k] = static_cast<Sint16>(p.points[2 * k]);
                vy[k] = static_cast<Sint16>(p.points[2 * k + 1]);
            }
            const SDL_Color c = rgb(i);
            filledPolygonRGBA(r, vx, vy, p.n, c.r, c.g, c.b, 255);
            polygonRGBA(r, vx, vy, p.n, 255, 255, 255, 255);
        }
        for (int i = 0; i < 20; ++i) {
            const SDL_Color c = rgb(i);
            stringRGBA(r, 8, static_cast<Sint16>(8 + 22 * i), kText, c.r, c.g, c.b, 255);
        }
        SDL_RenderPresent(r);
        ++frame;
        benchmark::DoNotOptimize(target->pixels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

// ---- the summary ----

void PrintSummary(const std::map<std::string, bench::Collector::Times>& ns) {
    // Our frames per second over the reference's, at least.
    const bench::Ratio ratios[] = {
        {"sprites/tulo", "sprites/sdl2_surfaces", true, 0.8},
        {"shapes/tulo", "shapes/sdl2_gfx", true, 2.0},
    };
    bench::PrintRatios(ns, ratios, "scene", bench::Unit::Fps);
}

}  // namespace

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    if (!bench::Initialize(argc, argv)) return 1;
    if (initwindow(kW, kH, "games", 0, 0, false, false) < 0) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    benchmark::RegisterBenchmark("sprites/tulo", SpritesTulo)->UseRealTime();
    benchmark::RegisterBenchmark("sprites/sdl2_surfaces", SpritesSdl)->UseRealTime();
    benchmark::RegisterBenchmark("shapes/tulo", ShapesTulo)->UseRealTime();
    benchmark::RegisterBenchmark("shapes/sdl2_gfx", ShapesSdlGfx)->UseRealTime();
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.ns);
    closegraph(WINDOW_ALL);
    benchmark::Shutdown();
    return 0;
}
