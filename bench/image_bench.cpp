// Cost of the image functions through the public C interface, measured in the
// same run as reference code doing the same work on a 640 x 480 page:
//   getimage + putimage (COPY_PUT) of 100 x 100 pixels against pixman copying
//   the same rectangle out of the page and back in;
//   putimage (XOR_PUT) of a 100 x 100 block against a plain SSE2 loop
//   exclusive-oring the block's rows into the page;
//   writeimagefile of the whole 640 x 480 page against one fwrite of the same
//   921654 bytes.
// Blocks are drawn on a hidden page (active page 1 while page 0 is shown), so
// the window thread's painting does not share the measurement. After the run
// a table gives each ratio and its aim. Repetitions are interleaved at random
// and ratios taken between medians.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "plat/testing.h"
#include "tulo.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kSide = 100;

// Twelve places for the 100 x 100 rectangle, cycled.
int PlaceX(int i) {
    return (i * 97) % (kW - kSide);
}
int PlaceY(int i) {
    return (i * 61) % (kH - kSide);
}

void DrawHidden() {
    setvisualpage(0);
    setactivepage(1);
}

void Scene() {
    for (int y = 0; y < kH; y += 8) {
        setfillstyle(SOLID_FILL, 1 + (y / 8) % 15);
        bar(0, y, kW, y + 8);
    }
}

void GetPutCopyTulo(benchmark::State& state) {
    DrawHidden();
    Scene();
    std::vector<unsigned char> block(imagesize(0, 0, kSide - 1, kSide - 1));
    int i = 0;
    for (auto _ : state) {
        getimage(PlaceX(i), PlaceY(i), PlaceX(i) + kSide - 1, PlaceY(i) + kSide - 1, block.data());
        putimage(PlaceX(i + 5), PlaceY(i + 5), block.data(), COPY_PUT);
        ++i;
    }
    benchmark::DoNotOptimize(block.data());
}

void GetPutCopyPixman(benchmark::State& state) {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kW) * kH, 0x123456);
    std::vector<std::uint32_t> block(static_cast<std::size_t>(kSide) * kSide);
    int i = 0;
    for (auto _ : state) {
        pixman_blt(page.data(), block.data(), kW, kSide, 32, 32, PlaceX(i), PlaceY(i), 0, 0, kSide, kSide);
        pixman_blt(block.data(), page.data(), kSide, kW, 32, 32, 0, 0, PlaceX(i + 5), PlaceY(i + 5), kSide, kSide);
        ++i;
        benchmark::ClobberMemory();
    }
}

void PutXorTulo(benchmark::State& state) {
    DrawHidden();
    Scene();
    std::vector<unsigned char> block(imagesize(0, 0, kSide - 1, kSide - 1));
    getimage(3, 3, 3 + kSide - 1, 3 + kSide - 1, block.data());
    int i = 0;
    for (auto _ : state) {
        putimage(PlaceX(i), PlaceY(i), block.data(), XOR_PUT);
        ++i;
    }
}

void PutXorSse2(benchmark::State& state) {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kW) * kH, 0x123456);
    std::vector<std::uint32_t> block(static_cast<std::size_t>(kSide) * kSide, 0x0F0F0F);
    int i = 0;
    for (auto _ : state) {
        std::uint32_t* dst = page.data() + static_cast<std::size_t>(PlaceY(i)) * kW + PlaceX(i);
        const std::uint32_t* src = block.data();
        for (int y = 0; y < kSide; ++y, dst += kW, src += kSide) {
            int x = 0;
            for (; x + 4 <= kSide; x += 4) {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_xor_si128(d, s));
            }
            for (; x < kSide; ++x) dst[x] ^= src[x];
        }
        ++i;
        benchmark::ClobberMemory();
    }
}

std::string TempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tulo-bench-" + std::to_string(getpid()) + "-" + name;
}

void WriteImageFileTulo(benchmark::State& state) {
    setactivepage(0);
    Scene();
    const std::string path = TempPath("page.bmp");
    for (auto _ : state) writeimagefile(path.c_str(), 0, 0, kW - 1, kH - 1, true, nullptr);
    std::remove(path.c_str());
}

void WriteImageFileFwrite(benchmark::State& state) {
    const std::vector<unsigned char> bytes(921654, 0x5A);
    const std::string path = TempPath("fwrite.bmp");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::remove(path.c_str());
}

// ---- the summary ----

void PrintSummary(const std::map<std::string, bench::Collector::Times>& ns) {
    const bench::Ratio ratios[] = {
        {"getput_copy_100/tulo", "getput_copy_100/pixman_blt", false, 1.3},
        {"put_xor_100/tulo", "put_xor_100/sse2_loop", false, 1.1},
        {"writeimagefile_640x480/tulo", "writeimagefile_640x480/fwrite", false, 1.5},
    };
    bench::PrintRatios(ns, ratios, "ours", bench::Unit::Ns);
}

}  // namespace

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    if (!bench::Initialize(argc, argv)) return 1;
    if (initwindow(kW, kH, "images", 0, 0, false, false) < 0) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    benchmark::RegisterBenchmark("getput_copy_100/tulo", GetPutCopyTulo);
    benchmark::RegisterBenchmark("getput_copy_100/pixman_blt", GetPutCopyPixman);
    benchmark::RegisterBenchmark("put_xor_100/tulo", PutXorTulo);
    benchmark::RegisterBenchmark("put_xor_100/sse2_loop", PutXorSse2);
    benchmark::RegisterBenchmark("writeimagefile_640x480/tulo", WriteImageFileTulo);
    benchmark::RegisterBenchmark("writeimagefile_640x480/fwrite", WriteImageFileFwrite);
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.ns);
    closegraph(WINDOW_ALL);
    benchmark::Shutdown();
    return 0;
}
