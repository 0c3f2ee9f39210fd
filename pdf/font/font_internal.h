// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font_internal.h - font selection, metrics and embedding shared inside the library (never
// installed).
#pragma once

#include "../core/core_internal.h"

#include <array>
#include <cstdio>
#include <type_traits>

// Writes the font objects of every font resource; called by PDF_close.
void pdf_put_fonts(PDF *pdf);

// Reads the AFM metrics of `name` for `encoding` into pdf->font; 1 on
// success, 0 (after a report) otherwise, the record then left as it was.
int pdf_read_afm(PDF *pdf, const char *name, int encoding);

// Writes one font resource (and its descriptor and program when not
// standard) with its encoding.
void pdf_put_t1font(PDF *pdf, const char *name, long obj_id, int position, int embed, int encoding);

// The 14 standard fonts, which are never embedded, then a null entry.
extern const std::array<const char *, 15> pdf_base14fonts;
bool pdf_is_base14font(const char *name);

// Encoding names (written after "/Encoding /") and glyph vectors, indexed
// by PDF_encoding; null where an encoding has none.
using pdf_glyph_vector = std::array<const char *, 256>;
extern const std::array<const char *, 5> pdf_encoding_names;
extern const std::array<const pdf_glyph_vector *, 5> pdf_encoding;
extern const pdf_glyph_vector pdf_winansi;
extern const pdf_glyph_vector pdf_macroman;
extern const pdf_glyph_vector pdf_pdfdoc;

// Writes `name` as a PDF name, the slash included. Bytes a name cannot
// hold as they are (white space, the delimiters ( ) < > [ ] { } / %, the
// '#' itself and anything outside printable ASCII) are written as #xx, so
// readers read back the name the caller gave. Such escapes are PDF 1.2
// syntax.
void pdf_put_name(PDF *pdf, const char *name);
// True when pdf_put_name escapes a byte of `name`.
bool pdf_name_has_escapes(const char *name);

// File names of metrics and font files are at most this long; longer
// composed names are refused as if the file could not be opened.
constexpr std::size_t pdf_filename_max = 255;

// Opens `name` + `suffix` in the current directory, then in font_path
// (font_path + "/" + name + suffix), for reading. On return *tried holds
// the last name tried (allocated, the caller frees it with PDF_free; null
// when memory ran out) and the result is the open stream or null.
FILE *pdf_open_font_file(PDF *pdf, const char *name, const char *suffix, char **tried);

// Font descriptor flags from the metrics in pdf->font and the font name as
// selected.
long pdf_font_flags(const PDF_font *font, const char *name);

// Portions of a Type 1 font program in its ASCII form.
enum { T1_CLEARTEXT = 0, T1_ENCRYPTED = 1, T1_TRAILER = 2 };

// Reader state of the Type 1 font source (its private_data). A line
// longer than the line buffer comes in several chunks; a hexadecimal
// digit whose partner lies in the next chunk waits in `pending_digit`.
struct pdf_t1data {
    int portion;
    long length1; // bytes of clear text delivered
    long length2; // bytes of the encrypted part, after decoding
    long length3; // bytes of the trailer
    FILE *fontfile;
    int mid_line;      // the last chunk ended inside a line
    int pending_digit; // a digit of the encrypted part waiting for its partner; -1: none
    int warned_lower;  // lower-case digits have been reported (once per file)
    int warned_bogus;  // other characters have been reported (once per file)
};
static_assert(std::is_trivially_copyable_v<pdf_t1data> && std::is_standard_layout_v<pdf_t1data>);

// The font descriptor of a font that is not standard, from the metrics in
// pdf->font; /FontFile is written only when fontfile_id is not 0.
void pdf_put_font_descriptor(PDF *pdf, const char *name, long descriptor_id, long fontfile_id);

// The font-file stream (object fontfile_id) with its four length objects,
// the program read from t1->fontfile; the caller closes the file.
void pdf_put_font_file(PDF *pdf, long fontfile_id, pdf_t1data *t1);

// The source callbacks: one line of the font file per chunk (a long line
// in chunks of at most 255 bytes), the hexadecimal encrypted part decoded
// to binary in place.
void pdf_t1data_init(PDF *pdf, PDF_data_source *src);
int pdf_t1data_fill(PDF *pdf, PDF_data_source *src);
void pdf_t1data_terminate(PDF *pdf, PDF_data_source *src);
