// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// shape.cpp - text in a TrueType or OpenType font: bidirectional runs, shaping, glyphs as TJ
// arrays.
#include "text_internal.h"

#include <fribidi.h>
#include <hb.h>

#include <cmath>
#include <cstring>

namespace {

// Characters a font need not have: they shape to nothing visible.
bool default_ignorable(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// A run of characters of one embedding level and one script, in logical
// order.
struct Run {
    std::size_t start;
    std::size_t end;
    int level;
    hb_script_t script;
};

// The characters of the text, control characters left out (they draw
// nothing); byte_of[i] is where character i begins.
bool decode(PDF *pdf, const char *text, std::size_t length, int encoding, bool report,
            pdf_shaped *out)
{
    std::size_t cap = length + 1;
    out->chars = static_cast<std::uint32_t *>(PDF_malloc(sizeof(std::uint32_t) * cap, "pdf_shape"));
    out->byte_of =
        static_cast<std::uint32_t *>(PDF_malloc(sizeof(std::uint32_t) * (cap + 1), "pdf_shape"));
    if (out->chars == nullptr || out->byte_of == nullptr)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + length;
    std::size_t n = 0;
    bool bad = false;
    std::size_t bad_at = 0;
    while (p < end) {
        auto at = static_cast<std::uint32_t>(p - reinterpret_cast<const unsigned char *>(text));
        char32_t c = 0;
        if (encoding == PDF_UTF8) {
            bool was_bad = bad;
            c = pdf_next_utf8(p, end, &bad);
            if (bad && !was_bad)
                bad_at = at;
        } else {
            c = pdf_encoding_char(encoding, *p++);
        }
        if (c == '\t')
            c = ' ';
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0)
            continue;
        out->chars[n] = static_cast<std::uint32_t>(c);
        out->byte_of[n] = at;
        ++n;
    }
    out->byte_of[n] = static_cast<std::uint32_t>(length);
    out->char_count = n;
    if (bad && report)
        pdf_error(pdf, PDF_WARNING,
                  "Text is not valid UTF-8 (at byte %zu): what is not is shown as U+FFFD", bad_at);
    return true;
}

void report_missing(PDF *pdf, pdf_loaded_font *f, const pdf_shaped *s)
{
    for (std::size_t i = 0; i < s->char_count; ++i) {
        hb_codepoint_t gid = 0;
        char32_t c = s->chars[i];
        if (default_ignorable(c) || hb_font_get_nominal_glyph(f->font, c, &gid))
            continue;
        if (hb_set_has(f->warned, c))
            continue;
        hb_set_add(f->warned, c);
        pdf_error(pdf, PDF_WARNING, "Font %s has no glyph for U+%04X: .notdef is drawn", f->name,
                  static_cast<unsigned>(c));
    }
}

// The script of each character, with the characters common to scripts
// (spaces, digits, punctuation) and the combining ones taken into the
// script around them.
void resolve_scripts(const std::uint32_t *chars, std::size_t n, hb_script_t *scripts)
{
    hb_unicode_funcs_t *ufuncs = hb_unicode_funcs_get_default();
    hb_script_t last = HB_SCRIPT_INVALID;
    for (std::size_t i = 0; i < n; ++i) {
        hb_script_t s = hb_unicode_script(ufuncs, chars[i]);
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN)
            s = last;
        scripts[i] = s;
        if (s != HB_SCRIPT_INVALID)
            last = s;
    }
    // Common characters at the start take the first script after them.
    hb_script_t next = HB_SCRIPT_COMMON;
    for (std::size_t i = n; i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_INVALID)
            scripts[i] = next;
        else
            next = scripts[i];
    }
}

