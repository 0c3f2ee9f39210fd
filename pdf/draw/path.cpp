// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// path.cpp - path construction, painting and clipping operators.
#include "draw_internal.h"

// Paths belong outside text objects: every routine closes an open one
// ("ET") before its operator, and with no page open writes nothing. The
// library keeps no record of the path: a painting operator ends whatever
// path the caller built, as PDF defines it.

namespace {

// True when a path operator may be written now; ends an open text object.
bool begin_path_operator(PDF *pdf)
{
    if (!pdf_content_ready(pdf))
        return false;
    pdf_end_text(pdf);
    return true;
}

// An operator without operands.
void put_operator(PDF *pdf, const char *line)
{
    if (begin_path_operator(pdf))
        pdf_puts(pdf, line);
}

// An operator after two numbers.
void put_point(PDF *pdf, double x, double y, const char *op)
{
    if (begin_path_operator(pdf))
        pdf_printf(pdf, "%s %s %s\n", pdf_operand(pdf, x).text, pdf_operand(pdf, y).text, op);
}

} // namespace

void PDF_moveto(PDF *pdf, double x, double y) { put_point(pdf, x, y, "m"); }
void PDF_lineto(PDF *pdf, double x, double y) { put_point(pdf, x, y, "l"); }

void PDF_curveto(PDF *pdf, double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (begin_path_operator(pdf))
        pdf_printf(pdf, "%s %s %s %s %s %s c\n", pdf_operand(pdf, x1).text,
                   pdf_operand(pdf, y1).text, pdf_operand(pdf, x2).text, pdf_operand(pdf, y2).text,
                   pdf_operand(pdf, x3).text, pdf_operand(pdf, y3).text);
}

void PDF_rect(PDF *pdf, double x, double y, double width, double height)
{
    if (begin_path_operator(pdf))
        pdf_printf(pdf, "%s %s %s %s re\n", pdf_operand(pdf, x).text, pdf_operand(pdf, y).text,
                   pdf_operand(pdf, width).text, pdf_operand(pdf, height).text);
}

void PDF_closepath(PDF *pdf) { put_operator(pdf, "h\n"); }
void PDF_stroke(PDF *pdf) { put_operator(pdf, "S\n"); }
void PDF_closepath_stroke(PDF *pdf) { put_operator(pdf, "s\n"); }
void PDF_fill(PDF *pdf) { put_operator(pdf, "f\n"); }
void PDF_eofill(PDF *pdf) { put_operator(pdf, "f*\n"); }
void PDF_fill_stroke(PDF *pdf) { put_operator(pdf, "B\n"); }
void PDF_closepath_fill_stroke(PDF *pdf) { put_operator(pdf, "b\n"); }
void PDF_endpath(PDF *pdf) { put_operator(pdf, "n\n"); }
void PDF_clip(PDF *pdf) { put_operator(pdf, "W\n"); }
void PDF_eoclip(PDF *pdf) { put_operator(pdf, "W*\n"); }
