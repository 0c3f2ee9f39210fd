// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_parse.cpp - reads Adobe Font Metrics files into a tree of metrics records.
#include "afm_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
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
static_assert(K_XHEIGHT + 1 == pdf_afm_no_keyword);

// Lines passed over whole, besides "Comment" lines, which are passed over
// wherever they stand. In the global section: header keywords of the AFM
// format that these records have no place for, as the format asks of
// parsers that do not use them.
constexpr std::array<std::string_view, 11> unused_header_keywords = {
    "CharacterSet", "Characters", "IsBaseFont", "MetricsSets",    "MappingScheme", "EscChar",
    "VVector",      "IsFixedV",   "CharWidth",  "StartDirection", "EndDirection",
};

// After the character metrics: the lines that groff's metrics files add
// there for its own typesetting ("italicCorrection integral 67").
constexpr std::array<std::string_view, 3> typesetter_keywords = {
    "italicCorrection",
    "leftItalicCorrection",
    "subscriptCorrection",
};

// The code that next_code gives at the end of the input.
constexpr int NO_WORD = pdf_afm_no_keyword + 1;

// Outcomes of reading a keyword's values. Every other outcome is a section
// result that ends the section: AFM_EARLY_EOF when the input ends among the
// values, AFM_STORAGE_PROBLEM when memory runs out, AFM_PARSE_ERROR for an
// entry beyond the section's count.
constexpr int GO_ON = 2;    // the section goes on
constexpr int NOT_HERE = 3; // not a keyword of this section: a parse error, and it goes on

// State of one parse besides the tree: the word reader, and problems that
// must make the result a parse error even when the section they occur in
// ends normally.
struct Parse {
    pdf_afm_lexer lex;
    pdf_afm_font_info *info;
    bool damaged;
};

// The integers of the next words, one for each slot.
int read_ints(pdf_afm_lexer *lex, std::initializer_list<int *> slots)
{
    for (int *slot : slots) {
        const char *word = pdf_afm_token(lex);
        if (word == nullptr)
            return AFM_EARLY_EOF;
        *slot = pdf_afm_integer(word);
    }
    return GO_ON;
}

// The real value of the next word; one out of range makes *result a
// parse error.
int read_real(pdf_afm_lexer *lex, double *out, int *result)
{
    const char *word = pdf_afm_token(lex);
    if (word == nullptr)
        return AFM_EARLY_EOF;
    if (!pdf_afm_real(word, out))
        *result = AFM_PARSE_ERROR;
    return GO_ON;
}

int drop_words(pdf_afm_lexer *lex, int count)
{
    for (int i = 0; i < count; ++i) {
        if (pdf_afm_token(lex) == nullptr)
            return AFM_EARLY_EOF;
    }
    return GO_ON;
}

// Replaces *slot with an owned copy of `text`; the old text is released.
int store_copy(char **slot, const char *text)
{
    std::size_t length = std::strlen(text);
    char *copy = static_cast<char *>(PDF_malloc(length + 1, "pdf_afm_parse"));
    if (copy == nullptr)
        return AFM_STORAGE_PROBLEM;
    std::memcpy(copy, text, length + 1);
    PDF_free(*slot);
    *slot = copy;
    return GO_ON;
}

// Owned copies of the next words, one for each slot.
int read_copies(pdf_afm_lexer *lex, std::initializer_list<char **> slots)
{
    for (char **slot : slots) {
        const char *word = pdf_afm_token(lex);
        int outcome = word == nullptr ? AFM_EARLY_EOF : store_copy(slot, word);
        if (outcome != GO_ON)
            return outcome;
    }
    return GO_ON;
}

int read_line_copy(pdf_afm_lexer *lex, char **slot)
{
    return store_copy(slot, pdf_afm_line_token(lex));
}

