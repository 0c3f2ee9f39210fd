// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// png_internal.h - what the PNG reader's chunk scan and its decoding sources share (never
// installed).
#pragma once

#include "image_internal.h"

#include <cstdint>

// PNG colour types, as IHDR gives them.
enum { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGB_ALPHA = 6 };

// An Adam7-interlaced image is decoded whole before its first row can be
// written; at most this many bytes of decoded samples are held (a 4096 by
// 4096 RGBA image with 8 bits per sample).
constexpr std::uint64_t pdf_png_interlaced_limit = 64u * 1024 * 1024;

// The colour samples of an image with an alpha channel come from the same
// decoding as its opacity: while the soft mask is written, the colour rows
// are deflated into memory, and the image's stream is then written from
// there. At most this many bytes are held so (a photograph of some 12
// megapixels; a screenshot of far more), so that memory stays within a few
// times this whatever the picture; a larger image's colour samples are
// decoded again when its stream is written, as they always were.
constexpr std::size_t pdf_png_held_limit = 8u * 1024 * 1024;

// The stdio buffer of the image file, kept with the record.
constexpr std::size_t pdf_png_input_buffer = 32 * 1024;

// Everything the reader keeps of an opened PNG file, in one block. The
// record handed out comes first, so the block is known from it.
struct pdf_png_file {
    PDF_image image; // the colour samples
    PDF_image alpha; // the opacity, when image.soft_mask names it
    std::uint32_t width;
    std::uint32_t height;
    int depth;
    int color_type;
    int interlaced;
    bool decode_colour;       // the colour samples are decoded, not carried as they are
    bool extra_data;          // the image data go on after the rows, or after their stream
    bool flat;                // the file compresses its samples 32 times or more
    long first_idat;          // offset of the first IDAT chunk's length field
    std::uint64_t idat_bytes; // the length of the IDAT data
    long iccp_data;           // offset and length of the profile's zlib data in iCCP
    long iccp_length;         //
    int palette_entries;      // entries PLTE gave (the palette is padded beyond them)
    // Opacity by palette index: tRNS entries, 255 beyond them.
    unsigned char index_alpha[256];
    // The colour stream deflated beside the opacity (see
    // pdf_png_held_limit): `held_size` bytes at `held`, whole when
    // `held_complete`; null when none is held.
    unsigned char *held;
    std::size_t held_size;
    std::size_t held_capacity;
    bool held_complete;
    unsigned char input_buffer[pdf_png_input_buffer];
};
static_assert(std::is_standard_layout_v<pdf_png_file>);

inline pdf_png_file *pdf_png_of(PDF_data_source *src)
{
    return static_cast<pdf_png_file *>(src->private_data);
}

// The message for a read error (ferror after a short read) on the file,
// at PDF_FATAL_ERROR.
void pdf_png_read_error(PDF *pdf, const pdf_png_file *file);

// The decoding source (png_decode.cpp): the colour samples without their
// alpha (image.src, when decode_colour is set) or the opacity (alpha.src):
// an alpha channel, or the palette's opacity by index. Either decodes the
// whole file from its signature with libpng and deflates the rows.
void pdf_png_decode_init(PDF *pdf, PDF_data_source *src);
int pdf_png_decode_fill(PDF *pdf, PDF_data_source *src);
void pdf_png_decode_terminate(PDF *pdf, PDF_data_source *src);

// Releases what the record holds besides itself, then closes it.
void pdf_png_close(PDF *pdf, PDF_image *image);
void pdf_png_release_held(pdf_png_file *file);

// The chunk size of every PNG source.
constexpr std::size_t pdf_png_chunk = 32 * 1024;
