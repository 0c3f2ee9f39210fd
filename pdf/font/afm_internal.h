// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_internal.h - the AFM metrics parser: its record tree, flags and result codes.
#pragma once

#include "../core/folium.h"

#include <array>
#include <cstdio>
#include <type_traits>

// What pdf_afm_parse keeps, combined by OR. Sections not asked for are
// still read through, so parsing always goes on to the end of the metrics.
enum {
    AFM_GLOBALS = 0x01,
    AFM_WIDTHS = 0x02, // widths by code only; ignored together with AFM_METRICS
    AFM_METRICS = 0x04,
    AFM_PAIR_KERNING = 0x08,
    AFM_TRACK_KERNING = 0x10,
    AFM_COMPOSITES = 0x20
};

// Results of pdf_afm_parse. AFM_NORMAL_EOF is a section result only
// ("EndFontMetrics" seen) and is never returned.
enum {
    AFM_NORMAL_EOF = 1,
    AFM_OK = 0,
    AFM_PARSE_ERROR = -1,
    AFM_EARLY_EOF = -2,
    AFM_STORAGE_PROBLEM = -3
};

// Global font information. Texts are owned copies (null when the file
// does not give them); the numbers start with the defaults listed in
// afm_parse.cpp.
struct pdf_afm_global_info {
    char *afm_version;
    char *font_name;
    char *full_name;
    char *family_name;
    char *weight;
    double italic_angle;
    int is_fixed_pitch;
    PDF_bbox font_bbox;
    int underline_position;
    int underline_thickness;
    char *version;
    char *notice;
    char *encoding_scheme;
    int cap_height;
    int x_height;
    int ascender;
    int descender;
    int std_vw;
    int std_hw;
};

// One ligature of a character: "L successor ligature".
struct pdf_afm_ligature {
    char *successor;
    char *ligature;
    pdf_afm_ligature *next;
};

// One character of the character-metrics section. char_bbox is never
// filled: the values after "B" are read and dropped.
struct pdf_afm_char_metrics {
    int code;
    int wx;
    int wy;
    char *name;
    PDF_bbox char_bbox;
    pdf_afm_ligature *ligatures; // in file order
};

struct pdf_afm_track_kern {
    int degree;
    double min_point_size;
    double min_kern_amount;
    double max_point_size;
    double max_kern_amount;
};

struct pdf_afm_kern_pair {
    char *name1;
    char *name2;
    int x_amount;
    int y_amount; // only "KP" sets it
};

struct pdf_afm_composite_part {
    char *name;
    int delta_x;
    int delta_y;
};

struct pdf_afm_composite {
    char *name;
    int part_count;
    pdf_afm_composite_part *parts;
};

// The root of a parse. Each array has exactly its count of entries (and
// is allocated with at least one, so that an empty section still exists).
struct pdf_afm_font_info {
    pdf_afm_global_info *global_info;
    int *char_widths; // 256 entries
    int char_count;
    pdf_afm_char_metrics *char_metrics;
    int track_kern_count;
    pdf_afm_track_kern *track_kerns;
    int kern_pair_count;
    pdf_afm_kern_pair *kern_pairs;
    int composite_count;
    pdf_afm_composite *composites;
};

template <typename T>
constexpr bool afm_plain_record = std::is_trivially_copyable_v<T> &&std::is_standard_layout_v<T>;
static_assert(afm_plain_record<pdf_afm_global_info> && afm_plain_record<pdf_afm_ligature> &&
              afm_plain_record<pdf_afm_char_metrics> && afm_plain_record<pdf_afm_track_kern> &&
              afm_plain_record<pdf_afm_kern_pair> && afm_plain_record<pdf_afm_composite_part> &&
              afm_plain_record<pdf_afm_composite> && afm_plain_record<pdf_afm_font_info>);

// Reads AFM metrics from `fp` (opened by the caller, read forward up to and
// including "EndFontMetrics", never closed here) and stores a new tree at
// *result as soon as its root exists. The caller owns that tree, whatever
// the result, and releases it with pdf_afm_free. Reports nothing.
int pdf_afm_parse(FILE *fp, pdf_afm_font_info **result, int flags);

// Releases a whole tree; null does nothing.
void pdf_afm_free(pdf_afm_font_info *info);

// The keywords in ascending byte order; a keyword's code is its position,
// and every other token has the code pdf_afm_no_keyword.
constexpr int pdf_afm_no_keyword = 42;
extern const std::array<const char *, 43> pdf_afm_keywords;
int pdf_afm_keyword_code(const char *token);

// The word reader of one parse. It reads the stream one character at a
// time with one character pushed back at most, and hands out every token
// in its one buffer, so a token is valid only until the next is read.
// The longest token is pdf_afm_token_buffer_size - 1 bytes; a longer one is
// cut to that and `cut` is set. The reader takes at most pdf_afm_input_limit
// bytes from the stream: several times the largest real metrics files
// (a few MB), but a bound for a stream that never ends (a metrics file linked to
// /dev/zero). Past it the reader acts as if the stream had ended and sets
// `overrun`.
constexpr std::size_t pdf_afm_token_buffer_size = 4096;
constexpr std::size_t pdf_afm_input_limit = std::size_t{32} << 20;

struct pdf_afm_lexer {
    FILE *fp;
    char *buffer;         // pdf_afm_token_buffer_size bytes, owned by the parse
    std::size_t consumed; // bytes taken from fp and not pushed back
    bool cut;
    bool overrun;
    bool again; // the word in the buffer is the next word
};
static_assert(afm_plain_record<pdf_afm_lexer>);

// The next word, or null at the end of the input. Blanks, line ends,
// control-Z, commas and semicolons stand between words; a word ends at a
// blank, a line end, control-Z, a colon (consumed with the word) or a
// semicolon. A colon standing alone is a word of its own.
const char *pdf_afm_token(pdf_afm_lexer *lex);

// Makes the word that pdf_afm_token returned last the next word again.
void pdf_afm_unread(pdf_afm_lexer *lex);

// The rest of the current line after its leading blanks, possibly empty;
// the line end stays in the stream. Never null.
const char *pdf_afm_line_token(pdf_afm_lexer *lex);

// The leading integer of a word as a decimal number, the way atoi reads
// it but clamped to the range of int: "556.5" gives 556, a word without
// digits 0.
int pdf_afm_integer(const char *word);

// The leading real number of a word, always with a decimal point whatever
// the locale, the way strtod reads a decimal number in the C locale
// ("12.5pt" gives 12.5, a word without digits 0). False when the value is
// out of the range of double or is not finite: *value is then +-infinity
// for one too large, 0 or the value without its full precision for one
// too small, and infinity or NaN as the word writes it.
bool pdf_afm_real(const char *word, double *value);