// A zero-filled array for `count` entries (at least one, so that a legal
// empty section is still read in save mode); null when memory runs out.
template <typename T> T *new_array(int count)
{
    std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 1;
    if (entries > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T *>(PDF_malloc(entries * sizeof(T), "pdf_afm_parse"));
}

void free_char_metrics(pdf_afm_char_metrics *metrics, int count)
{
    if (metrics == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        pdf_afm_ligature *node = metrics[i].ligatures;
        while (node != nullptr) {
            pdf_afm_ligature *next = node->next;
            PDF_free(node->successor);
            PDF_free(node->ligature);
            PDF_free(node);
            node = next;
        }
        PDF_free(metrics[i].name);
    }
    PDF_free(metrics);
}

void free_track_kerns(pdf_afm_track_kern *kerns, int) { PDF_free(kerns); }

void free_kern_pairs(pdf_afm_kern_pair *pairs, int count)
{
    if (pairs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        PDF_free(pairs[i].name1);
        PDF_free(pairs[i].name2);
    }
    PDF_free(pairs);
}

void free_composites(pdf_afm_composite *composites, int count)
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

// The most bytes the parse can still read: what a regular file holds
// beyond what has been read (a parse reads its file from the start), and
// never more than the input bound, which is all a pipe or a stream over
// memory can tell.
long bytes_left(const pdf_afm_lexer &lex)
{
    std::size_t left = pdf_afm_input_limit - lex.consumed;
    struct stat st;
    int fd = fileno(lex.fp);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        auto size = static_cast<std::size_t>(st.st_size);
        std::size_t in_file = size > lex.consumed ? size - lex.consumed : 0;
        left = std::min(left, in_file);
    }
    return static_cast<long>(left);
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
    long left = bytes_left(p.lex);
    if (count > left) {
        p.damaged = true;
        return static_cast<int>(left);
    }
    return count;
}

bool listed(std::span<const std::string_view> keywords, const char *word)
{
    for (std::string_view keyword : keywords) {
        if (keyword == word)
            return true;
    }
    return false;
}

// The code of the next word, or NO_WORD at the end of the input. Lines of
// "Comment" and of the keywords in `passed_over` are read and dropped.
int next_code(Parse &p, std::span<const std::string_view> passed_over)
{
    for (;;) {
        const char *word = pdf_afm_token(&p.lex);
        if (word == nullptr)
            return NO_WORD;
        int code = pdf_afm_keyword_code(word);
        if (code != K_COMMENT && (code != pdf_afm_no_keyword || !listed(passed_over, word)))
            return code;
        pdf_afm_line_token(&p.lex);
    }
}

// What sets a section apart from the others besides its keywords: the
// keywords that end it normally ("EndFontMetrics" ends every section,
// with result 1), and the lines it passes over.
struct SectionKind {
    int end1;
    int end2;
    std::span<const std::string_view> passed_over;
};

constexpr SectionKind global_kind{K_STARTCHARMETRICS, K_STARTCHARMETRICS, unused_header_keywords};
constexpr SectionKind char_kind{K_ENDCHARMETRICS, K_ENDCHARMETRICS, {}};

// What every section keeps: its result so far and, for a counted section,
// the entries it was counted for and those it has used (both 0 for a
// section without a count).
struct Tally {
    int result = AFM_OK;
    int count = 0;
    int used = 0;
};

template <typename T> struct Entries : Tally {
    T *entries = nullptr;

    // The next counted entry, or null when all are used.
    T *next() { return used < count ? &entries[used++] : nullptr; }
};

// A section whose records were not asked for: its words are read, and
// only its end keywords act.
struct Skipped : Tally {};

int arm(Parse &, Skipped &, int) { return GO_ON; }

// The section loop. Each word is looked up and handed to the section's
// arm for its keyword (the overloads of `arm` below), which reads the
// values after it. A section ends at the end of the input (result -2), at
// one of its end keywords (its result, or -1 when it used fewer entries
// than it was counted for) or when an arm ends it (one entry too many).
template <typename State> int read_section(Parse &p, const SectionKind &kind, State &s)
{
    for (;;) {
        int code = next_code(p, kind.passed_over);
        if (code == NO_WORD)
            return AFM_EARLY_EOF;
        if (code == K_ENDFONTMETRICS)
            return AFM_NORMAL_EOF;
        if (code == kind.end1 || code == kind.end2)
            return s.result == AFM_OK && s.used != s.count ? AFM_PARSE_ERROR : s.result;
        int outcome = arm(p, s, code);
        if (outcome == NOT_HERE)
            s.result = AFM_PARSE_ERROR;
        else if (outcome != GO_ON)
            return outcome;
    }
}

// Global font information.
struct Globals : Tally {
    pdf_afm_global_info *g = nullptr;
};

struct TextField {
    int keyword;
    char *pdf_afm_global_info::*field;
    bool whole_line; // names, weights, versions and notices may hold blanks
};

