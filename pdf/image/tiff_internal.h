// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// tiff_internal.h - what the TIFF reader's open and its data sources share (never installed).
#pragma once

#include "image_internal.h"

#include <cstdint>
#include <tiffio.h>

// How a page's samples reach the image stream.
enum pdf_tiff_mode {
    TIFF_CARRY,       // one run of the file's bytes (CCITT, LZW or Deflate data), as they are
    TIFF_CARRY_JPEG,  // the JPEG strips joined into one JPEG stream behind /DCTDecode
    TIFF_DECODE,      // libtiff's decoded samples, row by row, re-deflated
    TIFF_DECODE_RGBA, // libtiff's RGBA conversion (YCbCr, CIE L*a*b*, old-style JPEG), re-deflated
};

// The JPEG strips of a page, as one stream: a header made at open (the
// start of image, the tables, the first strip's frame and scan headers),
// then each strip's entropy-coded data with a restart marker between two
// strips, then the end of image.
struct pdf_tiff_jpeg {
    unsigned char *header; // PDF_malloc'd
    std::size_t header_length;
    std::uint32_t strips;
    std::uint64_t *data; // per strip: offset and length of its entropy-coded data
};

// The stdio buffer of the image file, kept with the record: small, as
// libtiff and the sources read at offsets, without the stream.
constexpr std::size_t pdf_tiff_input_buffer = 4 * 1024;

// The chunk size of every TIFF source.
constexpr std::size_t pdf_tiff_chunk = 64 * 1024;

// Everything the reader keeps of an opened page, in one block. The record
// handed out comes first.
struct pdf_tiff_file {
    PDF_image image;        // the colour samples
    PDF_image alpha;        // the opacity, when image.soft_mask names it
    TIFF *tif;              // open on image.fp, standing at the page's directory
    std::uint64_t position; // libtiff's place in the file
    std::uint64_t size;     // the file's size
    pdf_tiff_mode mode;
    // The page's form, as its tags give it.
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t bits;        // bits per sample
    std::uint16_t samples;     // samples per pixel, extra samples included
    std::uint16_t colours;     // colour samples per pixel
    std::uint16_t photometric; // as the file states it
    std::uint16_t planar;      // PLANARCONFIG_CONTIG or _SEPARATE
    std::uint16_t compression;
    int alpha_sample; // the index of the alpha sample within a pixel; -1: none
    bool associated;  // the colour samples are premultiplied by the alpha
    bool tiled;
    bool swap16;     // 16-bit samples come in the host's order and go out big-endian
    bool ycbcr_jpeg; // JPEG data of YCbCr samples, which libtiff turns into RGB
    std::uint32_t rows_per_strip;
    std::uint32_t tile_width;
    std::uint32_t tile_height;
    // A run of the file carried as it is (mode carry).
    std::uint64_t data_offset;
    std::uint64_t data_length;
    bool reverse_bits; // a fax page stored least significant bit first
    pdf_tiff_jpeg jpeg;
    // Reports of libtiff while the record reads: whether it met damage, and
    // whether a read of the file itself failed.
    bool damaged;
    bool read_error;
    unsigned char input_buffer[pdf_tiff_input_buffer];
};
static_assert(std::is_standard_layout_v<pdf_tiff_file>);

inline pdf_tiff_file *pdf_tiff_of(PDF_data_source *src)
{
    return static_cast<pdf_tiff_file *>(src->private_data);
}

inline const char *pdf_tiff_name(const pdf_tiff_file *file)
{
    return file->image.filename != nullptr ? file->image.filename : "";
}

// A window on the file: reads at offsets served from one block that is
// read anew, 64 KB from the offset asked for, when they lie outside it.
// Strips are laid out one after the other, so one read serves many.
struct pdf_tiff_window {
    int fd;
    std::uint64_t base;
    std::size_t length;
    unsigned char data[64 * 1024];
};

// Copies the `n` bytes at `offset` into `to`; false when the file holds
// fewer (`failed` set when the system reports an error).
bool pdf_tiff_window_read(pdf_tiff_window *w, std::uint64_t offset, unsigned char *to,
                          std::size_t n, bool *failed);

// Up to `n` bytes at `offset` where they lie in the window (read anew when
// `offset` is outside it): their address, and how many there are in `got`
// (0 at the file's end, `failed` set on a system error).
unsigned char *pdf_tiff_window_at(pdf_tiff_window *w, std::uint64_t offset, std::size_t n,
                                  std::size_t *got, bool *failed);

// The bytes a decoding run holds for its band of rows (0 for a page read a
// row at a time), which the reader refuses beyond a limit.
std::uint64_t pdf_tiff_band_bytes(const pdf_tiff_file *file);

// The sources (tiff_source.cpp): the carried bytes, the joined JPEG
// strips, and the decoded rows of the colour samples (image.src) or of the
// opacity (alpha.src).
void pdf_tiff_carry_init(PDF *pdf, PDF_data_source *src);
int pdf_tiff_carry_fill(PDF *pdf, PDF_data_source *src);
void pdf_tiff_decode_init(PDF *pdf, PDF_data_source *src);
int pdf_tiff_decode_fill(PDF *pdf, PDF_data_source *src);
void pdf_tiff_source_terminate(PDF *pdf, PDF_data_source *src);
