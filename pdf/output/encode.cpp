// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode.cpp - data sources over memory, the pump that runs a source, and the ASCII85 and ASCIIHex
// stages.
#include "output_internal.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FOLIUM_ASCII85_VECTOR 1
#include <immintrin.h>
#else
#define FOLIUM_ASCII85_VECTOR 0
#endif

namespace {

// The memory source: the caller's whole block as one chunk, then nothing.
// init starts it over, so every run of the source delivers the block.
void memory_init(PDF *, PDF_data_source *src)
{
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

void memory_terminate(PDF *, PDF_data_source *) {}

int memory_fill(PDF *, PDF_data_source *src)
{
    if (src->next_byte != nullptr)
        return 0;
    if (src->buffer_start == nullptr || src->buffer_length <= 0)
        return 0;
    src->next_byte = src->buffer_start;
    src->bytes_available = src->buffer_length;
    return 1;
}

// Stages collect their output in their own block and pass it on when it is
// full, so the writer after them sees few large writes.
template <typename Stage> void pass_on(Stage *stage)
{
    pdf_write(stage->writer.next, stage->out, stage->used);
    stage->used = 0;
}

// ---- Line filling ----------------------------------------------------------

// Copies `n` encoded characters into the stage's block in runs that end at
// the line's end, where the line feed goes: no test per character.
template <typename Stage> void emit_lines(Stage *s, const unsigned char *chars, std::size_t n)
{
    while (n != 0) {
        std::size_t take = 64 - static_cast<std::size_t>(s->column);
        if (take > n)
            take = n;
        if (s->used + take + 1 > sizeof s->out)
            pass_on(s);
        std::memcpy(s->out + s->used, chars, take);
        s->used += take;
        chars += take;
        n -= take;
        s->column += static_cast<int>(take);
        if (s->column == 64) {
            s->out[s->used++] = '\n';
            s->column = 0;
        }
    }
}

// ---- ASCII85 -------------------------------------------------------------

// The two base-85 digits (from '!') of every number below 85 * 85, as the
// two bytes of a 16-bit value in memory order: a group value splits into
// one digit and two such pairs by two divisions.
struct DigitPairs {
    std::uint16_t pair[7225];
};
constexpr DigitPairs make_digit_pairs()
{
    DigitPairs table{};
    for (unsigned int v = 0; v < 7225; ++v) {
        unsigned int first = v / 85 + 33;
        unsigned int second = v % 85 + 33;
        table.pair[v] = static_cast<std::uint16_t>(
            std::endian::native == std::endian::little ? first | second << 8 : first << 8 | second);
    }
    return table;
}
constexpr DigitPairs digit_pairs = make_digit_pairs();

// The five digits of a group value, most significant first, in the low
// five bytes (in memory order) of one word: built in a register and stored
// whole, since five small stores read back as one would stall.
inline std::uint64_t a85_word(unsigned int value)
{
    unsigned int high = value / 7225u; // below 594460
    unsigned int low = value % 7225u;
    std::uint64_t first = high / 7225u + 33u;
    std::uint64_t middle = digit_pairs.pair[high % 7225u];
    std::uint64_t last = digit_pairs.pair[low];
    if constexpr (std::endian::native == std::endian::little)
        return first | middle << 8 | last << 24;
    else
        return first << 56 | middle << 40 | last << 24;
}

inline void a85_digits(unsigned int value, unsigned char *out)
{
    std::uint64_t word = a85_word(value);
    unsigned char bytes[8];
    std::memcpy(bytes, &word, 8);
    std::memcpy(out, bytes, 5);
}

inline unsigned int big_endian(const unsigned char *p)
{
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

// 64 groups of five digits make exactly five lines. From the start of a
// line, a block of 64 groups is laid out at fixed places: the groups of
// line m (from 0) at 5k + m, and the four groups that cross a line's end
// split around its line feed. Each group is stored as one 8-byte write,
// whose three extra bytes the next group's write covers. A zero group
// ('z') would move everything after it: the block is then written again
// group by group.
constexpr std::size_t block_groups = 64;
constexpr std::size_t block_bytes = 5 * block_groups + 5; // five line feeds

// The digit words (as a85_word makes them) of a block's 64 groups.
using BlockWords = std::array<std::uint64_t, block_groups>;

// Where the layout below takes its words from: computed group by group as
// they are stored (noting a zero group), or made beforehand.
struct PlainWords {
    const unsigned char *p;
    unsigned int zero = 0;
    std::uint64_t operator()(std::size_t k)
    {
        unsigned int value = big_endian(p + 4 * k);
        zero |= value == 0 ? 1u : 0u;
        return a85_word(value);
    }
};

struct ReadyWords {
    const BlockWords &words;
    std::uint64_t operator()(std::size_t k) const { return words[k]; }
};

#if FOLIUM_ASCII85_VECTOR
// The same words four groups at a time in double precision, where every
// step is exact: a group value is below 2^32, so (t + 0.5) / 85 lies at
// least 0.5 / 85 away from an integer, far beyond the rounding of one
// multiply-add, and its floor is t / 85 exactly. The digits are gathered
// into one integer below 2^53 (each byte a digit plus '!', no carries),
// whose bits are those of the double's mantissa once 2^52 is added.
__attribute__((target("avx2,fma"))) bool a85_block_words_avx2(const unsigned char *p,
                                                              BlockWords &words)
{
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                          2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000); // the bits of 2^52
    const __m256i mantissa = _mm256_set1_epi64x(0x000000ffffffffff);
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    const __m256d first = _mm256_set1_pd(4503599627370496.0 + 0x2121212121); // '!' in each byte
    const __m256d inverse = _mm256_set1_pd(1.0 / 85);
    const __m256d half_inverse = _mm256_set1_pd(0.5 / 85);
    const __m256d base = _mm256_set1_pd(85);
    const __m256d places[4] = {_mm256_set1_pd(4294967296.0), _mm256_set1_pd(16777216.0),
                               _mm256_set1_pd(65536.0), _mm256_set1_pd(256.0)};
    __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < block_groups / 8; ++i) {
        __m256i values = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * i)), swap);
        zero = _mm256_or_si256(zero, _mm256_cmpeq_epi32(values, _mm256_setzero_si256()));
        for (int half = 0; half < 2; ++half) {
            __m128i four =
                half == 0 ? _mm256_castsi256_si128(values) : _mm256_extracti128_si256(values, 1);
            __m256d t = _mm256_sub_pd(
                _mm256_castsi256_pd(_mm256_or_si256(_mm256_cvtepu32_epi64(four), exponent)), two52);
            __m256d word = first;
            for (const __m256d &place : places) {
                __m256d q = _mm256_floor_pd(_mm256_fmadd_pd(t, inverse, half_inverse));
                word = _mm256_fmadd_pd(_mm256_fnmadd_pd(q, base, t), place, word);
                t = q;
            }
            word = _mm256_add_pd(word, t);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(words.data() + 8 * i + 4 * half),
                                _mm256_and_si256(_mm256_castpd_si256(word), mantissa));
        }
    }
    return _mm256_testz_si256(zero, zero) != 0;
}

