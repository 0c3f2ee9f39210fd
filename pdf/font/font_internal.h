// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font_internal.h - font selection, metrics and embedding shared inside the library (never
// installed).
#pragma once

#include "../core/core_internal.h"

#include <hb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// Writes the font objects of every font resource; called by PDF_close.
void pdf_put_fonts(PDF *pdf);

// Reads the AFM metrics of `name` for `encoding` into pdf->font; 1 on
// success, 0 (after a report) otherwise, the record then left as it was.
// A standard font's metrics come from the library itself unless the
// caller set a font path, where a metrics file of its name comes first.
int pdf_read_afm(PDF *pdf, const char *name, int encoding);

// Warns of a symbol font selected in an encoding, or of a text font in
// its built-in one (`scheme` is its metrics' EncodingScheme).
void pdf_check_encoding(PDF *pdf, const char *name, int encoding, const char *scheme);

// The same from the metrics file at `path`, reported under `name`.
int pdf_read_afm_file(PDF *pdf, const char *path, const char *name, int encoding);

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

// File names of metrics and font files are at most this long; longer
// composed names are refused as if the file could not be opened.
constexpr std::size_t pdf_filename_max = 255;

// Opens `name` + `suffix` in the current directory, then in font_path
// (font_path + "/" + name + suffix; without one set, in ./fonts), for
// reading. On return *tried holds the last name tried (allocated, the
// caller frees it with PDF_free; null when memory ran out) and the result
// is the open stream or null. Only regular files are opened: a FIFO or a
// device of a font's name is passed over as if it were not there.
FILE *pdf_open_font_file(PDF *pdf, const char *name, const char *suffix, char **tried);

// Opens `path` for reading when it names a regular file; null otherwise
// (errno tells why).
FILE *pdf_open_regular(const char *path);

// ---------------------------------------------------------------------------
// Fonts of the document: the metrics read for each pair of font and
// encoding (read once, then copied into pdf->font at each selection), and
// the fonts loaded from files by PDF_load_font.
// ---------------------------------------------------------------------------

// The kinds of loaded font, and so how codes in content streams select
// glyphs. A TrueType font's codes are its glyph numbers, mapped to those
// of the subset by /CIDToGIDMap; a CID-keyed CFF font's codes are its
// CIDs, which the subset keeps; a CFF font keyed by glyph names is
// subset with its glyph numbers kept, which are then its codes.
enum pdf_font_kind {
    FONT_TRUETYPE = 1,
    FONT_CFF_CID = 2,
    FONT_CFF_NAMES = 3,
    FONT_TYPE1 = 4,
};

// A growing block of memory from PDF_malloc.
struct pdf_bytes {
    unsigned char *data;
    std::size_t size;
    std::size_t capacity;
};
bool pdf_bytes_append(pdf_bytes *b, const void *data, std::size_t size);
void pdf_bytes_release(pdf_bytes *b);

struct pdf_loaded_font {
    char *name; // the caller's name for it
    char *path; // the file, the face suffix left out
    int kind;
    unsigned face_index;
    // TrueType and OpenType fonts.
    hb_blob_t *blob;
    hb_face_t *face;
    hb_font_t *font; // scaled to font units
    unsigned glyph_count;
    unsigned upem;
    std::uint16_t *cid_of_gid; // CID-keyed CFF: each glyph's CID
    unsigned code_count;       // codes run from 0 to code_count - 1
    // Each code's text for /ToUnicode: an offset into `texts` + 1 (0: none
    // yet), the text as UTF-16BE, its length in the first two bytes.
    std::uint32_t *text_of_code;
    pdf_bytes texts;
    hb_set_t *used_glyphs; // glyph numbers drawn
    hb_set_t *warned;      // characters the font lacks, reported once each
    char ps_name[64];      // the PostScript name, for /BaseFont
    int ascent, descent, cap_height, italic_angle, stem_v;
    PDF_bbox bbox; // in thousandths of the text size
    long flags;
    // Type 1 fonts: the program's three parts as PDF wants them and the
    // metrics file beside it.
    pdf_bytes program;
    long length1, length2, length3;
    char *afm_path;
    // Objects shared by every font resource of a Type 1 font (one per
    // encoding): its descriptor and its program; 0 until written.
    long descriptor_id;
    pdf_loaded_font *next;
};
static_assert(std::is_trivially_copyable_v<pdf_loaded_font> &&
              std::is_standard_layout_v<pdf_loaded_font>);