constexpr std::array<TextField, 8> text_fields = {{
    {K_STARTFONTMETRICS, &pdf_afm_global_info::afm_version, false},
    {K_FONTNAME, &pdf_afm_global_info::font_name, false},
    {K_ENCODINGSCHEME, &pdf_afm_global_info::encoding_scheme, false},
    {K_FULLNAME, &pdf_afm_global_info::full_name, true},
    {K_FAMILYNAME, &pdf_afm_global_info::family_name, true},
    {K_WEIGHT, &pdf_afm_global_info::weight, true},
    {K_VERSION, &pdf_afm_global_info::version, true},
    {K_NOTICE, &pdf_afm_global_info::notice, true},
}};

struct IntegerField {
    int keyword;
    int pdf_afm_global_info::*field;
};

constexpr std::array<IntegerField, 8> integer_fields = {{
    {K_UNDERLINEPOSITION, &pdf_afm_global_info::underline_position},
    {K_UNDERLINETHICKNESS, &pdf_afm_global_info::underline_thickness},
    {K_CAPHEIGHT, &pdf_afm_global_info::cap_height},
    {K_XHEIGHT, &pdf_afm_global_info::x_height},
    {K_ASCENDER, &pdf_afm_global_info::ascender},
    {K_DESCENDER, &pdf_afm_global_info::descender},
    {K_STDHW, &pdf_afm_global_info::std_hw},
    {K_STDVW, &pdf_afm_global_info::std_vw},
}};

int arm(Parse &p, Globals &s, int code)
{
    pdf_afm_lexer *lex = &p.lex;
    pdf_afm_global_info *g = s.g;
    for (const TextField &f : text_fields) {
        if (f.keyword == code)
            return f.whole_line ? read_line_copy(lex, &(g->*f.field))
                                : read_copies(lex, {&(g->*f.field)});
    }
    for (const IntegerField &f : integer_fields) {
        if (f.keyword == code)
            return read_ints(lex, {&(g->*f.field)});
    }
    switch (code) {
    case K_ITALICANGLE:
        return read_real(lex, &g->italic_angle, &s.result);
    case K_ISFIXEDPITCH: {
        const char *value = pdf_afm_token(lex);
        if (value == nullptr)
            return AFM_EARLY_EOF;
        g->is_fixed_pitch = std::strcmp(value, "false") == 0 ? 0 : 1;
        return GO_ON;
    }
    case K_FONTBBOX: {
        PDF_bbox &box = g->font_bbox;
        return read_ints(lex, {&box.llx, &box.lly, &box.urx, &box.ury});
    }
    default:
        return NOT_HERE;
    }
}

// How many value words follow a keyword of a character's entry.
int values_after(int code)
{
    switch (code) {
    case K_C:
    case K_WX:
    case K_N:
        return 1;
    case K_W:
    case K_L:
        return 2;
    case K_B:
        return 4;
    default:
        return 0;
    }
}

// Character metrics, all of them kept ("C", "WX", "W", "N", "B", "L").
// Keywords before the first "C" go to the first entry. The entry's last
// ligature is kept at hand, so that each new one is appended in constant
// time and the list stays in file order. A section without a count (old
// files have none) takes every entry that a "C" begins, in an array that
// is moved to one twice as large when it is full.
struct CharMetrics : Entries<pdf_afm_char_metrics> {
    pdf_afm_char_metrics *entry = nullptr;
    pdf_afm_ligature **ligature_tail = nullptr;
    bool uncounted = false;
    int capacity = 0; // entries allocated
};

bool grow(Parse &p, CharMetrics &s)
{
    if (s.capacity > INT_MAX / 2)
        return false;
    int capacity = 2 * s.capacity;
    auto *bigger = new_array<pdf_afm_char_metrics>(capacity);
    if (bigger == nullptr)
        return false;
    std::memcpy(bigger, s.entries, static_cast<std::size_t>(s.capacity) * sizeof *bigger);
    pdf_afm_char_metrics *entry = bigger + (s.entry - s.entries);
    if (s.ligature_tail == &s.entry->ligatures)
        s.ligature_tail = &entry->ligatures;
    s.entry = entry;
    PDF_free(s.entries);
    s.entries = bigger;
    s.capacity = capacity;
    p.info->char_metrics = bigger;
    return true;
}

