// Cost of readimagefile on a 1-megapixel JPEG photograph (1152 x 864), drawn
// 1:1 and shrunk to 320 x 240, measured in the same run as libjpeg-turbo
// decoding the same bytes into a buffer and nothing else. The aim for the 1:1
// drawing is at most 1.25 times the decoding alone.
//
// The picture is drawn on a hidden page (active page 1 while page 0 is
// shown), so the window thread's painting does not share the measurement.
// Repetitions are interleaved at random and ratios taken between medians.
//
// Also: 2000 metafile ellipses over a 200 x 150 rectangle at radius 100 and
// at radius 10^6, whose cost should not grow with the radius (reported).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "plat/testing.h"
#include "tulo.h"
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

constexpr int kW = 1152;
constexpr int kH = 864;

// A photograph-like picture: smooth light and colour with fine grain.
std::vector<std::uint8_t> MakePhoto() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double u = static_cast<double>(x) / kW, v = static_cast<double>(y) / kH;
            const double light = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v - 2.0 * u);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            const int base[3] = {static_cast<int>(40 + 200 * light * u), static_cast<int>(60 + 150 * light),
                                 static_cast<int>(50 + 180 * (1 - light) * v)};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(rng), 0, 255));
        }
    }
    return rgb;
}

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& rgb) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * kW * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

struct Fixture {
    std::vector<std::uint8_t> jpeg;
    std::string path;
};

Fixture& Photo() {
    static Fixture f = [] {
        Fixture x;
        x.jpeg = EncodeJpeg(MakePhoto());
        char name[] = "/tmp/tulo_bench_photo_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        x.path = std::string(name) + ".jpg";
        std::rename(name, x.path.c_str());
        std::ofstream(x.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(x.jpeg.data()), static_cast<std::streamsize>(x.jpeg.size()));
        return x;
    }();
    return f;
}

void DrawHidden() {
    setvisualpage(0);
    setactivepage(1);
}

// libjpeg-turbo alone: the same bytes from memory into a ready buffer of
// 32-bit pixels, as the loader asks for them.
void DecodeOnly(benchmark::State& state) {
    const std::vector<std::uint8_t>& jpeg = Photo().jpeg;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kW) * kH);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[16];
            const JDIMENSION y = cinfo.output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - y);
            for (JDIMENSION k = 0; k < n; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(&pixels[static_cast<std::size_t>(y + k) * kW]);
            jpeg_read_scanlines(&cinfo, rows, n);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void ReadImageFile(benchmark::State& state, int width, int height) {
    const std::string& path = Photo().path;
    DrawHidden();
    for (auto _ : state) readimagefile(path.c_str(), 0, 0, width - 1, height - 1);
}

// ---- metafiles: cost follows what is visible, not the figures' size ----

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An enhanced metafile of a 200 x 150 frame holding 2000 filled ellipses
// (outlined by the default pen) of radius `radius` around its centre.
std::string MakeEllipses(int radius) {
    std::vector<std::uint8_t> records;
    for (int i = 0; i < 2000; ++i) {
        const int cx = 100 + (i % 7) - 3, cy = 75 + (i % 5) - 2;
        Put32(records, 42);  // EMR_ELLIPSE
        Put32(records, 24);
        for (int v : {cx - radius, cy - radius, cx + radius, cy + radius})
            Put32(records, static_cast<std::uint32_t>(v));
    }
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(records, v);  // EMR_EOF
    std::vector<std::uint8_t> b;
    Put32(b, 1);
    Put32(b, 88);
    for (int v : {0, 0, 199, 149}) Put32(b, static_cast<std::uint32_t>(v));
    for (int v : {0, 0, 199 * 2540 / 96, 149 * 2540 / 96}) Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, 0x464D4520u);
    Put32(b, 0x10000);
    Put32(b, static_cast<std::uint32_t>(88 + records.size()));
    Put32(b, 2002);
    Put32(b, 1);  // handles
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (std::uint32_t v : {1920u, 1080u, 508u, 286u}) Put32(b, v);
    b.insert(b.end(), records.begin(), records.end());
    char name[] = "/tmp/tulo_bench_emf_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    const std::string path = std::string(name) + ".emf";
    std::rename(name, path.c_str());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

void MetafileEllipses(benchmark::State& state, int radius) {
    const std::string path = MakeEllipses(radius);
    DrawHidden();
    for (auto _ : state) readimagefile(path.c_str(), 0, 0, 199, 149);
    std::remove(path.c_str());
}

// ---- the summary ----

void PrintSummary(const std::map<std::string, bench::Collector::Times>& ns) {
    const bench::Ratio ratios[] = {
        {"jpeg_1mp/readimagefile_1to1", "jpeg_1mp/libjpeg_decode", false, 1.25},
        {"jpeg_1mp/readimagefile_320x240", "jpeg_1mp/libjpeg_decode", false, 0},
        {"emf_2000_ellipses/radius_1e6", "emf_2000_ellipses/radius_100", false, 0},
    };
    bench::PrintRatios(ns, ratios, "ours", bench::Unit::Ms);
}

}  // namespace

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    if (!bench::Initialize(argc, argv)) return 1;
    if (initwindow(kW, kH, "pictures", 0, 0, false, false) < 0) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    Photo();
    benchmark::RegisterBenchmark("jpeg_1mp/libjpeg_decode", DecodeOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_1mp/readimagefile_1to1", ReadImageFile, kW, kH)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_1mp/readimagefile_320x240", ReadImageFile, 320, 240)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("emf_2000_ellipses/radius_100", MetafileEllipses, 100)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("emf_2000_ellipses/radius_1e6", MetafileEllipses, 1000000)
        ->Unit(benchmark::kMillisecond);
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.ns);
    closegraph(WINDOW_ALL);
    std::remove(Photo().path.c_str());
    benchmark::Shutdown();
    return 0;
}
