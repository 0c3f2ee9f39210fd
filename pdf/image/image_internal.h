// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_internal.h - image tables, the image dictionary writer and reader callbacks (never
// installed).
#pragma once

#include "../core/core_internal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

// PDF names of the image filters and colour spaces, by PDF_filter and
// PDF_colorspace value.
extern const std::array<const char *, 7> pdf_filter_names;
extern const std::array<const char *, 9> pdf_colorspace_names;

// The procedure set an image's drawing needs: ImageC for three components
// or a palette, ImageB otherwise.
int pdf_image_procset(const PDF_image *image);

// The objects an image XObject names; 0 where it has none.
struct pdf_image_objects {
    long palette;
    long soft_mask;
    long icc;
};

// The image dictionary's entries from /Width to /DecodeParms, in the
// XObject form or the abbreviated inline form (which names no object);
// the data pass `coding`.
void pdf_write_image_entries(PDF *pdf, const PDF_image *image, bool inline_form, int coding,
                             const pdf_image_objects &objects);

// Why an image record cannot be written as it is (as an XObject, or in
// the inline form), in words for the caller; null when it can. A record
// filled by hand may hold anything: no data source, no pixels, more pixels
// than readers draw, a bit depth PDF does not know, a colour space the
// library does not write, components that disagree with it, a palette
// without entries, a mask of the wrong length, a soft mask that is none.
// Writing any of them would give an image that readers refuse.
const char *pdf_image_problem(const PDF_image *image, bool inline_form, char (&why)[200]);

// The name of the device space with `components` components, for the
// /Alternate of an ICC profile; null for a count that has none.
const char *pdf_device_space(int components);

// The close routines of the readers whose records hold more than the file.
// The later readers make theirs known when they first open a file (see
// pdf_reader_known), so that a program linked statically takes in only
// the readers it calls, and their libraries.
void pdf_tiff_close(PDF *pdf, PDF_image *image);
void pdf_webp_close(PDF *pdf, PDF_image *image);
void pdf_heif_close(PDF *pdf, PDF_image *image);
void pdf_jpx_close(PDF *pdf, PDF_image *image);
void pdf_gif_frame_close(PDF *pdf, PDF_image *image);

// Sharing blocks (PDF_set_block_sharing). The length of the JPEG image's
// stream when it is to be copied by the kernel: the document shares
// blocks, the record is the reader's, its file a regular one (on the
// output's file system, unless sharing always) and its stream at least the
// least shared size; found by a read-only pass over the file. 0 when it is
// copied as before, -1 after a read error was reported.
long long pdf_jpeg_shared_length(PDF *pdf, PDF_image *image);
// Copies that many bytes of the image's stream into the open stream.
void pdf_jpeg_share(PDF *pdf, PDF_image *image, long long length);
// Streams begin at multiples of this in the document when shared.
constexpr long pdf_share_alignment = 4096;

void pdf_jpeg_source_init(PDF *pdf, PDF_data_source *src);
int pdf_jpeg_source_fill(PDF *pdf, PDF_data_source *src);
void pdf_jpeg_source_terminate(PDF *pdf, PDF_data_source *src);

// The record of a file reader: a block of `size` bytes from PDF_malloc
// (name `caller`) that begins with the PDF_image, with `filename` open for
// reading in it (fp, filename, and close set to pdf_close_image_file) and
// the stream's buffer of `buffer_size` bytes at `buffer_offset` in the
// block, so that it lives exactly as long as the stream. Null after a
// fatal report when memory runs out, after a warning ("Couldn't open
// <kind> file <name>") when the file cannot be opened, and silently for a
// folder; `pdf` may be null, and nothing is then reported. `status`, when
// given, receives what fstat said of the open file.
PDF_image *pdf_open_image_file(PDF *pdf, const char *filename, const char *kind, const char *caller,
                               std::size_t size, std::size_t buffer_offset, std::size_t buffer_size,
                               struct stat *status = nullptr);
// Closes the file and releases the block.
void pdf_close_image_file(PDF *pdf, PDF_image *image);

