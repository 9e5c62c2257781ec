// The innermost pixel loops shared by the whole rasterizer: filling a run of
// pixels with one value and combining a run with a constant under a mix.
//
// These are the loops every solid fill ends in, so they are written for the
// vector units (SSE2 is part of every x86-64 CPU) with a plain loop elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::gdi::raster {

// Long runs (whole rows and pages): 256-bit stores where the processor has
// them, chosen once at start-up.
void FillPixelsLong(std::uint32_t* p, std::size_t n, std::uint32_t v);

// p[0 .. n) = v. Runs of four or more take unaligned 128-bit stores, the last
// one overlapping the one before, so short runs (outline pieces, small bars)
// cost no alignment loop and no scalar tail.
inline void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v) {
#if defined(__SSE2__)
    if (n >= 256) {
        FillPixelsLong(p, n, v);
        return;
    }
    if (n >= 4) {
        const __m128i x = _mm_set1_epi32(static_cast<int>(v));
        std::uint32_t* const last = p + n - 4;
        for (; p + 16 <= last; p += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), x);
        }
        for (; p < last; p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = v;
}

// p[i] = (p[i] & a) ^ b for i in [0, n): every mix of a constant colour with
// the destination has this form (see MixConstants).
inline void AndXorPixels(std::uint32_t* p, std::size_t n, std::uint32_t a, std::uint32_t b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi32(static_cast<int>(a));
    const __m128i vb = _mm_set1_epi32(static_cast<int>(b));
    for (; n >= 4; n -= 4, p += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(_mm_and_si128(d, va), vb));
    }
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = (p[i] & a) ^ b;
}

// The generic mix of two pixel values under a mix mode (1 .. 16): for each
// bit, result = ((mode - 1) >> (2 * P + D)) & 1. Only the 24 colour bits are
// kept; the unused byte stays 0.
inline std::uint32_t Mix(int mode, std::uint32_t p, std::uint32_t d) {
    const unsigned m = static_cast<unsigned>(mode - 1);
    std::uint32_t r = 0;
    if (m & 1) r |= ~p & ~d;
    if (m & 2) r |= ~p & d;
    if (m & 4) r |= p & ~d;
    if (m & 8) r |= p & d;
    return r & 0x00FFFFFFu;
}

// For a constant P the mix is (D & a) ^ b: b = f(P, 0), a = f(P, 0) ^ f(P, 1).
inline void MixConstants(int mode, std::uint32_t p, std::uint32_t& a, std::uint32_t& b) {
    b = Mix(mode, p, 0);
    a = (b ^ Mix(mode, p, 0x00FFFFFFu)) & 0x00FFFFFFu;
}

}  // namespace plat::gdi::raster
