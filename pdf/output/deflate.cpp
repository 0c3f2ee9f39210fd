// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// deflate.cpp - zlib streams made by libdeflate a segment at a time, in bounded memory.
//
// libdeflate compresses a whole buffer at once, about twice as fast as
// zlib and a little smaller, but it has no streaming: each call makes a
// complete raw deflate stream, whose last block carries the final bit. A
// stream of any length is made here of segments of at most
// pdf_deflate_segment bytes each: every segment is compressed on its own;
// in every segment but the last, the final bit of its last block is
// cleared, and an empty stored block brings the bit stream to a byte
// boundary, as zlib's own sync flush does, so the next segment's blocks
// follow. The zlib header comes first, the Adler-32 of all the data
// last. Where the segments split depends only on the data's length, so
// the same data always makes the same bytes.
//
// To find the last block of a segment its blocks are walked: their headers
// and Huffman codes are read and the codes skipped, nothing is decoded
// into memory. A segment that could not be walked (which would be a fault
// here, as the data is libdeflate's) is written as stored blocks instead,
// which any reader takes.
#include "output_internal.h"

#include <cstdint>
#include <cstring>
#include <libdeflate.h>

namespace {

// ---- the block walker ---------------------------------------------------------

// Bits are read least significant first from a 64-bit window; past the end
// of the data they read as zeros, and `overrun` says so at the end.
struct bit_reader {
    const unsigned char *data;
    std::size_t size;
    std::size_t next;     // the next byte to load
    std::uint64_t window; // bits not yet taken, the next one lowest
    unsigned count;       // bits in the window
    std::size_t taken;    // bits taken so far
};

void refill(bit_reader *r)
{
    while (r->count <= 56) {
        std::uint64_t byte = r->next < r->size ? r->data[r->next] : 0;
        ++r->next;
        r->window |= byte << r->count;
        r->count += 8;
    }
}

unsigned take(bit_reader *r, unsigned n)
{
    if (r->count < n)
        refill(r);
    auto value = static_cast<unsigned>(r->window & ((std::uint64_t{1} << n) - 1));
    r->window >>= n;
    r->count -= n;
    r->taken += n;
    return value;
}

bool overrun(const bit_reader *r) { return (r->taken + 7) / 8 > r->size; }

// A canonical Huffman code as a table of every lookahead of its longest
// code's length: each entry holds the symbol and its code's length (0:
// no code).
struct huffman {
    unsigned longest;
    std::uint16_t entry[1 << 15];
};

bool build(huffman *h, const std::uint8_t *lengths, unsigned count)
{
    unsigned number[16] = {};
    for (unsigned i = 0; i < count; ++i)
        ++number[lengths[i]];
    number[0] = 0;
    unsigned next[16] = {};
    unsigned code = 0;
    h->longest = 1;
    for (unsigned len = 1; len < 16; ++len) {
        code = (code + number[len - 1]) << 1;
        next[len] = code;
        if (number[len] != 0)
            h->longest = len;
    }
    std::memset(h->entry, 0, sizeof h->entry[0] << h->longest);
    for (unsigned sym = 0; sym < count; ++sym) {
        unsigned len = lengths[sym];
        if (len == 0)
            continue;
        unsigned c = next[len]++;
        if (c >= (1u << len))
            return false; // over-subscribed
        unsigned reversed = 0;
        for (unsigned i = 0; i < len; ++i)
            reversed |= ((c >> i) & 1u) << (len - 1 - i);
        for (unsigned fill = reversed; fill < (1u << h->longest); fill += 1u << len)
            h->entry[fill] = static_cast<std::uint16_t>(sym | (len << 9));
    }
    return true;
}

bool decode(bit_reader *r, const huffman *h, unsigned *symbol)
{
    if (r->count < 15)
        refill(r);
    std::uint16_t e = h->entry[r->window & ((1u << h->longest) - 1)];
    unsigned len = e >> 9;
    if (len == 0)
        return false;
    r->window >>= len;
    r->count -= len;
    r->taken += len;
    *symbol = e & 0x1ffu;
    return true;
}

constexpr std::uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct walk_tables {
    huffman literals;
    huffman distances;
};

// Skips one Huffman-coded block's symbols up to its end code.
bool skip_symbols(bit_reader *r, const walk_tables *t)
{
    for (;;) {
        unsigned sym;
        if (!decode(r, &t->literals, &sym))
            return false;
        if (sym < 256)
            continue;
        if (sym == 256)
            return !overrun(r);
        if (sym > 285)
            return false;
        take(r, length_extra[sym - 257]);
        unsigned dist;
        if (!decode(r, &t->distances, &dist) || dist >= 30)
            return false;
        take(r, distance_extra[dist]);
        if (overrun(r))
            return false;
    }
}

bool read_dynamic(bit_reader *r, walk_tables *t)
{
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    unsigned hlit = take(r, 5) + 257;
    unsigned hdist = take(r, 5) + 1;
    unsigned hclen = take(r, 4) + 4;
    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < hclen; ++i)
        code_lengths[order[i]] = static_cast<std::uint8_t>(take(r, 3));
    if (hlit > 286 || hdist > 30 || overrun(r) || !build(&t->literals, code_lengths, 19))
        return false;
    std::uint8_t lengths[286 + 30] = {};
    unsigned n = 0;
    while (n < hlit + hdist) {
        unsigned sym;
        if (!decode(r, &t->literals, &sym))
            return false;
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (sym < 16) {
            lengths[n++] = static_cast<std::uint8_t>(sym);
            continue;
        }
        if (sym == 16) {
            if (n == 0)
                return false;
            value = lengths[n - 1];
            repeat = 3 + take(r, 2);
        } else if (sym == 17) {
            repeat = 3 + take(r, 3);
        } else {
            repeat = 11 + take(r, 7);
        }
        if (n + repeat > hlit + hdist)
            return false;
        while (repeat-- > 0)
            lengths[n++] = value;
    }
    return !overrun(r) && build(&t->literals, lengths, hlit) &&
           build(&t->distances, lengths + hlit, hdist);
}

