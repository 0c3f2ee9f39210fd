// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// png_decode.cpp - the PNG decoding source: libpng's rows split into colour and opacity,
// re-deflated.
//
// libpng reports errors by longjmp. Every frame between a setjmp here and
// a call into libpng is plain C-style code (this file's routines and
// pdf_flate_fill), with no object that has a destructor, and everything a
// run needs after a longjmp lives in its heap record, not in locals.
#include "png_internal.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

enum class Mode {
    colour,       // the colour samples, without any alpha channel
    alpha,        // the alpha channel's samples
    palette_alpha // the palette's opacity, by index
};

struct decode_run {
    png_structp png;
    png_infop info;
    pdf_png_file *file;
    Mode mode;
    pdf_flate_rows *flate;
    std::uint32_t rows_written;
    std::size_t decoded_bytes; // a row as libpng hands it over
    std::size_t sample_bytes;  // a row of the samples written
    unsigned char *decoded;    // libpng's row, or every row of an Adam7 image
    bool whole;                // `decoded` holds the whole picture (Adam7)
    bool picture_ready;        // ... and it has been decoded
    int passes;
    int filter;              // the PNG filter of the rows written: 0 None, 2 Up
    unsigned char *current;  // the samples of the row being written
    unsigned char *previous; // those of the row before (zeros at first)
    unsigned char *out;      // the filter byte and the filtered samples
    bool rows_done;          // no more rows will be decoded
    // The colour samples deflated beside the opacity (alpha mode, when the
    // colour samples are decoded too): their rows, Up filtered, go into the
    // file's held stream while it stays within pdf_png_held_limit.
    bool pairing;
    pdf_flate_rows *colour_flate;
    std::size_t colour_bytes;
    unsigned char *colour_current;
    unsigned char *colour_previous;
    unsigned char *colour_out;
    // The colour source of a file whose stream is held: handed out whole.
    bool from_held;
    bool reported;      // the failure has been reported
    bool read_error;    // a read of the file failed
    bool out_of_memory; // an allocation failed
    char message[128];  // libpng's last error message
};

// ---- libpng's callbacks ---------------------------------------------------

