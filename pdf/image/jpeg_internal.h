// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_internal.h - the JPEG reader's record, its stream scan and its EXIF and ICC helpers (never
// installed).
#pragma once

#include "image_internal.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>

// ---------------------------------------------------------------------------
// EXIF (jpeg_exif.cpp)
// ---------------------------------------------------------------------------

// What IFD0 of an EXIF segment says about the picture; 0 where it says
// nothing usable.
struct pdf_exif_info {
    int orientation;     // 1 to 8
    double x_resolution; // dots per inch
    double y_resolution;
};

// Reads IFD0 of the TIFF structure at `tiff` (the APP1 data after
// "Exif\0\0", `size` bytes of it): the orientation, the two resolutions and
// their unit, in either byte order. Nothing outside the `size` bytes is
// read, and no other IFD is followed.
pdf_exif_info pdf_read_exif(const unsigned char *tiff, std::size_t size);

// ---------------------------------------------------------------------------
// ICC profiles carried in APP2 segments (jpeg_icc.cpp)
// ---------------------------------------------------------------------------

// A profile travels in up to 255 APP2 chunks, each numbered 1..count. The
// reader notes where each chunk's bytes lie in the file instead of keeping
// them; the profile source copies them from the file when it is written.
constexpr int pdf_max_icc_chunks = 255;

struct pdf_icc_chunk {
    long offset; // in the file; 0 for a chunk not seen (no chunk starts there)
    long length;
};

struct pdf_icc_chunks {
    int count;   // the chunk count the segments state; 0 before the first
    int noted;   // chunks seen so far
    bool broken; // a chunk contradicts the others: the profile is left out
    pdf_icc_chunk chunk[pdf_max_icc_chunks]; // by sequence number, from 1
    // The profile source's place: chunk `at`, `done` bytes of it delivered.
    int at;
    long done;
    bool placed; // the file stands at chunk `at`, byte `done`
    bool ended;  // the file gave no more: the source delivers nothing more
};

// Notes the chunk `sequence` of `count`, whose profile bytes are the
// `length` bytes at `offset` of the file.
void pdf_icc_note_chunk(pdf_icc_chunks *icc, int sequence, int count, long offset, long length);

// The joined profile's size, or 0 when it is incomplete or contradictory.
long pdf_icc_size(const pdf_icc_chunks *icc);

// ---------------------------------------------------------------------------
// The picture's tables and first scan (jpeg.cpp), and what a file cut inside
// its image data still holds of it (jpeg_cut.cpp)
// ---------------------------------------------------------------------------

// A Huffman table as a DHT segment gives it: how many codes there are of
// each length from 1 to 16 bits, then their symbols in code order.
struct pdf_jpeg_huffman {
    bool defined;
    unsigned char counts[16];
    unsigned char symbols[256];
};

// What the frame header, the tables and the first scan header say. Only
// pictures of up to four components are taken, so four entries suffice.
struct pdf_jpeg_layout {
    int frame_marker;    // 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive
    int component_count; // of the frame
    struct component {
        int id;
        int h, v;  // sampling factors
        int quant; // quantization table
    } component[4];
    unsigned quant_defined; // bit n: quantization table n is defined
    bool tables_unknown;    // a table segment too long to be read here: tables not judged
    pdf_jpeg_huffman dc[4]; // DC Huffman tables by number
    pdf_jpeg_huffman ac[4]; // AC Huffman tables by number
    int restart_interval;   // MCUs between restart markers, 0 for none
    int scan_count;         // components of the first scan
    int scan_component[4];  // ... as indices into component[]
    int scan_dc[4];         // ... and the Huffman tables they use
    int scan_ac[4];
    int ss, se, ah, al; // the first scan's spectral selection and approximation
    long scan_data;     // where the first scan's entropy-coded data begin in the file
};

// How much of the picture the first scan holds when the file ends inside
// it: complete rows of MCUs, counted by decoding the Huffman codes (no
// samples are computed). False when that cannot be told: a picture of
// several scans, tables the file does not give, or data that do not decode.
struct pdf_jpeg_extent {
    long rows_present; // rows of pixels, from the top, that the data reach
    long rows;         // the picture's height
};
bool pdf_jpeg_cut_extent(const pdf_jpeg_layout &layout, FILE *fp, unsigned width, unsigned height,
                         pdf_jpeg_extent *extent);

// ---------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------

// The image stream's place in the file's marker structure. The stream scan
// walks the segments by their lengths and the entropy-coded data by their
// 0xFF bytes, so it finds the end-of-image marker that closes the image
// without decoding anything.
struct pdf_jpeg_scan {
    int state;
    long left;        // bytes of the current segment still to pass
    int length;       // the first byte of a length field
    int scans;        // start-of-scan markers passed
    long long copied; // bytes read from the start of image on
    bool end_owed;    // the file ended inside the image: its end-of-image marker follows
};

// The stdio buffer of the image file, for the byte-wise reading of the
// markers before the first scan.
constexpr std::size_t pdf_jpeg_input_buffer = 16 * 1024;

// The image stream's chunk. Each is read straight into place (stdio passes
// a read of its buffer's size or more by) and written on without a copy
// (the sink passes a block of half its buffer or more by). Chunks of 512 KB
// took a tenth less time than 128 KB ones in bench/compare: fewer system
// calls, and no more copying. A smaller file takes a chunk of its own size,
// rounded up to 4 KB.
constexpr long pdf_jpeg_stream_chunk = 512 * 1024;

// Chunk size of the profile source.
constexpr long pdf_jpeg_chunk = 512;

// What PDF_open_JPEG allocates: the public record first, so that the
// image's address is the record's, then the reader's own state and the
// buffers, which live exactly as long as the file and go with the record.
struct pdf_jpeg_record {
    PDF_image image;
    pdf_jpeg_scan scan;
    pdf_icc_chunks icc;
    pdf_jpeg_layout layout;
    bool read_failed;  // a read from the file failed: reported, and nothing more is read
    long stream_chunk; // bytes per fill of the image stream's source (see pdf_jpeg_stream_chunk)
    // A regular file's stream is read by offset (pread), past stdio: no
    // seek and no read of the end of the file beyond the image's end.
    bool positional;
    long long stream_at; // the offset of the stream's next byte, when positional
    unsigned char icc_buffer[pdf_jpeg_chunk];
    char input_buffer[pdf_jpeg_input_buffer];
};
static_assert(std::is_standard_layout_v<pdf_jpeg_record>);
static_assert(offsetof(pdf_jpeg_record, image) == 0);

inline pdf_jpeg_record *pdf_jpeg_record_of(PDF_image *image)
{
    return reinterpret_cast<pdf_jpeg_record *>(image);
}

// A read from the image file failed: "Read error on image file %s" at
// PDF_FATAL_ERROR, once for the record; its sources deliver nothing more.
void pdf_jpeg_read_error(PDF *pdf, pdf_jpeg_record *record);

// Whether the profile noted in the record's chunks fits the image: complete,
// its header sound (the size it states, the signature, a device class that
// PDF allows) and its colour space the one of the image's components.
// Reads the profile's header from the file; false as well when that read
// fails (`read_error` then set).
bool pdf_jpeg_profile_fits(pdf_jpeg_record *record, bool *read_error);

// The profile source: the chunks' bytes from the file, in sequence order.
void pdf_jpeg_icc_source(pdf_jpeg_record *record);
