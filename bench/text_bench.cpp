// Text drawing speed: outtextxy of a 12-character string at 16 pixels through
// the public interface, against the same string drawn in the same face and
// size by FreeType directly (monochrome glyphs rendered once, kept, blitted
// onto a box of the background colour) and by cairo's cairo_show_text with
// antialiasing off. After the run it prints the two ratios that matter:
// outtextxy against direct FreeType (target: at most 1.3) and cairo against
// outtextxy (target: at least 2).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gdi/text/font_match.h"
#include "plat/testing.h"
#include "tulo.h"

namespace {

constexpr const char* kText = "Hello, TULO!";  // 12 characters
constexpr int kTextLength = 12;
constexpr int kWidth = 640;
constexpr int kHeight = 200;
constexpr int kCell = 16;  // cell height in pixels, as the default font of a window

// The face and size the library's default font uses: the generic sans-serif
// face, scaled so that its ascent plus descent is 16 pixels.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double ppem = 0;
    int ascent = 0;

    Face() {
        const auto match = plat::gdi::text::MatchFont({"", 400, false, 0x22});
        FT_Init_FreeType(&library);
        if (match.file.empty() || FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
            std::fprintf(stderr, "no sans-serif face installed\n");
            std::exit(1);
        }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const double asc = os2 ? os2->usWinAscent : face->ascender;
        const double desc = os2 ? os2->usWinDescent : -face->descender;
        ppem = kCell * face->units_per_EM / (asc + desc);
        ascent = static_cast<int>(std::lround(asc * ppem / face->units_per_EM));
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72);
    }
};

Face& SharedFace() {
    static Face face;
    return face;
}

// ---- the library, through its public interface ----

void OpenWindow() {
    static const bool opened = [] {
        const char* real = std::getenv("TULO_BENCH_DISPLAY");
        if (!real || std::strcmp(real, "1") != 0) plat::testing::UseHeadlessDisplay();
        initwindow(kWidth, kHeight, "bench", 0, 0, false, false);
        setcolor(WHITE);
        setbkcolor(BLUE);
        return true;
    }();
    (void)opened;
}

void BM_Outtextxy(benchmark::State& state) {
    OpenWindow();
    // Drawing goes to a page that is not shown, so that the measurement is the
    // text itself, not the copying of the page to the screen it asks for.
    setactivepage(1);
    setvisualpage(0);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    for (auto _ : state) outtextxy(100, 80, kText);
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_Outtextxy);

void BM_OuttextxyShown(benchmark::State& state) {
    OpenWindow();
    setactivepage(0);
    setvisualpage(0);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    for (auto _ : state) outtextxy(100, 80, kText);
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_OuttextxyShown);

// ---- FreeType directly, glyphs cached ----

struct CachedGlyph {
    int left = 0, top = 0, width = 0, rows = 0, pitch = 0, advance = 0;
    std::vector<unsigned char> bits;
};

