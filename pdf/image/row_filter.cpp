// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// row_filter.cpp - a row of samples as a PNG predictor row, its filter chosen by the row.
#include "image_internal.h"

#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline unsigned char paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filtered byte as a signed value's magnitude: how far from zero the
// deflater's input strays, the usual measure of how well a row will
// compress.
inline unsigned cost(unsigned char byte) { return byte < 128 ? byte : 256u - byte; }

#if defined(__SSE2__)
// Sixteen bytes of the row filtered by each of the five filters at once:
// x the samples, a those a pixel to the left, b those above, c above-left.
struct filtered16 {
    __m128i f[5];
};

inline __m128i paeth16(__m128i a, __m128i b, __m128i c)
{
    // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|.
    const __m128i zero = _mm_setzero_si128();
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
        __m128i a16 = half == 0 ? _mm_unpacklo_epi8(a, zero) : _mm_unpackhi_epi8(a, zero);
        __m128i b16 = half == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero);
        __m128i c16 = half == 0 ? _mm_unpacklo_epi8(c, zero) : _mm_unpackhi_epi8(c, zero);
        __m128i bc = _mm_sub_epi16(b16, c16);
        __m128i ac = _mm_sub_epi16(a16, c16);
        __m128i abc = _mm_add_epi16(bc, ac);
        __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
        __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
        __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
        // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
        __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        __m128i not_b = _mm_cmpgt_epi16(pb, pc);
        __m128i bc_pick = _mm_or_si128(_mm_and_si128(not_b, c16), _mm_andnot_si128(not_b, b16));
        out[half] = _mm_or_si128(_mm_and_si128(not_a, bc_pick), _mm_andnot_si128(not_a, a16));
    }
    return _mm_packus_epi16(out[0], out[1]);
}

inline filtered16 filter16(const unsigned char *current, const unsigned char *previous,
                           std::size_t i, std::size_t pixel)
{
    auto load = [](const unsigned char *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    };
    __m128i x = load(current + i);
    __m128i a = load(current + i - pixel);
    __m128i b = load(previous + i);
    __m128i c = load(previous + i - pixel);
    // The floor of (a + b) / 2: pavgb rounds up, the low bit of a ^ b says when.
    __m128i avg =
        _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    return filtered16{{x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, avg),
                       _mm_sub_epi8(x, paeth16(a, b, c))}};
}

// The sum of the bytes' magnitudes as signed values, in two 64-bit lanes.
inline __m128i cost16(__m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}
#endif

} // namespace

// Each filter of the five is tried on the row and the one whose bytes
// stray least from zero is kept, as PNG encoders do: Paeth and Average
// suit photographs, Sub smooth rows, Up what repeats from row to row,
// None what is noise anyway.
void pdf_filter_row(unsigned char *__restrict out, const unsigned char *__restrict current,
                    const unsigned char *__restrict previous, std::size_t n, std::size_t pixel)
{
    if (pixel > n)
        pixel = n;
    // The first pixel has nothing to its left: a and c are zero there.
    unsigned long sums[5] = {};
    for (std::size_t i = 0; i < pixel; ++i) {
        int x = current[i];
        int b = previous[i];
        sums[0] += cost(static_cast<unsigned char>(x));
        sums[1] += cost(static_cast<unsigned char>(x));
        sums[2] += cost(static_cast<unsigned char>(x - b));
        sums[3] += cost(static_cast<unsigned char>(x - (b >> 1)));
        sums[4] += cost(static_cast<unsigned char>(x - paeth(0, b, 0)));
    }
    std::size_t at = pixel;
#if defined(__SSE2__)
    __m128i totals[5];
    for (__m128i &t : totals)
        t = _mm_setzero_si128();
    for (; at + 16 <= n; at += 16) {
        filtered16 v = filter16(current, previous, at, pixel);
        for (int f = 0; f < 5; ++f)
            totals[f] = _mm_add_epi64(totals[f], cost16(v.f[f]));
    }
    for (int f = 0; f < 5; ++f) {
        alignas(16) unsigned long long lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), totals[f]);
        sums[f] += static_cast<unsigned long>(lanes[0] + lanes[1]);
    }
#endif
    for (std::size_t i = at; i < n; ++i) {
        int x = current[i];
        int a = current[i - pixel];
        int b = previous[i];
        int c = previous[i - pixel];
        sums[0] += cost(static_cast<unsigned char>(x));
        sums[1] += cost(static_cast<unsigned char>(x - a));
        sums[2] += cost(static_cast<unsigned char>(x - b));
        sums[3] += cost(static_cast<unsigned char>(x - ((a + b) >> 1)));
        sums[4] += cost(static_cast<unsigned char>(x - paeth(a, b, c)));
    }
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best])
            best = f;
    out[0] = static_cast<unsigned char>(best);
    unsigned char *__restrict to = out + 1;
    for (std::size_t i = 0; i < pixel; ++i) {
        int x = current[i], b = previous[i];
        int predicted = best == 2 || best == 4 ? b : best == 3 ? b >> 1 : 0;
        to[i] = static_cast<unsigned char>(x - predicted);
    }
    std::size_t from = pixel;
#if defined(__SSE2__)
    for (; from + 16 <= n; from += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + from),
                         filter16(current, previous, from, pixel).f[best]);
#endif
    switch (best) {
    case 0:
        for (std::size_t i = from; i < n; ++i)
            to[i] = current[i];
        break;
    case 1:
        for (std::size_t i = from; i < n; ++i)
            to[i] = static_cast<unsigned char>(current[i] - current[i - pixel]);
        break;
    case 2:
        for (std::size_t i = from; i < n; ++i)
            to[i] = static_cast<unsigned char>(current[i] - previous[i]);
        break;
    case 3:
        for (std::size_t i = from; i < n; ++i)
            to[i] =
                static_cast<unsigned char>(current[i] - ((current[i - pixel] + previous[i]) >> 1));
        break;
    default:
        for (std::size_t i = from; i < n; ++i)
            to[i] = static_cast<unsigned char>(
                current[i] - paeth(current[i - pixel], previous[i], previous[i - pixel]));
        break;
    }
}