bool a85_vector_supported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// Groups First to Last of one line's run, at their fixed shift.
template <std::size_t First, std::size_t Last, std::size_t Shift, typename Words>
inline void a85_run(unsigned char *out, Words &words)
{
    for (std::size_t k = First; k <= Last; ++k) {
        std::uint64_t word = words(k);
        std::memcpy(out + 5 * k + Shift, &word, 8);
    }
}

// Group K, which the end of line Line (from 1) crosses.
template <std::size_t K, std::size_t Line, typename Words>
inline void a85_split(unsigned char *out, Words &words)
{
    constexpr std::size_t at = 5 * K + Line - 1;
    constexpr std::size_t before = 64 * Line - 5 * K;
    std::uint64_t word = words(K);
    unsigned char digits[8];
    std::memcpy(digits, &word, 8);
    std::memcpy(out + at, digits, before);
    out[at + before] = '\n';
    std::memcpy(out + at + before + 1, digits + before, 5 - before);
}

template <typename Words> void a85_lay_out(unsigned char *out, Words &words)
{
    a85_run<0, 11, 0>(out, words);
    a85_split<12, 1>(out, words);
    a85_run<13, 24, 1>(out, words);
    a85_split<25, 2>(out, words);
    a85_run<26, 37, 2>(out, words);
    a85_split<38, 3>(out, words);
    a85_run<39, 50, 3>(out, words);
    a85_split<51, 4>(out, words);
    a85_run<52, 63, 4>(out, words);
    out[block_bytes - 1] = '\n';
}

