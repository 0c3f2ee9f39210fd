// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_cut.cpp - how much of its picture a JPEG file cut inside its image data still holds.
#include "jpeg_internal.h"

#include <cstdint>

namespace {

// A Huffman table as decoding needs it (the JPEG standard's F.2.2.3): for
// each code length, the largest code of that length (-1 for none) and
// where its symbols begin, less the smallest code.
struct Decoder {
    long maxcode[18];
    long offset[17];
    const unsigned char *symbols;
};

bool make_decoder(const pdf_jpeg_huffman &table, Decoder &d)
{
    if (!table.defined)
        return false;
    long code = 0;
    long next = 0;
    for (int length = 1; length <= 16; ++length) {
        int count = table.counts[length - 1];
        d.offset[length] = next - code;
        next += count;
        code += count;
        d.maxcode[length] = count > 0 ? code - 1 : -1;
        if (code > (1L << length))
            return false; // more codes than the length can hold
        code <<= 1;
    }
    d.maxcode[17] = 0x7FFFFFFF; // ends the search on a code that is none
    d.symbols = table.symbols;
    return next <= 256;
}

// The bits of entropy-coded data, stuffed zeros taken out. A marker ends
// them (a restart marker is passed on request), and so does the end of
// the file.
class Bits {
  public:
    explicit Bits(FILE *fp) : fp_(fp) {}

    // The next bit, or -1 where the data end.
    int bit()
    {
        if (count_ == 0 && !fill())
            return -1;
        --count_;
        return static_cast<int>((byte_ >> count_) & 1);
    }
    // The next `n` bits as a number, or -1.
    long bits(int n)
    {
        long value = 0;
        for (int i = 0; i < n; ++i) {
            int b = bit();
            if (b < 0)
                return -1;
            value = (value << 1) | b;
        }
        return value;
    }
    // After an interval of MCUs: the rest of the byte is padding, and a
    // restart marker must follow. False where it does not.
    bool restart()
    {
        count_ = 0;
        if (marker_ < 0) {
            int c = std::getc(fp_);
            if (c != 0xFF)
                return false;
            do
                c = std::getc(fp_);
            while (c == 0xFF);
            marker_ = c;
        }
        bool found = marker_ >= 0xD0 && marker_ <= 0xD7;
        if (found)
            marker_ = -1;
        return found;
    }

  private:
    bool fill()
    {
        if (marker_ >= 0)
            return false;
        int c = std::getc(fp_);
        if (c == EOF)
            return false;
        if (c == 0xFF) {
            int next = std::getc(fp_);
            while (next == 0xFF)
                next = std::getc(fp_);
            if (next == EOF)
                return false;
            if (next != 0x00) {
                marker_ = next;
                return false;
            }
        }
        byte_ = static_cast<unsigned>(c);
        count_ = 8;
        return true;
    }

    FILE *fp_;
    unsigned byte_ = 0;
    int count_ = 0;
    int marker_ = -1;
};

// The next symbol, or -1 where the data end or hold no code.
int decode(Bits &in, const Decoder &d)
{
    long code = 0;
    for (int length = 1; length <= 16; ++length) {
        int b = in.bit();
        if (b < 0)
            return -1;
        code = (code << 1) | b;
        if (code <= d.maxcode[length])
            return d.symbols[d.offset[length] + code];
    }
    return -1;
}

// One block of a sequential scan: the DC difference, then the AC
// coefficients as runs of zeros and sizes, to the end of block.
bool pass_block(Bits &in, const Decoder &dc, const Decoder &ac)
{
    int size = decode(in, dc);
    if (size < 0 || size > 15 || in.bits(size) < 0)
        return false;
    for (int k = 1; k < 64;) {
        int rs = decode(in, ac);
        if (rs < 0)
            return false;
        int run = rs >> 4;
        int bits = rs & 15;
        if (bits == 0) {
            if (run != 15)
                return true; // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63 || in.bits(bits) < 0)
            return false;
        ++k;
    }
    return true;
}

} // namespace

// A sequential picture whose first scan holds every component, the usual
// form, is counted; a progressive one or one of several scans says too
// little in its first scan about the whole.
bool pdf_jpeg_cut_extent(const pdf_jpeg_layout &layout, FILE *fp, unsigned width, unsigned height,
                         pdf_jpeg_extent *extent)
{
    if (layout.frame_marker == 0xC2 || layout.scan_count != layout.component_count ||
        layout.scan_count < 1 || layout.ss != 0 || layout.se != 63 || width == 0 || height == 0)
        return false;
    Decoder dc[4], ac[4];
    int hmax = 1, vmax = 1;
    for (int i = 0; i < layout.scan_count; ++i) {
        if (layout.scan_dc[i] > 3 || layout.scan_ac[i] > 3 ||
            !make_decoder(layout.dc[layout.scan_dc[i]], dc[i]) ||
            !make_decoder(layout.ac[layout.scan_ac[i]], ac[i]))
            return false;
        const auto &c = layout.component[layout.scan_component[i]];
        hmax = c.h > hmax ? c.h : hmax;
        vmax = c.v > vmax ? c.v : vmax;
    }
    // One component alone is coded block by block; several are
    // interleaved in MCUs of the largest sampling factors.
    bool single = layout.scan_count == 1;
    const auto &first = layout.component[layout.scan_component[0]];
    long unit_w = single ? 8L * hmax / first.h : 8L * hmax;
    long unit_h = single ? 8L * vmax / first.v : 8L * vmax;
    long across = (static_cast<long>(width) + unit_w - 1) / unit_w;
    long down = (static_cast<long>(height) + unit_h - 1) / unit_h;

    if (std::fseek(fp, layout.scan_data, SEEK_SET) != 0)
        return false;
    std::clearerr(fp);
    Bits in(fp);
    long done = 0;
    long interval = layout.restart_interval;
    for (bool whole = true; whole && done < across * down;) {
        if (interval > 0 && done > 0 && done % interval == 0 && !in.restart())
            break;
        for (int i = 0; i < layout.scan_count && whole; ++i) {
            const auto &c = layout.component[layout.scan_component[i]];
            int blocks = single ? 1 : c.h * c.v;
            for (int b = 0; b < blocks && whole; ++b)
                whole = pass_block(in, dc[i], ac[i]);
        }
        if (whole)
            ++done;
    }
    long rows = done / across * unit_h;
    extent->rows = height;
    extent->rows_present = rows < static_cast<long>(height) ? rows : static_cast<long>(height);
    return true;
}