// Why a reader refuses the file it was given (PDF_image_refusal): sets the
// calling thread's reason, printf-style, and returns null, so that a
// reader can say `return pdf_refuse(...)`. Each open begins with
// pdf_refusal_clear.
std::nullptr_t pdf_refuse(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The same for the readers' steps that answer whether the file is taken:
// sets the reason and returns false.
bool pdf_refused(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void pdf_refusal_clear();

// The largest picture the readers take and PDF_put_image writes. mupdf
// draws no image wider or higher than 65536 pixels ("image is too wide");
// Ghostscript silently draws nothing of an image of 2^32 pixels; poppler
// takes two minutes and more for one of 2^32 colour pixels, and about
// 45 seconds for 2^31 (measured at a view of a whole A4 page), where all
// three still draw it.
constexpr unsigned long long pdf_max_image_side = 65536;
constexpr unsigned long long pdf_max_image_pixels = 1ULL << 31;

// True, with the reason given (pdf_refuse), when a picture of `width` by
// `height` pixels is larger than that.
bool pdf_picture_too_large(unsigned long long width, unsigned long long height);

// The readers that make their close routine known, each in a slot of its
// own: pdf_image_from_reader then knows their records.
enum pdf_reader_slot {
    READER_TIFF,
    READER_WEBP,
    READER_HEIF,
    READER_JPX,
    READER_GIF_FRAMES,
    READER_SLOTS
};
void pdf_reader_known(pdf_reader_slot slot, void (*close)(PDF *pdf, PDF_image *image));

// True when one of the library's readers made the record (it is then as
// large as this library's PDF_image, whatever header the program has).
bool pdf_image_from_reader(const PDF_image *image);
// The GIF reader's source (gif.cpp): the indices decoded and re-deflated.
void pdf_gif_init(PDF *pdf, PDF_data_source *src);

// True when PDF_prepare_image has prepared the record (prepare.cpp).
bool pdf_image_prepared(const PDF_image *image);

// A record as the image routines read it. A program built with an earlier
// header fills a PDF_image that ends before today's fields do (PDF_info's
// image_size says where): such a record is copied into one whose later
// fields are zero, and what a routine changed of the program's part goes
// back into it when the view ends. A reader's record, and any record of a
// program with today's header, is used as it is. A soft mask the program
// filled is copied likewise (a soft mask has none of its own).
class pdf_image_view {
  public:
    pdf_image_view(const PDF *pdf, PDF_image *image);
    pdf_image_view(const pdf_image_view &) = delete;
    pdf_image_view &operator=(const pdf_image_view &) = delete;
    ~pdf_image_view();
    PDF_image *get() const { return view_; }

  private:
    bool as_it_is(const PDF_image *image) const;
    std::size_t size_;
    PDF_image *image_;
    PDF_image *view_ = nullptr;
    PDF_image *mask_ = nullptr;
    PDF_image copy_{};
    PDF_image mask_copy_{};
};

// Readies an input to be read from `offset` as the file is now: what the
// stream still holds in its buffer from an earlier run is dropped (fflush
// on an input stream discards it on POSIX systems), or a seek inside that
// buffer would hand out bytes the file may no longer contain.
inline void pdf_rewind_input(FILE *fp, long offset)
{
    std::clearerr(fp);
    std::fflush(fp);
    std::fseek(fp, offset, SEEK_SET);
}

// Block reads on the per-chunk paths of the readers. The library is
// single-threaded and each input stream is its own, so stdio's per-call
// locking buys nothing there; glibc offers the unlocked form.
inline std::size_t pdf_read_bytes(void *to, std::size_t n, FILE *fp)
{
#if defined(__GLIBC__)
    return fread_unlocked(to, 1, n, fp);
#else
    return std::fread(to, 1, n, fp);
#endif
}

// ---------------------------------------------------------------------------
// What the decoding readers (PNG, GIF) share.
// ---------------------------------------------------------------------------

// The one check of every reader's ICC profiles (icc.cpp): the number of
// colour components a profile describes (1 grey, 3 RGB, 4 CMYK) from its
// first `length` bytes (its 128-byte header and the tag count after it)
// and its full size; 0 for a profile that is damaged, of a kind PDF does
// not take (abstract, device link, named colours) or of another space. A
// profile is embedded only for samples of the space it names.
constexpr std::size_t pdf_icc_header_size = 132;
int pdf_icc_components(const unsigned char *header, std::size_t length, std::size_t full_size);

// zlib's allocation callbacks over PDF_malloc and PDF_free; `opaque` names
// the caller for the allocator's message.
void *pdf_zalloc(void *opaque, unsigned items, unsigned size);
void pdf_zfree(void *opaque, void *block);

// Rows deflated into a data source's chunks. A decoding source hands rows
// to the deflater one at a time through `next_row`, which returns false
// when there are none left; pdf_flate_fill then ends the zlib stream. The
// rows stay the source's and must be left alone until the next call asks
// for the next one. The deflating is libdeflate's, a segment at a time
// (see pdf_deflater): at most a segment of rows and its compressed form
// are held, whatever the picture's size.
typedef bool (*pdf_next_row)(void *context, const unsigned char **row, std::size_t *length);
struct pdf_flate_rows;
// How hard the deflater looks for repeats, by what the rows hold.
enum pdf_flate_effort {
    FLATE_RUNS,     // runs of one value (opacity)
    FLATE_QUICK,    // samples that repeat little (photographs, shadows)
    FLATE_THOROUGH, // samples that repeat a lot (flat screenshots, indices)
};
// Sets up a deflater for a stream of about `expected` bytes (0: not known;
// the first block is made that large, at most a segment); null when memory
// runs out (PDF_malloc has said so, under the name `caller`).
pdf_flate_rows *pdf_flate_rows_begin(pdf_flate_effort effort, std::size_t expected,
                                     const char *caller);
// Delivers the next chunk into `src` (1), or 0 when the stream is complete
// or memory ran out (a fatal report to `pdf`). A row source that stops
// early (longjmp out of next_row, say) may call it again: the rows taken
// are kept, and the stream is ended once next_row says no more.
int pdf_flate_fill(PDF *pdf, pdf_flate_rows *f, PDF_data_source *src, pdf_next_row next_row,
                   void *context);
void pdf_flate_rows_end(pdf_flate_rows *f);
// The same deflater driven the other way: each row is handed in as it is
// made, and every chunk that is made goes to `take(context, bytes, n)`;
// pdf_flate_push_end ends the zlib stream and hands out the rest. The
// bytes are those pdf_flate_fill makes of the same rows. False (nothing
// more is taken) once `take` has returned false or memory ran out.
// Writes `current` (n bytes of samples, `pixel` bytes to a pixel, 1 for
// samples under 8 bits) as a PNG predictor row into `out` (n + 1 bytes):
// the filter byte, then the samples so filtered against `previous` (zeros
// above the first row). The filter is the one of the five whose output
// strays least from zero, as PNG encoders choose it: /Predictor 15 reads
// each row's own.
void pdf_filter_row(unsigned char *__restrict out, const unsigned char *__restrict current,
                    const unsigned char *__restrict previous, std::size_t n, std::size_t pixel);
typedef bool (*pdf_flate_take)(void *context, const unsigned char *bytes, std::size_t n);
bool pdf_flate_push(pdf_flate_rows *f, const unsigned char *row, std::size_t length,
                    pdf_flate_take take, void *context);
bool pdf_flate_push_end(pdf_flate_rows *f, pdf_flate_take take, void *context);
// Whether pdf_flate_push or pdf_flate_push_end failed for want of memory.
bool pdf_flate_out_of_memory(const pdf_flate_rows *f);

// ---------------------------------------------------------------------------
// Pictures held decoded (held.cpp): WebP, HEIF, the frames of an animation.
// The reader decodes the picture once, the first time a source needs it,
// and both the colour source and the opacity source take their rows from
// it.
// ---------------------------------------------------------------------------

// The most bytes of decoded samples a reader holds for one picture.
constexpr std::uint64_t pdf_held_limit = 512u * 1024 * 1024;

struct pdf_held {
    PDF_image *image; // the colour samples' record
    PDF_image *alpha; // the opacity's record (null: none)
    // Decodes the picture into `pixels` (PDF_malloc'd): `channels` samples
    // a pixel (the last one the alpha, with `alpha`), `sample_bytes` bytes
    // each (2: big-endian). Returns false after reporting why.
    bool (*decode)(PDF *pdf, pdf_held *held);
    void *reader; // the reader's record, for `decode`
    unsigned char *pixels;
    int channels;
    int sample_bytes;
    bool decoded; // `pixels` holds the picture
    bool failed;  // decoding failed: the sources write blank rows
};

// Sets up the two records for a picture of the image's width and height,
// `colours` colour components (1 or 3) of `bits` bits (8 or 16), with an
// opacity when `alpha` is not null, over `held`.
void pdf_held_describe(pdf_held *held, PDF_image *image, PDF_image *alpha, int colours, int bits);

// Frees the decoded picture.
void pdf_held_release(pdf_held *held);
// Whether the source's rows come from a held picture (its private data is
// then the pdf_held).
bool pdf_held_source(const PDF_data_source &src);

// The decoded picture's bytes: what the limit is measured in.
inline std::uint64_t pdf_held_bytes(std::uint64_t width, std::uint64_t height, int channels,
                                    int sample_bytes)
{
    return width * height * static_cast<std::uint64_t>(channels) *
           static_cast<std::uint64_t>(sample_bytes);
}

// The whole of an open file from its start, in a block from PDF_malloc
// (name `caller`); null when it is empty, larger than `limit` bytes
// (`too_large` set), cannot be read (`read_error` set) or memory runs out
// (`out_of_memory` set).
unsigned char *pdf_read_whole_file(FILE *fp, std::size_t limit, const char *caller,
                                   std::size_t *size, bool *too_large, bool *read_error,
                                   bool *out_of_memory);
