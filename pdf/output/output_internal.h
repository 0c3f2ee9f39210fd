// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output_internal.h - the bottom layer: the sink, stream stages, number and string syntax (never
// installed).
//
// Nothing here knows of a document's pages, fonts or images. A document is
// only passed through, opaque, to the data sources' callbacks, whose
// contract folium.h writes down.
#pragma once

#include "folium.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

// PDF_malloc without the zero-filling (memory.cpp): for buffers whose bytes
// are written before they are read. pdf_malloc_head zeroes the first
// `zeroed` bytes (a record's fields before its buffers). Released with
// PDF_free; failures are reported and counted as PDF_malloc's are.
void *pdf_malloc_unfilled(std::size_t size, const char *caller);
void *pdf_malloc_head(std::size_t size, std::size_t zeroed, const char *caller);

// ---------------------------------------------------------------------------
// Writers: every byte of a document passes through a chain of them. A stage
// (an encoder) hands what it makes to `next`; the sink ends every chain.
// ---------------------------------------------------------------------------

struct pdf_writer {
    void (*write)(pdf_writer *self, const unsigned char *data, std::size_t length);
    // Passes on what the writer still holds and ends its output (an
    // encoder's end mark); the writer can then begin afresh. Never null.
    void (*finish)(pdf_writer *self);
    pdf_writer *next;
};

inline void pdf_write(pdf_writer *to, const void *data, std::size_t length)
{
    if (length != 0)
        to->write(to, static_cast<const unsigned char *>(data), length);
}

inline void pdf_write(pdf_writer *to, std::string_view text)
{
    pdf_write(to, text.data(), text.size());
}

// The sink: a buffered writer onto the output stream that counts the bytes
// itself, so offsets need no seekable stream, and keeps the first error.
// After a failed write it drops everything: the stream holds what it held
// before the failing write, and on_error has been called once.
struct pdf_sink {
    pdf_writer writer; // first member: a pdf_sink * is a pdf_writer *
    FILE *fp;
    int fd; // the stream's descriptor, written directly; -1: through stdio
    unsigned char *buffer;
    std::size_t capacity;
    std::size_t used;
    long long offset; // position in the file of the next byte accepted
    int failed;
    int error; // errno of the failed write (0 while none failed)
    void (*on_error)(void *context);
    void *context;
};

// Sets up `sink` on `fp`, whose bytes so far count as `start_offset`. The
// buffer of `capacity` bytes comes from PDF_malloc (caller name
// "PDF_open"); false when it cannot be had.
bool pdf_sink_open(pdf_sink *sink, FILE *fp, long long start_offset, std::size_t capacity);
// Hands the buffered bytes to the stream and flushes it; false once the
// sink has failed.
bool pdf_sink_flush(pdf_sink *sink);
// Releases the buffer (without flushing); the stream stays the caller's.
void pdf_sink_release(pdf_sink *sink);
// Hands over what is buffered, then copies `length` bytes at `offset` of
// the file `from` to the stream by the kernel (copy_file_range), counted
// as written. False when the stream has no descriptor (nothing is done),
// when the input ends early or fails (what was copied is counted) or the
// output fails (the sink has failed).
bool pdf_sink_copy_range(pdf_sink *sink, int from, long long offset, long long length);

// ---------------------------------------------------------------------------
// Stages of a stream's chain. Each is set up over the writer it feeds and
// then takes plain writes; finish writes its end mark.
// ---------------------------------------------------------------------------

// ASCII85: big-endian groups of four bytes as five base-85 digits from '!',
// 'z' for a whole group of zeros, a final partial group of n bytes as n + 1
// digits, lines of exactly 64 characters, then "~>\n" (not counted, so a
// last line may carry 65 characters).
struct pdf_ascii85_stage {
    pdf_writer writer;
    unsigned int pending; // the first bytes of a group that straddles writes
    int pending_count;
    int column;
    long long taken; // bytes written into the stage since it began
    std::size_t used;
    unsigned char out[16384];
};
void pdf_ascii85_begin(pdf_ascii85_stage *stage, pdf_writer *next);
// Whether the stage computes the digits of whole lines with the vector
// unit (x86-64 with AVX2 and FMA, found at start). The output is the same
// either way; tests turn it off to check the plain path as well.
extern bool pdf_ascii85_vector;

// ASCIIHex: two upper-case digits per byte, 64 digits to a line whatever
// the sizes of the writes, then ">\n".
struct pdf_asciihex_stage {
    pdf_writer writer;
    int column;
    std::size_t used;
    unsigned char out[16384];
};
void pdf_asciihex_begin(pdf_asciihex_stage *stage, pdf_writer *next);

struct pdf_deflater;