void BM_FreeTypeCached(benchmark::State& state) {
    Face& f = SharedFace();
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    std::map<char, CachedGlyph> cache;
    for (const char* p = kText; *p; ++p) {
        if (cache.count(*p)) continue;
        FT_Load_Char(f.face, static_cast<unsigned char>(*p), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        const FT_GlyphSlot s = f.face->glyph;
        CachedGlyph g;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.width = static_cast<int>(s->bitmap.width);
        g.rows = static_cast<int>(s->bitmap.rows);
        g.pitch = s->bitmap.pitch;
        g.advance = static_cast<int>((s->advance.x + 32) >> 6);
        g.bits.assign(s->bitmap.buffer, s->bitmap.buffer + static_cast<std::size_t>(g.rows) * g.pitch);
        cache[*p] = std::move(g);
    }
    // An ASCII-indexed table, as a real cache would hold it.
    const CachedGlyph* table[128] = {};
    for (auto& [ch, g] : cache) table[static_cast<unsigned char>(ch)] = &g;

    const std::uint32_t ink = 0xFFFFFF, paper = 0x000080;
    const int x = 100, y = 80;
    for (auto _ : state) {
        int width = 0;
        for (const char* p = kText; *p; ++p) width += table[static_cast<unsigned char>(*p)]->advance;
        for (int row = y; row < y + kCell; ++row) std::fill_n(&pixels[row * kWidth + x], width, paper);
        int pen = x;
        const int baseline = y + f.ascent;
        for (const char* p = kText; *p; ++p) {
            const CachedGlyph& g = *table[static_cast<unsigned char>(*p)];
            for (int r = 0; r < g.rows; ++r) {
                const int py = baseline - g.top + r;
                if (py < 0 || py >= kHeight) continue;
                const unsigned char* src = &g.bits[static_cast<std::size_t>(r) * g.pitch];
                std::uint32_t* dst = &pixels[py * kWidth];
                for (int c = 0; c < g.width; ++c) {
                    const int px = pen + g.left + c;
                    if ((src[c >> 3] & (0x80 >> (c & 7))) && px >= 0 && px < kWidth) dst[px] = ink;
                }
            }
            pen += g.advance;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_FreeTypeCached);

// ---- cairo, antialiasing off ----

void BM_CairoShowText(benchmark::State& state) {
    Face& f = SharedFace();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(f.face, 0);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, f.ppem);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, kText, &extents);
    const double x = 100, y = 80;
    for (auto _ : state) {
        // The same work as opaque text: the cell box, then the letters.
        cairo_set_source_rgb(cr, 0, 0, 0.5);
        cairo_rectangle(cr, x, y, std::ceil(extents.x_advance), kCell);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, x, y + f.ascent);
        cairo_show_text(cr, kText);
        benchmark::ClobberMemory();
    }
    cairo_surface_flush(surface);
    state.SetItemsProcessed(state.iterations() * kTextLength);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoShowText);

// Prints the usual table and keeps each benchmark's real and CPU time per
// iteration (the medians when it runs repeatedly). On a busy machine the CPU
// times give the steadier ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const Times t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = t;
            } else if (run.run_type == Run::RT_Iteration) {
                samples_[name].push_back(t);
            }
        }
    }
    // Times per iteration of `name`; zero when it did not run.
    Times Get(const std::string& name) const {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty()) return {};
        std::vector<double> real, cpu;
        for (const Times& t : s->second) {
            real.push_back(t.real);
            cpu.push_back(t.cpu);
        }
        std::sort(real.begin(), real.end());
        std::sort(cpu.begin(), cpu.end());
        return {real[real.size() / 2], cpu[cpu.size() / 2]};
    }

  private:
    std::map<std::string, Times> medians_;
    std::map<std::string, std::vector<Times>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
    // Ratios compare runs made one after another on a shared machine: the
    // repetitions are interleaved at random and medians compared, so that a
    // slow spell weighs on both sides alike. Flags given later win.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const RatioReporter::Times ours = reporter.Get("BM_Outtextxy");
    const RatioReporter::Times freetype = reporter.Get("BM_FreeTypeCached");
    const RatioReporter::Times cairo = reporter.Get("BM_CairoShowText");
    const RatioReporter::Times shown = reporter.Get("BM_OuttextxyShown");
    if (ours.real > 0 && shown.real > 0) {
        std::printf("outtextxy shown / on a hidden page:  %.2f real, %.2f CPU (target <= 1.30)\n",
                    shown.real / ours.real, shown.cpu / ours.cpu);
    }
    if (ours.real > 0 && freetype.real > 0) {
        std::printf("outtextxy / direct cached FreeType: %.2f real, %.2f CPU (target <= 1.30)\n",
                    ours.real / freetype.real, ours.cpu / freetype.cpu);
    }
    if (ours.real > 0 && cairo.real > 0) {
        std::printf("cairo_show_text / outtextxy:        %.2f real, %.2f CPU (target >= 2.00)\n",
                    cairo.real / ours.real, cairo.cpu / ours.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