// Writes the 64 groups at `p` as five whole lines; false, having written
// nothing that counts, when one of them is zero.
bool a85_block(unsigned char *out, const unsigned char *p)
{
#if FOLIUM_ASCII85_VECTOR
    if (pdf_ascii85_vector) {
        BlockWords made;
        if (!a85_block_words_avx2(p, made))
            return false;
        ReadyWords words{made};
        a85_lay_out(out, words);
        return true;
    }
#endif
    PlainWords words{p};
    a85_lay_out(out, words);
    return words.zero == 0;
}

// Encodes whole groups into the stage's block: whole five-line blocks
// where they can be, otherwise group by group, the five digits stored in
// one 8-byte write when they fit before the line's end and split around
// the line feed when they do not. The position and the column are kept in
// locals: the stores into the block would otherwise make the compiler read
// them back after every group.
void a85_groups(pdf_ascii85_stage *s, const unsigned char *p, std::size_t groups)
{
    constexpr std::size_t batch = 1024; // at most 6 bytes each, line feeds included
    while (groups != 0) {
        std::size_t n = groups < batch ? groups : batch;
        if (s->used + n * 6 + 8 > sizeof s->out)
            pass_on(s);
        unsigned char *out = s->out + s->used;
        int column = s->column;
        std::size_t i = 0;
        while (i < n) {
            if (column == 0 && n - i >= block_groups && a85_block(out, p)) {
                out += block_bytes;
                p += 4 * block_groups;
                i += block_groups;
                continue;
            }
            unsigned int value = big_endian(p);
            p += 4;
            ++i;
            if (value == 0) {
                *out++ = 'z';
                if (++column == 64) {
                    *out++ = '\n';
                    column = 0;
                }
                continue;
            }
            std::uint64_t word = a85_word(value);
            if (column < 59) {
                std::memcpy(out, &word, 8);
                out += 5;
                column += 5;
                continue;
            }
            // The line ends within or right after this group.
            unsigned char digits[8];
            std::memcpy(digits, &word, 8);
            int first = 64 - column;
            std::memcpy(out, digits, static_cast<std::size_t>(first));
            out += first;
            *out++ = '\n';
            std::memcpy(out, digits + first, static_cast<std::size_t>(5 - first));
            out += 5 - first;
            column = 5 - first;
        }
        s->used = static_cast<std::size_t>(out - s->out);
        s->column = column;
        groups -= n;
    }
}

void a85_write(pdf_writer *self, const unsigned char *p, std::size_t length)
{
    auto *s = reinterpret_cast<pdf_ascii85_stage *>(self);
    const unsigned char *end = p + length;
    s->taken += static_cast<long long>(length);
    // A group that straddles writes is completed first.
    while (s->pending_count != 0 && p != end) {
        s->pending = (s->pending << 8) | *p++;
        if (++s->pending_count == 4) {
            unsigned char bytes[4] = {static_cast<unsigned char>(s->pending >> 24),
                                      static_cast<unsigned char>(s->pending >> 16),
                                      static_cast<unsigned char>(s->pending >> 8),
                                      static_cast<unsigned char>(s->pending)};
            a85_groups(s, bytes, 1);
            s->pending = 0;
            s->pending_count = 0;
        }
    }
    std::size_t groups = static_cast<std::size_t>(end - p) / 4;
    a85_groups(s, p, groups);
    for (p += groups * 4; p != end; ++p) {
        s->pending = (s->pending << 8) | *p;
        ++s->pending_count;
    }
}

