// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// png.cpp - the PNG reader: the chunk scan at open, the IDAT source and the ICC profile source.
#include "png_internal.h"

#include "jpeg_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <zlib.h>

namespace {

constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The largest width or height taken: libpng's own limit, which its
// decoding of the same file would apply.
constexpr std::uint32_t max_side = 1000000;

// An eXIf chunk is read whole, when it is at most this large.
constexpr std::uint32_t max_exif = 65536;

// A chunk's length is a 31-bit number.
constexpr std::uint32_t max_chunk_length = 0x7FFFFFFF;

std::uint32_t be32(const unsigned char *p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

unsigned be16(const unsigned char *p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

bool is_type(const unsigned char *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Byte input of the scan: counts what it has taken (offsets come from the
// count, never from the stream) and tells the end of the file from a read
// error.
class Input {
  public:
    explicit Input(FILE *fp) : fp_(fp) {}

    // Reads `n` bytes; false when fewer were there.
    bool read(void *to, std::size_t n)
    {
        std::size_t got = pdf_read_bytes(to, n, fp_);
        offset_ += static_cast<long>(got);
        return got == n;
    }
    // Reads `n` bytes into the running CRC, keeping none.
    bool skip(std::uint32_t n, uLong *crc)
    {
        unsigned char scratch[8192];
        while (n > 0) {
            std::size_t step = n < sizeof scratch ? n : sizeof scratch;
            if (!read(scratch, step))
                return false;
            if (crc != nullptr)
                *crc = crc32(*crc, scratch, static_cast<uInt>(step));
            n -= static_cast<std::uint32_t>(step);
        }
        return true;
    }
    bool failed() const { return std::ferror(fp_) != 0; }
    long offset() const { return offset_; }

  private:
    FILE *fp_;
    long offset_ = 0;
};

enum class Scan { accepted, refused, read_error, out_of_memory, interlaced_too_large };

// A chunk: its length and type as read, and the CRC of its type so far.
struct Chunk {
    std::uint32_t length;
    unsigned char type[4];
    uLong crc;
};

// Reads a chunk's data of at most `capacity` bytes and its CRC; false when
// the file ends first. `intact` tells whether the CRC matches.
bool read_small_chunk(Input &in, const Chunk &c, unsigned char *data, std::size_t capacity,
                      bool *intact)
{
    if (c.length > capacity || !in.read(data, c.length))
        return false;
    unsigned char stored[4];
    if (!in.read(stored, 4))
        return false;
    uLong crc = crc32(c.crc, data, c.length);
    *intact = crc == be32(stored);
    return true;
}

// The rest of a chunk of any size, with its CRC.
bool skip_chunk(Input &in, const Chunk &c, bool *intact)
{
    uLong crc = c.crc;
    unsigned char stored[4];
    if (!in.skip(c.length, &crc) || !in.read(stored, 4))
        return false;
    *intact = crc == be32(stored);
    return true;
}

std::uint64_t samples_per_pixel(const pdf_png_file *file);

// The image data inflated as they are read, into a small buffer whose
// bytes are looked at and dropped: nothing of the picture is held. Data
// carried unchanged must be a complete zlib stream (its checksum
// included) of whole rows, each beginning with one of the five PNG filter
// types, or every reader's Flate filter fails on them; decoded data are
// checked too, so that damage is found before anything is written. An
// Adam7 picture's rows come pass by pass, each pass a picture of its own;
// a pass without pixels has no rows at all.
class StreamCheck {
  public:
    enum class Verdict {
        sound,         // exactly the rows, in one complete stream
        extra,         // sound, with data after the rows or after the stream
        damaged,       // refused; the reason has been given
        out_of_memory, // zlib found no memory
    };

    explicit StreamCheck(const pdf_png_file *file) : file_(file)
    {
        z_.zalloc = pdf_zalloc;
        z_.zfree = pdf_zfree;
        z_.opaque = const_cast<char *>("PDF_open_PNG");
        started_ = inflateInit(&z_) == Z_OK;
        out_of_memory_ = !started_;
        bits_ = samples_per_pixel(file) * static_cast<unsigned>(file->depth);
        passes_ = file->interlaced != 0 ? 7 : 1;
        next_pass();
    }
    ~StreamCheck()
    {
        if (started_)
            inflateEnd(&z_);
    }
    StreamCheck(const StreamCheck &) = delete;
    StreamCheck &operator=(const StreamCheck &) = delete;

    // The next bytes of IDAT data.
    void take(const unsigned char *data, std::size_t n)
    {
        if (!started_ || failed_ || n == 0)
            return;
        if (ended_) {
            extra_ = true; // compressed bytes after the stream's end
            return;
        }
        z_.next_in = const_cast<unsigned char *>(data);
        z_.avail_in = static_cast<uInt>(n);
        while (z_.avail_in > 0 && !ended_ && !failed_) {
            z_.next_out = out_;
            z_.avail_out = sizeof out_;
            int status = inflate(&z_, Z_NO_FLUSH);
            look_at(out_, sizeof out_ - z_.avail_out);
            if (status == Z_STREAM_END) {
                ended_ = true;
                extra_ = extra_ || z_.avail_in > 0;
            } else if (status == Z_NEED_DICT) {
                fail("a damaged PNG file: its image data call for a preset dictionary, which PNG "
                     "does not allow");
            } else if (status == Z_MEM_ERROR) {
                out_of_memory_ = failed_ = true;
            } else if (status != Z_OK) {
                fail(z_.msg != nullptr ? z_.msg : "damaged compressed data");
            }
        }
    }

    // After the last IDAT chunk.
    Verdict finish()
    {
        if (out_of_memory_)
            return Verdict::out_of_memory;
        if (failed_)
            return Verdict::damaged;
        if (z_.total_in == 0) {
            pdf_refuse("a damaged PNG file: its image data (IDAT) are empty");
            return Verdict::damaged;
        }
        if (!ended_) {
            pdf_refuse(
                "a damaged PNG file: its image data end before their compressed stream does");
            return Verdict::damaged;
        }
        if (pass_ < passes_) {
            if (file_->interlaced != 0)
                pdf_refuse("a damaged PNG file: its image data end in pass %d of the 7 of its "
                           "interlaced picture",
                           pass_ + 1);
            else
                pdf_refuse("a damaged PNG file: its image data hold %llu of the %u rows of its "
                           "picture",
                           static_cast<unsigned long long>(rows_done_), file_->height);
            return Verdict::damaged;
        }
        return extra_ ? Verdict::extra : Verdict::sound;
    }

  private:
    // Adam7: where each pass starts and how far apart its pixels lie.
    static constexpr std::uint64_t x0[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr std::uint64_t y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr std::uint64_t dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr std::uint64_t dy[7] = {8, 8, 8, 4, 4, 2, 2};

    // Moves on to the next pass that has pixels (passes_ when none is
    // left). A picture without interlacing is one pass of every pixel.
    void next_pass()
    {
        for (++pass_; pass_ < passes_; ++pass_) {
            std::uint64_t w = file_->width, h = file_->height;
            if (file_->interlaced != 0) {
                auto p = static_cast<std::size_t>(pass_);
                w = w > x0[p] ? (w - x0[p] + dx[p] - 1) / dx[p] : 0;
                h = h > y0[p] ? (h - y0[p] + dy[p] - 1) / dy[p] : 0;
            }
            if (w != 0 && h != 0) {
                row_bytes_ = 1 + (w * bits_ + 7) / 8;
                rows_left_ = h;
                at_ = 0;
                return;
            }
        }
    }

    void look_at(const unsigned char *p, std::size_t n)
    {
        while (n > 0 && !failed_) {
            if (pass_ >= passes_) {
                extra_ = true; // data beyond the last row
                return;
            }
            if (at_ == 0 && p[0] > 4) {
                pdf_refuse("a damaged PNG file: row %llu of its image data has the unknown filter "
                           "type %d",
                           static_cast<unsigned long long>(rows_done_ + 1), p[0]);
                failed_ = true;
                return;
            }
            std::uint64_t step = row_bytes_ - at_ < n ? row_bytes_ - at_ : n;
            at_ += step;
            p += step;
            n -= static_cast<std::size_t>(step);
            if (at_ == row_bytes_) {
                at_ = 0;
                ++rows_done_;
                if (--rows_left_ == 0)
                    next_pass();
            }
        }
    }

    void fail(const char *why)
    {
        if (std::strncmp(why, "a damaged PNG file: ", 20) == 0)
            pdf_refuse("%s", why);
        else
            pdf_refuse("a damaged PNG file: its compressed image data are damaged (%s)", why);
        failed_ = true;
    }

    const pdf_png_file *file_;
    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool extra_ = false;
    bool out_of_memory_ = false;
    std::uint64_t bits_;          // per pixel
    int passes_;                  // 7 for Adam7, else 1
    int pass_ = -1;               // the pass under way; passes_ when every row has come
    std::uint64_t row_bytes_ = 0; // of the pass's rows, with the filter byte
    std::uint64_t rows_left_ = 0; // in the pass
    std::uint64_t at_ = 0;        // bytes of the current row so far
    std::uint64_t rows_done_ = 0; // in every pass
    unsigned char out_[16384];
};

std::uint64_t samples_per_pixel(const pdf_png_file *file)
{
    switch (file->color_type) {
    case PNG_RGB_ALPHA:
        return 4;
    case PNG_RGB:
        return 3;
    case PNG_GREY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// What a decoding run of an interlaced picture holds: every sample of
// every row, at least a byte each (the opacity of a palette image is
// decoded by index).
std::uint64_t interlaced_bytes(const pdf_png_file *file)
{
    return static_cast<std::uint64_t>(file->width) * file->height * samples_per_pixel(file) *
           (file->depth > 8 ? 2u : 1u);
}

// IHDR: width, height, bit depth, colour type, compression, filter and
// interlace methods. Only the combinations PNG defines are taken.
bool take_header(pdf_png_file *file, const unsigned char *h)
{
    file->width = be32(h);
    file->height = be32(h + 4);
    file->depth = h[8];
    file->color_type = h[9];
    file->interlaced = h[12];
    if (file->width == 0 || file->height == 0)
        return pdf_refused("a damaged PNG file: its header gives a size of %u by %u pixels",
                           file->width, file->height);
    if (file->width > max_side || file->height > max_side)
        return pdf_refused("a PNG image of %u by %u pixels, beyond the %u pixels a side this "
                           "reader takes",
                           file->width, file->height, static_cast<unsigned>(max_side));
    if (h[10] != 0 || h[11] != 0 || h[12] > 1)
        return pdf_refused("a damaged PNG file: its header names an unknown compression, filter "
                           "or interlace method");
    int d = file->depth;
    bool known = false;
    switch (file->color_type) {
    case PNG_GREY:
        known = d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
        break;
    case PNG_PALETTE:
        known = d == 1 || d == 2 || d == 4 || d == 8;
        break;
    case PNG_RGB:
    case PNG_GREY_ALPHA:
    case PNG_RGB_ALPHA:
        known = d == 8 || d == 16;
        break;
    default:
        break;
    }
    if (!known)
        return pdf_refused("a damaged PNG file: its header names %d bits of colour type %d, "
                           "which PNG does not define",
                           d, file->color_type);
    return true;
}

// tRNS: one sample value for grey, three for RGB, opacities by index for a
// palette. A value the bit depth cannot reach matches no pixel, and an
// entry count beyond the palette is no valid chunk: both are left out, as
// libpng leaves them.
void take_transparency(pdf_png_file *file, const unsigned char *t, std::uint32_t length)
{
    PDF_image *image = &file->image;
    unsigned top = (1u << file->depth) - 1;
    if (file->color_type == PNG_GREY && length == 2) {
        unsigned grey = be16(t);
        if (grey <= top) {
            image->mask_count = 2;
            image->mask[0] = image->mask[1] = static_cast<int>(grey);
        }
    } else if (file->color_type == PNG_RGB && length == 6) {
        unsigned values[3] = {be16(t), be16(t + 2), be16(t + 4)};
        if (values[0] <= top && values[1] <= top && values[2] <= top) {
            image->mask_count = 6;
            for (int i = 0; i < 3; ++i)
                image->mask[2 * i] = image->mask[2 * i + 1] = static_cast<int>(values[i]);
        }
    } else if (file->color_type == PNG_PALETTE && length > 0 &&
               length <= static_cast<std::uint32_t>(file->palette_entries)) {
        std::memcpy(file->index_alpha, t, length);
    }
}

// Palette opacity: entries all 0 or 255 whose transparent indices follow
// one another become a colour-key mask (for a palette image, one range of
// indices); any other opacity needs the soft mask. Returns true when a
// soft mask is needed.
bool palette_needs_soft_mask(pdf_png_file *file)
{
    PDF_image *image = &file->image;
    int first = -1;
    int last = -1;
    int top = (1 << file->depth) - 1;
    for (int i = 0; i <= top; ++i) {
        unsigned char a = file->index_alpha[i];
        if (a != 0 && a != 255)
            return true;
        if (a != 0)
            continue;
        if (first >= 0 && last != i - 1)
            return true;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0) {
        image->mask_count = 2;
        image->mask[0] = first;
        image->mask[1] = last;
    }
    return false;
}

// iCCP: a profile name of 1 to 79 bytes, a zero byte, the compression
// method 0, then the zlib stream. The profile is inflated once here, for
// its header and size (nothing of it is kept), and again when written.
// Returns false when the file ends inside the chunk.
bool take_profile(Input &in, const Chunk &c, pdf_png_file *file, bool *out_of_memory)
{
    uLong crc = c.crc;
    unsigned char name[81];
    std::uint32_t head = c.length < sizeof name ? c.length : sizeof name;
    if (!in.read(name, head))
        return false;
    crc = crc32(crc, name, head);
    const unsigned char *end = static_cast<const unsigned char *>(std::memchr(name, 0, head));
    std::uint32_t name_length = end != nullptr ? static_cast<std::uint32_t>(end - name) : head;
    bool usable = end != nullptr && name_length >= 1 && name_length <= 79 &&
                  name_length + 2 <= head && name[name_length + 1] == 0;
    std::uint32_t data_at = name_length + 2;
    long data_offset = in.offset() - static_cast<long>(head) + static_cast<long>(data_at);

    z_stream z{};
    z.zalloc = pdf_zalloc;
    z.zfree = pdf_zfree;
    z.opaque = const_cast<char *>("PDF_open_PNG");
    if (usable && inflateInit(&z) != Z_OK) {
        *out_of_memory = true;
        return true;
    }
    unsigned char profile_header[pdf_icc_header_size] = {};
    unsigned char scratch[8192];
    unsigned char sink[16384];
    std::size_t profile_size = 0;
    bool complete = false;
    bool broken = !usable;
    auto inflate_some = [&](const unsigned char *data, std::size_t n) {
        z.next_in = const_cast<unsigned char *>(data);
        z.avail_in = static_cast<uInt>(n);
        while (!broken && !complete && z.avail_in > 0) {
            z.next_out = sink;
            z.avail_out = sizeof sink;
            int status = inflate(&z, Z_NO_FLUSH);
            std::size_t got = sizeof sink - z.avail_out;
            if (profile_size < sizeof profile_header) {
                std::size_t keep = sizeof profile_header - profile_size;
                std::memcpy(profile_header + profile_size, sink, got < keep ? got : keep);
            }
            profile_size += got;
            if (status == Z_STREAM_END)
                complete = true;
            else if (status == Z_MEM_ERROR)
                *out_of_memory = broken = true;
            else if (status != Z_OK)
                broken = true; // damaged data (with room on both sides, no progress is too)
        }
    };
    if (usable && head > data_at)
        inflate_some(name + data_at, head - data_at);
    std::uint32_t left = c.length - head;
    bool read_all = true;
    while (left > 0) {
        std::uint32_t step = left < sizeof scratch ? left : sizeof scratch;
        if (!in.read(scratch, step)) {
            read_all = false;
            break;
        }
        crc = crc32(crc, scratch, step);
        inflate_some(scratch, step);
        left -= step;
    }
    if (usable)
        inflateEnd(&z);
    unsigned char stored[4];
    if (!read_all || !in.read(stored, 4))
        return false;
    if (broken || !complete || crc != be32(stored))
        return true;

    int wanted = file->color_type == PNG_GREY || file->color_type == PNG_GREY_ALPHA ? 1 : 3;
    std::size_t have = profile_size < sizeof profile_header ? profile_size : sizeof profile_header;
    if (pdf_icc_components(profile_header, have, profile_size) != wanted)
        return true;
    file->iccp_data = data_offset;
    file->iccp_length = static_cast<long>(c.length - data_at);
    file->image.icc_components = wanted;
    return true;
}

// An IDAT chunk's data into the running CRC and the stream check, then its
// CRC; false when the file ends first.
bool check_chunk(Input &in, const Chunk &c, StreamCheck &check, bool *intact)
{
    uLong crc = c.crc;
    unsigned char scratch[16384];
    for (std::uint32_t left = c.length; left > 0;) {
        std::size_t step = left < sizeof scratch ? left : sizeof scratch;
        if (!in.read(scratch, step))
            return false;
        crc = crc32(crc, scratch, static_cast<uInt>(step));
        check.take(scratch, step);
        left -= static_cast<std::uint32_t>(step);
    }
    unsigned char stored[4];
    if (!in.read(stored, 4))
        return false;
    *intact = crc == be32(stored);
    return true;
}

// The stream check's verdict once the IDAT chunks are all read. Data that
// are sound but go on after the rows (or after the zlib stream) are no
// stream to carry as it is: readers' Flate filters would meet bytes the
// image does not describe. Such a picture is decoded instead, as libpng
// decodes it, the extra data ignored.
Scan judge(StreamCheck &check, pdf_png_file *file)
{
    switch (check.finish()) {
    case StreamCheck::Verdict::sound:
        return Scan::accepted;
    case StreamCheck::Verdict::extra:
        file->extra_data = true;
        return Scan::accepted;
    case StreamCheck::Verdict::out_of_memory:
        return Scan::out_of_memory;
    case StreamCheck::Verdict::damaged:
        break;
    }
    return Scan::refused;
}

// Walks the chunks from the signature to IEND, the image data into the
// stream check as they pass. Header chunks are read
// whole and their CRCs checked (a damaged IHDR or PLTE refuses the file, a
// damaged ancillary chunk is left out); the IDAT chunks must follow one
// another, complete and intact, and be followed by at least one more chunk
// header, so a file cut anywhere in its image data is refused rather than
// written as a stream no reader can finish. Nothing is decoded.
Scan scan_structure(Input &in, pdf_png_file *file, std::optional<StreamCheck> &check)
{
    // Sets the reason for a refusal.
    auto refused = [](const char *reason) {
        pdf_refuse("%s", reason);
        return Scan::refused;
    };
    unsigned char head[8];
    if (!in.read(head, 8) || std::memcmp(head, signature, 8) != 0)
        return refused("not a PNG file");

    bool have_header = false;
    bool have_palette = false;
    bool have_transparency = false;
    bool have_profile = false;
    bool have_resolution = false;
    bool have_exif = false;
    int idat_state = 0; // 0: none yet, 1: in the IDAT run, 2: after it
    for (;;) {
        long chunk_offset = in.offset();
        Chunk c;
        if (!in.read(head, 8)) {
            if (idat_state == 2)
                return Scan::accepted;
            return refused(idat_state == 0 ? "a PNG file cut short before its image data"
                                           : "a PNG file cut short in its image data");
        }
        c.length = be32(head);
        std::memcpy(c.type, head + 4, 4);
        c.crc = crc32(0L, c.type, 4);
        if (c.length > max_chunk_length)
            return refused("a damaged PNG file: a chunk longer than PNG allows");
        for (unsigned char t : c.type)
            if (!((t >= 'A' && t <= 'Z') || (t >= 'a' && t <= 'z')))
                return refused("a damaged PNG file: a chunk whose type is not four letters");
        bool critical = (c.type[0] & 0x20) == 0;
        if (!have_header && !is_type(c.type, "IHDR"))
            return refused("a damaged PNG file: it does not begin with its header chunk (IHDR)");
        if (idat_state == 1 && !is_type(c.type, "IDAT"))
            idat_state = 2;
        // Once the image data are complete and the header of the chunk
        // after them is there, a file cut short loses only what follows.
        auto cut = [&] {
            if (idat_state == 2)
                return Scan::accepted;
            return refused("a PNG file cut short before its image data");
        };

        bool intact = false;
        if (is_type(c.type, "IHDR")) {
            unsigned char h[13];
            if (have_header)
                return refused("a damaged PNG file: a second header chunk (IHDR)");
            if (c.length != 13)
                return refused(
                    "a damaged PNG file: its header chunk (IHDR) is of the wrong length");
            if (!read_small_chunk(in, c, h, 13, &intact))
                return refused("a PNG file cut short in its header chunk (IHDR)");
            if (!intact)
                return refused("a damaged PNG file: the checksum of its header chunk (IHDR) does "
                               "not match");
            if (!take_header(file, h))
                return Scan::refused;
            have_header = true;
            // Refused for its size at once, before its data are read.
            if (pdf_picture_too_large(file->width, file->height))
                return Scan::refused;
            if (file->interlaced != 0 && interlaced_bytes(file) > pdf_png_interlaced_limit) {
                pdf_refuse(
                    "an interlaced PNG image of %u by %u pixels: decoding it takes %llu MB, "
                    "more than the %llu MB this reader holds",
                    file->width, file->height,
                    static_cast<unsigned long long>((interlaced_bytes(file) + (1 << 20) - 1) >> 20),
                    static_cast<unsigned long long>(pdf_png_interlaced_limit >> 20));
                return Scan::interlaced_too_large;
            }
        } else if (is_type(c.type, "PLTE")) {
            unsigned char p[768];
            if (c.length > 768 || c.length % 3 != 0) {
                if (file->color_type == PNG_PALETTE)
                    return refused("a damaged PNG file: its palette (PLTE) is of the wrong length");
                if (!skip_chunk(in, c, &intact))
                    return cut();
                continue;
            }
            if (!read_small_chunk(in, c, p, sizeof p, &intact))
                return refused("a PNG file cut short in its palette (PLTE)");
            if (!intact)
                return refused("a damaged PNG file: the checksum of its palette (PLTE) does not "
                               "match");
            if (have_palette)
                return refused("a damaged PNG file: a second palette (PLTE)");
            if (idat_state != 0)
                return refused("a damaged PNG file: a palette (PLTE) after its image data");
            have_palette = true;
            if (file->color_type != PNG_PALETTE)
                continue; // a suggestion for displays with few colours
            // Entries beyond what the bit depth can index are never used.
            int entries = static_cast<int>(c.length / 3);
            int top = 1 << file->depth;
            file->palette_entries = entries < top ? entries : top;
            std::memcpy(file->image.palette, p, 3 * static_cast<std::size_t>(entries));
            if (file->palette_entries == 0)
                return refused("a damaged PNG file: its palette (PLTE) is empty");
        } else if (is_type(c.type, "tRNS")) {
            unsigned char t[256];
            if (c.length > sizeof t) {
                if (!skip_chunk(in, c, &intact))
                    return cut();
                continue;
            }
            if (!read_small_chunk(in, c, t, sizeof t, &intact))
                return cut();
            // A palette's opacity must follow the palette.
            bool in_place = idat_state == 0 && (file->color_type != PNG_PALETTE || have_palette);
            if (intact && in_place && !have_transparency)
                take_transparency(file, t, c.length);
            have_transparency = true;
        } else if (is_type(c.type, "iCCP") && idat_state == 0 && !have_profile) {
            bool out_of_memory = false;
            have_profile = true;
            if (!take_profile(in, c, file, &out_of_memory))
                return refused("a PNG file cut short in its colour profile (iCCP)");
            if (out_of_memory)
                return Scan::out_of_memory;
        } else if (is_type(c.type, "pHYs") && c.length == 9 && idat_state == 0 &&
                   !have_resolution) {
            unsigned char p[9];
            if (!read_small_chunk(in, c, p, sizeof p, &intact))
                return refused("a PNG file cut short before its image data");
            have_resolution = true;
            // Pixels per metre, when the unit is the metre; else only an
            // aspect ratio, which says nothing of the size.
            if (intact && p[8] == 1) {
                file->image.dpi = be32(p) * 0.0254;
                file->image.dpi_y = be32(p + 4) * 0.0254;
            }
        } else if (is_type(c.type, "eXIf") && !have_exif && c.length <= max_exif) {
            // EXIF data as a TIFF structure, whose orientation a viewer
            // applies as it does a JPEG file's.
            unsigned char *exif = static_cast<unsigned char *>(
                PDF_malloc(c.length > 0 ? c.length : 1, "PDF_open_PNG"));
            if (exif == nullptr)
                return Scan::out_of_memory;
            bool read = read_small_chunk(in, c, exif, c.length, &intact);
            have_exif = true;
            if (read && intact) {
                pdf_exif_info info = pdf_read_exif(exif, c.length);
                if (info.orientation != 0)
                    file->image.orientation = info.orientation;
            }
            PDF_free(exif);
            if (!read)
                return cut();
        } else if (is_type(c.type, "IDAT")) {
            if (idat_state == 2)
                return refused("a damaged PNG file: its image data (IDAT) are not in one run");
            if (file->color_type == PNG_PALETTE && !have_palette)
                return refused("a damaged PNG file: a palette image without its palette (PLTE)");
            if (idat_state == 0) {
                file->first_idat = chunk_offset;
                check.emplace(file);
            }
            idat_state = 1;
            file->idat_bytes += c.length;
            if (!check_chunk(in, c, *check, &intact))
                return refused("a PNG file cut short in its image data");
            if (!intact)
                return refused("a damaged PNG file: the checksum of its image data (IDAT) does "
                               "not match");
        } else if (is_type(c.type, "IEND")) {
            if (idat_state == 0)
                return refused("a PNG file without image data (IDAT)");
            return Scan::accepted;
        } else if (critical) {
            // A chunk PNG's decoders must understand, and this one does not.
            pdf_refuse("a PNG file with a chunk '%.4s' that readers must understand, and this "
                       "one does not",
                       reinterpret_cast<const char *>(c.type));
            return Scan::refused;
        } else if (!skip_chunk(in, c, &intact)) {
            return cut();
        }
    }
}

// The chunks, then, when they are sound, the image data they hold: a fault
// of the file's structure is named before what its data lack.
Scan scan_chunks(Input &in, pdf_png_file *file)
{
    std::optional<StreamCheck> check;
    Scan scan = scan_structure(in, file, check);
    if (scan == Scan::accepted && check.has_value())
        scan = judge(*check, file);
    return scan;
}

// Every PNG stream is a zlib stream of rows that each begin with the byte
// of their PNG filter: the IDAT data as they are, and the rows the
// decoding sources deflate.
void set_predictor(PDF_image *image)
{
    image->parms.predictor = 15;
    image->parms.colors = static_cast<int>(image->components);
    image->parms.bits_per_component = image->bpc;
    image->parms.columns = static_cast<int>(image->width);
}

// Fills the record from what the scan found. Samples without alpha and
// without interlacing are carried as they are; the others are decoded.
void describe(pdf_png_file *file)
{
    PDF_image *image = &file->image;
    image->width = file->width;
    image->height = file->height;
    image->bpc = file->depth;
    image->filter = PDF_FILTER_FLATE;
    bool grey = file->color_type == PNG_GREY || file->color_type == PNG_GREY_ALPHA;
    image->components = grey || file->color_type == PNG_PALETTE ? 1 : 3;
    image->colorspace = grey ? PDF_DEVICE_GRAY : PDF_DEVICE_RGB;
    file->decode_colour = file->interlaced != 0 || file->color_type == PNG_GREY_ALPHA ||
                          file->color_type == PNG_RGB_ALPHA || file->extra_data;
    // The rows, each with its filter byte, against what the file took.
    std::uint64_t bits = static_cast<std::uint64_t>(file->width) * samples_per_pixel(file) *
                         static_cast<unsigned>(file->depth);
    file->flat = (bits + 15) / 8 * file->height >= 32 * file->idat_bytes;

    if (file->color_type == PNG_PALETTE) {
        // Every index the bit depth can hold gets an entry: one beyond
        // PLTE's is drawn black, as libpng decodes it, and no reader meets
        // an index past the table.
        image->indexed = 1;
        image->palette_size = 1 << file->depth;
    }

    bool soft_mask = file->color_type == PNG_GREY_ALPHA || file->color_type == PNG_RGB_ALPHA ||
                     (file->color_type == PNG_PALETTE && palette_needs_soft_mask(file));
    if (soft_mask) {
        image->mask_count = 0;
        PDF_image *alpha = &file->alpha;
        alpha->filename = image->filename;
        alpha->width = file->width;
        alpha->height = file->height;
        alpha->bpc = file->color_type == PNG_PALETTE ? 8 : file->depth;
        alpha->components = 1;
        alpha->colorspace = PDF_DEVICE_GRAY;
        alpha->filter = PDF_FILTER_FLATE;
        alpha->src.init = pdf_png_decode_init;
        alpha->src.fill = pdf_png_decode_fill;
        alpha->src.terminate = pdf_png_decode_terminate;
        alpha->src.private_data = file;
        set_predictor(alpha);
        image->soft_mask = alpha;
    }
    set_predictor(image);
}

void idat_init(PDF *pdf, PDF_data_source *src);
int idat_fill(PDF *pdf, PDF_data_source *src);
void run_terminate(PDF *pdf, PDF_data_source *src);
void icc_init(PDF *pdf, PDF_data_source *src);
int icc_fill(PDF *pdf, PDF_data_source *src);
void icc_terminate(PDF *pdf, PDF_data_source *src);

} // namespace

void pdf_png_read_error(PDF *pdf, const pdf_png_file *file)
{
    pdf_error(pdf, PDF_FATAL_ERROR, "Read error on PNG file %s",
              file->image.filename != nullptr ? file->image.filename : "");
}

// Opens the file and scans its chunks. The file stays open for the
// record's life. Null without a message for a file that is no PNG or is
// refused; a warning for one that cannot be opened, or whose interlaced
// image is larger than this reader holds; fatal reports for a read error
// or no memory. `pdf` may be null: nothing is then reported.
PDF_image *PDF_open_PNG(PDF *pdf, const char *filename)
{
    pdf_refusal_clear();
    // A document that failed takes nothing more (a null document is the
    // caller's look at a file, with nothing reported).
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image =
        pdf_open_image_file(pdf, filename, "PNG", "PDF_open_PNG", sizeof(pdf_png_file),
                            offsetof(pdf_png_file, input_buffer), pdf_png_input_buffer);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<pdf_png_file *>(image);
    image->close = pdf_png_close;
    std::memset(file->index_alpha, 255, sizeof file->index_alpha);

    Input in(image->fp);
    Scan scan = scan_chunks(in, file);
    if (scan == Scan::refused && in.failed())
        scan = Scan::read_error;
    // A failing input and a lack of memory are no faults of the file:
    // they are reported, not given as its reason.
    if (scan == Scan::read_error || scan == Scan::out_of_memory)
        pdf_refusal_clear();
    if (scan != Scan::accepted) {
        if (pdf != nullptr && scan == Scan::read_error)
            pdf_png_read_error(pdf, file);
        if (pdf != nullptr && scan == Scan::out_of_memory)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for PNG file %s", name);
        if (pdf != nullptr && scan == Scan::interlaced_too_large) {
            std::uint64_t bytes = interlaced_bytes(file);
            pdf_error(pdf, PDF_WARNING,
                      "PNG file %s is interlaced and %u by %u pixels: decoding it takes "
                      "%llu MB, more than the %llu MB this reader holds",
                      name, file->width, file->height,
                      static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20),
                      static_cast<unsigned long long>(pdf_png_interlaced_limit >> 20));
        }
        pdf_close_image_file(pdf, image);
        return nullptr;
    }
    describe(file);
    image->pictures = 1;

    image->src.private_data = file;
    if (file->decode_colour) {
        image->src.init = pdf_png_decode_init;
        image->src.fill = pdf_png_decode_fill;
        image->src.terminate = pdf_png_decode_terminate;
    } else {
        // The IDAT data are a zlib stream of filtered rows, which PDF's
        // Flate filter with the PNG predictors reads as it is.
        image->src.init = idat_init;
        image->src.fill = idat_fill;
        image->src.terminate = run_terminate;
    }
    if (image->icc_components != 0) {
        image->icc.init = icc_init;
        image->icc.fill = icc_fill;
        image->icc.terminate = icc_terminate;
        image->icc.private_data = file;
    }
    return image;
}

void pdf_png_release_held(pdf_png_file *file)
{
    PDF_free(file->held);
    file->held = nullptr;
    file->held_size = 0;
    file->held_capacity = 0;
    file->held_complete = false;
}

void pdf_png_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    pdf_png_release_held(reinterpret_cast<pdf_png_file *>(image));
    pdf_close_image_file(pdf, image);
}

namespace {

// ---------------------------------------------------------------------------
// The IDAT source: the data of the IDAT chunks, one after the other, from
// the first to the chunk that follows them. Each run reads the file anew.
// ---------------------------------------------------------------------------

struct idat_run {
    std::uint32_t left;  // bytes of the current chunk still to come
    uLong crc;           // of the current chunk so far
    std::uint64_t total; // IDAT data copied
    bool started;        // past the first chunk's header
    bool ended;
    unsigned char data[pdf_png_chunk];
};

// The file no longer holds the image data the open checked: the stream
// written so far is no whole zlib stream, and the document fails.
void report_change(PDF *pdf, const pdf_png_file *file)
{
    pdf_error(pdf, PDF_FATAL_ERROR,
              "PNG file %s has changed since it was opened: its image data are no longer the "
              "ones checked",
              file->image.filename != nullptr ? file->image.filename : "");
}

void idat_init(PDF *pdf, PDF_data_source *src)
{
    pdf_png_file *file = pdf_png_of(src);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    src->buffer_start = static_cast<unsigned char *>(
        pdf_malloc_head(sizeof(idat_run), offsetof(idat_run, data), "idat_init"));
    src->buffer_length = src->buffer_start != nullptr ? static_cast<long>(sizeof(idat_run)) : 0;
    if (src->buffer_start == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for PNG file %s",
                  file->image.filename != nullptr ? file->image.filename : "");
        return;
    }
    pdf_rewind_input(file->image.fp, file->first_idat);
}

// The IDAT data as the file holds them now, each chunk's CRC checked and
// their total compared with what the open found: data that changed since
// (a file cut, rewritten or replaced in place) fail the document instead
// of passing as a stream no reader can decode.
int idat_fill(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<idat_run *>(src->buffer_start);
    if (run == nullptr)
        return 0;
    pdf_png_file *file = pdf_png_of(src);
    FILE *fp = file->image.fp;
    while (!run->ended) {
        if (run->left == 0) {
            // The CRC of the chunk before, then the next chunk's header.
            std::size_t want = run->started ? 12 : 8;
            unsigned char both[12];
            std::size_t got = pdf_read_bytes(both, want, fp);
            run->ended = got < want;
            if (run->ended) {
                if (std::ferror(fp) != 0)
                    pdf_png_read_error(pdf, file);
                else
                    report_change(pdf, file);
                break;
            }
            const unsigned char *head = both + want - 8;
            if (run->started && be32(both) != run->crc) {
                run->ended = true;
                report_change(pdf, file);
                break;
            }
            run->started = true;
            if (!is_type(head + 4, "IDAT")) {
                run->ended = true;
                if (run->total != file->idat_bytes)
                    report_change(pdf, file);
                break;
            }
            run->left = be32(head);
            run->crc = crc32(crc32(0L, nullptr, 0), head + 4, 4);
            continue;
        }
        std::size_t want = run->left < sizeof run->data ? run->left : sizeof run->data;
        std::size_t got = pdf_read_bytes(run->data, want, fp);
        run->left -= static_cast<std::uint32_t>(got);
        run->total += got;
        run->crc = crc32(run->crc, run->data, static_cast<uInt>(got));
        if (run->total > file->idat_bytes || got < want) {
            run->ended = true;
            if (std::ferror(fp) != 0)
                pdf_png_read_error(pdf, file);
            else
                report_change(pdf, file);
            break;
        }
        if (got > 0) {
            src->next_byte = run->data;
            src->bytes_available = static_cast<long>(got);
            return 1;
        }
    }
    return 0;
}

void run_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

// ---------------------------------------------------------------------------
// The ICC source: iCCP's zlib stream inflated from the file, again on every
// run, so the profile is never held.
// ---------------------------------------------------------------------------

struct icc_run {
    z_stream z;
    long left; // compressed bytes still in the file
    bool ended;
    unsigned char in[8192];
    unsigned char out[pdf_png_chunk];
};

void icc_init(PDF *pdf, PDF_data_source *src)
{
    pdf_png_file *file = pdf_png_of(src);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *run = static_cast<icc_run *>(PDF_malloc(sizeof(icc_run), "icc_init"));
    if (run != nullptr) {
        run->z.zalloc = pdf_zalloc;
        run->z.zfree = pdf_zfree;
        run->z.opaque = const_cast<char *>("icc_init");
        if (inflateInit(&run->z) != Z_OK) {
            PDF_free(run);
            run = nullptr;
        }
    }
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(icc_run)) : 0;
    if (run == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for the profile of PNG file %s",
                  file->image.filename != nullptr ? file->image.filename : "");
        return;
    }
    run->left = file->iccp_length;
    pdf_rewind_input(file->image.fp, file->iccp_data);
}

int icc_fill(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<icc_run *>(src->buffer_start);
    if (run == nullptr)
        return 0;
    pdf_png_file *file = pdf_png_of(src);
    while (!run->ended) {
        if (run->z.avail_in == 0) {
            if (run->left == 0)
                break;
            std::size_t want = run->left < static_cast<long>(sizeof run->in)
                                   ? static_cast<std::size_t>(run->left)
                                   : sizeof run->in;
            std::size_t got = pdf_read_bytes(run->in, want, file->image.fp);
            if (got == 0) {
                if (std::ferror(file->image.fp) != 0)
                    pdf_png_read_error(pdf, file);
                break;
            }
            run->left -= static_cast<long>(got);
            run->z.next_in = run->in;
            run->z.avail_in = static_cast<uInt>(got);
        }
        run->z.next_out = run->out;
        run->z.avail_out = sizeof run->out;
        int status = inflate(&run->z, Z_NO_FLUSH);
        // A profile that no longer inflates (the file changed) is cut.
        if (status != Z_OK)
            run->ended = true;
        std::size_t produced = sizeof run->out - run->z.avail_out;
        if (produced > 0) {
            src->next_byte = run->out;
            src->bytes_available = static_cast<long>(produced);
            return 1;
        }
    }
    return 0;
}

void icc_terminate(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<icc_run *>(src->buffer_start);
    if (run != nullptr)
        inflateEnd(&run->z);
    run_terminate(pdf, src);
}

} // namespace
