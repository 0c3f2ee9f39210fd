// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// text.cpp - text-state and text-showing operators.
#include "font_internal.h"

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

void PDF_set_leading(PDF *pdf, double leading) { put_number_operator(pdf, leading, "TL"); }
void PDF_set_text_rise(PDF *pdf, double rise) { put_number_operator(pdf, rise, "Ts"); }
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

// A null text shows nothing and writes nothing.
void PDF_show(PDF *pdf, const char *text)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    pdf_quote_string(pdf_out(pdf), text, pdf_ascii(pdf));
    pdf_puts(pdf, "Tj\n");
}

// "'" moves to the next line by the current leading, then shows the text.
void PDF_continue_text(PDF *pdf, const char *text)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    pdf_quote_string(pdf_out(pdf), text, pdf_ascii(pdf));
    pdf_puts(pdf, "'\n");
}

void PDF_show_xy(PDF *pdf, const char *text, double x, double y)
{
    if (text == nullptr || !font_in_effect(pdf) || !begin_text_operator(pdf))
        return;
    put_position(pdf, x, y);
    pdf_quote_string(pdf_out(pdf), text, pdf_ascii(pdf));
    pdf_puts(pdf, "Tj\n");
}
