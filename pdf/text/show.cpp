// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// show.cpp - text-state and text-showing operators, string widths.
#include "text_internal.h"

#include <cstring>

// Every routine writes its operator inside a text object, opening one
// ("BT") when none is open. With no page open nothing is written; with a
// page open but no content section (after an image object) one is opened
// first, so nothing ever lands outside a stream. None of them keeps any
// text state: the values go to the content stream and are forgotten.

namespace {

// True when the operator may be written; opens the text object.
bool begin_text_operator(PDF *pdf)
{
    if (pdf_failed(pdf) || !pdf_content_ready(pdf))
        return false;
    pdf_begin_text(pdf);
    return true;
}

void put_number_operator(PDF *pdf, double value, const char *op)
{
    if (begin_text_operator(pdf))
        pdf_printf(pdf, "%s %s\n", pdf_operand(pdf, value).text, op);
}

// The absolute position "1 0 0 1 x y Tm" replaces the whole text matrix.
void put_position(PDF *pdf, double x, double y)
{
    pdf_printf(pdf, "1 0 0 1 %s %s Tm\n", pdf_operand(pdf, x).text, pdf_operand(pdf, y).text);
}

// Text shown where no font is in effect makes a page readers refuse ("no
// font in show"): the call is refused, with a warning, before anything is
// written. A font is in effect on a page from PDF_set_font on, until the
// PDF_restore of a PDF_save that came before it.
bool font_in_effect(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->page_open == 0)
        return false;
    if (pdf->internal->font_level >= 0)
        return true;
    pdf_error(pdf, PDF_WARNING,
              "Text shown with no font selected on the page (PDF_set_font): nothing written");
    return false;
}

} // namespace

bool pdf_font_in_effect(PDF *pdf) { return font_in_effect(pdf); }

void PDF_set_leading(PDF *pdf, double leading) { put_number_operator(pdf, leading, "TL"); }
// The rise is remembered: marks that a font's shaping raises or lowers
// are drawn with a rise of their own, and the caller's is set again after
// them.
void PDF_set_text_rise(PDF *pdf, double rise)
{
    if (!pdf_failed(pdf) && pdf_content_ready(pdf))
        pdf->internal->text_rise = pdf_clamp_number(pdf, rise);
    put_number_operator(pdf, rise, "Ts");
}
void PDF_set_horiz_scaling(PDF *pdf, double scaling) { put_number_operator(pdf, scaling, "Tz"); }
void PDF_set_char_spacing(PDF *pdf, double spacing) { put_number_operator(pdf, spacing, "Tc"); }
void PDF_set_word_spacing(PDF *pdf, double spacing) { put_number_operator(pdf, spacing, "Tw"); }

// Modes 0 to 7 are the PDF rendering modes; any other is refused before
// anything, "BT" included, is written.
void PDF_set_text_rendering(PDF *pdf, unsigned char mode)
{
    if (pdf_failed(pdf))
        return;
    if (mode > 7) {
        pdf_error(pdf, PDF_WARNING, "Bogus text rendering mode");
        return;
    }
    if (begin_text_operator(pdf))
        pdf_printf(pdf, "%d Tr\n", mode);
}

void PDF_set_text_matrix(PDF *pdf, PDF_matrix m)
{
    if (begin_text_operator(pdf))
        pdf_printf(pdf, "%s %s %s %s %s %s Tm\n", pdf_operand(pdf, m.a).text,
                   pdf_operand(pdf, m.b).text, pdf_operand(pdf, m.c).text,
                   pdf_operand(pdf, m.d).text, pdf_operand(pdf, m.e).text,
                   pdf_operand(pdf, m.f).text);
}

void PDF_set_text_pos(PDF *pdf, double x, double y)
{
    if (begin_text_operator(pdf))
        put_position(pdf, x, y);
}

