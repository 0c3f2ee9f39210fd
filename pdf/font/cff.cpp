// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// cff.cpp - the CIDs of a CID-keyed CFF font: its top dictionary and its charset.
#include "font_internal.h"

namespace {

// A CFF table read with bounds: every read past its end fails, and a
// failed reader stays failed.
struct Reader {
    const unsigned char *data;
    std::size_t size;
    bool failed = false;

    unsigned byte(std::size_t at)
    {
        if (at >= size) {
            failed = true;
            return 0;
        }
        return data[at];
    }
    unsigned card16(std::size_t at) { return byte(at) << 8 | byte(at + 1); }
    // An offset of 1 to 4 bytes.
    std::size_t offset(std::size_t at, unsigned bytes)
    {
        std::size_t value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value = value << 8 | byte(at + i);
        return value;
    }
};

// An INDEX at `at`: where its first item's data lies and how long it is,
// and where the INDEX ends.
struct Index {
    unsigned count;
    std::size_t first_start;
    std::size_t first_end;
    std::size_t end;
};

Index read_index(Reader &r, std::size_t at)
{
    Index index{};
    index.count = r.card16(at);
    if (index.count == 0) {
        index.end = at + 2;
        return index;
    }
    unsigned off_size = r.byte(at + 2);
    if (off_size < 1 || off_size > 4) {
        r.failed = true;
        return index;
    }
    std::size_t offsets = at + 3;
    // Offsets count from the byte before the data, which follow them.
    std::size_t base = offsets + (static_cast<std::size_t>(index.count) + 1) * off_size - 1;
    std::size_t first = r.offset(offsets, off_size);
    std::size_t second = r.offset(offsets + off_size, off_size);
    std::size_t last =
        r.offset(offsets + static_cast<std::size_t>(index.count) * off_size, off_size);
    if (first < 1 || second < first || last < second || base + last > r.size + 1) {
        r.failed = true;
        return index;
    }
    index.first_start = base + first;
    index.first_end = base + second;
    index.end = base + last;
    return index;
}

// The top dictionary's operators this reader needs.
struct TopDict {
    bool ros = false;
    long charset = 0;
};

// Reads the operands and operators of a DICT; only ROS (12 30) and
// charset (15) are kept, every other operator skipped with its operands.
TopDict read_top_dict(Reader &r, std::size_t start, std::size_t end)
{
    TopDict top;
    long operand = 0;
    std::size_t at = start;
    while (at < end && !r.failed) {
        unsigned b0 = r.byte(at);
        if (b0 == 12) {
            if (r.byte(at + 1) == 30)
                top.ros = true;
            at += 2;
        } else if (b0 <= 21) {
            if (b0 == 15)
                top.charset = operand;
            at += 1;
        } else if (b0 == 28) {
            operand = static_cast<short>(r.card16(at + 1));
            at += 3;
        } else if (b0 == 29) {
            operand = static_cast<long>(static_cast<std::int32_t>(r.offset(at + 1, 4)));
            at += 5;
        } else if (b0 == 30) {
            // A real number: nibbles up to the one that ends it (0xF).
            ++at;
            while (at < end && !r.failed) {
                unsigned b = r.byte(at++);
                if ((b & 0x0F) == 0x0F || (b >> 4) == 0x0F)
                    break;
            }
            operand = 0;
        } else if (b0 >= 32 && b0 <= 246) {
            operand = static_cast<long>(b0) - 139;
            at += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            operand = (static_cast<long>(b0) - 247) * 256 + r.byte(at + 1) + 108;
            at += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            operand = -(static_cast<long>(b0) - 251) * 256 - r.byte(at + 1) - 108;
            at += 2;
        } else {
            r.failed = true;
        }
    }
    if (at > end)
        r.failed = true;
    return top;
}

} // namespace

// The charset gives glyph 1 onwards a CID each (glyph 0 is CID 0): format
// 0 lists them, formats 1 and 2 give ranges of consecutive CIDs.
std::uint16_t *pdf_cff_cids(const unsigned char *cff, std::size_t size, unsigned glyph_count,
                            bool *cid_keyed, bool *damaged)
{
    *cid_keyed = false;
    *damaged = false;
    Reader r{cff, size};
    unsigned header_size = r.byte(2);
    Index names = read_index(r, header_size);
    Index tops = read_index(r, names.end);
    if (r.failed || tops.count == 0) {
        *damaged = true;
        return nullptr;
    }
    TopDict top = read_top_dict(r, tops.first_start, tops.first_end);
    if (r.failed) {
        *damaged = true;
        return nullptr;
    }
    if (!top.ros)
        return nullptr;
    *cid_keyed = true;
    if (top.charset <= 2 || static_cast<std::size_t>(top.charset) >= size) {
        *damaged = true;
        return nullptr;
    }

    auto *cids = static_cast<std::uint16_t *>(
        PDF_malloc(sizeof(std::uint16_t) * glyph_count, "PDF_load_font"));
    if (cids == nullptr)
        return nullptr;
    auto at = static_cast<std::size_t>(top.charset);
    unsigned format = r.byte(at++);
    unsigned gid = 1;
    if (format == 0) {
        for (; gid < glyph_count && !r.failed; ++gid, at += 2)
            cids[gid] = static_cast<std::uint16_t>(r.card16(at));
    } else if (format == 1 || format == 2) {
        while (gid < glyph_count && !r.failed) {
            unsigned first = r.card16(at);
            unsigned left = format == 1 ? r.byte(at + 2) : r.card16(at + 2);
            at += format == 1 ? 3 : 4;
            for (unsigned i = 0; i <= left && gid < glyph_count; ++i, ++gid) {
                unsigned cid = first + i;
                if (cid > 0xFFFF) {
                    r.failed = true;
                    break;
                }
                cids[gid] = static_cast<std::uint16_t>(cid);
            }
        }
    } else {
        r.failed = true;
    }
    if (r.failed) {
        PDF_free(cids);
        *damaged = true;
        return nullptr;
    }
    return cids;
}
