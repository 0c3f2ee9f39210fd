// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// text_internal.h - shaping, glyph output and paragraphs shared inside the library (never
// installed).
#pragma once

#include "../font/font_internal.h"

// True when a font is in effect on the open page, so that text may be
// shown (show.cpp): one selected since the page began and not restored
// away. Otherwise false, after the warning that nothing is written; false
// without a word when the document has failed or no page is open.
bool pdf_font_in_effect(PDF *pdf);

// One-byte text made from UTF-8 for a font of one-byte codes (WinAnsi).
// The bytes come from PDF_malloc; size 0 and data null for an empty text.
struct pdf_byte_text {
    unsigned char *data;
    std::size_t size;
};

// Maps `length` bytes of UTF-8 to WinAnsi codes. A character WinAnsi
// lacks becomes '?' and, with `report`, is reported once per font and
// character; bytes that are no UTF-8 become '?' and are reported once per
// call. Control characters pass as they are. data is null when memory
// ran out (reported, fatal).
pdf_byte_text pdf_utf8_to_winansi(PDF *pdf, const char *text, std::size_t length, bool report);
void pdf_byte_text_release(pdf_byte_text *t);

// One glyph of shaped text, in visual order (left to right).
struct pdf_glyph {
    unsigned gid;
    int x_advance; // font units
    int x_offset;
    int y_offset;
    std::uint32_t first; // its cluster: characters first to last - 1 of the text
    std::uint32_t last;
    unsigned cluster_glyphs; // on a cluster's first glyph: how many it has; else 0
    bool rtl;                // it lies in a right-to-left run
};
static_assert(std::is_trivially_copyable_v<pdf_glyph>);

// Shaped text: its glyphs, and the text's characters with where each
// begins in the caller's bytes (chars + 1 entries, the last the length).
struct pdf_shaped {
    pdf_glyph *glyphs;
    std::size_t count;
    std::uint32_t *chars;
    std::uint32_t *byte_of;
    std::size_t char_count;
    long long advance; // the sum of the advances, font units
};
static_assert(std::is_trivially_copyable_v<pdf_shaped>);

// Shapes `length` bytes of `text` (UTF-8, or a one-byte encoding's codes)
// in the font: paragraph levels by the Unicode bidirectional algorithm,
// runs of one level and script each shaped by HarfBuzz, the runs then
// put in visual order. With `report`, bytes that are no UTF-8 (taken as
// U+FFFD) and characters the font lacks (drawn as .notdef, once per font
// and character) are reported. False when memory ran out (reported).
bool pdf_shape(PDF *pdf, pdf_loaded_font *f, const char *text, std::size_t length, int encoding,
               bool report, pdf_shaped *out);
void pdf_shaped_release(pdf_shaped *s);

// The width of the shaped text at the current size, in text space units.
double pdf_shaped_width(PDF *pdf, pdf_loaded_font *f, const char *text, std::size_t length,
                        int encoding);

// Writes shaped glyphs, glyphs `from` to `to` - 1, into the open text
// object as TJ arrays of two-byte codes with the shaping's positions;
// `extra_space` thousandths of the size are added after each space
// (justified lines). Marks the glyphs used and the text of their codes;
// a cluster whose text its codes cannot give back (a ligature of a code
// already mapped otherwise, a cluster of several glyphs) is wrapped in
// marked content with /ActualText.
void pdf_show_glyphs(PDF *pdf, pdf_loaded_font *f, const pdf_shaped *s, std::size_t from,
                     std::size_t to, double extra_space);