// Flate: the data deflated (a zlib stream, as /FlateDecode reads it) by a
// pdf_deflater, whose segments go on to `next` as each is made; finish
// ends the zlib stream and passes on the rest. The memory comes from
// PDF_malloc: when it cannot be had, at begin or part-way, the stage calls
// on_error(context) once (begin then returns false), and drops whatever it
// is given from then on. pdf_flate_release gives the memory back, on every
// path, also after a failure; releasing twice, or a stage that never
// began, does nothing.
//
// A stage begun with a `spare` slot takes the deflater waiting there, if
// any, instead of making a new one, and release puts its deflater back
// there when the slot is empty: a document of many compressed streams
// sets up libdeflate once. A deflater taken again deflates exactly as a new
// one would. pdf_flate_spare_end frees what a slot holds.
struct pdf_flate_stage {
    pdf_writer writer;
    pdf_deflater *deflater; // null when the stage holds no memory
    pdf_deflater **spare;
    int failed;
    int dirty; // input went in since the stream began
    void (*on_error)(void *context);
    void *context;
};
bool pdf_flate_begin(pdf_flate_stage *stage, pdf_writer *next, void (*on_error)(void *context),
                     void *context, pdf_deflater **spare = nullptr);
void pdf_flate_release(pdf_flate_stage *stage);
void pdf_flate_spare_end(pdf_deflater **spare);

// zlib streams made by libdeflate (deflate.cpp), in segments of at most
// pdf_deflate_segment bytes, so that memory stays bounded whatever the
// stream's length: data are taken into the segment; a full segment is
// sealed (compressed), and the last, full or not, is sealed as the last,
// which ends the zlib stream. The bytes depend only on the data and the
// level, never on how the data were handed in. A deflater serves one
// stream after another; it is used by one thread at a time.
constexpr std::size_t pdf_deflate_segment = 1024 * 1024;
struct pdf_deflater;
// A deflater of `level` (1 to 12); null when memory runs out (PDF_malloc
// has said so under `caller`, or libdeflate could not have its own).
pdf_deflater *pdf_deflater_new(int level, const char *caller);
void pdf_deflater_free(pdf_deflater *d);
// Forgets the stream under way: the next data begin a new one.
void pdf_deflater_reset(pdf_deflater *d);
// Copies as much of `data` as the segment has room for and returns how
// much that was; 0 for n > 0 means memory ran out. `expected` (0: not
// known) is how many bytes the stream is likely to hold: the segment's
// block is first made that large, never larger than a segment.
std::size_t pdf_deflater_take(pdf_deflater *d, const unsigned char *data, std::size_t n,
                              std::size_t expected);
// Whether the segment is full: it must be sealed before more is taken.
bool pdf_deflater_full(const pdf_deflater *d);
// Compresses the segment: `*bytes` and `*size` give what it adds to the
// zlib stream (the header first, the checksum after the last), valid up
// to the next call. False when memory runs out.
bool pdf_deflater_seal(pdf_deflater *d, bool last, const unsigned char **bytes, std::size_t *size);

// Runs `src` through its contract (init; fill until it returns 0;
// terminate) and writes every chunk to `to`. Stops asking for chunks once
// `sink` has failed (the source is still terminated). Returns the number
// of bytes the source delivered.
long long pdf_pump(PDF *pdf, PDF_data_source *src, pdf_writer *to, const pdf_sink *sink);

// ---------------------------------------------------------------------------
// Number and string syntax. Results come by value and never depend on the
// caller's locale.
// ---------------------------------------------------------------------------

// The text of one number; "%1.0f" of the largest double has 309 digits.
struct pdf_number {
    char text[320];
};

// Four significant digits where that needs no exponent; else five decimals
// below 1 and a whole number above. Tiny values, NaN and the infinities
// give "0", which PDF reads where "nan" or "inf" would break the file.
pdf_number pdf_float(double x);

// Six significant digits, as "%g" writes them where that needs no
// exponent; large values then whole, small ones as pdf_float writes them.
// The page sizes of /MediaBox are written so.
pdf_number pdf_float_general(double x);

// Writes `text` as a PDF string literal, parentheses included: parentheses
// and backslashes escaped, tabs as four spaces, and with `ascii` every byte
// outside 32..127 as a three-digit octal escape so the file stays 7-bit.
void pdf_quote_string(pdf_writer *to, const char *text, bool ascii);

// Writes `text` as a PDF text string: a literal of PDFDocEncoding when the
// text is ASCII or not valid UTF-8 (as pdf_quote_string writes it, but TAB,
// LF and CR as octal escapes, so that they read back as themselves); the
// UTF-16BE form with the byte-order mark, every byte that is not printable
// ASCII as an octal escape, for UTF-8 beyond ASCII and for a text with a
// control character that PDFDocEncoding lacks.
void pdf_text_string(pdf_writer *to, const char *text, bool ascii);

// Writes `text` byte for byte as a PDF string literal in 7-bit form:
// the three escapes of the syntax, and an octal escape for every byte that
// is not printable ASCII. For strings that are bytes, not text (a URI).
void pdf_byte_string(pdf_writer *to, const char *text);

// The body of such a literal, parentheses left out, always in 7-bit form:
// what a caller hands the library where it writes texts verbatim.
void pdf_text_string_body(pdf_writer *to, const char *text);

// Writes `name` as a PDF name, the slash included. Bytes a name cannot
// hold as they are (white space, the delimiters ( ) < > [ ] { } / %, the
// '#' itself and anything outside printable ASCII) are written as #xx, so
// readers read back the name the caller gave. Such escapes are PDF 1.2
// syntax.
void pdf_put_name(pdf_writer *to, const char *name);
// True when pdf_put_name escapes a byte of `name`.
bool pdf_name_has_escapes(const char *name);
