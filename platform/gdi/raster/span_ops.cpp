// The long-run fill behind FillPixels: AVX stores when the processor offers
// them, SSE2 otherwise.
#include "gdi/raster/span_ops.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plat::gdi::raster {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Callers hand this runs of at least 256 pixels (FillPixels routes only those here), so the head
// loop, at most seven scalar stores from a 4-byte-aligned p, reaches the 32-byte boundary the
// aligned stores need without using up n.
__attribute__((target("avx"))) void FillAvx(std::uint32_t* p, std::size_t n, std::uint32_t v) {
    while (reinterpret_cast<std::uintptr_t>(p) & 31) {
        *p++ = v;
        --n;
    }
    const __m256i x = _mm256_set1_epi32(static_cast<int>(v));
    // Whole 32-pixel blocks of four 8-pixel stores: for n = 100 after the head, end lies 96 pixels
    // on, three blocks run and four pixels are left for the tail.
    std::uint32_t* end = p + (n & ~static_cast<std::size_t>(31));
    for (; p != end; p += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 16), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 24), x);
    }
    n &= 31;
    for (std::size_t i = 0; i < n; ++i) p[i] = v;
}

// Evaluated once during static initialisation; each call then only tests the cached flag.
const bool g_hasAvx = __builtin_cpu_supports("avx");
#endif

}  // namespace

void FillPixelsLong(std::uint32_t* p, std::size_t n, std::uint32_t v) {
#if defined(__x86_64__)
    // Page-sized fills: the string store, which the processor runs as wide
    // as memset's own, without a vector loop's per-iteration cost.
    if (n >= 16384) {
        // The operands bind p to rdi, n to rcx and v to eax; the memory clobber stops the compiler
        // keeping pixel values in registers across the store.
        asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(v) : "memory");
        return;
    }
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (g_hasAvx) {
        FillAvx(p, n, v);
        return;
    }
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    // The same shape as FillAvx at 16-byte alignment: up to three head stores, 16-pixel blocks,
    // then the remainder below 16.
    while (reinterpret_cast<std::uintptr_t>(p) & 15) {
        *p++ = v;
        --n;
    }
    std::uint32_t* end = p + (n & ~static_cast<std::size_t>(15));
    for (; p != end; p += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), x);
    }
    n &= 15;
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = v;
}

}  // namespace plat::gdi::raster
