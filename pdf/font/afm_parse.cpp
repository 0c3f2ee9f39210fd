// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_parse.cpp - reads Adobe Font Metrics files into a tree of metrics records.
#include "afm_internal.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

const std::array<const char *, 43> pdf_afm_keywords = {
    "Ascender",
    "B",
    "C",
    "CC",
    "CapHeight",
    "Comment",
    "Descender",
    "EncodingScheme",
    "EndCharMetrics",
    "EndComposites",
    "EndFontMetrics",
    "EndKernData",
    "EndKernPairs",
    "EndTrackKern",
    "FamilyName",
    "FontBBox",
    "FontName",
    "FullName",
    "IsFixedPitch",
    "ItalicAngle",
    "KP",
    "KPX",
    "L",
    "N",
    "Notice",
    "PCC",
    "StartCharMetrics",
    "StartComposites",
    "StartFontMetrics",
    "StartKernData",
    "StartKernPairs",
    "StartTrackKern",
    "StdHW",
    "StdVW",
    "TrackKern",
    "UnderlinePosition",
    "UnderlineThickness",
    "Version",
    "W",
    "WX",
    "Weight",
    "XHeight",
    nullptr,
};

namespace {

enum Keyword {
    K_ASCENDER,
    K_B,
    K_C,
    K_CC,
    K_CAPHEIGHT,
    K_COMMENT,
    K_DESCENDER,
    K_ENCODINGSCHEME,
    K_ENDCHARMETRICS,
    K_ENDCOMPOSITES,
    K_ENDFONTMETRICS,
    K_ENDKERNDATA,
    K_ENDKERNPAIRS,
    K_ENDTRACKKERN,
    K_FAMILYNAME,
    K_FONTBBOX,
    K_FONTNAME,
    K_FULLNAME,
    K_ISFIXEDPITCH,
    K_ITALICANGLE,
    K_KP,
    K_KPX,
    K_L,
    K_N,
    K_NOTICE,
    K_PCC,
    K_STARTCHARMETRICS,
    K_STARTCOMPOSITES,
    K_STARTFONTMETRICS,
    K_STARTKERNDATA,
    K_STARTKERNPAIRS,
    K_STARTTRACKKERN,
    K_STDHW,
    K_STDVW,
    K_TRACKKERN,
    K_UNDERLINEPOSITION,
    K_UNDERLINETHICKNESS,
    K_VERSION,
    K_W,
    K_WX,
    K_WEIGHT,
    K_XHEIGHT
};
static_assert(K_XHEIGHT + 1 == AFM_NO_KEYWORD);

// Header keywords of the AFM format that these records have no place for.
// Their lines are passed over in the global section, as the format asks of
// parsers that do not use them, so that complete metrics files load.
constexpr std::array<std::string_view, 11> unused_header_keywords = {
    "CharacterSet", "Characters", "IsBaseFont", "MetricsSets",    "MappingScheme", "EscChar",
    "VVector",      "IsFixedV",   "CharWidth",  "StartDirection", "EndDirection",
};

// The token buffer of the running parse (one parse at a time), and whether
// a word or line longer than the buffer had to be cut since it began.
char *token_buffer = nullptr;
bool token_cut = false;

constexpr int EOF_MARK = 26; // control-Z, treated as white space

bool skipped_before_word(int ch)
{
    return ch == ' ' || ch == '\r' || ch == '\n' || ch == EOF_MARK || ch == ',' || ch == '\t' ||
           ch == ';';
}

bool ends_word(int ch)
{
    return ch == ' ' || ch == '\r' || ch == '\n' || ch == EOF_MARK || ch == '\t' || ch == ':' ||
           ch == ';';
}

// Stores one character of a token, or notes that the token had to be cut:
// the buffer keeps its last byte for the terminator.
void collect(std::size_t &length, int ch)
{
    if (length + 1 < AFM_TOKEN_BUFFER_SIZE)
        token_buffer[length++] = static_cast<char>(ch);
    else
        token_cut = true;
}

// The next word, or null at end of file. Separators before a word are
// blanks, line ends, commas and semicolons; a word ends at a blank, a line
// end, a colon (which is consumed) or a semicolon. A colon standing alone
// is a word of its own.
const char *next_word(FILE *fp)
{
    int ch;
    do
        ch = std::getc(fp);
    while (skipped_before_word(ch));
    if (ch == EOF)
        return nullptr;

    std::size_t length = 0;
    if (ch == ':') {
        collect(length, ch);
    } else {
        while (ch != EOF && !ends_word(ch)) {
            collect(length, ch);
            ch = std::getc(fp);
        }
        if (ch != EOF && ch != ':')
            std::ungetc(ch, fp);
    }
    token_buffer[length] = '\0';
    return token_buffer;
}

// The rest of the current line without its leading blanks; the line end
// stays in the stream for the next word to skip.
const char *rest_of_line(FILE *fp)
{
    int ch;
    do
        ch = std::getc(fp);
    while (ch == ' ' || ch == '\t');

    std::size_t length = 0;
    while (ch != EOF && ch != '\r' && ch != '\n' && ch != EOF_MARK) {
        collect(length, ch);
        ch = std::getc(fp);
    }
    if (ch != EOF)
        std::ungetc(ch, fp);
    token_buffer[length] = '\0';
    return token_buffer;
}

// What reading one value gave.
enum Step { STEP_OK, STEP_EOF, STEP_NO_MEMORY };

// The section result that a failed step ends its section with.
int failed_step_result(Step step) { return step == STEP_EOF ? AFM_EARLY_EOF : AFM_STORAGE_PROBLEM; }

// The leading integer of a word, as atoi reads it, but clamped to the
// range of int instead of overflowing.
int integer_of(const char *word)
{
    long value = std::strtol(word, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

Step read_int(FILE *fp, int *out)
{
    const char *word = next_word(fp);
    if (word == nullptr)
        return STEP_EOF;
    *out = integer_of(word);
    return STEP_OK;
}

Step read_ints(FILE *fp, int *a, int *b)
{
    Step step = read_int(fp, a);
    return step == STEP_OK ? read_int(fp, b) : step;
}

// A real value as atof reads it in the C locale, whatever locale the
// caller set (metrics files always use a decimal point): the word is
// copied with its point spelled as the current locale spells it, and the
// copy ends where the locale's own decimal sign would have been taken.
// A value out of the range of double sets *result to a parse error.
Step read_real(FILE *fp, double *out, int *result)
{
    const char *word = next_word(fp);
    if (word == nullptr)
        return STEP_EOF;
    const char *point = std::localeconv()->decimal_point;
    if (point == nullptr || *point == '\0')
        point = ".";
    std::size_t point_length = std::strlen(point);
    bool plain_point = std::strcmp(point, ".") == 0;

    char copy[AFM_TOKEN_BUFFER_SIZE + 16];
    std::size_t length = 0;
    bool point_seen = false;
    for (const char *c = word; *c != '\0' && length + point_length + 1 < sizeof copy; ++c) {
        if (!plain_point && *c == point[0])
            break;
        if (*c == '.' && !point_seen) {
            std::memcpy(copy + length, point, point_length);
            length += point_length;
            point_seen = true;
        } else {
            copy[length++] = *c;
        }
    }
    copy[length] = '\0';

    errno = 0;
    *out = std::strtod(copy, nullptr);
    if (errno == ERANGE)
        *result = AFM_PARSE_ERROR;
    return STEP_OK;
}

Step drop_words(FILE *fp, int count)
{
    for (int i = 0; i < count; ++i) {
        if (next_word(fp) == nullptr)
            return STEP_EOF;
    }
    return STEP_OK;
}

// Replaces *slot with an owned copy of `text`; the old text is released.
Step store_copy(char **slot, const char *text)
{
    std::size_t length = std::strlen(text);
    char *copy = static_cast<char *>(PDF_malloc(length + 1, "pdf_parseFile"));
    if (copy == nullptr)
        return STEP_NO_MEMORY;
    std::memcpy(copy, text, length + 1);
    PDF_free(*slot);
    *slot = copy;
    return STEP_OK;
}

Step read_copy(FILE *fp, char **slot)
{
    const char *word = next_word(fp);
    return word == nullptr ? STEP_EOF : store_copy(slot, word);
}

Step read_line_copy(FILE *fp, char **slot) { return store_copy(slot, rest_of_line(fp)); }

// A zero-filled array for `count` entries (at least one, so that a legal
// empty section is still read in save mode); null when memory runs out.
template <typename T> T *new_array(int count)
{
    std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 1;
    if (entries > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T *>(PDF_malloc(entries * sizeof(T), "pdf_parseFile"));
}

void free_char_metrics(AFM_char_metrics *metrics, int count)
{
    if (metrics == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        AFM_ligature *node = metrics[i].ligatures;
        while (node != nullptr) {
            AFM_ligature *next = node->next;
            PDF_free(node->successor);
            PDF_free(node->ligature);
            PDF_free(node);
            node = next;
        }
        PDF_free(metrics[i].name);
    }
    PDF_free(metrics);
}

void free_kern_pairs(AFM_kern_pair *pairs, int count)
{
    if (pairs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        PDF_free(pairs[i].name1);
        PDF_free(pairs[i].name2);
    }
    PDF_free(pairs);
}

void free_composites(AFM_composite *composites, int count)
{
    if (composites == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        if (composites[i].parts != nullptr) {
            for (int j = 0; j < composites[i].part_count; ++j)
                PDF_free(composites[i].parts[j].name);
            PDF_free(composites[i].parts);
        }
        PDF_free(composites[i].name);
    }
    PDF_free(composites);
}

// State of one parse besides the tree: problems that must make the result
// a parse error even when the section they occur in ends normally.
struct Parse {
    FILE *fp;
    AFM_font_info *info;
    bool damaged;
};

// Bytes after the current position of a stream that can tell (a file),
// or -1 for one that cannot (a pipe). The position is restored, and with
// it any character pushed back, which the file still holds there.
long bytes_left(FILE *fp)
{
    long here = std::ftell(fp);
    if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(fp);
    if (std::fseek(fp, here, SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}

// A count after a Start... keyword; a negative one is a parse error and
// is treated as 0 so nothing is ever stored for it. Every counted entry
// takes at least one byte of what follows, so a count beyond the bytes
// left cannot be right either: it is a parse error too, and no more
// entries are made than the file could hold (a few bytes must not make
// the parser ask for gigabytes and walk them).
int checked_count(Parse &p, int count)
{
    if (count < 0) {
        p.damaged = true;
        return 0;
    }
    long left = bytes_left(p.fp);
    if (left >= 0 && count > left) {
        p.damaged = true;
        return static_cast<int>(left);
    }
    return count;
}

// Reads words up to one of the end keywords without keeping anything;
// "EndFontMetrics" always ends a section, with result 1.
int skip_section(Parse &p, int end1, int end2)
{
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        int code = pdf_afm_keyword_code(word);
        if (code == K_ENDFONTMETRICS)
            return AFM_NORMAL_EOF;
        if (code == end1 || code == end2)
            return AFM_OK;
    }
}

bool is_unused_header_keyword(const char *word)
{
    for (std::string_view keyword : unused_header_keywords) {
        if (keyword == word)
            return true;
    }
    return false;
}

// The global section, up to "StartCharMetrics" (result unchanged) or
// "EndFontMetrics" (result 1).
int global_section(Parse &p)
{
    AFM_global_info *g = p.info->global_info;
    if (g == nullptr)
        return skip_section(p, K_STARTCHARMETRICS, K_STARTCHARMETRICS);
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        Step step = STEP_OK;
        switch (pdf_afm_keyword_code(word)) {
        case K_STARTFONTMETRICS:
            step = read_copy(p.fp, &g->afm_version);
            break;
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_FONTNAME:
            step = read_copy(p.fp, &g->font_name);
            break;
        case K_FULLNAME:
            step = read_line_copy(p.fp, &g->full_name);
            break;
        case K_FAMILYNAME:
            step = read_line_copy(p.fp, &g->family_name);
            break;
        case K_WEIGHT:
            step = read_copy(p.fp, &g->weight);
            break;
        case K_ITALICANGLE:
            step = read_real(p.fp, &g->italic_angle, &result);
            break;
        case K_ISFIXEDPITCH: {
            const char *value = next_word(p.fp);
            if (value == nullptr)
                step = STEP_EOF;
            else
                g->is_fixed_pitch = std::strcmp(value, "false") == 0 ? 0 : 1;
            break;
        }
        case K_FONTBBOX:
            step = read_ints(p.fp, &g->font_bbox.llx, &g->font_bbox.lly);
            if (step == STEP_OK)
                step = read_ints(p.fp, &g->font_bbox.urx, &g->font_bbox.ury);
            break;
        case K_UNDERLINEPOSITION:
            step = read_int(p.fp, &g->underline_position);
            break;
        case K_UNDERLINETHICKNESS:
            step = read_int(p.fp, &g->underline_thickness);
            break;
        case K_VERSION:
            step = read_copy(p.fp, &g->version);
            break;
        case K_NOTICE:
            step = read_line_copy(p.fp, &g->notice);
            break;
        case K_ENCODINGSCHEME:
            step = read_copy(p.fp, &g->encoding_scheme);
            break;
        case K_CAPHEIGHT:
            step = read_int(p.fp, &g->cap_height);
            break;
        case K_XHEIGHT:
            step = read_int(p.fp, &g->x_height);
            break;
        case K_ASCENDER:
            step = read_int(p.fp, &g->ascender);
            break;
        case K_DESCENDER:
            step = read_int(p.fp, &g->descender);
            break;
        case K_STDHW:
            step = read_int(p.fp, &g->std_hw);
            break;
        case K_STDVW:
            step = read_int(p.fp, &g->std_vw);
            break;
        case K_STARTCHARMETRICS:
            return result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        case AFM_NO_KEYWORD:
            if (is_unused_header_keyword(word))
                rest_of_line(p.fp);
            else
                result = AFM_PARSE_ERROR;
            break;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

// Character metrics, all of them kept ("C", "WX", "W", "N", "B", "L").
int char_section_full(Parse &p)
{
    int count = p.info->char_count;
    AFM_char_metrics *entries = new_array<AFM_char_metrics>(count);
    if (entries == nullptr)
        return AFM_STORAGE_PROBLEM;
    p.info->char_metrics = entries;

    // Keywords before the first "C" go to the first entry; a section
    // counted 0 has none, and any entry line in it is a parse error.
    AFM_char_metrics *current = count > 0 ? entries : nullptr;
    int used = 0;
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        int code = pdf_afm_keyword_code(word);
        Step step = STEP_OK;
        if (current == nullptr &&
            (code == K_WX || code == K_W || code == K_N || code == K_B || code == K_L)) {
            int values = code == K_WX || code == K_N ? 1 : code == K_B ? 4 : 2;
            step = drop_words(p.fp, values);
            result = AFM_PARSE_ERROR;
            if (step != STEP_OK)
                return failed_step_result(step);
            continue;
        }
        switch (code) {
        case K_C:
            if (used >= count)
                return AFM_PARSE_ERROR; // ends the section; the main loop reads on
            current = &entries[used++];
            step = read_int(p.fp, &current->code);
            break;
        case K_WX:
            step = read_int(p.fp, &current->wx);
            break;
        case K_W:
            step = read_ints(p.fp, &current->wx, &current->wy);
            break;
        case K_N:
            step = read_copy(p.fp, &current->name);
            break;
        case K_B:
            step = drop_words(p.fp, 4);
            break;
        case K_L: {
            // Linked in before its texts are read, so that the tree holds
            // (and freeStorage releases) whatever a failure leaves behind.
            auto *node =
                static_cast<AFM_ligature *>(PDF_malloc(sizeof(AFM_ligature), "pdf_parseFile"));
            if (node == nullptr)
                return AFM_STORAGE_PROBLEM;
            AFM_ligature **tail = &current->ligatures;
            while (*tail != nullptr)
                tail = &(*tail)->next;
            *tail = node;
            step = read_copy(p.fp, &node->successor);
            if (step == STEP_OK)
                step = read_copy(p.fp, &node->ligature);
            break;
        }
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_ENDCHARMETRICS:
            return result == AFM_OK && used != count ? AFM_PARSE_ERROR : result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

// Character metrics reduced to a width per code 0 to 255.
int char_section_widths(Parse &p)
{
    int *widths = static_cast<int *>(PDF_malloc(256 * sizeof(int), "pdf_parseFile"));
    if (widths == nullptr)
        return AFM_STORAGE_PROBLEM;
    p.info->char_widths = widths;

    int current_code = 0;
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        Step step = STEP_OK;
        switch (pdf_afm_keyword_code(word)) {
        case K_C:
            step = read_int(p.fp, &current_code);
            break;
        case K_WX: {
            int width = 0;
            step = read_int(p.fp, &width);
            if (step == STEP_OK && current_code >= 0 && current_code <= 255)
                widths[current_code] = width;
            break;
        }
        case K_W:
            step = drop_words(p.fp, 2);
            result = AFM_PARSE_ERROR;
            break;
        case K_N:
            step = drop_words(p.fp, 1);
            break;
        case K_L:
            step = drop_words(p.fp, 2);
            break;
        case K_B:
            step = drop_words(p.fp, 4);
            break;
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_ENDCHARMETRICS:
            return result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

int track_kern_section(Parse &p, int count)
{
    AFM_track_kern *entries = new_array<AFM_track_kern>(count);
    if (entries == nullptr)
        return AFM_STORAGE_PROBLEM;
    PDF_free(p.info->track_kerns); // a repeated section replaces the earlier one
    p.info->track_kerns = entries;
    p.info->track_kern_count = count;

    int used = 0;
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        Step step = STEP_OK;
        switch (pdf_afm_keyword_code(word)) {
        case K_TRACKKERN: {
            if (used >= count)
                return AFM_PARSE_ERROR;
            AFM_track_kern *entry = &entries[used++];
            step = read_int(p.fp, &entry->degree);
            double *values[] = {&entry->min_point_size, &entry->min_kern_amount,
                                &entry->max_point_size, &entry->max_kern_amount};
            for (double *value : values) {
                if (step == STEP_OK)
                    step = read_real(p.fp, value, &result);
            }
            break;
        }
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_ENDTRACKKERN:
        case K_ENDKERNDATA:
            return result == AFM_OK && used != count ? AFM_PARSE_ERROR : result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

int kern_pair_section(Parse &p, int count)
{
    AFM_kern_pair *entries = new_array<AFM_kern_pair>(count);
    if (entries == nullptr)
        return AFM_STORAGE_PROBLEM;
    free_kern_pairs(p.info->kern_pairs, p.info->kern_pair_count);
    p.info->kern_pairs = entries;
    p.info->kern_pair_count = count;

    int used = 0;
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        int code = pdf_afm_keyword_code(word);
        Step step = STEP_OK;
        switch (code) {
        case K_KP:
        case K_KPX: {
            if (used >= count)
                return AFM_PARSE_ERROR;
            AFM_kern_pair *entry = &entries[used++];
            step = read_copy(p.fp, &entry->name1);
            if (step == STEP_OK)
                step = read_copy(p.fp, &entry->name2);
            if (step == STEP_OK)
                step = code == K_KP ? read_ints(p.fp, &entry->x_amount, &entry->y_amount)
                                    : read_int(p.fp, &entry->x_amount);
            break;
        }
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_ENDKERNPAIRS:
        case K_ENDKERNDATA:
            return result == AFM_OK && used != count ? AFM_PARSE_ERROR : result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

int composite_section(Parse &p, int count)
{
    AFM_composite *entries = new_array<AFM_composite>(count);
    if (entries == nullptr)
        return AFM_STORAGE_PROBLEM;
    free_composites(p.info->composites, p.info->composite_count);
    p.info->composites = entries;
    p.info->composite_count = count;

    // The parts of a composite are counted against its part_count when the
    // next "CC" begins; the first "CC" compares against the empty first
    // entry, and the last composite is never compared.
    AFM_composite *current = count > 0 ? entries : nullptr;
    int used = 0;
    int parts_read = 0;
    int result = AFM_OK;
    for (;;) {
        const char *word = next_word(p.fp);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        Step step = STEP_OK;
        switch (pdf_afm_keyword_code(word)) {
        case K_CC: {
            if (used >= count)
                return AFM_PARSE_ERROR;
            const char *name = next_word(p.fp);
            if (name == nullptr)
                return AFM_EARLY_EOF;
            if (parts_read != current->part_count)
                result = AFM_PARSE_ERROR;
            parts_read = 0;
            current = &entries[used++];
            step = store_copy(&current->name, name);
            int part_count = 0;
            if (step == STEP_OK)
                step = read_int(p.fp, &part_count);
            if (step == STEP_OK) {
                current->part_count = checked_count(p, part_count);
                if (current->part_count > 0) {
                    current->parts = new_array<AFM_composite_part>(current->part_count);
                    if (current->parts == nullptr) {
                        current->part_count = 0;
                        return AFM_STORAGE_PROBLEM;
                    }
                }
            }
            break;
        }
        case K_PCC:
            if (current != nullptr && parts_read < current->part_count) {
                AFM_composite_part *part = &current->parts[parts_read++];
                step = read_copy(p.fp, &part->name);
                if (step == STEP_OK)
                    step = read_ints(p.fp, &part->delta_x, &part->delta_y);
            } else {
                result = AFM_PARSE_ERROR; // its words are read as keywords next
            }
            break;
        case K_COMMENT:
            rest_of_line(p.fp);
            break;
        case K_ENDCOMPOSITES:
            return result == AFM_OK && used != count ? AFM_PARSE_ERROR : result;
        case K_ENDFONTMETRICS:
            return AFM_NORMAL_EOF;
        default:
            result = AFM_PARSE_ERROR;
            break;
        }
        if (step != STEP_OK)
            return failed_step_result(step);
    }
}

// A negative section result replaces the parse result, except that an
// early end of file is never replaced.
void combine(int &parse_result, int section_result)
{
    if (section_result < 0 && parse_result != AFM_EARLY_EOF)
        parse_result = section_result;
}

int parse(Parse &p, int flags)
{
    AFM_font_info *info = p.info;
    int parse_result = AFM_OK;

    int last = global_section(p);
    if (last == AFM_STORAGE_PROBLEM)
        return last;
    combine(parse_result, last);

    if (last != AFM_NORMAL_EOF && last != AFM_EARLY_EOF) {
        if (read_int(p.fp, &info->char_count) != STEP_OK) {
            last = AFM_EARLY_EOF;
        } else {
            info->char_count = checked_count(p, info->char_count);
            if (flags & AFM_METRICS)
                last = char_section_full(p);
            else if (flags & AFM_WIDTHS)
                last = char_section_widths(p);
            else
                last = skip_section(p, K_ENDCHARMETRICS, K_ENDCHARMETRICS);
        }
        if (last == AFM_STORAGE_PROBLEM)
            return last;
        combine(parse_result, last);
    }

    // After the character metrics: kerning data and composites, in any
    // order, up to "EndFontMetrics".
    while (last != AFM_NORMAL_EOF && last != AFM_EARLY_EOF) {
        const char *word = next_word(p.fp);
        if (word == nullptr) {
            last = AFM_EARLY_EOF;
        } else {
            int code = pdf_afm_keyword_code(word);
            switch (code) {
            case K_STARTKERNDATA:
            case K_ENDKERNDATA:
                break;
            case K_STARTTRACKKERN:
            case K_STARTKERNPAIRS:
            case K_STARTCOMPOSITES: {
                int count = 0;
                if (read_int(p.fp, &count) != STEP_OK) {
                    last = AFM_EARLY_EOF;
                    break;
                }
                count = checked_count(p, count);
                if (code == K_STARTTRACKKERN)
                    last = flags & AFM_TRACK_KERNING
                               ? track_kern_section(p, count)
                               : skip_section(p, K_ENDTRACKKERN, K_ENDKERNDATA);
                else if (code == K_STARTKERNPAIRS)
                    last = flags & AFM_PAIR_KERNING
                               ? kern_pair_section(p, count)
                               : skip_section(p, K_ENDKERNPAIRS, K_ENDKERNDATA);
                else
                    last = flags & AFM_COMPOSITES
                               ? composite_section(p, count)
                               : skip_section(p, K_ENDCOMPOSITES, K_ENDCOMPOSITES);
                break;
            }
            case K_ENDFONTMETRICS:
                last = AFM_NORMAL_EOF;
                break;
            default:
                last = AFM_PARSE_ERROR;
                break;
            }
        }
        if (last == AFM_STORAGE_PROBLEM)
            return last;
        combine(parse_result, last);
    }

    if ((p.damaged || token_cut) && parse_result == AFM_OK)
        parse_result = AFM_PARSE_ERROR;
    return parse_result;
}

} // namespace

int pdf_afm_keyword_code(const char *token)
{
    int low = 0;
    int high = AFM_NO_KEYWORD;
    while (high >= low) {
        int middle = (low + high) / 2;
        const char *keyword = pdf_afm_keywords[static_cast<std::size_t>(middle)];
        if (keyword == nullptr)
            return AFM_NO_KEYWORD;
        int order = std::strncmp(token, keyword, AFM_TOKEN_BUFFER_SIZE);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return AFM_NO_KEYWORD;
}

int pdf_parseFile(FILE *fp, AFM_font_info **result, int flags)
{
    token_buffer = static_cast<char *>(PDF_malloc(AFM_TOKEN_BUFFER_SIZE, "pdf_parseFile"));
    if (token_buffer == nullptr)
        return AFM_STORAGE_PROBLEM;
    token_cut = false;

    int parse_result = AFM_STORAGE_PROBLEM;
    auto *info = static_cast<AFM_font_info *>(PDF_malloc(sizeof(AFM_font_info), "pdf_parseFile"));
    *result = info;
    if (info != nullptr) {
        bool ready = true;
        if (flags & AFM_GLOBALS) {
            auto *g = static_cast<AFM_global_info *>(
                PDF_malloc(sizeof(AFM_global_info), "pdf_parseFile"));
            info->global_info = g;
            if (g == nullptr) {
                ready = false;
            } else {
                // Defaults for what the file does not give.
                g->is_fixed_pitch = 1;
                g->font_bbox = AFM_bbox{-200, -200, 1000, 900};
                g->underline_position = -100;
                g->underline_thickness = 50;
                g->cap_height = 700;
                g->ascender = 800;
                g->descender = -200;
            }
        }
        if (ready) {
            Parse p{fp, info, false};
            parse_result = parse(p, flags);
        }
    }

    PDF_free(token_buffer);
    token_buffer = nullptr;
    return parse_result;
}

void freeStorage(AFM_font_info *info)
{
    if (info == nullptr)
        return;
    if (AFM_global_info *g = info->global_info) {
        char *texts[] = {g->afm_version, g->font_name, g->full_name, g->family_name,
                         g->weight,      g->version,   g->notice,    g->encoding_scheme};
        for (char *text : texts)
            PDF_free(text);
        PDF_free(g);
    }
    PDF_free(info->char_widths);
    free_char_metrics(info->char_metrics, info->char_count);
    PDF_free(info->track_kerns);
    free_kern_pairs(info->kern_pairs, info->kern_pair_count);
    free_composites(info->composites, info->composite_count);
    PDF_free(info);
}