// The final partial group: missing low-order bytes are zero and only n + 1
// digits are written, never 'z'. The end mark is not counted in the line.
void a85_finish(pdf_writer *self)
{
    auto *s = reinterpret_cast<pdf_ascii85_stage *>(self);
    if (s->pending_count != 0) {
        unsigned char digits[5];
        a85_digits(s->pending << (8 * (4 - s->pending_count)), digits);
        emit_lines(s, digits, static_cast<std::size_t>(s->pending_count) + 1);
    }
    pass_on(s);
    pdf_write(s->writer.next, "~>\n");
    pdf_ascii85_begin(s, s->writer.next);
}

// ---- ASCIIHex ---------------------------------------------------------------

// The two upper-case digits of every byte.
struct HexPairs {
    unsigned char pair[256][2];
};
constexpr HexPairs make_hex_pairs()
{
    HexPairs table{};
    const char digits[] = "0123456789ABCDEF";
    for (unsigned int v = 0; v < 256; ++v) {
        table.pair[v][0] = static_cast<unsigned char>(digits[v >> 4]);
        table.pair[v][1] = static_cast<unsigned char>(digits[v & 15]);
    }
    return table;
}
constexpr HexPairs hex_pairs = make_hex_pairs();

void hex_write(pdf_writer *self, const unsigned char *p, std::size_t length)
{
    auto *s = reinterpret_cast<pdf_asciihex_stage *>(self);
    unsigned char run[512];
    while (length != 0) {
        std::size_t n = length < sizeof run / 2 ? length : sizeof run / 2;
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(run + 2 * i, hex_pairs.pair[p[i]], 2);
        emit_lines(s, run, 2 * n);
        p += n;
        length -= n;
    }
}

void hex_finish(pdf_writer *self)
{
    auto *s = reinterpret_cast<pdf_asciihex_stage *>(self);
    pass_on(s);
    pdf_write(s->writer.next, ">\n");
    pdf_asciihex_begin(s, s->writer.next);
}

} // namespace

#if FOLIUM_ASCII85_VECTOR
bool pdf_ascii85_vector = a85_vector_supported();
#else
bool pdf_ascii85_vector = false;
#endif

void PDF_data_source_from_buf(PDF *, PDF_data_source *src, unsigned char *buf, long length)
{
    if (src == nullptr)
        return;
    src->init = memory_init;
    src->fill = memory_fill;
    src->terminate = memory_terminate;
    src->buffer_start = buf;
    src->buffer_length = length;
    src->bytes_available = 0;
    src->next_byte = nullptr;
}

void pdf_ascii85_begin(pdf_ascii85_stage *stage, pdf_writer *next)
{
    stage->writer.write = a85_write;
    stage->writer.finish = a85_finish;
    stage->writer.next = next;
    stage->pending = 0;
    stage->pending_count = 0;
    stage->column = 0;
    stage->taken = 0;
    stage->used = 0;
}

void pdf_asciihex_begin(pdf_asciihex_stage *stage, pdf_writer *next)
{
    stage->writer.write = hex_write;
    stage->writer.finish = hex_finish;
    stage->writer.next = next;
    stage->column = 0;
    stage->used = 0;
}

// A chunk that fill announced but that holds nothing usable (no bytes, a
// negative count, no pointer) is taken as empty: the pump asks for the next
// one instead of reading beyond what the source gave.
long long pdf_pump(PDF *pdf, PDF_data_source *src, pdf_writer *to, const pdf_sink *sink)
{
    long long delivered = 0;
    src->init(pdf, src);
    while ((sink == nullptr || sink->failed == 0) && src->fill(pdf, src) != 0) {
        if (src->bytes_available <= 0 || src->next_byte == nullptr)
            continue;
        std::size_t n = static_cast<std::size_t>(src->bytes_available);
        pdf_write(to, src->next_byte, n);
        delivered += src->bytes_available;
    }
    src->terminate(pdf, src);
    return delivered;
}