// Shapes one run into the glyph list, in the run's visual order, and
// gives each glyph its cluster's characters.
bool shape_run(const pdf_loaded_font *f, hb_buffer_t *buf, const pdf_shaped *s, const Run &run,
               pdf_glyph *glyphs, std::size_t *count, std::size_t capacity, long long *advance)
{
    hb_buffer_clear_contents(buf);
    bool rtl = (run.level & 1) != 0;
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, run.script);
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (run.start == 0)
        flags |= HB_BUFFER_FLAG_BOT;
    if (run.end == s->char_count)
        flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(flags));
    hb_buffer_add_codepoints(buf, s->chars, static_cast<int>(s->char_count),
                             static_cast<unsigned>(run.start),
                             static_cast<int>(run.end - run.start));
    hb_shape(f->font, buf, nullptr, 0);
    if (!hb_buffer_allocation_successful(buf))
        return false;
    unsigned n = 0;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buf, &n);
    if (*count + n > capacity)
        return false;

    // Clusters come in increasing order in a left-to-right run and in
    // decreasing order in a right-to-left one; a cluster ends where the
    // next cluster of the text begins.
    std::size_t base = *count;
    for (unsigned i = 0; i < n; ++i) {
        pdf_glyph &g = glyphs[base + i];
        // A damaged font's substitutions may name glyphs it does not
        // have: those are drawn as .notdef.
        g.gid = info[i].codepoint < f->glyph_count ? info[i].codepoint : 0;
        g.x_advance = pos[i].x_advance;
        g.x_offset = pos[i].x_offset;
        g.y_offset = pos[i].y_offset;
        g.first = info[i].cluster;
        g.cluster_glyphs = 0;
        g.rtl = rtl;
        *advance += pos[i].x_advance;
    }
    unsigned i = 0;
    while (i < n) {
        unsigned j = i + 1;
        while (j < n && info[j].cluster == info[i].cluster)
            ++j;
        std::uint32_t end = static_cast<std::uint32_t>(run.end);
        if (!rtl && j < n)
            end = info[j].cluster;
        if (rtl && i > 0)
            end = info[i - 1].cluster;
        if (end <= info[i].cluster)
            end = info[i].cluster + 1;
        for (unsigned k = i; k < j; ++k)
            glyphs[base + k].last = end;
        glyphs[base + i].cluster_glyphs = j - i;
        i = j;
    }
    *count += n;
    return true;
}

// Visual order of the runs: from the highest level down to the lowest odd
// one, every sequence of runs at that level or above is reversed.
void order_runs(Run *runs, std::size_t count)
{
    int highest = 0;
    int lowest_odd = 127;
    for (std::size_t i = 0; i < count; ++i) {
        highest = runs[i].level > highest ? runs[i].level : highest;
        if ((runs[i].level & 1) != 0 && runs[i].level < lowest_odd)
            lowest_odd = runs[i].level;
    }
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        std::size_t i = 0;
        while (i < count) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < count && runs[j].level >= level)
                ++j;
            for (std::size_t a = i, b = j - 1; a < b; ++a, --b) {
                Run t = runs[a];
                runs[a] = runs[b];
                runs[b] = t;
            }
            i = j;
        }
    }
}

// Scratch memory of one shaping, released on every way out.
struct Scratch {
    void *block = nullptr;
    hb_buffer_t *buf = nullptr;
    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch()
    {
        PDF_free(block);
        hb_buffer_destroy(buf);
    }
};

} // namespace

void pdf_shaped_release(pdf_shaped *s)
{
    PDF_free(s->glyphs);
    PDF_free(s->chars);
    PDF_free(s->byte_of);
    *s = pdf_shaped{};
}

