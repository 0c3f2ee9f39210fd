// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_internal.h - the AFM metrics parser: its record tree, flags and result codes.
#pragma once

#include "../core/folium.h"

#include <array>
#include <cstdio>
#include <type_traits>

// What pdf_parseFile keeps, combined by OR. Sections not asked for are
// still read through, so parsing always goes on to the end of the metrics.
enum {
    AFM_GLOBALS = 0x01,
    AFM_WIDTHS = 0x02, // widths by code only; ignored together with AFM_METRICS
    AFM_METRICS = 0x04,
    AFM_PAIR_KERNING = 0x08,
    AFM_TRACK_KERNING = 0x10,
    AFM_COMPOSITES = 0x20
};

// Results of pdf_parseFile. AFM_NORMAL_EOF is a section result only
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
struct AFM_global_info {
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
struct AFM_ligature {
    char *successor;
    char *ligature;
    AFM_ligature *next;
};

// One character of the character-metrics section. char_bbox is never
// filled: the values after "B" are read and dropped.
struct AFM_char_metrics {
    int code;
    int wx;
    int wy;
    char *name;
    PDF_bbox char_bbox;
    AFM_ligature *ligatures; // in file order
};

struct AFM_track_kern {
    int degree;
    double min_point_size;
    double min_kern_amount;
    double max_point_size;
    double max_kern_amount;
};

struct AFM_kern_pair {
    char *name1;
    char *name2;
    int x_amount;
    int y_amount; // only "KP" sets it
};

struct AFM_composite_part {
    char *name;
    int delta_x;
    int delta_y;
};

struct AFM_composite {
    char *name;
    int part_count;
    AFM_composite_part *parts;
};

// The root of a parse. Each array has exactly its count of entries (and
// is allocated with at least one, so that an empty section still exists).
struct AFM_font_info {
    AFM_global_info *global_info;
    int *char_widths; // 256 entries
    int char_count;
    AFM_char_metrics *char_metrics;
    int track_kern_count;
    AFM_track_kern *track_kerns;
    int kern_pair_count;
    AFM_kern_pair *kern_pairs;
    int composite_count;
    AFM_composite *composites;
};

template <typename T>
constexpr bool afm_plain_record = std::is_trivially_copyable_v<T> &&std::is_standard_layout_v<T>;
static_assert(afm_plain_record<AFM_global_info> && afm_plain_record<AFM_ligature> &&
              afm_plain_record<AFM_char_metrics> && afm_plain_record<AFM_track_kern> &&
              afm_plain_record<AFM_kern_pair> && afm_plain_record<AFM_composite_part> &&
              afm_plain_record<AFM_composite> && afm_plain_record<AFM_font_info>);

// Reads AFM metrics from `fp` (opened by the caller, read forward up to and
// including "EndFontMetrics", never closed here) and stores a new tree at
// *result as soon as its root exists. The caller owns that tree, whatever
// the result, and releases it with freeStorage. Reports nothing.
int pdf_parseFile(FILE *fp, AFM_font_info **result, int flags);

// Releases a whole tree; null does nothing.
void freeStorage(AFM_font_info *info);

// The keywords in ascending byte order; a keyword's code is its position,
// and every other token has the code AFM_NO_KEYWORD.
constexpr int AFM_NO_KEYWORD = 42;
extern const std::array<const char *, 43> pdf_afm_keywords;
int pdf_afm_keyword_code(const char *token);

// The word reader of one parse. It reads the stream one character at a
// time with one character pushed back at most, and hands out every token
// in its one buffer, so a token is valid only until the next is read.
// The longest token is AFM_TOKEN_BUFFER_SIZE - 1 bytes; a longer one is
// cut to that and `cut` is set. The reader takes at most AFM_INPUT_LIMIT
// bytes from the stream: several times the largest real metrics files
// (a few MB), but a bound for a stream that never ends (a metrics file linked to
// /dev/zero). Past it the reader acts as if the stream had ended and sets
// `overrun`.
constexpr std::size_t AFM_TOKEN_BUFFER_SIZE = 4096;
constexpr std::size_t AFM_INPUT_LIMIT = std::size_t{32} << 20;

struct AFM_lexer {
    FILE *fp;
    char *buffer;         // AFM_TOKEN_BUFFER_SIZE bytes, owned by the parse
    std::size_t consumed; // bytes taken from fp and not pushed back
    bool cut;
    bool overrun;
    bool again; // the word in the buffer is the next word
};
static_assert(afm_plain_record<AFM_lexer>);

// The next word, or null at the end of the input. Blanks, line ends,
// control-Z, commas and semicolons stand between words; a word ends at a
// blank, a line end, control-Z, a colon (consumed with the word) or a
// semicolon. A colon standing alone is a word of its own.
const char *pdf_afm_token(AFM_lexer *lex);

// Makes the word that pdf_afm_token returned last the next word again.
void pdf_afm_unread(AFM_lexer *lex);

// The rest of the current line after its leading blanks, possibly empty;
// the line end stays in the stream. Never null.
const char *pdf_afm_line_token(AFM_lexer *lex);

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