void fixed_tables(walk_tables *t)
{
    std::uint8_t lengths[288 + 30];
    for (unsigned i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (unsigned i = 288; i < 318; ++i)
        lengths[i] = 5;
    build(&t->literals, lengths, 288);
    build(&t->distances, lengths + 288, 30);
}

// Walks the raw deflate stream of `size` bytes: the bit position of its
// final block's header and of the bit after its end. False when the data
// does not read as deflate blocks that end with the data.
bool walk(const unsigned char *data, std::size_t size, walk_tables *t, std::size_t *last_header,
          std::size_t *end)
{
    bit_reader r{data, size, 0, 0, 0, 0};
    for (;;) {
        std::size_t header = r.taken;
        unsigned final = take(&r, 1);
        unsigned type = take(&r, 2);
        if (type == 0) {
            take(&r, (8 - (r.taken & 7)) & 7);
            unsigned len = take(&r, 16);
            unsigned nlen = take(&r, 16);
            if (overrun(&r) || (len ^ 0xffffu) != nlen || r.taken / 8 + len > size)
                return false;
            // Skip the stored bytes, the window's few first.
            std::size_t skip = std::size_t{len} * 8;
            while (skip > 0 && r.count > 0) {
                unsigned n = skip < 32 ? static_cast<unsigned>(skip) : 32;
                n = n < r.count ? n : r.count;
                take(&r, n);
                skip -= n;
            }
            r.next += skip / 8;
            r.taken += skip;
        } else if (type == 1) {
            fixed_tables(t);
            if (!skip_symbols(&r, t))
                return false;
        } else if (type == 2) {
            if (!read_dynamic(&r, t) || !skip_symbols(&r, t))
                return false;
        } else {
            return false;
        }
        if (overrun(&r))
            return false;
        if (final != 0) {
            *last_header = header;
            *end = r.taken;
            return (r.taken + 7) / 8 == size;
        }
    }
}

// ---- segments --------------------------------------------------------------------

// zlib's header for a deflate stream with a 32 KiB window, its level field
// as libdeflate sets it for the same level.
void zlib_header(int level, unsigned char *out)
{
    out[0] = 0x78;
    out[1] = level < 2 ? 0x01 : level < 6 ? 0x5e : level == 6 ? 0x9c : 0xda;
}

// The segment as stored blocks, none of them final: the fallback.
std::size_t stored(const unsigned char *in, std::size_t size, unsigned char *out)
{
    std::size_t n = 0;
    do {
        std::size_t part = size < 65535 ? size : 65535;
        out[n++] = 0;
        out[n++] = static_cast<unsigned char>(part & 0xff);
        out[n++] = static_cast<unsigned char>(part >> 8);
        out[n++] = static_cast<unsigned char>(~part & 0xff);
        out[n++] = static_cast<unsigned char>((~part >> 8) & 0xff);
        std::memcpy(out + n, in, part);
        n += part;
        in += part;
        size -= part;
    } while (size > 0);
    return n;
}

std::size_t stored_bound(std::size_t size) { return size + 5 * (size / 65535 + 1); }

bool grow(unsigned char **block, std::size_t *capacity, std::size_t want, const char *caller)
{
    if (want <= *capacity)
        return true;
    auto *bigger = static_cast<unsigned char *>(pdf_malloc_unfilled(want, caller));
    if (bigger == nullptr)
        return false;
    PDF_free(*block);
    *block = bigger;
    *capacity = want;
    return true;
}

} // namespace