void on_error(png_structp png, png_const_charp message)
{
    auto *run = static_cast<decode_run *>(png_get_error_ptr(png));
    std::snprintf(run->message, sizeof run->message, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

png_voidp on_malloc(png_structp png, png_alloc_size_t size)
{
    void *block = PDF_malloc(size, "libpng");
    if (block == nullptr)
        static_cast<decode_run *>(png_get_mem_ptr(png))->out_of_memory = true;
    return block;
}

void on_free(png_structp, png_voidp block) { PDF_free(block); }

void on_read(png_structp png, png_bytep data, png_size_t length)
{
    auto *run = static_cast<decode_run *>(png_get_io_ptr(png));
    FILE *fp = run->file->image.fp;
    if (pdf_read_bytes(data, length, fp) < length) {
        run->read_error = std::ferror(fp) != 0;
        png_error(png, "the file ends inside its image data");
    }
}

// ---- rows -------------------------------------------------------------------

// Decodes an Adam7 picture whole: each pass's pixels are combined into
// the rows the passes before have filled.
void decode_picture(decode_run *run)
{
    for (int pass = 0; pass < run->passes; ++pass)
        for (std::uint32_t y = 0; y < run->file->height; ++y)
            png_read_row(run->png, run->decoded + y * run->decoded_bytes, nullptr);
    run->picture_ready = true;
}

// The samples of the row to write, from the decoded row.
void take_samples(decode_run *run, const unsigned char *__restrict row)
{
    unsigned char *__restrict to = run->current;
    std::uint32_t width = run->file->width;
    switch (run->mode) {
    case Mode::colour:
        std::memcpy(to, row, run->sample_bytes);
        break;
    case Mode::palette_alpha:
        for (std::uint32_t x = 0; x < width; ++x)
            to[x] = run->file->index_alpha[row[x]];
        break;
    case Mode::alpha: {
        // Grey+alpha or RGBA, 8 or 16 bits: the last sample of each pixel.
        std::size_t sample = run->file->depth == 16 ? 2 : 1;
        std::size_t pixel = (run->file->color_type == PNG_RGB_ALPHA ? 4u : 2u) * sample;
        const unsigned char *from = row + pixel - sample;
        if (sample == 1) {
            for (std::uint32_t x = 0; x < width; ++x, from += pixel)
                to[x] = *from;
        } else {
            for (std::uint32_t x = 0; x < width; ++x, from += pixel) {
                to[2 * x] = from[0];
                to[2 * x + 1] = from[1];
            }
        }
        break;
    }
    }
}

// The row as a PNG predictor row: its filter byte, then the samples, Up
// filtered (each byte less the one above it) or as they are. The loop
// works on local pointers that cannot alias, so the compiler keeps them
// in registers.
void filter_row(decode_run *run)
{
    unsigned char *__restrict out = run->out + 1;
    const unsigned char *__restrict current = run->current;
    const unsigned char *__restrict previous = run->previous;
    std::size_t n = run->sample_bytes;
    run->out[0] = static_cast<unsigned char>(run->filter);
    if (run->filter == 2) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(current[i] - previous[i]);
        run->previous = run->current;
        run->current = const_cast<unsigned char *>(previous);
    } else {
        std::memcpy(out, current, n);
    }
}

// Appends deflated colour bytes to the file's held stream, doubling its
// block; gives the stream up (and the pairing with it) past the limit.
bool hold(void *context, const unsigned char *bytes, std::size_t n)
{
    auto *run = static_cast<decode_run *>(context);
    pdf_png_file *file = run->file;
    if (file->held_size + n > pdf_png_held_limit) {
        pdf_png_release_held(file);
        run->pairing = false;
        return false;
    }
    if (file->held_size + n > file->held_capacity) {
        std::size_t capacity = file->held_capacity > 0 ? file->held_capacity : 64 * 1024;
        while (capacity < file->held_size + n)
            capacity *= 2;
        auto *block = static_cast<unsigned char *>(PDF_malloc(capacity, "pdf_png_decode_fill"));
        if (block == nullptr) {
            run->out_of_memory = true;
            png_error(run->png, "no memory for the colour samples");
        }
        if (file->held_size > 0)
            std::memcpy(block, file->held, file->held_size);
        PDF_free(file->held);
        file->held = block;
        file->held_capacity = capacity;
    }
    std::memcpy(file->held + file->held_size, bytes, n);
    file->held_size += n;
    return true;
}

// The colour samples of the decoded row (all but its last sample per
// pixel), Up filtered as the colour source filters them, deflated into the
// held stream; after the last row the held stream is ended.
void pair_colour(decode_run *run, const unsigned char *__restrict row)
{
    std::size_t sample = run->file->depth == 16 ? 2 : 1;
    std::size_t pixel = (run->file->color_type == PNG_RGB_ALPHA ? 4u : 2u) * sample;
    std::size_t colour = pixel - sample;
    unsigned char *__restrict to = run->colour_current;
    std::uint32_t width = run->file->width;
    if (colour == 3) {
        for (std::uint32_t x = 0; x < width; ++x, row += 4, to += 3) {
            to[0] = row[0];
            to[1] = row[1];
            to[2] = row[2];
        }
    } else {
        for (std::uint32_t x = 0; x < width; ++x, row += pixel, to += colour)
            std::memcpy(to, row, colour);
    }
    unsigned char *__restrict out = run->colour_out + 1;
    const unsigned char *__restrict current = run->colour_current;
    const unsigned char *__restrict previous = run->colour_previous;
    run->colour_out[0] = 2;
    for (std::size_t i = 0; i < run->colour_bytes; ++i)
        out[i] = static_cast<unsigned char>(current[i] - previous[i]);
    run->colour_previous = run->colour_current;
    run->colour_current = const_cast<unsigned char *>(previous);
    if (run->pairing)
        pdf_flate_push(run->colour_flate, run->colour_out, run->colour_bytes + 1, hold, run);
}

// pdf_flate_fill's row source; may longjmp out through libpng.
bool next_row(void *context, const unsigned char **row, std::size_t *length)
{
    auto *run = static_cast<decode_run *>(context);
    if (run->rows_done || run->rows_written >= run->file->height) {
        // Every row has come: the colour stream beside them is whole.
        if (!run->rows_done && run->pairing && pdf_flate_push_end(run->colour_flate, hold, run) &&
            run->pairing)
            run->file->held_complete = true;
        run->rows_done = true;
        return false;
    }
    const unsigned char *decoded = run->decoded;
    if (run->whole) {
        if (!run->picture_ready)
            decode_picture(run);
        decoded += run->rows_written * run->decoded_bytes;
    } else {
        png_read_row(run->png, run->decoded, nullptr);
    }
    take_samples(run, decoded);
    if (run->pairing)
        pair_colour(run, decoded);
    filter_row(run);
    ++run->rows_written;
    *row = run->out;
    *length = run->sample_bytes + 1;
    return true;
}

// ---- set-up -------------------------------------------------------------------

unsigned char *allocate(decode_run *run, std::uint64_t size)
{
    if (size > SIZE_MAX) {
        run->out_of_memory = true;
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(
        PDF_malloc(static_cast<std::size_t>(size), "pdf_png_decode_init"));
    if (block == nullptr)
        run->out_of_memory = true;
    return block;
}

// Reads the file up to its first IDAT with libpng and sets up the
// transformations and the row buffers. False when that fails.
bool start(decode_run *run)
{
    pdf_png_file *file = run->file;
    run->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, run, on_error, on_warning, run,
                                        on_malloc, on_free);
    if (run->png == nullptr) {
        run->out_of_memory = true;
        return false;
    }
    run->info = png_create_info_struct(run->png);
    if (run->info == nullptr) {
        run->out_of_memory = true;
        return false;
    }
    if (setjmp(png_jmpbuf(run->png)) != 0)
        return false;

    pdf_rewind_input(file->image.fp, 0);
    png_set_read_fn(run->png, run, on_read);
    // The chunk scan has checked the CRC of every chunk this reads, which
    // any damage to the data shows; checking them again, and zlib's own
    // checksum of the inflated rows, would take a tenth of a run's time.
    png_set_crc_action(run->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(run->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(run->png, run->info);
    // The file must still be the one scanned at open, or the rows would
    // not be the ones the image's dictionary describes.
    if (png_get_image_width(run->png, run->info) != file->width ||
        png_get_image_height(run->png, run->info) != file->height ||
        png_get_bit_depth(run->png, run->info) != file->depth ||
        png_get_color_type(run->png, run->info) != file->color_type ||
        png_get_interlace_type(run->png, run->info) != file->interlaced)
        png_error(run->png, "the file has changed since it was opened");

    const PDF_image *target = run->mode == Mode::colour ? &file->image : &file->alpha;
    if (run->mode == Mode::colour && (file->color_type & PNG_COLOR_MASK_ALPHA) != 0)
        png_set_strip_alpha(run->png);
    if (run->mode == Mode::palette_alpha)
        png_set_packing(run->png);
    run->passes = file->interlaced != 0 ? png_set_interlace_handling(run->png) : 1;
    png_read_update_info(run->png, run->info);

    run->decoded_bytes = png_get_rowbytes(run->png, run->info);
    std::uint64_t bits = static_cast<std::uint64_t>(target->width) * target->components *
                         static_cast<unsigned>(target->bpc);
    run->sample_bytes = static_cast<std::size_t>((bits + 7) / 8);
    if (run->mode == Mode::colour && run->decoded_bytes != run->sample_bytes)
        png_error(run->png, "unexpected row size");

    // Palette indices gain nothing from a filter; samples of neighbouring
    // rows are alike often enough for Up to pay.
    run->filter = file->color_type == PNG_PALETTE && run->mode == Mode::colour ? 0 : 2;
    run->whole = file->interlaced != 0;
    run->decoded = allocate(run, static_cast<std::uint64_t>(run->decoded_bytes) *
                                     (run->whole ? file->height : 1));
    run->current = allocate(run, run->sample_bytes);
    run->previous = allocate(run, run->sample_bytes);
    run->out = allocate(run, run->sample_bytes + 1);
    if (run->pairing) {
        const PDF_image &image = file->image;
        std::uint64_t colour_bits = static_cast<std::uint64_t>(image.width) * image.components *
                                    static_cast<unsigned>(image.bpc);
        run->colour_bytes = static_cast<std::size_t>((colour_bits + 7) / 8);
        run->colour_current = allocate(run, run->colour_bytes);
        run->colour_previous = allocate(run, run->colour_bytes);
        run->colour_out = allocate(run, run->colour_bytes + 1);
        pdf_flate_effort effort = file->flat ? FLATE_THOROUGH : FLATE_QUICK;
        if (!run->out_of_memory) {
            run->colour_flate = pdf_flate_rows_begin(effort, pdf_png_chunk, "pdf_png_decode_init");
            run->out_of_memory = run->colour_flate == nullptr;
        }
    }
    return !run->out_of_memory;
}

void report(PDF *pdf, decode_run *run)
{
    if (run->reported)
        return;
    run->reported = true;
    const char *name = run->file->image.filename != nullptr ? run->file->image.filename : "";
    if (run->out_of_memory)
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for PNG file %s", name);
    else if (run->read_error)
        pdf_png_read_error(pdf, run->file);
    else
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't decode PNG file %s (%s): its image is cut short",
                  name, run->message);
}

} // namespace

void pdf_png_decode_init(PDF *pdf, PDF_data_source *src)
{
    pdf_png_file *file = pdf_png_of(src);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *run = static_cast<decode_run *>(PDF_malloc(sizeof(decode_run), "pdf_png_decode_init"));
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(decode_run)) : 0;
    if (run == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for PNG file %s",
                  file->image.filename != nullptr ? file->image.filename : "");
        return;
    }
    run->file = file;
    run->mode = src != &file->alpha.src           ? Mode::colour
                : file->color_type == PNG_PALETTE ? Mode::palette_alpha
                                                  : Mode::alpha;
    // The colour stream that the opacity's run held is handed out as it is.
    if (run->mode == Mode::colour && file->held_complete) {
        run->from_held = true;
        return;
    }
    // Each run of the opacity holds the colour stream anew.
    if (run->mode == Mode::alpha) {
        pdf_png_release_held(file);
        run->pairing = file->decode_colour;
    }
    // Opacity is mostly runs of one value, which zlib's run-length matching
    // finds in a fraction of the time its full search takes. How well the
    // file compressed tells how much the colour samples repeat.
    pdf_flate_effort effort = run->mode != Mode::colour ? FLATE_RUNS
                              : file->flat              ? FLATE_THOROUGH
                                                        : FLATE_QUICK;
    run->flate = pdf_flate_rows_begin(effort, pdf_png_chunk, "pdf_png_decode_init");
    if (run->flate == nullptr)
        run->out_of_memory = true;
    if (run->flate == nullptr || !start(run)) {
        run->rows_done = true;
        report(pdf, run);
    }
}

