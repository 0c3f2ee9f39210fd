// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// box.cpp - paragraphs set into a box: line breaking, alignment, justification.
#include "text_internal.h"

#include <linebreak.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Where a line may end: after byte i of the text.
enum { BREAK_MUST = 0, BREAK_ALLOW = 1, BREAK_NONE = 2 };

// libunibreak's tables are made once per process.
void init_breaks()
{
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

// The break opportunities after each byte: Unicode's line breaking for
// UTF-8 (bytes that are no UTF-8 taken as U+FFFD, as they are shown); in
// one-byte text after a run of spaces, and always after a newline. The
// end of the text is always a break. False when memory ran out.
bool find_breaks(const char *text, std::size_t length, int encoding, char *breaks)
{
    for (std::size_t i = 0; i < length; ++i)
        breaks[i] = BREAK_NONE;
    if (encoding == PDF_UTF8) {
        init_breaks();
        // The characters, where each ends, and their breaks.
        std::size_t block = (sizeof(utf32_t) + sizeof(std::size_t) + 1) * length;
        auto *memory = static_cast<unsigned char *>(PDF_malloc(block, "PDF_text_box"));
        if (memory == nullptr)
            return false;
        // The widest entries first, so that each array is aligned.
        auto *ends = reinterpret_cast<std::size_t *>(memory);
        auto *chars = reinterpret_cast<utf32_t *>(ends + length);
        auto *char_breaks = reinterpret_cast<char *>(chars + length);
        const auto *start = reinterpret_cast<const unsigned char *>(text);
        const unsigned char *p = start;
        std::size_t n = 0;
        bool bad = false;
        while (p < start + length) {
            chars[n] = pdf_next_utf8(p, start + length, &bad);
            ends[n++] = static_cast<std::size_t>(p - start);
        }
        set_linebreaks_utf32(chars, n, nullptr, char_breaks);
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t last = ends[k] - 1;
            if (char_breaks[k] == LINEBREAK_MUSTBREAK)
                breaks[last] = BREAK_MUST;
            else if (char_breaks[k] == LINEBREAK_ALLOWBREAK)
                breaks[last] = BREAK_ALLOW;
        }
        PDF_free(memory);
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            char c = text[i];
            char next = i + 1 < length ? text[i + 1] : '\0';
            breaks[i] = c == '\n' ? BREAK_MUST : c == ' ' && next != ' ' ? BREAK_ALLOW : BREAK_NONE;
        }
    }
    if (length > 0)
        breaks[length - 1] = BREAK_MUST;
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The part of [start, end) that is drawn: trailing blanks left out.
std::size_t trimmed_end(const char *text, std::size_t start, std::size_t end)
{
    while (end > start && blank(text[end - 1]))
        --end;
    return end;
}

struct Box {
    PDF *pdf;
    pdf_loaded_font *font; // a loaded TrueType or OpenType font, or null
    int encoding;
    double size;
};

// The width of bytes [start, end) in text space units.
double measure(const Box &box, const char *text, std::size_t start, std::size_t end)
{
    if (end <= start)
        return 0.0;
    if (box.font != nullptr)
        return pdf_shaped_width(box.pdf, box.font, text + start, end - start, box.encoding);
    const PDF_font *font = box.pdf->font;
    double width = 0;
    if (box.encoding == PDF_UTF8) {
        pdf_byte_text bytes = pdf_utf8_to_winansi(box.pdf, text + start, end - start, false);
        for (std::size_t i = 0; i < bytes.size; ++i)
            width += font->widths[bytes.data[i]];
        pdf_byte_text_release(&bytes);
    } else {
        for (std::size_t i = start; i < end; ++i)
            width += font->widths[static_cast<unsigned char>(text[i])];
    }
    return width * box.size / 1000.0;
}

// The end of the next character of the text after `at`.
std::size_t next_char(const char *text, std::size_t length, std::size_t at, int encoding)
{
    std::size_t next = at + 1;
    if (encoding == PDF_UTF8) {
        while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
    }
    return next;
}

// A one-byte text drawn as a TJ array: words as strings, the space after
// each word widened by `extra` thousandths where a line is justified.
void show_bytes(PDF *pdf, const unsigned char *bytes, std::size_t count, double extra)
{
    // The strings are copied out, NUL-terminated, for pdf_quote_string.
    char piece[256];
    pdf_puts(pdf, "[");
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        piece[used++] = static_cast<char>(bytes[i]);
        bool space = bytes[i] == ' ' && extra != 0;
        if (space || used == sizeof piece - 1 || i + 1 == count) {
            piece[used] = '\0';
            pdf_quote_string(pdf_out(pdf), piece, pdf_ascii(pdf));
            used = 0;
            if (space)
                pdf_printf(pdf, " %s ", pdf_float(-extra).text);
        }
    }
    pdf_puts(pdf, "] TJ\n");
}

// Draws bytes [start, end) with its left end at (x, baseline).
void draw_line(const Box &box, const char *text, std::size_t start, std::size_t end, double x,
               double baseline, double extra_per_space)
{
    PDF *pdf = box.pdf;
    if (!pdf_content_ready(pdf) || end <= start)
        return;
    pdf_begin_text(pdf);
    pdf_printf(pdf, "1 0 0 1 %s %s Tm\n", pdf_operand(pdf, x).text,
               pdf_operand(pdf, baseline).text);
    double extra = box.size > 0 ? extra_per_space * 1000.0 / box.size : 0.0;
    if (box.font != nullptr) {
        pdf_shaped shaped;
        if (!pdf_shape(pdf, box.font, text + start, end - start, box.encoding, true, &shaped))
            return;
        pdf_show_glyphs(pdf, box.font, &shaped, 0, shaped.count, extra);
        pdf_shaped_release(&shaped);
    } else if (box.encoding == PDF_UTF8) {
        pdf_byte_text bytes = pdf_utf8_to_winansi(pdf, text + start, end - start, true);
        if (bytes.data != nullptr)
            show_bytes(pdf, bytes.data, bytes.size, extra);
        pdf_byte_text_release(&bytes);
    } else {
        show_bytes(pdf, reinterpret_cast<const unsigned char *>(text) + start, end - start, extra);
    }
}