// True the first time `c` is found missing from the font named `font`,
// which is then reported by the caller; false after that (and when
// memory to remember it ran out).
bool pdf_first_missing(PDF *pdf, const char *font, char32_t c);

// The factor of the leading: 1 unless PDF_set_leading_factor set another.
double pdf_leading_factor(const PDF *pdf);

// The font loaded under `name`, or null.
pdf_loaded_font *pdf_find_loaded_font(PDF *pdf, const char *name);
// The font selected last when it is a loaded TrueType or OpenType font.
pdf_loaded_font *pdf_current_opentype(PDF *pdf);
// The encoding the current selection's text is in (PDF_UTF8 included).
int pdf_current_encoding(PDF *pdf);

// Loading (opentype.cpp, type1_file.cpp): 0, or -1 after a warning.
int pdf_load_opentype(PDF *pdf, pdf_loaded_font *f, const char *path, unsigned index);
int pdf_load_type1(PDF *pdf, pdf_loaded_font *f, const char *path);
void pdf_release_opentype(pdf_loaded_font *f);
// Fills pdf->font with an OpenType font's metrics: the widths of the
// codes 0 to 255 are those of the characters U+0000 to U+00FF.
void pdf_opentype_record(PDF *pdf, const pdf_loaded_font *f);
// The width of a glyph in thousandths of the text size.
double pdf_opentype_width(const pdf_loaded_font *f, unsigned gid);
// A glyph's code in content streams.
unsigned pdf_opentype_code(const pdf_loaded_font *f, unsigned gid);
// Records the text a code stands for, when it has none yet. True when the
// code's text is now `text` (UTF-16BE, `units` code units).
bool pdf_opentype_map(PDF *pdf, pdf_loaded_font *f, unsigned code, const std::uint16_t *text,
                      std::size_t units);
// Writes an OpenType font resource: the Type0 font, its CIDFont, the
// descriptor, the subset program, /W and /ToUnicode.
void pdf_put_type0(PDF *pdf, pdf_loaded_font *f, long obj_id);
// Reads the CIDs of a CID-keyed CFF table; null when the table is keyed
// by names (or memory ran out: *failed is then set).
std::uint16_t *pdf_cff_cids(const unsigned char *cff, std::size_t size, unsigned glyph_count,
                            bool *cid_keyed, bool *damaged);

// Reads a Type 1 program (PFB, PFA or .t1) whole into `program`, its three
// parts' sizes into lengths; 0, or -1 after a report.
int pdf_read_type1_program(PDF *pdf, const char *path, pdf_bytes *program, long lengths[3]);

// Writes a Type 1 program read whole (object fontfile_id).
void pdf_put_type1_program(PDF *pdf, const pdf_bytes &program, const long lengths[3],
                           long fontfile_id);

// Text: UTF-8 decoding and the one-byte encodings' characters (unicode.cpp).
// The next character of well-formed UTF-8 at `p` (before `end`), moving p
// past it; at a byte that starts none, U+FFFD, p moved by one byte and
// *bad set.
char32_t pdf_next_utf8(const unsigned char *&p, const unsigned char *end, bool *bad);
// The WinAnsi code of a character, or 0 when WinAnsi has none.
unsigned char pdf_winansi_code(char32_t c);
// The character a code of a one-byte encoding stands for (0: none).
char32_t pdf_encoding_char(int encoding, unsigned char code);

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