int pdf_png_decode_fill(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<decode_run *>(src->buffer_start);
    if (run != nullptr && run->from_held) {
        pdf_png_file *file = run->file;
        if (run->rows_done || file->held_size == 0)
            return 0;
        run->rows_done = true;
        src->next_byte = file->held;
        src->bytes_available = static_cast<long>(file->held_size);
        return 1;
    }
    if (run == nullptr || run->flate == nullptr)
        return 0;
    // A failure while decoding ends the rows: the stream is completed with
    // those written so far, and the failure is reported.
    if (!run->rows_done) {
        if (setjmp(png_jmpbuf(run->png)) != 0) {
            run->rows_done = true;
            report(pdf, run);
        }
    }
    return pdf_flate_fill(run->flate, src, next_row, run);
}

void pdf_png_decode_terminate(PDF *, PDF_data_source *src)
{
    auto *run = reinterpret_cast<decode_run *>(src->buffer_start);
    if (run != nullptr) {
        if (run->png != nullptr)
            png_destroy_read_struct(&run->png, run->info != nullptr ? &run->info : nullptr,
                                    nullptr);
        pdf_flate_rows_end(run->flate);
        pdf_flate_rows_end(run->colour_flate);
        PDF_free(run->colour_current);
        PDF_free(run->colour_previous);
        PDF_free(run->colour_out);
        // A held stream goes with the run that hands it out; one that a
        // failed run left unfinished is no use to anyone.
        if (run->from_held || !run->file->held_complete)
            pdf_png_release_held(run->file);
        PDF_free(run->decoded);
        PDF_free(run->current);
        PDF_free(run->previous);
        PDF_free(run->out);
        PDF_free(run);
    }
    src->buffer_start = nullptr;
    src->buffer_length = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}