struct pdf_deflater {
    libdeflate_compressor *compressor;
    int level;
    const char *caller;
    unsigned char *in; // the segment's data
    std::size_t used;
    std::size_t capacity;
    unsigned char *out; // the last compressed segment
    std::size_t out_capacity;
    std::uint32_t adler;
    bool begun;          // the zlib header has been written for this stream
    walk_tables *tables; // the walker's, made when first needed
};

pdf_deflater *pdf_deflater_new(int level, const char *caller)
{
    auto *d = static_cast<pdf_deflater *>(PDF_malloc(sizeof(pdf_deflater), caller));
    if (d == nullptr)
        return nullptr;
    d->compressor = libdeflate_alloc_compressor(level);
    if (d->compressor == nullptr) {
        PDF_free(d);
        return nullptr;
    }
    d->level = level;
    d->caller = caller;
    d->adler = 1;
    return d;
}

void pdf_deflater_free(pdf_deflater *d)
{
    if (d == nullptr)
        return;
    libdeflate_free_compressor(d->compressor);
    PDF_free(d->in);
    PDF_free(d->out);
    PDF_free(d->tables);
    PDF_free(d);
}

void pdf_deflater_reset(pdf_deflater *d)
{
    d->used = 0;
    d->adler = 1;
    d->begun = false;
}

std::size_t pdf_deflater_take(pdf_deflater *d, const unsigned char *data, std::size_t n,
                              std::size_t expected)
{
    std::size_t room = pdf_deflate_segment - d->used;
    if (n > room)
        n = room;
    if (d->used + n > d->capacity) {
        // The segment's block grows by doubling, from what the stream is
        // expected to hold, up to a whole segment.
        std::size_t want = d->capacity > 0 ? d->capacity : expected > 0 ? expected : 64 * 1024;
        while (want < d->used + n)
            want *= 2;
        if (want > pdf_deflate_segment)
            want = pdf_deflate_segment;
        auto *bigger = static_cast<unsigned char *>(pdf_malloc_unfilled(want, d->caller));
        if (bigger == nullptr)
            return 0;
        if (d->used > 0)
            std::memcpy(bigger, d->in, d->used);
        PDF_free(d->in);
        d->in = bigger;
        d->capacity = want;
    }
    std::memcpy(d->in + d->used, data, n);
    d->used += n;
    return n;
}

bool pdf_deflater_full(const pdf_deflater *d) { return d->used == pdf_deflate_segment; }

bool pdf_deflater_seal(pdf_deflater *d, bool last, const unsigned char **bytes, std::size_t *size)
{
    // The block is sized for the segment's block, not for what it holds
    // now: one block serves stream after stream.
    std::size_t bound = libdeflate_deflate_compress_bound(d->compressor, d->capacity);
    std::size_t stored_size = stored_bound(d->capacity);
    if (bound < stored_size)
        bound = stored_size;
    // The header, the blocks, then the empty stored block's five bytes, a
    // final empty block's two and the checksum's four.
    if (!grow(&d->out, &d->out_capacity, 2 + bound + 11, d->caller))
        return false;
    unsigned char *out = d->out;
    std::size_t n = 0;
    if (!d->begun) {
        zlib_header(d->level, out);
        n = 2;
        d->begun = true;
    }
    d->adler = libdeflate_adler32(d->adler, d->in, d->used);
    std::size_t made = libdeflate_deflate_compress(d->compressor, d->in, d->used, out + n, bound);
    if (last && made > 0) {
        n += made;
    } else {
        std::size_t last_header = 0, end = 0;
        if (made > 0 && d->tables == nullptr)
            d->tables = static_cast<walk_tables *>(PDF_malloc(sizeof(walk_tables), d->caller));
        if (made > 0 && d->tables != nullptr &&
            walk(out + n, made, d->tables, &last_header, &end)) {
            unsigned char *blocks = out + n;
            blocks[last_header >> 3] &= static_cast<unsigned char>(~(1u << (last_header & 7)));
            if ((end & 7) != 0)
                blocks[end >> 3] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
            n += made;
            // An empty stored block: its three header bits go in the last
            // byte's padding when it has three, else in a byte of zeros;
            // then its length, 0, and the length's complement.
            if ((end & 7) == 0 || 8 - (end & 7) < 3)
                out[n++] = 0;
            static constexpr unsigned char empty_stored[4] = {0x00, 0x00, 0xff, 0xff};
            std::memcpy(out + n, empty_stored, sizeof empty_stored);
            n += sizeof empty_stored;
        } else {
            n += stored(d->in, d->used, out + n);
        }
        if (last) {
            // The stream stands at a byte boundary: an empty final block
            // of the fixed code ends it.
            out[n++] = 0x03;
            out[n++] = 0x00;
        }
    }
    if (last) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out[n++] = static_cast<unsigned char>((d->adler >> shift) & 0xff);
        pdf_deflater_reset(d);
    }
    d->used = 0;
    *bytes = out;
    *size = n;
    return true;
}