namespace {

// How a text is shown: the operator that shows a string ("Tj" or "'"),
// or, in a TrueType or OpenType font, the shaped glyphs as TJ arrays
// (after "T*" where the text begins a new line). In a one-byte font UTF-8
// text is shown through WinAnsi.
void show_text(PDF *pdf, const char *text, const char *op, bool new_line)
{
    int encoding = pdf_current_encoding(pdf);
    if (pdf_loaded_font *f = pdf_current_opentype(pdf)) {
        pdf_shaped shaped;
        if (!pdf_shape(pdf, f, text, std::strlen(text), encoding, true, &shaped))
            return;
        if (new_line)
            pdf_puts(pdf, "T*\n");
        pdf_show_glyphs(pdf, f, &shaped, 0, shaped.count, 0.0);
        pdf_shaped_release(&shaped);
        return;
    }
    if (encoding == PDF_UTF8) {
        pdf_byte_text bytes = pdf_utf8_to_winansi(pdf, text, std::strlen(text), true);
        if (bytes.data == nullptr && bytes.size != 0)
            return;
        // The bytes hold no NUL: a character that would give one is none.
        pdf_quote_string(pdf_out(pdf),
                         bytes.data != nullptr ? reinterpret_cast<char *>(bytes.data) : "",
                         pdf_ascii(pdf));
        pdf_byte_text_release(&bytes);
    } else {
        pdf_quote_string(pdf_out(pdf), text, pdf_ascii(pdf));
    }
    pdf_printf(pdf, "%s\n", op);
}

} // namespace

pdf_byte_text pdf_utf8_to_winansi(PDF *pdf, const char *text, std::size_t length, bool report)
{
    pdf_byte_text out{};
    if (length == 0)
        return out;
    out.data = static_cast<unsigned char *>(PDF_malloc(length + 1, "PDF_show"));
    if (out.data == nullptr) {
        out.size = length;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for text");
        return out;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + length;
    bool bad = false;
    std::size_t bad_at = 0;
    while (p < end) {
        std::size_t at =
            static_cast<std::size_t>(p - reinterpret_cast<const unsigned char *>(text));
        bool was_bad = bad;
        char32_t c = pdf_next_utf8(p, end, &bad);
        if (bad && !was_bad)
            bad_at = at;
        unsigned char code = c < 0x20 ? static_cast<unsigned char>(c) : pdf_winansi_code(c);
        if (c == 0)
            break;
        if (code == 0 && c != 0xFFFD) {
            if (report && pdf_first_missing(pdf, pdf->font->font_name, c))
                pdf_error(pdf, PDF_WARNING,
                          "Font %s in WinAnsi encoding has no character U+%04X: '?' is shown",
                          pdf->font->font_name, static_cast<unsigned>(c));
        }
        out.data[out.size++] = code != 0 ? code : static_cast<unsigned char>('?');
    }
    out.data[out.size] = '\0';
    if (bad && report)
        pdf_error(pdf, PDF_WARNING,
                  "Text is not valid UTF-8 (at byte %zu): what is not is shown as '?'", bad_at);
    return out;
}

void pdf_byte_text_release(pdf_byte_text *t)
{
    PDF_free(t->data);
    *t = pdf_byte_text{};
}

// A null text shows nothing and writes nothing.
void PDF_show(PDF *pdf, const char *text)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    show_text(pdf, text, "Tj", false);
}

// "'" moves to the next line by the current leading, then shows the text.
void PDF_continue_text(PDF *pdf, const char *text)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    show_text(pdf, text, "'", true);
}

void PDF_show_xy(PDF *pdf, const char *text, double x, double y)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    put_position(pdf, x, y);
    show_text(pdf, text, "Tj", false);
}

double PDF_stringwidth(PDF *pdf, const char *text)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || text == nullptr)
        return 0.0;
    if (pdf_loaded_font *f = pdf_current_opentype(pdf))
        return pdf_shaped_width(pdf, f, text, std::strlen(text), pdf_current_encoding(pdf));
    const PDF_font *font = pdf->font;
    double width = 0.0;
    if (font->encoding == PDF_UTF8) {
        pdf_byte_text bytes = pdf_utf8_to_winansi(pdf, text, std::strlen(text), false);
        for (std::size_t i = 0; i < bytes.size; ++i)
            width += font->size * static_cast<double>(font->widths[bytes.data[i]]) / 1000.0;
        pdf_byte_text_release(&bytes);
        return width;
    }
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c != '\0'; ++c)
        width += font->size * static_cast<double>(font->widths[*c]) / 1000.0;
    return width;
}