// How many spaces of [start, end) justification widens.
std::size_t count_spaces(const char *text, std::size_t start, std::size_t end)
{
    std::size_t spaces = 0;
    for (std::size_t i = start; i < end; ++i)
        spaces += text[i] == ' ' ? 1 : 0;
    return spaces;
}

struct BreakHolder {
    char *breaks = nullptr;
    BreakHolder() = default;
    BreakHolder(const BreakHolder &) = delete;
    BreakHolder &operator=(const BreakHolder &) = delete;
    ~BreakHolder() { PDF_free(breaks); }
};

} // namespace

int PDF_text_box(PDF *pdf, const char *text, double x, double y, double width, double height,
                 int align)
{
    if (pdf_failed(pdf))
        return -1;
    if (text == nullptr) {
        pdf_error(pdf, PDF_WARNING, "PDF_text_box needs a text");
        return -1;
    }
    if (pdf->font == nullptr || !(pdf->font->size > 0) || !std::isfinite(pdf->font->size)) {
        pdf_error(pdf, PDF_WARNING, "PDF_text_box needs a font selected, of a size above 0");
        return -1;
    }
    // A font selected before the page, or restored away, is none on it.
    if (pdf->page_open != 0 && !pdf_font_in_effect(pdf))
        return -1;
    if (!std::isfinite(x) || !std::isfinite(y) || !(width > 0) || !(height > 0) ||
        !std::isfinite(width) || !std::isfinite(height)) {
        pdf_error(pdf, PDF_WARNING, "Bogus text box (width and height must be above 0)");
        return -1;
    }
    if (align < PDF_ALIGN_LEFT || align > PDF_ALIGN_JUSTIFY) {
        pdf_error(pdf, PDF_WARNING, "Bogus text box alignment %d", align);
        return -1;
    }
    std::size_t length = std::strlen(text);
    if (length == 0)
        return 0;
    if (length > 0x7FFFFFFF) {
        pdf_error(pdf, PDF_WARNING, "Text of a text box is longer than 2 GB");
        return -1;
    }

    Box box{pdf, pdf_current_opentype(pdf), pdf_current_encoding(pdf), pdf->font->size};
    BreakHolder holder;
    holder.breaks = static_cast<char *>(PDF_malloc(length, "PDF_text_box"));
    if (holder.breaks == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for a text box");
        return -1;
    }
    const char *breaks = holder.breaks;
    if (!find_breaks(text, length, box.encoding, holder.breaks)) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for a text box");
        return -1;
    }

    // The font's ascent and descent, else its box's, else 80% and 20%.
    const PDF_font *font = pdf->font;
    double ascent = font->ascender != 0 ? font->ascender : font->font_bbox.ury;
    double descent = font->descender != 0 ? -font->descender : -font->font_bbox.lly;
    if (ascent <= 0)
        ascent = 800;
    if (descent < 0)
        descent = 200;
    ascent *= box.size / 1000.0;
    descent *= box.size / 1000.0;
    double leading = box.size * pdf_leading_factor(pdf);
    // A line that ends a hair below the box, by rounding, still fits.
    double slack = 1e-6 * (height + box.size);

    double baseline = y + height - ascent;
    std::size_t pos = 0;
    int lines = 0;
    while (pos < length && !pdf_failed(pdf)) {
        if (baseline - descent < y - slack)
            break;
        // The longest run up to a break that fits; a line ends at a
        // newline whatever follows.
        std::size_t end = 0;
        bool forced = false;
        for (std::size_t i = pos; i < length; ++i) {
            if (breaks[i] == BREAK_NONE)
                continue;
            std::size_t candidate = i + 1;
            double w = measure(box, text, pos, trimmed_end(text, pos, candidate));
            if (w > width + slack)
                break;
            end = candidate;
            if (breaks[i] == BREAK_MUST) {
                forced = text[i] == '\n' || text[i] == '\r';
                break;
            }
        }
        // A word wider than the box: as many of its characters as fit,
        // and at least one, so that every line takes something.
        if (end == 0) {
            end = next_char(text, length, pos, box.encoding);
            while (end < length) {
                std::size_t next = next_char(text, length, end, box.encoding);
                if (measure(box, text, pos, next) > width + slack)
                    break;
                end = next;
            }
        }

        std::size_t drawn_end = trimmed_end(text, pos, end);
        double w = measure(box, text, pos, drawn_end);
        double dx = 0;
        double extra = 0;
        if (align == PDF_ALIGN_RIGHT)
            dx = width - w;
        else if (align == PDF_ALIGN_CENTER)
            dx = (width - w) / 2;
        else if (align == PDF_ALIGN_JUSTIFY && !forced && end < length) {
            std::size_t spaces = count_spaces(text, pos, drawn_end);
            if (spaces > 0 && w < width)
                extra = (width - w) / static_cast<double>(spaces);
        }
        draw_line(box, text, pos, drawn_end, x + dx, baseline, extra);
        pos = end;
        ++lines;
        baseline -= leading;
    }
    if (lines == 0)
        pdf_error(pdf, PDF_WARNING, "Text box of height %g is too small for a line of %g points",
                  height, box.size);
    return static_cast<int>(pos);
}
