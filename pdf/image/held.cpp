// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// held.cpp - pictures held decoded (WebP, HEIF, animation frames): their rows re-deflated.
#include "image_internal.h"

#include <cstring>

namespace {

// Feeds a picture held whole in memory to the PDF as Flate data, one source for the colours and,
// where there is opacity, another for the soft mask. pdf_held_describe fills in the image fields
// and ties both sources to one held record. Each source then goes through init, fill and
// terminate: init sets up its own run and decodes the picture if that is still to be done, and
// fill lets the deflater pull filtered rows from next_row. The decoded pixels are shared, so they
// must stay until both sources are read.
constexpr std::size_t chunk_size = 64 * 1024;

struct held_run {
    pdf_held *held;
    bool opacity; // the alpha samples, not the colours
    pdf_flate_rows *flate;
    std::uint32_t y;
    std::size_t out_bytes;
    unsigned char *current;
    unsigned char *previous;
    unsigned char *out;
};

// Row y's samples, colours or opacity, from the held pixels; blank (white,
// transparent) where the picture could not be decoded.
void take_row(held_run *run)
{
    pdf_held *held = run->held;
    unsigned char *to = run->current;
    if (!held->decoded) {
        std::memset(to, run->opacity ? 0 : 0xFF, run->out_bytes);
        return;
    }
    std::size_t width = held->image->width;
    auto pixel = static_cast<std::size_t>(held->channels * held->sample_bytes);
    // Held rows are packed without padding: at 100 pixels of four 8-bit channels, row 2 starts at
    // 2 * 100 * 4 = 800.
    const unsigned char *from = held->pixels + run->y * width * pixel;
    auto sample = static_cast<std::size_t>(held->sample_bytes);
    if (run->opacity) {
        // Opacity is the last sample of a pixel: with four 16-bit channels, 8 - 2 = 6 bytes in.
        from += pixel - sample;
        for (std::size_t x = 0; x < width; ++x, from += pixel)
            std::memcpy(to + x * sample, from, sample);
        return;
    }
    if (held->alpha == nullptr) {
        std::memcpy(to, from, run->out_bytes);
        return;
    }
    std::size_t colour = pixel - sample;
    for (std::size_t x = 0; x < width; ++x, from += pixel, to += colour)
        std::memcpy(to, from, colour);
}

bool next_row(void *context, const unsigned char **row, std::size_t *length)
{
    auto *run = static_cast<held_run *>(context);
    if (run->y >= run->held->image->height)
        return false;
    take_row(run);
    ++run->y;
    // Up: each byte less the one above it, which neighbouring rows of
    // photographs and drawings alike make small.
    unsigned char *out = run->out;
    // The PNG filter type, 2 for Up, leads each row, as the predictor declared in
    // pdf_held_describe requires.
    out[0] = 2;
    const unsigned char *__restrict current = run->current;
    const unsigned char *__restrict previous = run->previous;
    unsigned char *__restrict filtered = out + 1;
    // Differences wrap at 256: a 3 under a 250 is sent as 9, and 250 + 9 wraps back to 3.
    for (std::size_t i = 0; i < run->out_bytes; ++i)
        filtered[i] = static_cast<unsigned char>(current[i] - previous[i]);
    std::swap(run->current, run->previous);
    *row = out;
    *length = run->out_bytes + 1;
    return true;
}

void held_init(PDF *pdf, PDF_data_source *src)
{
    auto *held = static_cast<pdf_held *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    const char *name = held->image->filename != nullptr ? held->image->filename : "";
    auto *run = static_cast<held_run *>(PDF_malloc(sizeof(held_run), "pdf_held_init"));
    // Fill and terminate are given only the source, so the run travels in its buffer field.
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(held_run)) : 0;
    if (run == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for image file %s", name);
        return;
    }
    run->held = held;
    // Both sources carry the same private_data; only the source's address tells which samples are
    // wanted.
    run->opacity = held->alpha != nullptr && src == &held->alpha->src;
    const PDF_image *target = run->opacity ? held->alpha : held->image;
    run->out_bytes = static_cast<std::size_t>(target->width) * target->components *
                     static_cast<std::size_t>(target->bpc / 8);
    run->current = static_cast<unsigned char *>(PDF_malloc(run->out_bytes, "pdf_held_init"));
    run->previous = static_cast<unsigned char *>(PDF_malloc(run->out_bytes, "pdf_held_init"));
    run->out = static_cast<unsigned char *>(PDF_malloc(run->out_bytes + 1, "pdf_held_init"));
    run->flate =
        pdf_flate_rows_begin(run->opacity ? FLATE_RUNS : FLATE_QUICK, chunk_size, "pdf_held_init");
    if (run->current == nullptr || run->previous == nullptr || run->out == nullptr ||
        run->flate == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for image file %s", name);
        pdf_flate_rows_end(run->flate);
        // A null here makes held_fill return 0 and keeps held_terminate from ending the same
        // deflater twice.
        run->flate = nullptr;
        return;
    }
    // Up takes the row above the first as zeros, so the first row goes out unchanged.
    std::memset(run->previous, 0, run->out_bytes);
    // The picture is decoded once, for whichever source comes first.
    if (!held->decoded && !held->failed) {
        if (held->decode(pdf, held))
            held->decoded = true;
        else
            held->failed = true;
    }
}

int held_fill(PDF *, PDF_data_source *src)
{
    auto *run = reinterpret_cast<held_run *>(src->buffer_start);
    if (run == nullptr || run->flate == nullptr)
        return 0;
    return pdf_flate_fill(run->flate, src, next_row, run);
}

// Frees what this run owns, not the pixels, which the other source may still need.
void held_terminate(PDF *, PDF_data_source *src)
{
    auto *run = reinterpret_cast<held_run *>(src->buffer_start);
    if (run != nullptr) {
        pdf_flate_rows_end(run->flate);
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

void set_source(PDF_data_source *src, pdf_held *held)
{
    src->init = held_init;
    src->fill = held_fill;
    src->terminate = held_terminate;
    src->private_data = held;
}

} // namespace

// The image's width, height and filename must be set beforehand, since they are copied from it
// here.
void pdf_held_describe(pdf_held *held, PDF_image *image, PDF_image *alpha, int colours, int bits)
{
    held->image = image;
    held->alpha = alpha;
    // Channels count the opacity, components do not: RGB with opacity is held as 4 but declared as
    // 3.
    held->channels = colours + (alpha != nullptr ? 1 : 0);
    held->sample_bytes = bits / 8;
    image->bpc = bits;
    image->components = static_cast<unsigned>(colours);
    image->colorspace = colours == 1 ? PDF_DEVICE_GRAY : PDF_DEVICE_RGB;
    image->filter = PDF_FILTER_FLATE;
    image->parms = PDF_decode_parms{15, colours, bits, static_cast<int>(image->width), 0};
    set_source(&image->src, held);
    if (alpha != nullptr) {
        alpha->filename = image->filename;
        alpha->width = image->width;
        alpha->height = image->height;
        alpha->bpc = bits;
        alpha->components = 1;
        alpha->colorspace = PDF_DEVICE_GRAY;
        alpha->filter = PDF_FILTER_FLATE;
        alpha->parms = PDF_decode_parms{15, 1, bits, static_cast<int>(image->width), 0};
        set_source(&alpha->src, held);
        image->soft_mask = alpha;
    }
}

// A later init decodes afresh unless decoding had failed; rows taken before that come out blank.
void pdf_held_release(pdf_held *held)
{
    PDF_free(held->pixels);
    held->pixels = nullptr;
    held->decoded = false;
}