int arm(Parse &p, CharMetrics &s, int code)
{
    pdf_afm_lexer *lex = &p.lex;
    if (s.entry == nullptr && code != K_C && values_after(code) > 0) {
        // Before the first "C" of a section counted 0, or of one without a
        // count, no entry takes these values.
        s.result = AFM_PARSE_ERROR;
        return drop_words(lex, values_after(code));
    }
    switch (code) {
    case K_C: {
        if (s.uncounted) {
            if (s.used == s.capacity && !grow(p, s))
                return AFM_STORAGE_PROBLEM;
            s.count = s.used + 1;
            p.info->char_count = s.count;
        }
        pdf_afm_char_metrics *next = s.next();
        if (next == nullptr)
            return AFM_PARSE_ERROR; // ends the section; the main loop reads on
        if (next != s.entry) {
            s.entry = next;
            s.ligature_tail = &next->ligatures;
        }
        return read_ints(lex, {&next->code});
    }
    case K_WX:
        return read_ints(lex, {&s.entry->wx});
    case K_W:
        return read_ints(lex, {&s.entry->wx, &s.entry->wy});
    case K_N:
        return read_copies(lex, {&s.entry->name});
    case K_B:
        return drop_words(lex, values_after(code));
    case K_L: {
        // Linked in before its texts are read, so that the tree holds (and
        // pdf_afm_free releases) whatever a failure leaves behind.
        auto *node =
            static_cast<pdf_afm_ligature *>(PDF_malloc(sizeof(pdf_afm_ligature), "pdf_afm_parse"));
        if (node == nullptr)
            return AFM_STORAGE_PROBLEM;
        *s.ligature_tail = node;
        s.ligature_tail = &node->next;
        return read_copies(lex, {&node->successor, &node->ligature});
    }
    default:
        return NOT_HERE;
    }
}

// Character metrics reduced to a width per code 0 to 255; a code outside
// that range (-1 for a character without one) keeps no width.
struct Widths : Tally {
    int *widths = nullptr;
    int code = 0;
};

int arm(Parse &p, Widths &s, int code)
{
    pdf_afm_lexer *lex = &p.lex;
    switch (code) {
    case K_C:
        return read_ints(lex, {&s.code});
    case K_WX: {
        int width = 0;
        int outcome = read_ints(lex, {&width});
        if (outcome == GO_ON && s.code >= 0 && s.code <= 255)
            s.widths[s.code] = width;
        return outcome;
    }
    case K_W:
        s.result = AFM_PARSE_ERROR; // a vertical width has no place here
        return drop_words(lex, values_after(code));
    case K_N:
    case K_L:
    case K_B:
        return drop_words(lex, values_after(code));
    default:
        return NOT_HERE;
    }
}

int arm(Parse &p, Entries<pdf_afm_track_kern> &s, int code)
{
    if (code != K_TRACKKERN)
        return NOT_HERE;
    pdf_afm_track_kern *entry = s.next();
    if (entry == nullptr)
        return AFM_PARSE_ERROR;
    int outcome = read_ints(&p.lex, {&entry->degree});
    for (double *value : {&entry->min_point_size, &entry->min_kern_amount, &entry->max_point_size,
                          &entry->max_kern_amount}) {
        if (outcome == GO_ON)
            outcome = read_real(&p.lex, value, &s.result);
    }
    return outcome;
}

int arm(Parse &p, Entries<pdf_afm_kern_pair> &s, int code)
{
    if (code != K_KP && code != K_KPX)
        return NOT_HERE;
    pdf_afm_kern_pair *entry = s.next();
    if (entry == nullptr)
        return AFM_PARSE_ERROR;
    int outcome = read_copies(&p.lex, {&entry->name1, &entry->name2});
    if (outcome != GO_ON)
        return outcome;
    return code == K_KP ? read_ints(&p.lex, {&entry->x_amount, &entry->y_amount})
                        : read_ints(&p.lex, {&entry->x_amount});
}

// Composite characters. The parts of a composite are counted against its
// part_count when the next "CC" begins; the first "CC" compares against
// nothing (0 parts read, 0 expected), and the last composite is never
// compared.
struct Composites : Entries<pdf_afm_composite> {
    pdf_afm_composite *current = nullptr;
    int parts_read = 0;
};