bool pdf_shape(PDF *pdf, pdf_loaded_font *f, const char *text, std::size_t length, int encoding,
               bool report, pdf_shaped *out)
{
    *out = pdf_shaped{};
    if (!decode(pdf, text, length, encoding, report, out)) {
        pdf_shaped_release(out);
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to shape text");
        return false;
    }
    if (report)
        report_missing(pdf, f, out);
    std::size_t n = out->char_count;
    if (n == 0)
        return true;

    // Levels, types and scripts of the characters, and the runs.
    Scratch scratch;
    std::size_t bytes = n * (sizeof(FriBidiCharType) + sizeof(FriBidiBracketType) +
                             sizeof(FriBidiLevel) + sizeof(hb_script_t) + sizeof(Run)) +
                        64;
    scratch.block = PDF_malloc(bytes, "pdf_shape");
    scratch.buf = hb_buffer_create();
    // A font shapes few text runs into more glyphs than four per character
    // (the longest Indic clusters); more are refused as out of memory.
    std::size_t capacity = 4 * n + 16;
    out->glyphs = static_cast<pdf_glyph *>(PDF_malloc(sizeof(pdf_glyph) * capacity, "pdf_shape"));
    if (scratch.block == nullptr || !hb_buffer_allocation_successful(scratch.buf) ||
        out->glyphs == nullptr || n > 0x7FFFFFF) {
        pdf_shaped_release(out);
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to shape text");
        return false;
    }
    auto *runs = static_cast<Run *>(scratch.block);
    auto *scripts = reinterpret_cast<hb_script_t *>(runs + n);
    auto *types = reinterpret_cast<FriBidiCharType *>(scripts + n);
    auto *brackets = reinterpret_cast<FriBidiBracketType *>(types + n);
    auto *levels = reinterpret_cast<FriBidiLevel *>(brackets + n);

    auto len = static_cast<FriBidiStrIndex>(n);
    fribidi_get_bidi_types(out->chars, len, types);
    fribidi_get_bracket_types(out->chars, len, types, brackets);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types, brackets, len, &direction, levels) == 0) {
        for (std::size_t i = 0; i < n; ++i)
            levels[i] = 0;
    }
    // White space at the end of the text goes back to the paragraph's level.
    FriBidiLevel base = FRIBIDI_DIR_TO_LEVEL(direction);
    for (std::size_t i = n; i-- > 0;) {
        if (!FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i]))
            break;
        levels[i] = base;
    }
    resolve_scripts(out->chars, n, scripts);

    std::size_t run_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (run_count == 0 || levels[i] != runs[run_count - 1].level ||
            scripts[i] != runs[run_count - 1].script)
            runs[run_count++] = Run{i, i + 1, levels[i], scripts[i]};
        else
            runs[run_count - 1].end = i + 1;
    }
    order_runs(runs, run_count);

    for (std::size_t r = 0; r < run_count; ++r) {
        if (!shape_run(f, scratch.buf, out, runs[r], out->glyphs, &out->count, capacity,
                       &out->advance)) {
            pdf_shaped_release(out);
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to shape text");
            return false;
        }
    }
    return true;
}

double pdf_shaped_width(PDF *pdf, pdf_loaded_font *f, const char *text, std::size_t length,
                        int encoding)
{
    pdf_shaped s;
    if (!pdf_shape(pdf, f, text, length, encoding, false, &s))
        return 0.0;
    double width = static_cast<double>(s.advance) * pdf->font->size / f->upem;
    pdf_shaped_release(&s);
    return width;
}

namespace {

// Writes TJ arrays: runs of codes in one hexadecimal string, numbers
// between them, the array closed whenever something else must be written.
struct GlyphWriter {
    PDF *pdf;
    bool open = false;
    bool in_hex = false;

    void start()
    {
        if (!open) {
            pdf_puts(pdf, "[");
            open = true;
        }
    }
    void code(unsigned c)
    {
        start();
        if (!in_hex) {
            pdf_puts(pdf, "<");
            in_hex = true;
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        char text[4] = {digits[(c >> 12) & 15], digits[(c >> 8) & 15], digits[(c >> 4) & 15],
                        digits[c & 15]};
        pdf_write(pdf_out(pdf), text, sizeof text);
    }
    void adjust(double thousandths)
    {
        start();
        if (in_hex) {
            pdf_puts(pdf, ">");
            in_hex = false;
        }
        pdf_printf(pdf, " %s ", pdf_float(thousandths).text);
    }
    void finish()
    {
        if (in_hex)
            pdf_puts(pdf, ">");
        if (open)
            pdf_puts(pdf, "] TJ\n");
        open = false;
        in_hex = false;
    }
};

// A text as UTF-16 code units.
std::size_t to_utf16(const std::uint32_t *chars, std::size_t n, std::uint16_t *out,
                     std::size_t capacity)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = chars[i];
        if (c >= 0x10000) {
            if (units + 2 > capacity)
                return 0;
            c -= 0x10000;
            out[units++] = static_cast<std::uint16_t>(0xD800 + (c >> 10));
            out[units++] = static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF));
        } else {
            if (units + 1 > capacity)
                return 0;
            out[units++] = static_cast<std::uint16_t>(c);
        }
    }
    return units;
}

