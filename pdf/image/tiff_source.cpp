// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// tiff_source.cpp - the TIFF reader's sources: carried bytes, joined JPEG strips, decoded rows.
#include "tiff_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void no_memory(PDF *pdf, const pdf_tiff_file *file)
{
    pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for TIFF file %s",
              pdf_tiff_name(file));
}

void read_error(PDF *pdf, const pdf_tiff_file *file)
{
    pdf_error(pdf, PDF_FATAL_ERROR, "Read error on TIFF file %s", pdf_tiff_name(file));
}

// ---------------------------------------------------------------------------
// The carried bytes: one run of the file, or the joined JPEG strips.
// ---------------------------------------------------------------------------

enum Piece { PIECE_HEADER, PIECE_DATA, PIECE_MARKER, PIECE_END, PIECE_DONE };

struct carry_run {
    pdf_tiff_file *file;
    int piece;
    std::uint32_t strip;
    std::uint64_t left; // bytes of the file's run still to come
    std::uint64_t at;   // where they begin
    unsigned char marker[2];
    pdf_tiff_window window;
};

unsigned char reversed(unsigned char b)
{
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void start_run(carry_run *run, std::uint64_t offset, std::uint64_t length)
{
    run->at = offset;
    run->left = length;
}

// The bytes at `offset` of the file, read at that offset: the strips lie
// all over the file, and a buffered stream would read its whole buffer
// anew for each. `failed` is set when the system reports an error.
std::size_t read_piece(int fd, unsigned char *to, std::size_t n, std::uint64_t offset, bool *failed)
{
    std::size_t done = 0;
    while (done < n && offset + done <= static_cast<std::uint64_t>(INT64_MAX)) {
        ssize_t got = pread(fd, to + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *failed = got < 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

bool pdf_tiff_window_read(pdf_tiff_window *w, std::uint64_t offset, unsigned char *to,
                          std::size_t n, bool *failed)
{
    if (n > sizeof w->data)
        return false;
    if (offset < w->base || offset - w->base + n > w->length) {
        w->base = offset;
        w->length = read_piece(w->fd, w->data, sizeof w->data, offset, failed);
        if (n > w->length)
            return false;
    }
    std::memcpy(to, w->data + (offset - w->base), n);
    return true;
}

unsigned char *pdf_tiff_window_at(pdf_tiff_window *w, std::uint64_t offset, std::size_t n,
                                  std::size_t *got, bool *failed)
{
    if (offset < w->base || offset - w->base >= w->length) {
        w->base = offset;
        w->length = read_piece(w->fd, w->data, sizeof w->data, offset, failed);
    }
    std::size_t have = offset - w->base < w->length ? w->length - (offset - w->base) : 0;
    *got = have < n ? have : n;
    return w->data + (offset - w->base);
}

void pdf_tiff_carry_init(PDF *pdf, PDF_data_source *src)
{
    pdf_tiff_file *file = pdf_tiff_of(src);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *run = static_cast<carry_run *>(PDF_malloc(sizeof(carry_run), "pdf_tiff_carry_init"));
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(carry_run)) : 0;
    if (run == nullptr) {
        no_memory(pdf, file);
        return;
    }
    run->file = file;
    run->window.fd = fileno(file->image.fp);
    if (file->mode == TIFF_CARRY_JPEG) {
        run->piece = PIECE_HEADER;
    } else {
        run->piece = PIECE_DATA;
        start_run(run, file->data_offset, file->data_length);
    }
}

int pdf_tiff_carry_fill(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<carry_run *>(src->buffer_start);
    if (run == nullptr)
        return 0;
    pdf_tiff_file *file = run->file;
    bool jpeg = file->mode == TIFF_CARRY_JPEG;
    for (;;) {
        switch (run->piece) {
        case PIECE_HEADER:
            run->piece = PIECE_DATA;
            run->strip = 0;
            start_run(run, file->jpeg.data[0], file->jpeg.data[1]);
            src->next_byte = file->jpeg.header;
            src->bytes_available = static_cast<long>(file->jpeg.header_length);
            return 1;
        case PIECE_DATA: {
            if (run->left == 0) {
                if (!jpeg) {
                    run->piece = PIECE_DONE;
                } else if (run->strip + 1 < file->jpeg.strips) {
                    // Between two strips, a restart marker: the decoder
                    // begins the next interval (the next strip) afresh.
                    run->marker[0] = 0xFF;
                    run->marker[1] = static_cast<unsigned char>(0xD0 + run->strip % 8);
                    run->piece = PIECE_MARKER;
                } else {
                    run->piece = PIECE_END;
                }
                continue;
            }
            // The bytes go out from the window itself, without a copy.
            std::size_t want = run->left < sizeof run->window.data
                                   ? static_cast<std::size_t>(run->left)
                                   : sizeof run->window.data;
            bool failed = false;
            std::size_t got = 0;
            unsigned char *at = pdf_tiff_window_at(&run->window, run->at, want, &got, &failed);
            run->left -= got;
            run->at += got;
            if (got == 0) {
                // The file changed since it was opened: what is there has
                // gone in, and the stream ends.
                if (failed)
                    read_error(pdf, file);
                run->left = 0;
                run->piece = jpeg ? PIECE_END : PIECE_DONE;
                run->strip = file->jpeg.strips;
                continue;
            }
            // Each byte of the window goes out once, so fax data stored the
            // other way round are turned where they lie.
            if (file->reverse_bits) {
                for (std::size_t i = 0; i < got; ++i)
                    at[i] = reversed(at[i]);
            }
            src->next_byte = at;
            src->bytes_available = static_cast<long>(got);
            return 1;
        }
        case PIECE_MARKER:
            ++run->strip;
            run->piece = PIECE_DATA;
            start_run(run, file->jpeg.data[2 * run->strip], file->jpeg.data[2 * run->strip + 1]);
            src->next_byte = run->marker;
            src->bytes_available = 2;
            return 1;
        case PIECE_END:
            run->marker[0] = 0xFF;
            run->marker[1] = 0xD9;
            run->piece = PIECE_DONE;
            src->next_byte = run->marker;
            src->bytes_available = 2;
            return 1;
        default:
            return 0;
        }
    }
}

namespace {

// ---------------------------------------------------------------------------
// The decoded rows.
// ---------------------------------------------------------------------------

struct decode_run {
    pdf_tiff_file *file;
    PDF *pdf;
    bool opacity; // this run writes the alpha samples
    pdf_flate_rows *flate;
    std::uint32_t y; // the next row of the page
    // Decoded samples: one row of each plane (strips, pixels together),
    // or a band of rows (tiles, planes apart, the RGBA conversion).
    unsigned char *raw;
    std::size_t plane_row; // bytes of one decoded row of one plane
    int planes;            // planes held apart
    std::uint32_t band_first;
    std::uint32_t band_rows;   // rows the band holds (0: none yet)
    std::uint32_t band_height; // rows a band takes: a strip's or a tile's
    unsigned char *tile;       // one tile, as libtiff reads it
    TIFFRGBAImage rgba;
    bool rgba_begun;
    std::uint32_t skip_to; // after a failure: rows before it are filled, not decoded
    std::size_t out_bytes; // the samples of one row written
    int filter;            // the PNG filter of the rows: 0 None, 2 Up
    unsigned char *current;
    unsigned char *previous;
    unsigned char *out;
    bool warned;
    bool by_rows; // strips of pixels stored together, read a row at a time
};

// A sample of `bits` bits (1, 2, 4, 8 or 16) at index `i` of a row; 16-bit
// samples come in the host's order.
inline unsigned get_sample(const unsigned char *row, std::size_t i, int bits)
{
    switch (bits) {
    case 8:
        return row[i];
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    default: {
        std::size_t bit = i * static_cast<std::size_t>(bits);
        unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        return (static_cast<unsigned>(row[bit / 8]) >> shift) & ((1u << bits) - 1u);
    }
    }
}

// Puts a sample as PDF reads it: packed from the most significant bit,
// 16-bit ones big-endian. The row starts zeroed for packed samples.
inline void put_sample(unsigned char *row, std::size_t i, int bits, unsigned v)
{
    switch (bits) {
    case 8:
        row[i] = static_cast<unsigned char>(v);
        break;
    case 16:
        row[2 * i] = static_cast<unsigned char>(v >> 8);
        row[2 * i + 1] = static_cast<unsigned char>(v);
        break;
    default: {
        std::size_t bit = i * static_cast<std::size_t>(bits);
        unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (v << shift));
        break;
    }
    }
}

// What a row that could not be decoded shows: white, or transparent.
unsigned char blank_byte(const decode_run *run)
{
    const pdf_tiff_file *file = run->file;
    if (run->opacity)
        return 0;
    if (file->mode == TIFF_DECODE_RGBA)
        return 0xFF;
    switch (file->photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
        return 0xFF;
    default:
        return 0; // 0 is white where 0 is white, ink free, the first entry
    }
}

void warn_damaged(decode_run *run)
{
    if (run->warned)
        return;
    run->warned = true;
    if (run->file->read_error)
        read_error(run->pdf, run->file);
    else
        pdf_error(run->pdf, PDF_WARNING,
                  "TIFF file %s is damaged or cut short: only what could be decoded is drawn",
                  pdf_tiff_name(run->file));
}

// The band of rows holding row y: a strip of every plane, a row of tiles,
// or the RGBA conversion's rows of a strip or tile row. False when
// decoding it failed (what did decode stays).
bool load_band(decode_run *run, std::uint32_t y)
{
    pdf_tiff_file *file = run->file;
    TIFF *tif = file->tif;
    std::uint32_t first = y - y % run->band_height;
    std::uint32_t rows =
        file->height - first < run->band_height ? file->height - first : run->band_height;
    run->band_first = first;
    run->band_rows = rows;
    std::size_t band_plane = run->plane_row * run->band_height;
    bool ok = true;
    if (file->mode == TIFF_DECODE_RGBA) {
        run->rgba.row_offset = static_cast<int>(first);
        run->rgba.col_offset = 0;
        ok = TIFFRGBAImageGet(&run->rgba, reinterpret_cast<std::uint32_t *>(run->raw), file->width,
                              rows) == 1;
    } else if (!file->tiled) {
        for (int p = 0; p < run->planes; ++p) {
            std::uint32_t strip = TIFFComputeStrip(tif, first, static_cast<std::uint16_t>(p));
            tmsize_t want = static_cast<tmsize_t>(run->plane_row * rows);
            if (TIFFReadEncodedStrip(
                    tif, strip, run->raw + band_plane * static_cast<std::size_t>(p), want) < want)
                ok = false;
        }
    } else {
        // Tiles across the band, each copied into its place in the rows.
        // A tile's width is a multiple of 16, so even packed samples of a
        // tile begin on a byte of the row.
        std::size_t tile_row = static_cast<std::size_t>(TIFFTileRowSize(tif));
        std::size_t pixel_bits =
            static_cast<std::size_t>(run->planes > 1 ? 1 : file->samples) * file->bits;
        for (int p = 0; p < run->planes; ++p) {
            for (std::uint32_t x = 0; x < file->width; x += file->tile_width) {
                if (TIFFReadTile(tif, run->tile, x, first, 0, static_cast<std::uint16_t>(p)) < 0) {
                    ok = false;
                    std::memset(run->tile, blank_byte(run),
                                static_cast<std::size_t>(TIFFTileSize(tif)));
                }
                std::size_t columns =
                    file->width - x < file->tile_width ? file->width - x : file->tile_width;
                std::size_t at = x * pixel_bits / 8;
                std::size_t n = (columns * pixel_bits + 7) / 8;
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(run->raw + band_plane * static_cast<std::size_t>(p) +
                                    r * run->plane_row + at,
                                run->tile + r * tile_row, n);
            }
        }
    }
    return ok;
}

// The decoded samples of row y, into `current`, as the run writes them.
void make_row(decode_run *run, std::uint32_t y)
{
    pdf_tiff_file *file = run->file;
    unsigned char *to = run->current;
    bool failed = y < run->skip_to;
    const unsigned char *planes[16] = {};

    if (!failed && run->by_rows) {
        if (TIFFReadScanline(file->tif, run->raw, y, 0) < 0) {
            failed = true;
            // The rest of the strip would fail in turn, each row reading
            // it again: it is passed over.
            std::uint32_t next = (y / file->rows_per_strip + 1) * file->rows_per_strip;
            run->skip_to = next > y + 1 ? next : y + 1;
        }
        planes[0] = run->raw;
    } else if (!failed) {
        if (run->band_rows == 0 || y < run->band_first || y >= run->band_first + run->band_rows) {
            if (!load_band(run, y))
                warn_damaged(run);
        }
        std::size_t band_plane = run->plane_row * run->band_height;
        for (int p = 0; p < run->planes; ++p)
            planes[p] = run->raw + band_plane * static_cast<std::size_t>(p) +
                        (y - run->band_first) * run->plane_row;
    }
    if (failed) {
        warn_damaged(run);
        std::memset(to, blank_byte(run), run->out_bytes);
        return;
    }

    std::size_t width = file->width;
    if (file->mode == TIFF_DECODE_RGBA) {
        const unsigned char *px = planes[0];
        for (std::size_t x = 0; x < width; ++x, px += 4) {
            std::uint32_t abgr;
            std::memcpy(&abgr, px, 4);
            unsigned a = TIFFGetA(abgr);
            if (run->opacity) {
                to[x] = static_cast<unsigned char>(a);
                continue;
            }
            unsigned rgb[3] = {TIFFGetR(abgr), TIFFGetG(abgr), TIFFGetB(abgr)};
            for (int c = 0; c < 3; ++c) {
                // The conversion premultiplies by the alpha; PDF's soft
                // mask wants the colour as it stands.
                unsigned v = rgb[c];
                if (file->alpha_sample >= 0 && a != 0 && a != 255)
                    v = v >= a ? 255 : (v * 255 + a / 2) / a;
                to[3 * x + static_cast<std::size_t>(c)] = static_cast<unsigned char>(v);
            }
        }
        return;
    }

    int bits = file->bits;
    bool together = run->planes == 1;
    std::size_t samples = file->samples;
    // Whole rows as they stand: the samples are the colours, packed.
    if (!run->opacity && together && samples == file->colours && !file->swap16) {
        std::memcpy(to, planes[0], run->out_bytes);
        return;
    }
    if (bits < 8)
        std::memset(to, 0, run->out_bytes);
    unsigned top = bits == 16 ? 65535u : (1u << bits) - 1u;
    auto sample = [&](std::size_t x, std::size_t s) {
        return together ? get_sample(planes[0], x * samples + s, bits)
                        : get_sample(planes[s], x, bits);
    };
    std::size_t colours = file->colours;
    if (run->opacity) {
        std::size_t a = static_cast<std::size_t>(file->alpha_sample);
        for (std::size_t x = 0; x < width; ++x)
            put_sample(to, x, bits, sample(x, a));
        return;
    }
    bool premultiplied = file->alpha_sample >= 0 && file->associated && bits >= 8;
    for (std::size_t x = 0; x < width; ++x) {
        unsigned a = premultiplied ? sample(x, static_cast<std::size_t>(file->alpha_sample)) : top;
        for (std::size_t c = 0; c < colours; ++c) {
            unsigned v = sample(x, c);
            if (a != top && a != 0) {
                std::uint64_t scaled = (static_cast<std::uint64_t>(v) * top + a / 2) / a;
                v = scaled > top ? top : static_cast<unsigned>(scaled);
            }
            put_sample(to, x * colours + c, bits, v);
        }
    }
}

bool next_row(void *context, const unsigned char **row, std::size_t *length)
{
    auto *run = static_cast<decode_run *>(context);
    if (run->y >= run->file->height)
        return false;
    make_row(run, run->y);
    ++run->y;
    unsigned char *out = run->out;
    out[0] = static_cast<unsigned char>(run->filter);
    if (run->filter == 2) {
        const unsigned char *__restrict current = run->current;
        const unsigned char *__restrict previous = run->previous;
        unsigned char *__restrict filtered = out + 1;
        for (std::size_t i = 0; i < run->out_bytes; ++i)
            filtered[i] = static_cast<unsigned char>(current[i] - previous[i]);
        std::swap(run->current, run->previous);
    } else {
        std::memcpy(out + 1, run->current, run->out_bytes);
    }
    *row = out;
    *length = run->out_bytes + 1;
    return true;
}

void *allocate(std::size_t size, bool *failed)
{
    void *block = PDF_malloc(size > 0 ? size : 1, "pdf_tiff_decode_init");
    if (block == nullptr)
        *failed = true;
    return block;
}

} // namespace

std::uint64_t pdf_tiff_band_bytes(const pdf_tiff_file *file)
{
    std::uint64_t height = file->tiled ? file->tile_height : file->rows_per_strip;
    if (height > file->height)
        height = file->height;
    if (file->mode == TIFF_DECODE_RGBA)
        return height * file->width * 4;
    if (!file->tiled && file->planar == PLANARCONFIG_CONTIG)
        return 0;
    std::uint64_t row =
        (static_cast<std::uint64_t>(file->width) * file->samples * file->bits + 7) / 8;
    return height * (row + 8) + (file->tiled ? static_cast<std::uint64_t>(file->tile_width) *
                                                   file->tile_height * file->samples * 2
                                             : 0);
}

void pdf_tiff_decode_init(PDF *pdf, PDF_data_source *src)
{
    pdf_tiff_file *file = pdf_tiff_of(src);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *run = static_cast<decode_run *>(PDF_malloc(sizeof(decode_run), "pdf_tiff_decode_init"));
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(decode_run)) : 0;
    if (run == nullptr) {
        no_memory(pdf, file);
        return;
    }
    run->file = file;
    run->pdf = pdf;
    run->opacity = src == &file->alpha.src;
    TIFF *tif = file->tif;
    const PDF_image *target = run->opacity ? &file->alpha : &file->image;
    std::uint64_t bits = static_cast<std::uint64_t>(file->width) * target->components *
                         static_cast<unsigned>(target->bpc);
    run->out_bytes = static_cast<std::size_t>((bits + 7) / 8);
    run->filter = target->bpc >= 8 && target->indexed == 0 ? 2 : 0;
    bool rgba = file->mode == TIFF_DECODE_RGBA;
    bool separate = file->planar == PLANARCONFIG_SEPARATE && file->samples > 1;
    run->planes = separate && !rgba ? file->samples : 1;
    if (rgba)
        run->plane_row = static_cast<std::size_t>(file->width) * 4;
    else
        run->plane_row = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(file->width) * (separate ? 1 : file->samples) * file->bits +
             7) /
            8);
    run->band_height = file->tiled ? file->tile_height : file->rows_per_strip;
    if (run->band_height > file->height)
        run->band_height = file->height;
    bool by_rows = !rgba && !file->tiled && !separate;
    run->by_rows = by_rows;
    std::size_t held =
        by_rows ? run->plane_row
                : run->plane_row * run->band_height * static_cast<std::size_t>(run->planes);

    bool failed = false;
    // A scanline as libtiff hands it over may be a few bytes longer than
    // the samples (a JPEG page's rows in RGB); the buffer takes its size.
    if (by_rows) {
        tmsize_t scanline = TIFFScanlineSize(tif);
        if (scanline > 0 && static_cast<std::size_t>(scanline) > held)
            held = static_cast<std::size_t>(scanline);
    }
    run->raw = static_cast<unsigned char *>(allocate(held + 16, &failed));
    if (file->tiled && !rgba) {
        tmsize_t tile = TIFFTileSize(tif);
        run->tile = static_cast<unsigned char *>(
            allocate(tile > 0 ? static_cast<std::size_t>(tile) : 1, &failed));
    }
    run->current = static_cast<unsigned char *>(allocate(run->out_bytes, &failed));
    run->previous = static_cast<unsigned char *>(allocate(run->out_bytes, &failed));
    run->out = static_cast<unsigned char *>(allocate(run->out_bytes + 1, &failed));
    pdf_flate_effort effort = run->opacity                              ? FLATE_RUNS
                              : target->bpc < 8 || target->indexed != 0 ? FLATE_THOROUGH
                                                                        : FLATE_QUICK;
    run->flate = pdf_flate_rows_begin(effort, pdf_tiff_chunk, "pdf_tiff_decode_init");
    if (failed || run->flate == nullptr) {
        no_memory(pdf, file);
        pdf_flate_rows_end(run->flate);
        run->flate = nullptr;
        return;
    }
    std::memset(run->previous, 0, run->out_bytes);
    if (rgba) {
        char why[1024];
        if (TIFFRGBAImageBegin(&run->rgba, tif, 0, why) == 1) {
            run->rgba_begun = true;
            // The stored picture, rows from the top as the file keeps them:
            // the orientation is the caller's to apply.
            run->rgba.req_orientation = ORIENTATION_TOPLEFT;
            run->rgba.orientation = ORIENTATION_TOPLEFT;
        } else {
            run->skip_to = file->height;
        }
    }
}

int pdf_tiff_decode_fill(PDF *, PDF_data_source *src)
{
    auto *run = reinterpret_cast<decode_run *>(src->buffer_start);
    if (run == nullptr || run->flate == nullptr)
        return 0;
    return pdf_flate_fill(run->flate, src, next_row, run);
}

void pdf_tiff_source_terminate(PDF *, PDF_data_source *src)
{
    pdf_tiff_file *file = pdf_tiff_of(src);
    if (file != nullptr && src->buffer_start != nullptr) {
        bool decoding = src->init == pdf_tiff_decode_init;
        if (decoding) {
            auto *run = reinterpret_cast<decode_run *>(src->buffer_start);
            if (run->rgba_begun)
                TIFFRGBAImageEnd(&run->rgba);
            pdf_flate_rows_end(run->flate);
            PDF_free(run->raw);
            PDF_free(run->tile);
            PDF_free(run->current);
            PDF_free(run->previous);
            PDF_free(run->out);
        }
        PDF_free(src->buffer_start);
    }
    src->buffer_start = nullptr;
    src->buffer_length = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}