int arm(Parse &p, Composites &s, int code)
{
    pdf_afm_lexer *lex = &p.lex;
    switch (code) {
    case K_CC: {
        pdf_afm_composite *next = s.next();
        if (next == nullptr)
            return AFM_PARSE_ERROR;
        if (s.parts_read != (s.current != nullptr ? s.current->part_count : 0))
            s.result = AFM_PARSE_ERROR;
        s.parts_read = 0;
        s.current = next;
        int part_count = 0;
        int outcome = read_copies(lex, {&next->name});
        if (outcome == GO_ON)
            outcome = read_ints(lex, {&part_count});
        if (outcome != GO_ON)
            return outcome;
        next->part_count = checked_count(p, part_count);
        if (next->part_count > 0) {
            next->parts = new_array<pdf_afm_composite_part>(next->part_count);
            if (next->parts == nullptr) {
                next->part_count = 0;
                return AFM_STORAGE_PROBLEM;
            }
        }
        return GO_ON;
    }
    case K_PCC: {
        if (s.current == nullptr || s.parts_read >= s.current->part_count) {
            s.result = AFM_PARSE_ERROR; // its words are read as keywords next
            return GO_ON;
        }
        pdf_afm_composite_part *part = &s.current->parts[s.parts_read++];
        int outcome = read_copies(lex, {&part->name});
        return outcome == GO_ON ? read_ints(lex, {&part->delta_x, &part->delta_y}) : outcome;
    }
    default:
        return NOT_HERE;
    }
}

// The global section, up to "StartCharMetrics" (result unchanged) or
// "EndFontMetrics" (result 1).
int global_section(Parse &p)
{
    if (p.info->global_info == nullptr) {
        Skipped s;
        return read_section(p, global_kind, s);
    }
    Globals s;
    s.g = p.info->global_info;
    return read_section(p, global_kind, s);
}

// Whether a word is a number, not a keyword.
bool is_number(const char *word)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(word[0]) || ((word[0] == '-' || word[0] == '+') && digit(word[1]));
}

// The character metrics from their count on, in the mode the flags ask
// for: every entry (counted), widths by code only (not counted), or
// nothing kept. Where the count is missing, its place holds the first
// word of the section, which is read again there.
int char_section(Parse &p, int flags)
{
    pdf_afm_font_info *info = p.info;
    const char *word = pdf_afm_token(&p.lex);
    if (word == nullptr)
        return AFM_EARLY_EOF;
    bool uncounted = !is_number(word);
    if (uncounted)
        pdf_afm_unread(&p.lex);
    else
        info->char_count = checked_count(p, pdf_afm_integer(word));

    if (flags & AFM_METRICS) {
        CharMetrics s;
        s.entries = new_array<pdf_afm_char_metrics>(info->char_count);
        if (s.entries == nullptr)
            return AFM_STORAGE_PROBLEM;
        info->char_metrics = s.entries;
        s.count = info->char_count;
        s.uncounted = uncounted;
        s.capacity = std::max(s.count, 1);
        if (s.count > 0) {
            s.entry = s.entries;
            s.ligature_tail = &s.entry->ligatures;
        }
        return read_section(p, char_kind, s);
    }
    if (flags & AFM_WIDTHS) {
        Widths s;
        s.widths = static_cast<int *>(PDF_malloc(256 * sizeof(int), "pdf_afm_parse"));
        if (s.widths == nullptr)
            return AFM_STORAGE_PROBLEM;
        info->char_widths = s.widths;
        return read_section(p, char_kind, s);
    }
    Skipped s;
    return read_section(p, char_kind, s);
}

// A counted section of `count` entries kept in `array`; a repeated
// section replaces the earlier one, which is released.
template <typename State, typename T>
int kept_section(Parse &p, const SectionKind &kind, int count, T *&array, int &array_count,
                 void (*release)(T *, int))
{
    State s;
    s.count = count;
    s.entries = new_array<T>(count);
    if (s.entries == nullptr)
        return AFM_STORAGE_PROBLEM;
    release(array, array_count);
    array = s.entries;
    array_count = count;
    return read_section(p, kind, s);
}

// The sections after the character metrics: the keyword that starts each,
// the flag that keeps it.
struct LaterSection {
    int start;
    int flag;
    SectionKind kind;
};

constexpr std::array<LaterSection, 3> later_sections = {{
    {K_STARTTRACKKERN, AFM_TRACK_KERNING, {K_ENDTRACKKERN, K_ENDKERNDATA, {}}},
    {K_STARTKERNPAIRS, AFM_PAIR_KERNING, {K_ENDKERNPAIRS, K_ENDKERNDATA, {}}},
    {K_STARTCOMPOSITES, AFM_COMPOSITES, {K_ENDCOMPOSITES, K_ENDCOMPOSITES, {}}},
}};