void begin_actual_text(PDF *pdf, const std::uint16_t *units, std::size_t count)
{
    pdf_puts(pdf, "/Span <</ActualText <FEFF");
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        char text[4] = {digits[(units[i] >> 12) & 15], digits[(units[i] >> 8) & 15],
                        digits[(units[i] >> 4) & 15], digits[units[i] & 15]};
        pdf_write(pdf_out(pdf), text, sizeof text);
    }
    pdf_puts(pdf, ">>> BDC\n");
}

} // namespace

// Positions are kept in thousandths of the size: `pen` where the shaping
// puts the next glyph, `drawn` where PDF's own advance (the /W width of
// each code) has got to. A difference of a thousandth or more is written
// as a TJ number before the next glyph, so rounding never adds up.
void pdf_show_glyphs(PDF *pdf, pdf_loaded_font *f, const pdf_shaped *s, std::size_t from,
                     std::size_t to, double extra_space)
{
    GlyphWriter out{pdf};
    double scale = 1000.0 / static_cast<double>(f->upem);
    double pen = 0;
    double drawn = 0;
    double rise = pdf->internal->text_rise;
    std::uint16_t units[512];
    std::size_t i = from;
    while (i < to && !pdf_failed(pdf)) {
        const pdf_glyph &first = s->glyphs[i];
        std::size_t end = i + (first.cluster_glyphs > 0 ? first.cluster_glyphs : 1);
        if (end > to)
            end = to;
        // The text of a cluster of a right-to-left run is given in the
        // order its characters are drawn: readers spread a code's text
        // over the glyph from left to right and then read a right-to-left
        // line from its right end, so Arabic lam-alef reads back as lam
        // then alef.
        std::uint32_t chars[128];
        std::size_t char_count = first.last - first.first;
        if (char_count > sizeof chars / sizeof chars[0])
            char_count = sizeof chars / sizeof chars[0];
        for (std::size_t c = 0; c < char_count; ++c)
            chars[c] = first.rtl ? s->chars[first.last - 1 - c] : s->chars[first.first + c];
        std::size_t unit_count = to_utf16(chars, char_count, units, 512);
        bool space = first.last - first.first == 1 && s->chars[first.first] == ' ';
        // One glyph whose code stands for exactly this text needs nothing
        // more; any other cluster carries its text with it.
        bool mapped = false;
        for (std::size_t k = i; k < end; ++k) {
            hb_set_add(f->used_glyphs, s->glyphs[k].gid);
            unsigned code = pdf_opentype_code(f, s->glyphs[k].gid);
            bool same = pdf_opentype_map(pdf, f, code, units, unit_count);
            if (k == i)
                mapped = same && end - i == 1;
        }
        bool actual = !mapped && unit_count > 0;
        if (actual) {
            out.finish();
            begin_actual_text(pdf, units, unit_count);
        }
        for (std::size_t k = i; k < end; ++k) {
            const pdf_glyph &g = s->glyphs[k];
            double target = pen + g.x_offset * scale;
            if (std::fabs(target - drawn) >= 1.0) {
                out.adjust(-(target - drawn));
                drawn = target;
            }
            unsigned code = pdf_opentype_code(f, g.gid);
            if (g.y_offset != 0) {
                // A mark above or below its base: the rise moves it, and
                // goes back to the caller's afterwards.
                out.finish();
                double raised = rise + g.y_offset * pdf->font->size / f->upem;
                pdf_printf(pdf, "%s Ts\n", pdf_float(raised).text);
                out.code(code);
                out.finish();
                pdf_printf(pdf, "%s Ts\n", pdf_float(rise).text);
            } else {
                out.code(code);
            }
            drawn += pdf_opentype_width(f, g.gid);
            pen += g.x_advance * scale;
        }
        if (space)
            pen += extra_space;
        if (actual) {
            out.finish();
            pdf_puts(pdf, "EMC\n");
        }
        i = end;
    }
    if (std::fabs(pen - drawn) >= 1.0)
        out.adjust(-(pen - drawn));
    out.finish();
}
