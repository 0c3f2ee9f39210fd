// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gstate.cpp - graphics-state operators: save and restore, the matrix, line style.
#include "gstate_internal.h"

#include <cmath>

// Every routine checks its arguments first (a refusal writes nothing, not
// even ET), then makes sure a content stream of an open page takes the
// operator, then closes an open text object where the operator may not
// stand inside one. The matrix shortcuts are allowed inside text objects.

// The graphics state's depth is counted, so that the text routines know
// whether a font is in effect (see pdf_note_font).
void PDF_save(PDF *pdf)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_puts(pdf, "q\n");
    ++pdf->internal->gstate_depth;
}

void PDF_restore(PDF *pdf)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_puts(pdf, "Q\n");
    PDF_internal_s *state = pdf->internal;
    // Q gives back the state of the matching q: a font selected since is
    // gone, unless one was in effect at that level already.
    if (state->font_level == state->gstate_depth)
        state->font_level = -1;
    if (state->gstate_depth > 0)
        --state->gstate_depth;
}

void pdf_concat(PDF *pdf, PDF_matrix m)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%s %s %s %s %s %s cm\n", pdf_operand(pdf, m.a).text,
               pdf_operand(pdf, m.b).text, pdf_operand(pdf, m.c).text, pdf_operand(pdf, m.d).text,
               pdf_operand(pdf, m.e).text, pdf_operand(pdf, m.f).text);
}

void PDF_translate(PDF *pdf, double tx, double ty)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_printf(pdf, "1 0 0 1 %s %s cm\n", pdf_operand(pdf, tx).text, pdf_operand(pdf, ty).text);
}

void PDF_scale(PDF *pdf, double sx, double sy)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_printf(pdf, "%s 0 0 %s 0 0 cm\n", pdf_operand(pdf, sx).text, pdf_operand(pdf, sy).text);
}

// The rotation matrix [cos sin -sin cos 0 0]; residues such as cos 90
// degrees come out as 0 through pdf_float.
void PDF_rotate(PDF *pdf, double phi)
{
    if (pdf_failed(pdf) || phi == 0.0)
        return;
    if (!pdf_content_ready(pdf))
        return;
    double radians = phi * 3.141592653589793 / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    pdf_printf(pdf, "%s %s %s %s 0 0 cm\n", pdf_float(c).text, pdf_float(s).text,
               pdf_float(0 - s).text, pdf_float(c).text);
}

void PDF_setdash(PDF *pdf, double b, double w)
{
    if (pdf_failed(pdf))
        return;
    if (b < 0 || w < 0) {
        pdf_error(pdf, PDF_WARNING, "Negative dash values");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    if (b == 0 && w == 0)
        pdf_puts(pdf, "[] 0 d\n");
    else
        pdf_printf(pdf, "[%s %s] 0 d\n", pdf_operand(pdf, b).text, pdf_operand(pdf, w).text);
}

// Arrays of fewer than two elements give the solid line, unchecked and
// without closing a text object; longer ones are checked element by element
// before anything is written.
void PDF_setpolydash(PDF *pdf, const double *darray, int length)
{
    if (pdf_failed(pdf))
        return;
    if (length == 0 || length == 1) {
        if (pdf_content_ready(pdf))
            pdf_puts(pdf, "[] 0 d\n");
        return;
    }
    if (length < 0) {
        pdf_error(pdf, PDF_WARNING, "Negative dash array length");
        return;
    }
    if (darray == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Dash array of %d values given as a null pointer", length);
        return;
    }
    for (int i = 0; i < length; ++i) {
        if (darray[i] < 0) {
            pdf_error(pdf, PDF_WARNING, "Negative dash value");
            return;
        }
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_puts(pdf, "[");
    for (int i = 0; i < length; ++i)
        pdf_printf(pdf, "%s ", pdf_operand(pdf, darray[i]).text);
    pdf_puts(pdf, "] 0 d\n");
}

void PDF_setflat(PDF *pdf, double flatness)
{
    if (pdf_failed(pdf))
        return;
    if (flatness < 0 || flatness > 100) {
        pdf_error(pdf, PDF_WARNING, "Illegal flat value");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%s i\n", pdf_float(flatness).text);
}

void PDF_setlinejoin(PDF *pdf, unsigned char join)
{
    if (pdf_failed(pdf))
        return;
    if (join > 2) {
        pdf_error(pdf, PDF_WARNING, "Bogus line join value");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%d j\n", join);
}

void PDF_setlinecap(PDF *pdf, unsigned char cap)
{
    if (pdf_failed(pdf))
        return;
    if (cap > 2) {
        pdf_error(pdf, PDF_WARNING, "Bogus line cap value");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%d J\n", cap);
}

void PDF_setmiterlimit(PDF *pdf, double miter)
{
    if (pdf_failed(pdf))
        return;
    if (miter < 1) {
        pdf_error(pdf, PDF_WARNING, "Bogus miter limit");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%s M\n", pdf_operand(pdf, miter).text);
}

void PDF_setlinewidth(PDF *pdf, double width)
{
    if (!pdf_content_ready(pdf))
        return;
    pdf_end_text(pdf);
    pdf_printf(pdf, "%s w\n", pdf_operand(pdf, width).text);
}