// A section after the character metrics, from its count on.
int later_section(Parse &p, const LaterSection &later, int flags)
{
    int count = 0;
    if (read_ints(&p.lex, {&count}) != GO_ON)
        return AFM_EARLY_EOF;
    count = checked_count(p, count);
    if ((flags & later.flag) == 0) {
        Skipped s;
        return read_section(p, later.kind, s);
    }
    pdf_afm_font_info *info = p.info;
    switch (later.start) {
    case K_STARTTRACKKERN:
        return kept_section<Entries<pdf_afm_track_kern>>(p, later.kind, count, info->track_kerns,
                                                         info->track_kern_count, free_track_kerns);
    case K_STARTKERNPAIRS:
        return kept_section<Entries<pdf_afm_kern_pair>>(p, later.kind, count, info->kern_pairs,
                                                        info->kern_pair_count, free_kern_pairs);
    default:
        return kept_section<Composites>(p, later.kind, count, info->composites,
                                        info->composite_count, free_composites);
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
    int parse_result = AFM_OK;

    int last = global_section(p);
    if (last == AFM_STORAGE_PROBLEM)
        return last;
    combine(parse_result, last);

    if (last != AFM_NORMAL_EOF && last != AFM_EARLY_EOF) {
        last = char_section(p, flags);
        if (last == AFM_STORAGE_PROBLEM)
            return last;
        combine(parse_result, last);
    }

    // After the character metrics: kerning data and composites, in any
    // order, up to "EndFontMetrics".
    while (last != AFM_NORMAL_EOF && last != AFM_EARLY_EOF) {
        int code = next_code(p, typesetter_keywords);
        switch (code) {
        case NO_WORD:
            last = AFM_EARLY_EOF;
            break;
        case K_STARTKERNDATA:
        case K_ENDKERNDATA:
            break;
        case K_ENDFONTMETRICS:
            last = AFM_NORMAL_EOF;
            break;
        default:
            last = AFM_PARSE_ERROR;
            for (const LaterSection &later : later_sections) {
                if (later.start == code)
                    last = later_section(p, later, flags);
            }
            break;
        }
        if (last == AFM_STORAGE_PROBLEM)
            return last;
        combine(parse_result, last);
    }

    // Input beyond the bound is a parse error, not an early end: the
    // metrics did not end where a metrics file must.
    if (p.lex.overrun)
        return AFM_PARSE_ERROR;
    if ((p.damaged || p.lex.cut) && parse_result == AFM_OK)
        parse_result = AFM_PARSE_ERROR;
    return parse_result;
}

} // namespace

int pdf_afm_keyword_code(const char *token)
{
    int low = 0;
    int high = pdf_afm_no_keyword;
    while (high >= low) {
        int middle = (low + high) / 2;
        const char *keyword = pdf_afm_keywords[static_cast<std::size_t>(middle)];
        if (keyword == nullptr)
            return pdf_afm_no_keyword;
        int order = std::strncmp(token, keyword, pdf_afm_token_buffer_size);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return pdf_afm_no_keyword;
}

int pdf_afm_parse(FILE *fp, pdf_afm_font_info **result, int flags)
{
    auto *buffer = static_cast<char *>(PDF_malloc(pdf_afm_token_buffer_size, "pdf_afm_parse"));
    if (buffer == nullptr)
        return AFM_STORAGE_PROBLEM;

    int parse_result = AFM_STORAGE_PROBLEM;
    auto *info =
        static_cast<pdf_afm_font_info *>(PDF_malloc(sizeof(pdf_afm_font_info), "pdf_afm_parse"));
    *result = info;
    if (info != nullptr) {
        bool ready = true;
        if (flags & AFM_GLOBALS) {
            auto *g = static_cast<pdf_afm_global_info *>(
                PDF_malloc(sizeof(pdf_afm_global_info), "pdf_afm_parse"));
            info->global_info = g;
            if (g == nullptr) {
                ready = false;
            } else {
                // Defaults for what the file does not give.
                g->is_fixed_pitch = 1;
                g->font_bbox = PDF_bbox{-200, -200, 1000, 900};
                g->underline_position = -100;
                g->underline_thickness = 50;
                g->cap_height = 700;
                g->ascender = 800;
                g->descender = -200;
            }
        }
        if (ready) {
            Parse p{{fp, buffer, 0, false, false, false}, info, false};
            parse_result = parse(p, flags);
        }
    }

    PDF_free(buffer);
    return parse_result;
}

void pdf_afm_free(pdf_afm_font_info *info)
{
    if (info == nullptr)
        return;
    if (pdf_afm_global_info *g = info->global_info) {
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
